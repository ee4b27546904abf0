#include "platform/device/console.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/device/prompt_board.h"
#include "platform/device/screen_snapshot.h"
#include "platform/device/system_switches.h"

namespace device {
namespace {

constexpr size_t kRecentLogLines = 200;
// App log lines are not part of the screen, so they do not take its "│" edge.
constexpr const char* kLogPrefix = "log: ";
constexpr auto kPollStep = std::chrono::milliseconds(50);
// How long `snap` waits for fresh pictures of the pages on screen.
constexpr auto kPagePictureWait = std::chrono::seconds(2);
// How long a finger waits for a web page to be drawn (a busy machine draws late).
constexpr int kFingerWaitSeconds = 30;
// How long a swipe's page is watched at most for something under the finger to move: a page that
// tells it has come to rest ends the look at once, one that cannot tell (a frame of another site
// under the finger) is given this long.
constexpr auto kSwipeLook = std::chrono::seconds(10);

constexpr core::Duration kValueLinePeriod = core::seconds(1);

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// What a screen shows, not the values it shows: every run of digits counts as one.
std::string kindOf(const std::string& text) {
  std::string kind;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (!digit) {
      kind += text[i];
    } else if (i == 0 || !(text[i - 1] >= '0' && text[i - 1] <= '9')) {
      kind += '#';
    }
  }
  return kind;
}

// The lines of a screen of the same kind whose values moved, on one line.
std::string changedValues(const std::string& before, const std::string& after) {
  const auto was = linesOf(before);
  const auto now = linesOf(after);
  std::string out;
  for (size_t i = 0; i < now.size(); ++i) {
    if (i < was.size() && was[i] == now[i]) continue;
    std::string_view line = now[i];
    for (std::string_view edge : {"│ ", "┌─ ", "├─ "})
      if (line.substr(0, edge.size()) == edge) line.remove_prefix(edge.size());
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    out += (out.empty() ? "" : " · ") + std::string(line);
  }
  return "│ now: " + out;
}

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

void Console::printScreen(Print how) {
  for (const auto& reaction : driver_.takeSystemReactions()) output_.write("│ " + reaction);
  std::string text = driver_.screen();
  lastScreen_ = text;
  if (how != Print::Whole && text == printedScreen_) {
    heldScreen_.clear();
    return;
  }
  std::string kind = kindOf(text);
  const core::Duration now = core::clock().now();
  if (how == Print::Whole || printedScreen_.empty() || kind != printedKind_) {
    // The values a screen ended with are shown before the screen that follows it.
    if (kind != printedKind_ && !heldScreen_.empty()) output_.write(changedValues(printedScreen_, heldScreen_));
    output_.write(text);
    printedKind_ = std::move(kind);
    ++wholePrints_;
  } else {
    // Only values moved: one line, and not more often than the eye can follow.
    if (how == Print::IfChanged && now - valuesPrintedAt_ < kValueLinePeriod) {
      heldScreen_ = std::move(text);
      return;
    }
    output_.write(changedValues(printedScreen_, text));
  }
  heldScreen_.clear();
  printedScreen_ = std::move(text);
  valuesPrintedAt_ = now;
}

void Console::printScreenIfChanged() { printScreen(Print::IfChanged); }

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
      onMain([this] { printScreen(Print::IfChanged); });
    }
    if (onMainThread) core::RunLoop::main().runDueTasks();
    onMain([this] { printScreen(Print::Settle); });
    return {};
  }
  if (cmd.name == "expect") {
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(std::strtod(cmd.args[1].c_str(), nullptr)));
    while (true) {
      std::string text;
      // A screen that changes on the way is printed, the one that holds the text included.
      // The app quitting meanwhile (a signal) is no text that failed to show.
      if (!onMain([&] {
            printScreen(Print::IfChanged);
            text = lastScreen_;
          }))
        return {true, true};
      if (text.find(cmd.args[0]) != std::string::npos) {
        onMain([this] { printScreen(Print::Settle); });
        return {};
      }
      if (onMainThread || std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(kPollStep);
    }
    if (mainEnded_) return {true, true};
    onMain([this] { printScreen(Print::Whole); });
    output_.write("error: expected '" + cmd.args[0] + "' on screen within " + cmd.args[1] + " s");
    return {false, false};
  }
  if (cmd.name == "settle") {
    // Polled on the main queue between its turns, so the app's timers and transitions run on.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(std::strtod(cmd.args[0].c_str(), nullptr)));
    std::string moving;
    while (true) {
      if (!onMain([&] { moving = screenMotion(); })) break;
      if (moving.empty() || onMainThread || std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(kPollStep);
      onMain([this] { printScreen(Print::IfChanged); });
    }
    if (onMainThread && !moving.empty()) {
      core::RunLoop::main().runDueTasks();
      moving = screenMotion();
    }
    onMain([this] { printScreen(Print::Settle); });
    if (moving.empty()) return {};
    output_.write("error: the screen still moves after " + cmd.args[0] + " s (" + moving + ")");
    return {false, false};
  }
  if (cmd.name == "screen") {
    onMain([this] { printScreen(Print::Whole); });
    return {};
  }
  if (cmd.name == "snap") {
    // A page shows as the browser last drew it: ask each page on screen for a fresh picture and give
    // the browser a moment to send it, so the snap shows the page as it is now.
    std::optional<PagePicturesRequest> pages;
    onMain([&] { pages = PagePicturesRequest::forVisiblePages(); });
    const auto until = std::chrono::steady_clock::now() + kPagePictureWait;
    while (pages && std::chrono::steady_clock::now() < until) {
      bool arrived = true;
      if (!onMain([&] { arrived = pages->arrived(); })) break;
      if (arrived) break;
      std::this_thread::sleep_for(kPollStep);
    }
    std::string line;
    if (!onMain([&] { line = snapCommand(cmd.args); })) line = "error: the app has stopped";
    output_.write(line);
    return {line.rfind("error:", 0) != 0, false};
  }
  if (cmd.name == "tree") {
    onMain([this] { output_.write(driver_.tree()); });
    return {};
  }
  if (cmd.name == "reminders") {
    output_.write(pendingRemindersText());
    return {};
  }
  if (cmd.name == "pick") {
    // The picker asks once its presentation has ended: wait for it as `expect` would.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kDefaultExpectSeconds));
    bool showing = false;
    const auto look = [&] {
      printScreen(Print::IfChanged);
      showing = PromptBoard::shared().moviePickerWaiting();
    };
    while (onMain(look) && !showing && !onMainThread && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(kPollStep);
  }

  // A finger lands only on what a person sees: a command waits for what it needs (a page drawn).
  if (!onMainThread) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kFingerWaitSeconds);
    std::string waiting;
    while (onMain([&] { waiting = driver_.awaits(cmd); }) && !waiting.empty() &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(kPollStep);
    if (mainEnded_) return {true, true};
    if (!waiting.empty()) {
      output_.write("error: " + waiting + " after " + std::to_string(kFingerWaitSeconds) + " s");
      return {false, false};
    }
  }

  std::string error;
  size_t wholeBefore = 0;
  if (!onMain([&] {
        wholeBefore = wholePrints_;
        error = driver_.run(cmd);
      })) {
    output_.write("error: the app has stopped");
    return {false, true};
  }
  if (!error.empty()) {
    output_.write("error: " + error);
    return {false, false};
  }
  // An answered question leaves the screen before the app is active again: show what follows it.
  if ((cmd.name == "allow" || cmd.name == "deny") && !onMainThread) {
    bool fading = true;
    while (onMain([&] { fading = PromptBoard::shared().reactivationPending(); }) && fading)
      std::this_thread::sleep_for(kPollStep);
  }
  // Let what the command queued for now run before showing the result.
  if (onMainThread)
    core::RunLoop::main().runDueTasks();
  else
    onMain([] {});
  // The result, unless the watcher has just printed this very screen whole.
  onMain([&] {
    if (wholePrints_ != wholeBefore && driver_.screen() == printedScreen_)
      printScreen(Print::Settle);
    else
      printScreen(Print::Whole);
  });
  // A swipe that moved nothing says so once the page is at rest: what lies under the finger is as it was.
  if (!onMainThread) {
    const auto until = std::chrono::steady_clock::now() + kSwipeLook;
    std::optional<std::string> said;
    while (onMain([&] { said = driver_.outcome(false); }) && !said &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(kPollStep);
    if (!said) onMain([&] { said = driver_.outcome(true); });
    if (said && !said->empty()) output_.write(*said);
  }
  return {};
}

}  // namespace device
