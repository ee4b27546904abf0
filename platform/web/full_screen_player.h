#pragma once
// The system's full-screen video player: when a page shows its video full screen, the web view
// is lifted out of its place and shown on black in a window of its own above the app's, as the
// phone's player is; the page's own control bar is hidden by the engine. The app's screens stay
// as they are under it and hear nothing of it (no appearance calls). Its "Done" button (or the
// console's `close`) leaves full screen, puts the web view back where it was, with its frame,
// resizing and constraints, and gives the key back to the window that had it. Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/view_controller.h"

namespace ui {
class LayoutConstraint;
class View;
class Window;
}  // namespace ui

namespace web {

class WebView;

class FullScreenPlayer : public ui::ViewController {
 public:
  // Shows the player in its own key window above every window of the app.
  static std::shared_ptr<FullScreenPlayer> present(const std::shared_ptr<WebView>& webView);

  explicit FullScreenPlayer(const std::shared_ptr<WebView>& webView);
  std::string className() const override { return "AVFullScreenViewController"; }
  void viewDidLoad() override;

  // The "Done" button: asks the page to leave full screen and closes the player.
  void done();
  // Closes the player's window and puts the web view back (the page left full screen). Once.
  void end();
  // The player's window while it shows.
  std::shared_ptr<ui::Window> window() const { return window_; }

 private:
  std::weak_ptr<WebView> webView_;
  std::weak_ptr<ui::View> home_;
  size_t index_ = 0;
  ui::Rect frame_;
  uint32_t autoresizingMask_ = 0;
  std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints_;
  std::shared_ptr<ui::Window> window_;
  std::weak_ptr<ui::Window> previousKey_;
  bool ended_ = false;
};

}  // namespace web
