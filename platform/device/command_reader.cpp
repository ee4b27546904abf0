/*
 * Runs console input on the reader's own thread, from a script stream or from the terminal.
 * runScript reads lines in order, skips blanks and comments, echoes each and passes it to the
 * handler. PipeInput's stream blocks in poll on both the pipe and an eventfd, so interrupt() ends
 * it from any thread. runTerminal drives libedit's callback interface from a poll loop over
 * standard input and the output's wake descriptor. Output that arrives while a line is edited is
 * printed above the prompt, and the line is redrawn. onLine returns the finished line through two
 * globals, which point at runTerminal's locals only while it runs.
 */
#include "platform/device/command_reader.h"

#include <editline/readline.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/device/console_history.h"

namespace device {
namespace {

constexpr const char* kPrompt = "lumora> ";

// libedit's callback interface takes a plain function; one terminal reader runs at a time.
std::optional<std::string>* gLine = nullptr;
bool* gEnd = nullptr;

// A null line means input ended. The handler is removed after every line so no prompt shows while
// the command runs; runTerminal installs it again for the next line. The line is malloc'd by
// libedit, hence free.
void onLine(char* line) {
  if (!line) {
    *gEnd = true;
  } else {
    *gLine = std::string(line);
    std::free(line);
  }
  rl_callback_handler_remove();
}

}  // namespace

struct PipeInput::Buffer : std::streambuf {
  int fd;
  int wake;
  char data[4096];

  // Without an eventfd wake is -1: poll then watches only the pipe, and interrupt does nothing.
  explicit Buffer(int in) : fd(in), wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Buffer() override {
    if (wake >= 0) ::close(wake);
  }

  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      int ready = ::poll(fds, wake >= 0 ? 2 : 1, -1);
      if (ready < 0 && errno == EINTR) continue;
      // A wake ends the stream even if pipe data is also waiting; a poll error other than EINTR
      // ends it too.
      if (ready < 0 || (fds[1].revents & POLLIN)) return traits_type::eof();
      ssize_t n = ::read(fd, data, sizeof data);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return traits_type::eof();
      setg(data, data, data + n);
      return traits_type::to_int_type(*gptr());
    }
  }
};

PipeInput::PipeInput(int fd)
    : buffer_(std::make_unique<Buffer>(fd)), stream_(std::make_unique<std::istream>(buffer_.get())) {}

PipeInput::~PipeInput() = default;

std::istream& PipeInput::stream() { return *stream_; }

void PipeInput::interrupt() {
  uint64_t one = 1;
  // The eventfd is never read, so it stays readable and every later underflow also returns end of
  // file.
  if (buffer_->wake >= 0) [[maybe_unused]] auto n = ::write(buffer_->wake, &one, sizeof one);
}

int runScript(std::istream& in, ConsoleOutput& output, const LineHandler& handler,
              const std::function<bool()>& stopRequested) {
  std::string line;
  while (!(stopRequested && stopRequested()) && std::getline(in, line)) {
    // Drops the carriage return of a CRLF line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    output.write("> " + line.substr(start));
    LineOutcome outcome = handler(line);
    if (!outcome.ok) return 1;
    if (outcome.quit) return 0;
  }
  return 0;
}

int runTerminal(ConsoleOutput& output, const std::filesystem::path& historyFile, const LineHandler& handler,
                const std::function<bool()>& stopRequested) {
  // Keeps libedit from installing its own signal handlers.
  rl_catch_signals = 0;
  stifle_history(500);
  const HistoryOpening history = openConsoleHistory(historyFile);
  if (!history.notice.empty()) output.write(history.notice);
  std::optional<std::string> line;
  bool end = false;
  gLine = &line;
  gEnd = &end;

  while (!end) {
    line.reset();
    // Output written while the prompt is up is held back and printed by this loop once wakeFd
    // becomes readable.
    output.setHolding(true);
    rl_callback_handler_install(kPrompt, onLine);
    while (!line && !end) {
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {output.wakeFd(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) {
        // Print what arrived above the prompt, then bring the edited line back.
        std::string held = output.takeHeld();
        // Carriage return plus erase-line clears the prompt and partial input before the held text
        // is printed.
        std::fputs("\r\033[K", stdout);
        std::fputs(held.c_str(), stdout);
        std::fflush(stdout);
        if (stopRequested && stopRequested()) {
          end = true;
          break;
        }
        rl_forced_update_display();
      }
      // POLLHUP is passed on too, so libedit reads the end of input and onLine sets end.
      if (fds[0].revents & (POLLIN | POLLHUP)) rl_callback_read_char();
    }
    output.setHolding(false);
    if (end) {
      std::fputs("\n", stdout);
      break;
    }
    // Blank lines are neither run nor added to history.
    if (line->find_first_not_of(" \t") == std::string::npos) continue;
    add_history(line->c_str());
    if (history.writable) saveConsoleHistory(historyFile);
    // A failed command does not end the terminal; only quit does, and the return is always 0.
    if (handler(*line).quit) break;
  }
  rl_callback_handler_remove();
  // Reset so that onLine never writes through pointers to this call's locals after it returns.
  gLine = nullptr;
  gEnd = nullptr;
  return 0;
}

}  // namespace device
