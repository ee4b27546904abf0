#pragma once
// Shows the app's view tree as text, generically: no screen has code of its own here. The top
// screen (and a sheet or alert over it, overlays such as toasts, the tab bar) is printed compactly;
// `tree` prints every view. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace ui {
class View;
class ViewController;
class Window;
}  // namespace ui

namespace device {

// One thing on screen, bottom to top.
struct ScreenLayer {
  enum class Kind { Screen, Sheet, Alert };
  Kind kind = Kind::Screen;
  std::shared_ptr<ui::ViewController> controller;  // as presented (or the window's root)
  std::shared_ptr<ui::ViewController> leaf;        // the screen shown inside its containers
};

// The window the user sees: the front visible window (a full-screen video's over the app's), else
// the key window, else the first window.
std::shared_ptr<ui::Window> displayedWindow();

// What is visible: the last controller that covers the whole screen and what sits over it.
std::vector<ScreenLayer> visibleLayers(const std::shared_ptr<ui::Window>& window);

// A container's shown screen: a navigation controller's top, a tab bar controller's selection.
std::shared_ptr<ui::ViewController> leafController(const std::shared_ptr<ui::ViewController>& controller);

// Views added to the window beside the controllers' views (toasts, banners).
std::vector<std::shared_ptr<ui::View>> overlayViews(const std::shared_ptr<ui::Window>& window);

// Whether a view and its ancestors up to `root` are shown (not hidden, not fully transparent).
bool isShown(const ui::View& view, const ui::View* root = nullptr);

// Where a shown view is, as a finger and an eye find it: on the screen, outside it (or clipped away
// by a container), or fully covered by a later opaque sibling of it or of one of its containers.
struct Placement {
  enum class State { OnScreen, OffScreen, Covered };
  State state = State::OnScreen;
  ui::Rect visible;                  // the part not clipped away, in the root's coordinates
  std::shared_ptr<ui::View> cover;   // what covers it (Covered)
  ui::Rect screen;                   // the root's bounds
};
Placement placement(ui::View& view);

// Calls `visit` with every view drawn after `view` over it: its later siblings, then those of each
// of its ancestors, nearest first. `visit` returns true to stop.
void forEachViewDrawnAbove(ui::View& view, const std::function<bool(const std::shared_ptr<ui::View>&)>& visit);

// The part of `view`'s bounds on screen (see placement), in its own coordinates; empty off screen.
ui::Rect visibleBounds(ui::View& view);

// The text a view shows: a label's text, a button's title, a field's text; "" otherwise.
std::string viewText(ui::View& view);

// The compact screen, "┌─ ClassName — title" first.
std::string renderScreen(const std::shared_ptr<ui::Window>& window, const std::vector<std::string>& prompts = {});
// Every view of the window, indented, hidden ones marked.
std::string renderTree(const std::shared_ptr<ui::Window>& window);

}  // namespace device
