/*
 * Loads app-open and interstitial ads through one template and runs an ad's presentation and
 * dismissal. Loading asks the back end at send time and calls the completion on the main run loop
 * after the answer's delay. Presenting pushes an AdScreen, which later calls screenWillClose and
 * screenDidClose. Flags let present succeed once and let each dismissal call reach the delegate
 * once.
 */
#include "platform/ads/full_screen_ad.h"

#include "platform/ads/ad_screen.h"
#include "platform/ads/backend.h"
#include "platform/core/run_loop.h"

namespace ads {
namespace {

// Asks the back end and answers on the main thread after the answer's delay.
template <typename AdType>
void loadFullScreen(AdKind kind, std::string adUnitID,
                    std::function<void(std::shared_ptr<AdType>, core::OptionalError)> completion) {
  LoadRecord record;
  record.kind = kind;
  record.adUnitID = adUnitID;
  Answer sent = answerRequest(record);
  const core::Duration delay = sent.delay;
  core::RunLoop::main().post(
      [sent, adUnitID = std::move(adUnitID), completion = std::move(completion)] {
        // An empty std::function is skipped rather than called.
        if (!completion) return;
        const Answer answer = arrivedAnswer(sent, adUnitID);
        switch (answer.outcome) {
          case Outcome::Fill:
          case Outcome::FailToPresent:
            // A FailToPresent answer still yields an ad; it fails only when presented.
            completion(std::make_shared<AdType>(adUnitID, answer.outcome == Outcome::FailToPresent), std::nullopt);
            return;
          case Outcome::Empty:
            completion(nullptr, std::nullopt);
            return;
          case Outcome::NoFill:
            completion(nullptr, answer.failure());
            return;
        }
      },
      delay);
}

}  // namespace

void InterstitialAd::load(std::string adUnitID, const Request&, Completion completion) {
  loadFullScreen<InterstitialAd>(AdKind::Interstitial, std::move(adUnitID), std::move(completion));
}

void AppOpenAd::load(std::string adUnitID, const Request&, Completion completion) {
  loadFullScreen<AppOpenAd>(AdKind::AppOpen, std::move(adUnitID), std::move(completion));
}

void FullScreenPresentingAd::present(const std::shared_ptr<ui::ViewController>& from) {
  if (used_) return failLater(makeError(kErrorAdAlreadyUsed));
  // Each failure reaches the delegate on a later main-queue turn, never inside present itself.
  if (!from || from->presentedViewController() || failsToPresent_) return failLater(makeError(kErrorPresentationFailed));
  auto screen = std::make_shared<AdScreen>(shared_from_this());
  from->present(screen, true);
  // The presenting screen may refuse; used_ stays false then, so the ad can be presented again.
  if (!screen->isPresented()) return failLater(makeError(kErrorPresentationFailed));
  used_ = true;
  showing_ = true;
  backend()->didPresent({kind_, adUnitID_, from->className()});
}

void FullScreenPresentingAd::failLater(core::Error error) {
  std::weak_ptr<FullScreenPresentingAd> weak = weak_from_this();
  core::RunLoop::main().post([weak, error = std::move(error)] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->fullScreenContentDelegate()) delegate->adDidFailToPresentFullScreenContent(*self, error);
  });
}

void FullScreenPresentingAd::screenWillClose() {
  if (willDismissTold_ || !showing_) return;
  willDismissTold_ = true;
  // Holds the ad so a delegate that drops its last reference inside the callback does not destroy
  // it mid-call.
  auto keep = shared_from_this();
  if (auto delegate = fullScreenContentDelegate()) delegate->adWillDismissFullScreenContent(*this);
}

void FullScreenPresentingAd::screenDidClose() {
  if (didDismissTold_ || !showing_) return;
  // A did-close that comes without a will-close first sends the will-close, so the delegate hears
  // both in order.
  screenWillClose();
  didDismissTold_ = true;
  showing_ = false;
  auto keep = shared_from_this();
  if (auto delegate = fullScreenContentDelegate()) delegate->adDidDismissFullScreenContent(*this);
}

}  // namespace ads
