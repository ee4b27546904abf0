#pragma once
// What the console needs from the device's screen: the top screen as text, the whole tree, and
// the commands that act on the app. Every call runs on the main thread.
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
  // Runs one command that acts on the app (tap, type, select, ...). Returns an error line or "".
  virtual std::string run(const Command& command) = 0;
  // What the system showed or did since the last call (a review request, a vibration), one line each.
  virtual std::vector<std::string> takeSystemReactions() { return {}; }
};

}  // namespace device
