#pragma once
// What the console needs from the device's screen: the top screen as text, the whole tree, and
// the commands that act on the app. Every call runs on the main thread.
#include <optional>
#include <string>
#include <vector>

#include "platform/device/command.h"

namespace device {

class ScreenDriver {
 public:
  virtual ~ScreenDriver() = default;
  // The top screen, compactly, as the user sees it.
  virtual std::string screen() = 0;
  // Every view of the key window, hidden ones marked.
  virtual std::string tree() = 0;
  // What `command` must wait for before it acts, polled until it says "" (a finger on a web page
  // the browser has not drawn yet would land on nothing): what it waits for, as an error line
  // should the wait run out.
  virtual std::string awaits(const Command& command) {
    (void)command;
    return "";
  }
  // Runs one command that acts on the app (tap, type, select, ...). Returns an error line or "".
  virtual std::string run(const Command& command) = 0;
  // After run: nothing while what the command did is still being looked at (a swipe's page, until
  // something under the finger moves or the page has come to rest), then a line to print, or "".
  // `timeUp` asks for the end.
  virtual std::optional<std::string> outcome(bool timeUp) {
    (void)timeUp;
    return "";
  }
  // What the system showed or did since the last call (a review request, a vibration), one line each.
  virtual std::vector<std::string> takeSystemReactions() { return {}; }
};

}  // namespace device
