#pragma once
// A page's full screen: the shim reports the main document's full-screen element coming and going,
// and the page leaves full screen when the system player's "Done" asks. The system player shows the
// video without the page's own control bar. Main thread.
#include <functional>
#include <string>

#include "platform/web/devtools_values.h"

namespace web {

class PageFullScreen {
 public:
  // Told each time the page's full screen begins (true) or ends (false).
  explicit PageFullScreen(std::function<void(bool)> changed);

  // The shim's listener for the top document (`post` is the binding's poster).
  static std::string watchScript();
  // The binding message that listener sends; its body is whether full screen is on.
  static const char* message();
  // Runtime.evaluate's parameters that make the page leave full screen.
  static Json exitParameters();

  bool isOn() const { return on_; }
  // The listener's report; only the main session's counts.
  void reported(bool mainSession, const Json& body);
  // A new document or a lost renderer has no full-screen element.
  void ended();

 private:
  std::function<void(bool)> changed_;
  bool on_ = false;
};

}  // namespace web
