#include "platform/web/full_screen_player.h"

#include <algorithm>

#include "platform/ui/button.h"
#include "platform/ui/color.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/layout_constraint.h"
#include "platform/web/web_view.h"

namespace web {

std::shared_ptr<FullScreenPlayer> FullScreenPlayer::present(const std::shared_ptr<WebView>& webView) {
  auto presenter = ui::topMostViewController();
  if (!presenter || !webView) return nullptr;
  auto player = std::make_shared<FullScreenPlayer>(webView);
  player->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  presenter->present(player, true);
  // A presenter that is busy shows nothing: the video stays where it is.
  if (player->presentingViewController() == nullptr) {
    player->end();
    return nullptr;
  }
  return player;
}

FullScreenPlayer::FullScreenPlayer(const std::shared_ptr<WebView>& webView) : webView_(webView) {
  home_ = webView->superview();
  if (auto home = home_.lock()) {
    const auto& siblings = home->subviews();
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
  if (ended_) return;
  ended_ = true;
  auto keep = std::static_pointer_cast<FullScreenPlayer>(shared_from_this());
  if (auto webView = webView_.lock(); webView && isViewLoaded()) {
    webView->removeFromSuperview();
    webView->setFrame(frame_);
    webView->setAutoresizingMask(autoresizingMask_);
    if (auto home = home_.lock()) {
      home->insertSubview(webView, std::min(index_, home->subviews().size()));
      ui::LayoutConstraint::activate(constraints_);
    }
  }
  if (presentingViewController()) dismiss(true);
}

}  // namespace web
