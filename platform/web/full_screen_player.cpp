/*
 * Lifts a web view out of its place into a black player in its own window above the app, and puts
 * it back. The constructor records the view's superview, index, frame, resizing mask and active
 * constraints; viewDidLoad moves the view into the player; end() restores that record, hides the
 * window and returns key status.
 */
#include "platform/web/full_screen_player.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/color.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/window.h"
#include "platform/web/web_view.h"

namespace web {

// Above the app's windows, as the phone's player window is.
constexpr ui::WindowLevel kPlayerWindowLevel = ui::kWindowLevelStatusBar + 1;

std::shared_ptr<FullScreenPlayer> FullScreenPlayer::present(const std::shared_ptr<WebView>& webView) {
  if (!webView) return nullptr;
  auto player = std::make_shared<FullScreenPlayer>(webView);
  // Taken before the player's window becomes key, so end() can hand key status back to it.
  player->previousKey_ = ui::Application::shared().keyWindow();
  player->window_ = ui::Window::make();
  player->window_->setWindowLevel(kPlayerWindowLevel);
  player->window_->setRootViewController(player);
  player->window_->makeKeyAndVisible();
  return player;
}

FullScreenPlayer::FullScreenPlayer(const std::shared_ptr<WebView>& webView) : webView_(webView) {
  home_ = webView->superview();
  if (auto home = home_.lock()) {
    const auto& siblings = home->subviews();
    // A web view not found among its siblings gives the sibling count; end() clamps the index to
    // the current count anyway.
    index_ = static_cast<size_t>(std::find(siblings.begin(), siblings.end(), webView) - siblings.begin());
  }
  frame_ = webView->frame();
  autoresizingMask_ = webView->autoresizingMask();
  for (const auto& c : webView->constraintsAffecting())
    if (c->isActive()) constraints_.push_back(c);
}

void FullScreenPlayer::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  auto root = view();
  root->setBackgroundColor(ui::Color::black());
  if (auto webView = webView_.lock()) {
    webView->removeFromSuperview();
    webView->setFrame(root->bounds());
    webView->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(webView);
  }
  auto button = std::make_shared<ui::Button>(ui::Rect{16, 54, 72, 36});
  button->setTitle("Done", ui::ControlStates::kNormal);
  button->setTitleColor(ui::Color::white(), ui::ControlStates::kNormal);
  button->setBackgroundColor(ui::Color::white(1, 0.2));
  button->layer()->setCornerRadius(18);
  // The button's action holds the player weakly, so the button does not keep its controller alive.
  std::weak_ptr<FullScreenPlayer> weak = std::static_pointer_cast<FullScreenPlayer>(shared_from_this());
  button->addTarget(weak, "done", [weak](ui::Control&) {
    if (auto self = weak.lock()) self->done();
  }, ui::ControlEvent::kTouchUpInside);
  root->addSubview(button);
}

void FullScreenPlayer::done() {
  if (auto webView = webView_.lock()) webView->exitFullScreen();
  end();
}

void FullScreenPlayer::end() {
  // A second call, such as done() after the page already left full screen, does nothing.
  if (ended_) return;
  ended_ = true;
  // Holds the player alive until end() returns, since clearing the window's root view controller
  // below could drop the last reference.
  auto keep = std::static_pointer_cast<FullScreenPlayer>(shared_from_this());
  // If the view never loaded, the web view was never moved, so there is nothing to restore.
  if (auto webView = webView_.lock(); webView && isViewLoaded()) {
    webView->removeFromSuperview();
    webView->setFrame(frame_);
    webView->setAutoresizingMask(autoresizingMask_);
    if (auto home = home_.lock()) {
      home->insertSubview(webView, std::min(index_, home->subviews().size()));
      ui::LayoutConstraint::activate(constraints_);
    }
  }
  auto window = std::move(window_);
  if (!window) return;
  // What was presented over the player goes with its window.
  window->setRootViewController(nullptr);
  window->setHidden(true);
  // Key status is handed on only when the hidden window still reports being key.
  if (!window->isKeyWindow()) return;
  auto previous = previousKey_.lock();
  // Falls back to the frontmost window when the former key window is gone or hidden.
  if (!previous || !previous->isVisible()) previous = ui::Application::shared().frontWindow();
  if (previous) previous->makeKey();
}

}  // namespace web
