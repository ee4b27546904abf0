/*
 * Builds native-ad loaders and runs one load at a time: load asks the back end at once and posts
 * delivery to the main run loop after the answer's delay. The posted task holds the loader only
 * weakly, so a released loader never calls back. On a fill it hands the delegate numberOfAds ads
 * that share one set of assets; otherwise it reports one failure; either way it then reports the
 * finish.
 */
#include "platform/ads/ad_loader.h"

#include <algorithm>
#include <cstdio>

#include "platform/ads/backend.h"
#include "platform/core/run_loop.h"

namespace ads {

std::shared_ptr<AdLoader> AdLoader::make(std::string adUnitID, const std::shared_ptr<ui::ViewController>& rootViewController,
                                         std::vector<AdLoaderAdType> adTypes,
                                         std::vector<MultipleAdsAdLoaderOptions> options) {
  // The last option wins: options {2, 7} give 7, which is clamped to 5, and no options give 1.
  int count = 1;
  for (auto& o : options) count = o.numberOfAds;
  return std::make_shared<AdLoader>(Key{}, std::move(adUnitID), rootViewController, std::move(adTypes),
                                    std::clamp(count, 1, 5));
}

AdLoader::AdLoader(Key, std::string adUnitID, const std::shared_ptr<ui::ViewController>& root,
                   std::vector<AdLoaderAdType> types, int numberOfAds)
    : adUnitID_(std::move(adUnitID)), root_(root), adTypes_(std::move(types)), numberOfAds_(numberOfAds) {}

void AdLoader::load(const Request&) {
  // loading_ is cleared only in the posted task, so a second load before the answer arrives is
  // dropped.
  if (loading_) return;
  loading_ = true;
  LoadRecord record;
  record.kind = AdKind::Native;
  record.adUnitID = adUnitID_;
  record.rootViewController = root_;
  record.numberOfAds = numberOfAds_;
  Answer sent = answerRequest(record);
  std::weak_ptr<AdLoader> weak = weak_from_this();
  core::RunLoop::main().post(
      [weak, sent] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before any callback, so a delegate may start another load from inside one.
        self->loading_ = false;
        const Answer answer = arrivedAnswer(sent, self->adUnitID_);
        auto delegate = self->delegate();
        if (!delegate) return;
        // With no ad types asked for, even a fill is reported as a failure.
        if (answer.outcome == Outcome::NoFill || answer.outcome == Outcome::Empty || self->adTypes_.empty()) {
          delegate->adLoaderDidFailToReceiveAd(*self, answer.failure());
        } else {
          // A fill whose back end sent no assets shows the demo creative.
          NativeAdAssets assets = answer.nativeAssets.value_or(DemoBackend::demoAssets());
          for (int i = 0; i < self->numberOfAds_; ++i) {
            delegate->adLoaderDidReceiveNativeAd(*self, std::make_shared<NativeAd>(self->adUnitID_, assets));
            // The delegate may have let go of the loader (only this task holds it then) or of itself.
            if (self.use_count() <= 1 || !(delegate = self->delegate())) return;
          }
        }
        // Also reached after a failure, so the delegate hears the finish after either outcome
        // unless only this task still holds the loader.
        if (self.use_count() <= 1) return;
        if (auto d = self->delegate()) d->adLoaderDidFinishLoading(*self);
      },
      sent.delay);
}

std::string AdLoader::description() const {
  char text[48];
  // 48 bytes hold the prefix and a 64-bit pointer; snprintf truncates rather than overruns.
  std::snprintf(text, sizeof text, "<AdLoader: %p>", static_cast<const void*>(this));
  return text;
}

}  // namespace ads
