#include "resources/nibs/google_native_ads_custome_view4_nib.h"

#include <algorithm>
#include <memory>

#include "app-shell/ads/google_native_ads_custome_view4.h"
#include "platform/ads/native_ad_view.h"
#include "platform/ui/button.h"
#include "platform/ui/font.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/storyboard.h"

namespace lumora {
namespace {

// The card as first built: the reference screen's slot width (390 − 2 × 16 points). Each slot then
// gives it its own size.
constexpr double kWidth = 358;
constexpr double kHeight = 300;
// Room around the ad view inside the card, so its shadow shows although the card clips.
constexpr double kShadowRoom = 4;

ui::Font face(const char* name, double size) { return ui::Font::namedOrSystem(name, size); }

// The ad view of this nib: it lays its asset views out for the height its slot gives it, so every
// asset it shows lies inside it. Tall slots show the media between the text and a full-width
// button; short ones put the button beside the text and leave the media out.
class CardAdView : public ads::NativeAdView {
 public:
  using ads::NativeAdView::NativeAdView;

  void layoutSubviews() override {
    constexpr double kPad = 12, kIcon = 40, kHeadline = 20, kGap = 8;
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    auto icon = iconView();
    auto headline = headlineView();
    auto body = std::dynamic_pointer_cast<ui::Label>(bodyView());
    auto media = mediaView();
    auto action = callToActionView();
    if (!icon || !headline || !body || !media || !action) return;
    const double textX = kPad + kIcon + kGap;

    if (h >= 140) {
      // Stacked: icon and texts, the media, then the button across the card.
      const double button = h >= 240 ? 40 : 36;
      icon->setFrame({kPad, kPad, kIcon, kIcon});
      headline->setFrame({textX, kPad, std::max(0.0, w - textX - kPad), kHeadline});
      body->setNumberOfLines(2);
      body->setFrame({textX, kPad + kHeadline + 2, std::max(0.0, w - textX - kPad), 36});
      body->setHidden(false);
      const double mediaTop = kPad + 58 + kGap;
      const double buttonTop = h - kPad - button;
      const double mediaHeight = buttonTop - kGap - mediaTop;
      media->setHidden(mediaHeight < 40);
      media->setFrame({kPad, mediaTop, std::max(0.0, w - 2 * kPad), std::max(0.0, mediaHeight)});
      action->setFrame({kPad, buttonTop, std::max(0.0, w - 2 * kPad), button});
      return;
    }

    // In a row: icon, texts, and the button at the right; no media.
    const double pad = std::min(kPad, std::max(4.0, (h - kIcon) / 2));
    const double buttonWidth = 104, buttonHeight = std::min(32.0, std::max(0.0, h - 2 * pad));
    const double textWidth = std::max(0.0, w - textX - kGap - buttonWidth - kPad);
    const double iconSize = std::min(kIcon, std::max(0.0, h - 2 * pad));
    icon->setFrame({kPad, (h - iconSize) / 2, iconSize, iconSize});
    media->setHidden(true);
    // The body takes the lines that fit under the headline, up to two.
    const double line = 15;
    const int bodyLines = static_cast<int>(std::clamp((h - 2 * pad - kHeadline - 2) / line, 0.0, 2.0));
    const double textHeight = kHeadline + (bodyLines > 0 ? 2 + bodyLines * line : 0);
    const double top = (h - textHeight) / 2;
    headline->setFrame({textX, top, textWidth, kHeadline});
    body->setHidden(bodyLines == 0);
    body->setNumberOfLines(std::max(1, bodyLines));
    body->setFrame({textX, top + kHeadline + 2, textWidth, bodyLines * line});
    action->setFrame({w - kPad - buttonWidth, (h - buttonHeight) / 2, buttonWidth, buttonHeight});
  }
};

std::shared_ptr<ui::LayoutConstraint> pin(const std::shared_ptr<ui::View>& view, ui::LayoutConstraint::Attribute edge,
                                          const std::shared_ptr<ui::View>& to, double constant) {
  auto c = ui::LayoutConstraint::make(view, edge, ui::LayoutConstraint::Relation::Equal, to, edge, 1, constant);
  c->setActive(true);
  return c;
}

}  // namespace

void registerGoogleNativeAdsCustomeView4Nib() {
  ui::Nib::registerNib(GoogleNativeAdsCustomeView4::kNibName, [](ui::ViewController*) {
    auto card = std::make_shared<GoogleNativeAdsCustomeView4>(ui::Rect{0, 0, kWidth, kHeight});
    // The card takes its slot's size and never draws past it.
    card->setClipsToBounds(true);
    auto adView = std::make_shared<CardAdView>(
        ui::Rect{kShadowRoom, kShadowRoom, kWidth - 2 * kShadowRoom, kHeight - 2 * kShadowRoom});
    adView->setOutletName("adUIView");
    adView->setTranslatesAutoresizingMaskIntoConstraints(false);
    card->addSubview(adView);
    using Attr = ui::LayoutConstraint::Attribute;
    pin(adView, Attr::Top, card, kShadowRoom);
    pin(adView, Attr::Leading, card, kShadowRoom);
    pin(adView, Attr::Bottom, card, -kShadowRoom);
    pin(adView, Attr::Trailing, card, -kShadowRoom);

    auto icon = std::make_shared<ui::ImageView>(ui::Rect{12, 12, 40, 40});
    icon->setOutletName("img_icon");
    auto headline = std::make_shared<ui::Label>(ui::Rect{60, 12, kWidth - 72, 20});
    headline->setOutletName("lbl_headline");
    headline->setFont(face("ZalandoSans-SemiBold", 15));
    auto body = std::make_shared<ui::Label>(ui::Rect{60, 34, kWidth - 72, 36});
    body->setOutletName("lbl_body");
    body->setFont(face("ZalandoSans-Regular", 12));
    // The platform's secondary grey on the card's light grey.
    body->setTextColor(ui::Color::rgb255(72, 72, 74));
    body->setNumberOfLines(2);
    auto media = std::make_shared<ads::MediaView>(ui::Rect{12, 78, kWidth - 24, 160});
    media->setOutletName("view_media");
    auto action = std::make_shared<ui::Button>(ui::Rect{12, 248, kWidth - 24, 40});
    action->setOutletName("btn_action");
    action->setBackgroundColor(ui::Color::systemBlue());
    action->setTitleColor(ui::Color::white(), ui::ControlStates::kNormal);
    action->titleLabel()->setFont(face("ZalandoSans-SemiBold", 14));
    action->layer()->setCornerRadius(8);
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
