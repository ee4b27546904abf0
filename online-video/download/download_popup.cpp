/*
 * Runs the download toast as one shared popup that keeps only a weak pointer to its banner, so the
 * window's view hierarchy owns it. show() adds a banner just above the key window's top edge and
 * slides it down. hide() then colours and labels the banner's body on the main queue and, after a
 * delay, slides the banner back up and removes it. A reset hook forgets the banner.
 */
#include "online-video/download/download_popup.h"

#include "foundation-kit/view_extensions.h"
#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace lumora {
namespace {

// Looks only at the first non-null scene: it returns that scene's key window or nothing, and later
// scenes are never searched.
std::shared_ptr<ui::Window> findKeyWindow() {
  for (const auto& scene : ui::Application::shared().connectedScenes()) {
    if (!scene) continue;
    for (const auto& window : scene->windows())
      if (window && window->isKeyWindow()) return window;
    return nullptr;  // only the first window scene counts
  }
  return nullptr;
}

}  // namespace

DownloadPopup& DownloadPopup::shared() {
  static auto* popup = [] {
    auto* made = new DownloadPopup();
    core::registerResetHook([made] { made->activeView_.reset(); });
    return made;
  }();
  return *popup;
}

void DownloadPopup::show() {
  auto window = findKeyWindow();
  if (!window) return;
  // A banner already on screen is kept, which holds the popup to one banner at a time.
  if (activeView_.lock()) return;
  const double width = window->bounds().size.width;
  // The x always works out to kMargin: with a 390-wide window, (390 - 330) / 2 = 30. A y of
  // -kHeight starts the banner just above the top edge.
  auto banner = DownloadView::make({(width - (width - 2 * kMargin)) / 2, -kHeight, width - 2 * kMargin, kHeight});
  addShadow(*banner, ui::Color::black(), 0.3f, {0, 3}, 5);
  window->addSubview(banner);
  activeView_ = banner;
  std::weak_ptr<DownloadView> weak = banner;
  ui::View::animate(kSlideInDuration, [weak] {
    if (auto view = weak.lock()) view->setCenter({view->center().x, kShownCenterY});
  });
}

void DownloadPopup::hide(bool success) {
  auto main = core::DispatchQueue::main();
  main->async([this, success] {
    if (auto banner = activeView_.lock()) {
      if (auto body = banner->view_alert.lock()) {
        body->setHidden(false);
        animateTransition(body, TransitionAnimation::slideDown, kBodyEntranceDuration);
      }
    }
    if (auto banner = activeView_.lock()) {
      if (auto body = banner->view_alert.lock())
        body->setBackgroundColor(success ? ui::Color::systemGreen() : ui::Color::systemRed());
    }
    if (auto banner = activeView_.lock()) {
      if (auto label = banner->lbl_alert.lock())
        label->setText(success ? "Saved successfully!" : "Saving failed! Try again.");
    }
  });
  // The banner is looked up again here, so the one on screen at that moment is the one that slides
  // out.
  main->asyncAfter(core::seconds(kHideDelay), [this] {
    auto banner = activeView_.lock();
    if (!banner) return;
    std::weak_ptr<DownloadView> weak = banner;
    ui::View::animate(
        kSlideOutDuration,
        [weak] {
          if (auto view = weak.lock()) {
            ui::Rect frame = view->frame();
            frame.origin.y = -frame.size.height;
            view->setFrame(frame);
          }
        },
        [this, weak](bool) {
          auto view = weak.lock();
          if (view) view->removeFromSuperview();
          // A banner shown after this one started sliding out stays the active one.
          if (activeView_.lock() == view) activeView_.reset();
        });
  });
}

}  // namespace lumora
