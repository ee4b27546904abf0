#pragma once
// The device console: runs each command line against the app on the main queue, prints the top
// screen after every command and whenever its text changes, and prints the app's log lines as they
// come, set apart with their own "log: " prefix (off with `log off`, and from the moment quitting
// starts). Lines arrive on the reader thread; everything that touches the
// app runs on the main thread.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/core/run_loop.h"
#include "platform/device/command_reader.h"
#include "platform/device/console_output.h"
#include "platform/device/screen_driver.h"

namespace device {

class Console {
 public:
  Console(ConsoleOutput& output, ScreenDriver& driver);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Takes the app's log over from the default sink.
  void attachLog();
  // Gives the log back: waits for log lines being written by other threads; with
  // `restoreDefault` false, later lines go nowhere (the session has ended).
  void detachLog(bool restoreDefault = true);
  // Main thread: checks the screen every `interval` (real time) and prints it when it changed: a
  // screen that changed in kind whole, one whose values alone moved (a percentage, a position) as
  // one "│ now:" line of what changed, at most once a second.
  void startWatching(core::Duration interval = core::seconds(0.1));
  void stopWatching();

  // Runs one line. From the reader thread it waits for the main thread; on the main thread itself
  // (tests) it runs in place and `wait` does not sleep.
  LineOutcome handleLine(const std::string& line);

  // Prints the top screen now if it differs from the last one printed (main thread).
  void printScreenIfChanged();
  // Called when the app's run loop has stopped, so no line waits on it any more.
  void mainLoopEnded();

  // Whether app log lines are printed as they come (`log on|off`, `--quiet`); they are kept either way.
  void setLogShown(bool shown) { logShown_ = shown; }

 private:
  bool onMain(const std::function<void()>& work);
  void watchTick();
  // How a screen is printed: whole (after a command, `screen`), when it changed (the watcher), or
  // when it changed with any value change held back printed now (the end of `wait` and `expect`).
  enum class Print { Whole, IfChanged, Settle };
  void printScreen(Print how);
  std::string helpText(const std::string& topic) const;

  ConsoleOutput& output_;
  ScreenDriver& driver_;
  uint64_t logSink_ = 0;
  std::mutex logMutex_;
  std::deque<std::string> recentLog_;
  std::string lastScreen_;  // the screen as last looked at; main thread only
  std::string printedScreen_;  // the screen as the user last saw it printed; main thread only
  std::string printedKind_;
  std::string heldScreen_;  // values moved but not printed yet (within the second)
  size_t wholePrints_ = 0;  // screens printed whole so far; main thread only
  core::Duration valuesPrintedAt_{};
  std::atomic<bool> watching_{false};
  core::TaskId watchTask_ = 0;
  core::Duration watchInterval_{};
  std::atomic<bool> mainEnded_{false};
  std::atomic<bool> logShown_{true};
  std::atomic<bool> quitting_{false};
};

}  // namespace device
