#include "platform/device/console.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/core/log.h"

namespace device {
namespace {

constexpr size_t kRecentLogLines = 200;
// App log lines are not part of the screen, so they do not take its "│" edge.
constexpr const char* kLogPrefix = "log: ";
constexpr auto kPollStep = std::chrono::milliseconds(50);

std::string prefixLines(const std::string& prefix, const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out += prefix + line + "\n";
  if (out.empty()) out = prefix + "\n";
  return out;
}

}  // namespace

Console::Console(ConsoleOutput& output, ScreenDriver& driver) : output_(output), driver_(driver) {}

Console::~Console() {
  stopWatching();
  detachLog();
}

void Console::detachLog(bool restoreDefault) {
  if (!logSink_) return;
  core::removeLogSink(logSink_);  // waits for calls in flight: the sink refers to this console
  logSink_ = 0;
  if (restoreDefault) core::setDefaultSinkEnabled(true);
}

void Console::attachLog() {
  if (logSink_) return;
  core::setDefaultSinkEnabled(false);
  logSink_ = core::addLogSink([this](core::LogKind, const std::string& line) {
    std::string text = prefixLines(kLogPrefix, line);
    {
      std::lock_guard lock(logMutex_);
      recentLog_.push_back(line);
      if (recentLog_.size() > kRecentLogLines) recentLog_.pop_front();
    }
    if (logShown_ && !quitting_) output_.write(text);
  });
}

void Console::startWatching(core::Duration interval) {
  watchInterval_ = interval;
  if (watching_.exchange(true)) return;
  watchTask_ = core::RunLoop::main().post([this] { watchTick(); }, watchInterval_);
}

void Console::watchTick() {
  if (!watching_) return;
  printScreenIfChanged();
  watchTask_ = core::RunLoop::main().post([this] { watchTick(); }, watchInterval_);
}

void Console::stopWatching() {
  if (!watching_.exchange(false)) return;
  core::RunLoop::main().cancel(watchTask_);
}

void Console::mainLoopEnded() {
  quitting_ = true;
  mainEnded_ = true;
}

bool Console::onMain(const std::function<void()>& work) {
  if (core::isMainThread()) {
    work();
    return true;
  }
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  auto state = std::make_shared<State>();
  core::RunLoop::main().post([state, work] {
    work();
    std::lock_guard lock(state->mutex);
    state->done = true;
    state->cv.notify_all();
  });
  std::unique_lock lock(state->mutex);
  while (!state->done) {
    if (mainEnded_) return false;
    state->cv.wait_for(lock, kPollStep);
  }
  return true;
}

void Console::printScreen(bool force) {
  for (const auto& reaction : driver_.takeSystemReactions()) output_.write("│ " + reaction);
  std::string text = driver_.screen();
  if (!force && text == lastScreen_) return;
  lastScreen_ = text;
  output_.write(text);
}

void Console::printScreenIfChanged() { printScreen(false); }

std::string Console::helpText(const std::string& topic) const {
  std::ostringstream out;
  for (const auto& info : commandTable()) {
    if (!topic.empty() && topic != info.name) continue;
    if (!topic.empty()) {
      out << "usage: " << info.usage << "\n  " << info.help << "\n  example: " << info.example << "\n";
      continue;
    }
    out << "  " << info.usage;
    // A usage longer than the column still keeps its help apart.
    for (size_t pad = std::string(info.usage).size(); pad < std::max<size_t>(24, std::string(info.usage).size() + 2); ++pad)
      out << ' ';
    out << info.help << "\n";
  }
  if (topic.empty()) out << "  'help COMMAND' explains one command with an example.\n";
  return out.str();
}

LineOutcome Console::handleLine(const std::string& line) {
  ParseResult parsed = parseCommand(line);
  if (!parsed.ok()) {
    output_.write("error: " + parsed.error);
    return {false, false};
  }
  if (!parsed.command) return {};
  const Command& cmd = *parsed.command;
  const bool onMainThread = core::isMainThread();

  if (cmd.name == "quit") {
    quitting_ = true;
    core::RunLoop::main().post([] { core::RunLoop::main().quit(); });
    return {true, true};
  }
  if (cmd.name == "help") {
    std::string topic = cmd.args.empty() ? "" : cmd.args[0];
    std::string text = helpText(topic);
    if (text.empty()) {
      std::vector<std::string> names;
      for (const auto& info : commandTable()) names.emplace_back(info.name);
      output_.write("error: " + unknownNameMessage("command", topic, names));
      return {false, false};
    }
    output_.write(text);
    return {};
  }
  if (cmd.name == "log" && !cmd.args.empty()) {
    logShown_ = cmd.args[0] == "on";
    return {};
  }
  if (cmd.name == "log") {
    std::string text;
    {
      std::lock_guard lock(logMutex_);
      for (const auto& l : recentLog_) text += prefixLines(kLogPrefix, l);
    }
    output_.write(text.empty() ? "(no log lines yet)" : text);
    return {};
  }
  if (cmd.name == "wait") {
    // The parser bounds the seconds, so the conversion cannot overflow.
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(std::strtod(cmd.args[0].c_str(), nullptr)));
    // The app keeps running meanwhile; only this reader thread waits, printing what changes.
    while (!onMainThread && !mainEnded_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollStep, until - std::chrono::steady_clock::now()));
      onMain([this] { printScreen(false); });
    }
    if (onMainThread) core::RunLoop::main().runDueTasks();
    onMain([this] { printScreen(false); });
    return {};
  }
  if (cmd.name == "expect") {
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(std::strtod(cmd.args[1].c_str(), nullptr)));
    while (true) {
      std::string text;
      // A screen that changes on the way is printed, the one that holds the text included.
      if (!onMain([&] {
            printScreen(false);
            text = lastScreen_;
          }))
        break;
      if (text.find(cmd.args[0]) != std::string::npos) return {};
      if (onMainThread || std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(kPollStep);
    }
    onMain([this] { printScreen(true); });
    output_.write("error: expected '" + cmd.args[0] + "' on screen within " + cmd.args[1] + " s");
    return {false, false};
  }
  if (cmd.name == "screen") {
    onMain([this] { printScreen(true); });
    return {};
  }
  if (cmd.name == "tree") {
    onMain([this] { output_.write(driver_.tree()); });
    return {};
  }

  std::string error;
  if (!onMain([&] { error = driver_.run(cmd); })) {
    output_.write("error: the app has stopped");
    return {false, true};
  }
  if (!error.empty()) {
    output_.write("error: " + error);
    return {false, false};
  }
  // Let what the command queued for now run before showing the result.
  if (onMainThread)
    core::RunLoop::main().runDueTasks();
  else
    onMain([] {});
  onMain([this] { printScreen(true); });
  return {};
}

}  // namespace device
