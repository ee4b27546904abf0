/*
 * Drives one native-ad slot. loadNativeAd stores the completion and starts a one-ad loader with
 * this manager as its weak delegate. The loader's callbacks lead to handleAdLoaded or
 * handleAdFailed, which tell the weak delegate using the slot tag. display keeps the ad, embeds
 * the card in the container, fills it and notifies the screen. embedView pins a view to a
 * container's edges after dropping its constraints on any earlier superview.
 */
#include "app-shell/ads/native_manager.h"

#include "app-shell/config/config_entries.h"
#include "platform/core/log.h"
#include "platform/ui/layout_constraint.h"

namespace lumora {

// The card is made once per manager. If loadFromNib yields null, display skips the card but still
// notifies the screen.
NativeManager::NativeManager() : nativeView(GoogleNativeAdsCustomeView4::loadFromNib()) {}

void NativeManager::loadNativeAd(const std::shared_ptr<ui::ViewController>& rootViewController,
                                 SuccessCompletion completion) {
  success_completion = std::move(completion);
  ads::MultipleAdsAdLoaderOptions options;
  options.numberOfAds = 1;
  // Replacing adLoader drops this manager's reference to any earlier loader.
  adLoader = ads::AdLoader::make(nativeAds().link.value_or(""), rootViewController, {ads::AdLoaderAdType::native},
                                 {options});
  // shared_from_this needs the manager to be owned by a shared_ptr already, which is why it must
  // be made with make_shared.
  adLoader->setDelegate(std::weak_ptr<ads::AdLoaderDelegate>(shared_from_this()));
  adLoader->load(ads::Request{});
}

void NativeManager::display(const std::shared_ptr<ads::NativeAd>& ad, const std::shared_ptr<ui::View>& container,
                            const std::shared_ptr<NativeManagerDelegate>& screen, int slotTag) {
  NATIVE_ADS = ad;
  if (container && nativeView) {
    container->setHidden(false);
    embedView(nativeView, container);
    nativeView->nativeAd = ad;
    nativeView->setupAd();
  }
  if (screen) screen->nativeAdDidLoad(slotTag);
}

void NativeManager::handleAdLoaded(const std::shared_ptr<ads::NativeAd>& ad) {
  if (success_completion) {
    auto completion = success_completion;  // the call may start a new request
    completion(ad);
  }
  // This delegate is the manager's own field, separate from the screen passed to display.
  if (auto d = delegate.lock()) d->nativeAdDidLoad(tag);
  core::systemLog("Message: 🟢 Show Native View");
}

void NativeManager::handleAdFailed(const core::Error& error) {
  core::print(error.localizedDescription);
  // A failure reaches only the delegate and the log, and the stored completion stays in place for
  // a later success.
  if (auto d = delegate.lock()) d->nativeAdDidFail(tag);
  core::systemLog("Alert: 🔴 Hide Native View");
}

void NativeManager::adLoaderDidReceiveNativeAd(ads::AdLoader&, const std::shared_ptr<ads::NativeAd>& nativeAd) {
  handleAdLoaded(nativeAd);
}

void NativeManager::adLoaderDidFailToReceiveAd(ads::AdLoader&, const core::Error& error) { handleAdFailed(error); }

void embedView(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& container) {
  if (!view || !container) return;
  using Attr = ui::LayoutConstraint::Attribute;
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The view's earlier edge constraints go first, so pinning again does not pile them up.
  if (auto old = view->superview()) {
    std::vector<std::shared_ptr<ui::LayoutConstraint>> stale;
    // Constraints are held by the old superview, so both items are checked to catch every
    // constraint that references the view.
    for (auto& c : old->constraints())
      if (c->firstItem() == view || c->secondItem() == view) stale.push_back(c);
    old->removeConstraints(stale);
  }
  container->addSubview(view);
  auto edge = [&](Attr a) {
    return ui::LayoutConstraint::make(view, a, ui::LayoutConstraint::Relation::Equal, container, a, 1, 0);
  };
  container->addConstraints({edge(Attr::Top), edge(Attr::Leading), edge(Attr::Bottom), edge(Attr::Trailing)});
  // Constraints are not solved here: the frame they describe is set directly.
  view->setFrame({0, 0, container->bounds().size.width, container->bounds().size.height});
  container->setNeedsLayout();
  // Laying out immediately gives the card its frame before display calls setupAd right afterwards.
  container->layoutIfNeeded();
}

}  // namespace lumora
