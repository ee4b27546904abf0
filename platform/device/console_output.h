#pragma once
// Where the console writes. Any thread may write; while the user is editing a line at the prompt,
// text is held and handed to the reader thread, which prints it above the prompt and redraws the
// line, so app log lines never tear the line being typed.
#include <deque>
#include <mutex>
#include <ostream>
#include <string>

namespace device {

// Text as it may reach the terminal: control characters (C0 but the line break, DEL, C1) and bytes
// that are not UTF-8 are written as escapes ("\x1b", "\u009b"), so a value from outside can never
// move the cursor, clear the screen or fake a line of the console.
std::string escapeControls(const std::string& text);

class ConsoleOutput {
 public:
  explicit ConsoleOutput(std::ostream& out);
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  // Writes text, control characters escaped; a line break is added when the text does not end with one.
  void write(const std::string& text);

  // Prompt mode: writes are held until takeHeld(); wakeFd() becomes readable when text is held.
  void setHolding(bool holding);
  std::string takeHeld();
  int wakeFd() const { return wakeRead_; }
  // Wakes the reader thread without text, so it looks at whether it should stop.
  void wake();

 private:
  std::ostream& out_;
  std::mutex mutex_;
  bool holding_ = false;
  std::string held_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
};

}  // namespace device
