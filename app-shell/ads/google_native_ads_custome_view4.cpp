/*
 * Loads the native-ad card from its nib, fills the native-ad view's asset views from the card's
 * ad, and then rounds, colours and shadows the view. Each asset is filled only when its outlet
 * holds a view of the expected kind.
 */
#include "app-shell/ads/google_native_ads_custome_view4.h"

#include "foundation-kit/view_extensions.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/storyboard.h"

namespace lumora {

std::shared_ptr<GoogleNativeAdsCustomeView4> GoogleNativeAdsCustomeView4::loadFromNib() {
  return std::dynamic_pointer_cast<GoogleNativeAdsCustomeView4>(ui::Nib::load(kNibName));
}

void GoogleNativeAdsCustomeView4::setupAd() {
  auto adView = adUIView.lock();
  if (!adView) return;
  // A null ad is replaced by a blank one, so every setter below has an ad to read.
  auto ad = nativeAd ? nativeAd : std::make_shared<ads::NativeAd>();
  adView->setNativeAd(ad);

  if (auto icon = std::dynamic_pointer_cast<ui::ImageView>(adView->iconView())) {
    auto image = ad->icon();
    // An ad without an icon clears the image rather than keeping an earlier one.
    icon->setImage(image ? image->image : nullptr);
  }
  if (auto headline = std::dynamic_pointer_cast<ui::Label>(adView->headlineView())) headline->setText(ad->headline());
  if (auto media = adView->mediaView()) media->setMediaContent(ad->mediaContent());
  // The body is prefixed with a tab, so a missing body shows just the tab.
  if (auto body = std::dynamic_pointer_cast<ui::Label>(adView->bodyView()))
    body->setText("\t" + ad->body().value_or(""));
  if (auto action = std::dynamic_pointer_cast<ui::Button>(adView->callToActionView())) {
    // Taps go to the native-ad view, which reports the click.
    action->setUserInteractionEnabled(false);
    action->setTitle(ad->callToAction(), ui::ControlStates::kNormal);
  }

  setCornerRadius(*adView, 12);
  adView->setBackgroundColor(ui::Color::systemGray6());
  addShadow(*adView, ui::Color::black(), 0.2f, {0, 0}, 5);
}

}  // namespace lumora
