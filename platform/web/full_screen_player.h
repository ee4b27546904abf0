#pragma once
// The system's full-screen video player: when a page shows its video full screen, the web view
// is lifted out of its place and shown over the whole window on black, as the phone's player
// takes the whole screen; the page's own control bar is hidden by the engine. Its "Done" button
// (or the console's `close`) leaves full screen and puts the web view back where it was, with
// its frame, resizing and constraints. Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/view_controller.h"

namespace ui {
class LayoutConstraint;
class View;
}  // namespace ui

namespace web {

class WebView;

class FullScreenPlayer : public ui::ViewController {
 public:
  // Presents the player over the key window's top-most screen; nothing when there is none.
  static std::shared_ptr<FullScreenPlayer> present(const std::shared_ptr<WebView>& webView);

  explicit FullScreenPlayer(const std::shared_ptr<WebView>& webView);
  std::string className() const override { return "AVFullScreenViewController"; }
  void viewDidLoad() override;

  // The "Done" button: asks the page to leave full screen and closes the player.
  void done();
  // Closes the player and puts the web view back (the page left full screen). Once.
  void end();

 private:
  std::weak_ptr<WebView> webView_;
  std::weak_ptr<ui::View> home_;
  size_t index_ = 0;
  ui::Rect frame_;
  uint32_t autoresizingMask_ = 0;
  std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints_;
  bool ended_ = false;
};

}  // namespace web
