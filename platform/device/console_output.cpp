/*
 * Escapes control characters and malformed UTF-8 so that text reaching the terminal is only
 * printable characters and line breaks, then writes whole lines under one mutex. While holding is
 * on, lines are collected instead and a byte goes into a nonblocking pipe, so the reader thread
 * can poll wakeFd(), collect the text with takeHeld(), and print it itself.
 */
#include "platform/device/console_output.h"

#include <fcntl.h>
#include <unistd.h>

namespace device {
namespace {

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  static const char* kHex = "0123456789abcdef";
  out += prefix;
  // Most significant digit first: 0x1b with 2 digits gives "1b", and 0x9b with 4 digits gives
  // "009b".
  for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (4 * i)) & 0xF];
}

// The length of the well-formed UTF-8 sequence at `i`, or 0.
size_t sequenceLength(const std::string& s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  // C0 and C1 lead bytes only start overlong two-byte forms, and F5 and above start values past
  // U+10FFFF, so these and stray continuation bytes get length 0.
  size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and values past U+10FFFF.
  if (n == 3 && ((b == 0xE0 && byte(i + 1) < 0xA0) || (b == 0xED && byte(i + 1) >= 0xA0))) return 0;
  if (n == 4 && ((b == 0xF0 && byte(i + 1) < 0x90) || (b == 0xF4 && byte(i + 1) >= 0x90))) return 0;
  return n;
}

}  // namespace

std::string escapeControls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\n') || b == 0x7F)
        appendHex(out, "\\x", b, 2);
      else
        out += static_cast<char>(b);
      ++i;
      continue;
    }
    size_t n = sequenceLength(text, i);
    if (n == 0) {
      appendHex(out, "\\x", b, 2);
      ++i;
    } else if (n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      appendHex(out, "\\u", static_cast<unsigned char>(text[i + 1]), 4);  // C1 controls
      i += 2;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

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
  std::string line = escapeControls(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  std::lock_guard lock(mutex_);
  if (holding_) {
    held_ += line;
    char byte = 1;
    // The pipe is nonblocking, so a full pipe drops this byte instead of blocking while the lock
    // is held; unread bytes already keep wakeFd readable.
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
  // Drains every wake byte while holding the lock, so a write cannot add text between the drain
  // and the swap and leave it unannounced.
  while (wakeRead_ >= 0 && ::read(wakeRead_, buf, sizeof buf) > 0) {
  }
  std::string out;
  out.swap(held_);
  return out;
}

}  // namespace device
