#include "platform/device/console_output.h"

#include <fcntl.h>
#include <unistd.h>

namespace device {

ConsoleOutput::ConsoleOutput(std::ostream& out) : out_(out) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
}

ConsoleOutput::~ConsoleOutput() {
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void ConsoleOutput::write(const std::string& text) {
  std::string line = text;
  if (line.empty() || line.back() != '\n') line += '\n';
  std::lock_guard lock(mutex_);
  if (holding_) {
    held_ += line;
    char byte = 1;
    if (wakeWrite_ >= 0) [[maybe_unused]] auto n = ::write(wakeWrite_, &byte, 1);
    return;
  }
  out_ << line;
  out_.flush();
}

void ConsoleOutput::wake() {
  char byte = 1;
  if (wakeWrite_ >= 0) [[maybe_unused]] auto n = ::write(wakeWrite_, &byte, 1);
}

void ConsoleOutput::setHolding(bool holding) {
  std::lock_guard lock(mutex_);
  holding_ = holding;
  if (!holding && !held_.empty()) {
    out_ << held_;
    out_.flush();
    held_.clear();
  }
}

std::string ConsoleOutput::takeHeld() {
  std::lock_guard lock(mutex_);
  char buf[64];
  while (wakeRead_ >= 0 && ::read(wakeRead_, buf, sizeof buf) > 0) {
  }
  std::string out;
  out.swap(held_);
  return out;
}

}  // namespace device
