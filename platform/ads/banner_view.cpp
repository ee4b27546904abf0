/*
 * Sizes adaptive banners and loads one banner into a view. load checks the size, asks the back end
 * at once and posts the result to the main run loop after the answer's delay, holding the view
 * only weakly. The first fill creates a label as the banner content; later fills reuse it and only
 * resize it to the current ad size.
 */
#include "platform/ads/banner_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/backend.h"
#include "platform/core/run_loop.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"

namespace ads {

AdSize currentOrientationAnchoredAdaptiveBanner(double width) {
  // Written as !(width > 0) so NaN is rejected too.
  if (!(width > 0)) return {};
  // Width 390 gives round(60.94) = 61, inside 50..90; on a screen 700 points high the 15 % cap is
  // 105, so 61 stands.
  double height = std::round(width * 50.0 / 320.0);
  height = std::clamp(height, 50.0, 90.0);
  height = std::min(height, std::floor(ui::Screen::main().bounds().size.height * 0.15));
  return {{width, height}};
}

bool isAdSizeValid(const AdSize& size) { return size.size.width > 0 && size.size.height > 0; }

void BannerView::load(const Request&) {
  std::weak_ptr<ui::View> weak = shared();
  if (!isAdSizeValid(adSize_)) {
    // Posted rather than called directly, so the failure arrives on a later turn, as a loaded
    // answer does.
    core::RunLoop::main().post([weak] {
      auto self = std::static_pointer_cast<BannerView>(weak.lock());
      if (!self) return;
      if (auto d = self->delegate()) d->bannerViewDidFailToReceiveAd(*self, makeError(kErrorInvalidAdSize));
    });
    return;
  }
  LoadRecord record;
  record.kind = AdKind::Banner;
  record.adUnitID = adUnitID_;
  record.rootViewController = root_;
  Answer sent = answerRequest(record);
  core::RunLoop::main().post(
      [weak, sent, unit = record.adUnitID] {
        auto self = std::static_pointer_cast<BannerView>(weak.lock());
        if (!self) return;
        const Answer answer = arrivedAnswer(sent, unit);
        // FailToPresent counts as a fill for banners.
        if (answer.outcome == Outcome::NoFill || answer.outcome == Outcome::Empty) {
          if (auto d = self->delegate()) d->bannerViewDidFailToReceiveAd(*self, answer.failure());
          return;
        }
        if (!self->content_) {
          auto label = std::make_shared<ui::Label>();
          label->setOutletName("lbl_banner_ad");
          label->setText("Test Ad · banner");
          label->setTextAlignment(ui::TextAlignment::Center);
          label->setBackgroundColor(ui::Color::systemGray6());
          self->content_ = label;
          self->addSubview(label);
        }
        // Uses adSize_ at arrival, so a size set after load still applies.
        self->content_->setFrame({0, 0, self->adSize_.size.width, self->adSize_.size.height});
        if (auto d = self->delegate()) d->bannerViewDidReceiveAd(*self);
      },
      sent.delay);
}

}  // namespace ads
