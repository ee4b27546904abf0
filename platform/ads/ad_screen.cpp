/*
 * Builds the full-screen ad controller: the constructor ties a deinit observer to the ad, loadView
 * builds the page in code, and the disappear callbacks forward will-close and did-close to the ad.
 * Every path holds the ad weakly. The ad's own flags ignore repeated calls, so the observer, the
 * close button and a dismissal from below can all fire without telling the delegate twice.
 */
#include "platform/ads/ad_screen.h"

#include "platform/core/run_loop.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"

namespace ads {

AdScreen::AdScreen(const std::shared_ptr<FullScreenPresentingAd>& ad) : ad_(ad), kind_(ad->kind()) {
  setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  // A screen dropped without any call (a root switch) still closes its ad.
  std::weak_ptr<FullScreenPresentingAd> weak = ad;
  addDeinitObserver([weak] {
    // Deferred to the main run loop rather than run inside the deinit observer itself.
    core::RunLoop::main().post([weak] {
      if (auto a = weak.lock()) a->screenDidClose();
    });
  });
}

void AdScreen::loadView() {
  const ui::Rect bounds = ui::Screen::main().bounds();
  auto view = std::make_shared<ui::View>(bounds);
  view->setBackgroundColor(ui::Color::black());
  auto label = std::make_shared<ui::Label>(ui::Rect{24, bounds.size.height / 2 - 30, bounds.size.width - 48, 60});
  label->setOutletName("lbl_ad");
  label->setText(std::string("Test Ad · ") + kindName(kind_));
  label->setTextColor(ui::Color::white());
  label->setTextAlignment(ui::TextAlignment::Center);
  view->addSubview(label);
  auto button = std::make_shared<ui::Button>(ui::Rect{bounds.size.width - 100, 60, 84, 36});
  button->setOutletName("btn_close");
  button->setTitle("Close", ui::ControlStates::kNormal);
  // Captured weakly so the button's action does not keep its own screen alive.
  std::weak_ptr<ui::ViewController> weak = shared();
  button->addTarget(weak, "close", [weak](ui::Control&) {
    if (auto self = std::static_pointer_cast<AdScreen>(weak.lock())) self->close();
  }, ui::ControlEvent::kTouchUpInside);
  view->addSubview(button);
  setView(view);
}

void AdScreen::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // A screen only covered by another also gets this call; only a real dismissal tells the ad.
  if (!isBeingDismissed()) return;
  if (auto ad = ad_.lock()) ad->screenWillClose();
}

void AdScreen::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  if (isPresented()) return;  // only covered by another screen
  if (auto ad = ad_.lock()) ad->screenDidClose();
}

void AdScreen::close() { dismiss(true); }

}  // namespace ads
