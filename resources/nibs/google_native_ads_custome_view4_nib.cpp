#include "resources/nibs/google_native_ads_custome_view4_nib.h"

#include <memory>

#include "app-shell/ads/google_native_ads_custome_view4.h"
#include "platform/ads/native_ad_view.h"
#include "platform/ui/button.h"
#include "platform/ui/font.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/storyboard.h"

namespace lumora {
namespace {

// The card as laid out for the reference screen's slot width (390 − 2 × 16 points).
constexpr double kWidth = 358;
constexpr double kHeight = 300;

ui::Font face(const char* name, double size) { return ui::Font::namedOrSystem(name, size); }

}  // namespace

void registerGoogleNativeAdsCustomeView4Nib() {
  ui::Nib::registerNib(GoogleNativeAdsCustomeView4::kNibName, [](ui::ViewController*) {
    auto card = std::make_shared<GoogleNativeAdsCustomeView4>(ui::Rect{0, 0, kWidth, kHeight});
    auto adView = std::make_shared<ads::NativeAdView>(ui::Rect{0, 0, kWidth, kHeight});
    adView->setOutletName("adUIView");
    card->addSubview(adView);

    auto icon = std::make_shared<ui::ImageView>(ui::Rect{12, 12, 40, 40});
    icon->setOutletName("img_icon");
    auto headline = std::make_shared<ui::Label>(ui::Rect{60, 12, kWidth - 72, 20});
    headline->setOutletName("lbl_headline");
    headline->setFont(face("ZalandoSans-SemiBold", 15));
    auto body = std::make_shared<ui::Label>(ui::Rect{60, 34, kWidth - 72, 36});
    body->setOutletName("lbl_body");
    body->setFont(face("ZalandoSans-Regular", 12));
    body->setNumberOfLines(2);
    auto media = std::make_shared<ads::MediaView>(ui::Rect{12, 78, kWidth - 24, 160});
    media->setOutletName("view_media");
    auto action = std::make_shared<ui::Button>(ui::Rect{12, 248, kWidth - 24, 40});
    action->setOutletName("btn_action");
    action->setBackgroundColor(ui::Color::systemBlue());
    action->setTitleColor(ui::Color::white(), ui::ControlStates::kNormal);
    for (auto v : std::initializer_list<std::shared_ptr<ui::View>>{icon, headline, body, media, action})
      adView->addSubview(v);

    adView->setIconView(icon);
    adView->setHeadlineView(headline);
    adView->setBodyView(body);
    adView->setMediaView(media);
    adView->setCallToActionView(action);
    card->adUIView = adView;
    return card;
  });
}

}  // namespace lumora
