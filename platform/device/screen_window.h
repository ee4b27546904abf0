#pragma once
// `lumora --window`: the screen live in a desktop window (SDL2), beside the console. The picture
// is drawn as `snap` draws it and shown again whenever it changes; a click is a tap at that point
// through the window's hit test, a drag is a swipe, typing goes to the text field being edited
// or to the web page last clicked (return included), and the wheel scrolls the page under the mouse.
// Everything runs on the main thread, as ticks of the main run loop.
#include <cstddef>
#include <memory>
#include <string>

namespace device {

class ConsoleOutput;

class ScreenWindow {
 public:
  // Opens the window; nothing, with the reason in `error`, when there is no display.
  static std::unique_ptr<ScreenWindow> open(ConsoleOutput& output, std::string& error);
  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;

  // Starts the ticks on the main run loop; they stop when the window is closed or destroyed. Each
  // tick takes the window's events and draws the screen again only when its picture changed.
  void start();
  // Pictures put on the glass so far.
  size_t framesDrawn() const;

 private:
  struct State;
  explicit ScreenWindow(std::unique_ptr<State> state);
  void tick();

  std::unique_ptr<State> state_;
};

}  // namespace device
