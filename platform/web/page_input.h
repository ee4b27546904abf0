#pragma once
// A page's input through the DevTools Input domain: touches, taps, text, keys and the wheel. A tap
// becomes a click only once the browser has handled its touch, so text and keys sent after a tap
// wait for that click (or five seconds at most): typing after a tap on a field goes into that field.
// Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/web/devtools_values.h"
#include "platform/web/engine.h"

namespace web {

class PageInput {
 public:
  // Sends one Input command on the page's session, once the page is ready.
  using Send = std::function<void(const std::string& method, Json params)>;

  explicit PageInput(Send send);

  // The shim's listener that reports a click reaching a document (`post` is the binding's poster).
  static std::string clickWatchScript();
  // The binding message that listener sends.
  static const char* clickedMessage();

  void touch(const PageTouch& touch);
  void tap(ui::Point point);
  void insertText(const std::string& text);
  void pressKey(PageKey key);
  void wheel(ui::Point at, ui::Point delta);
  // A click reached a document: the tap that caused it has been handled.
  void clicked();

 private:
  struct Held {
    bool holding = false;
    int tapGeneration = 0;
    std::vector<std::function<void()>> ops;
  };
  void sendInput(std::function<void()> op);
  static void release(Held& held);

  Send send_;
  // The tap's time limit holds it weakly: it may fire after the page has gone.
  std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

}  // namespace web
