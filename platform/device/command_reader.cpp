#include "platform/device/command_reader.h"

#include <editline/readline.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace device {
namespace {

constexpr const char* kPrompt = "lumora> ";

// libedit's callback interface takes a plain function; one terminal reader runs at a time.
std::optional<std::string>* gLine = nullptr;
bool* gEnd = nullptr;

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

int runScript(std::istream& in, ConsoleOutput& output, const LineHandler& handler) {
  std::string line;
  while (std::getline(in, line)) {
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
  rl_catch_signals = 0;
  stifle_history(500);
  read_history(historyFile.c_str());
  std::optional<std::string> line;
  bool end = false;
  gLine = &line;
  gEnd = &end;

  while (!end) {
    line.reset();
    output.setHolding(true);
    rl_callback_handler_install(kPrompt, onLine);
    while (!line && !end) {
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {output.wakeFd(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) {
        // Print what arrived above the prompt, then bring the edited line back.
        std::string held = output.takeHeld();
        std::fputs("\r\033[K", stdout);
        std::fputs(held.c_str(), stdout);
        std::fflush(stdout);
        if (stopRequested && stopRequested()) {
          end = true;
          break;
        }
        rl_forced_update_display();
      }
      if (fds[0].revents & (POLLIN | POLLHUP)) rl_callback_read_char();
    }
    output.setHolding(false);
    if (end) {
      std::fputs("\n", stdout);
      break;
    }
    if (line->find_first_not_of(" \t") == std::string::npos) continue;
    add_history(line->c_str());
    write_history(historyFile.c_str());
    if (handler(*line).quit) break;
  }
  rl_callback_handler_remove();
  gLine = nullptr;
  gEnd = nullptr;
  return 0;
}

}  // namespace device
