#include "platform/device/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <utility>

#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/device/prompt_board.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/application.h"

namespace device {
namespace {

using namespace std::string_literals;

// A screen whose text the test sets; records the commands it is given.
class ScriptedScreen : public ScreenDriver {
 public:
  std::string text = "┌ SplashVC";
  std::vector<std::string> ran;
  std::function<void()> onRun;  // runs inside the command, as the app's own work would
  std::string screen() override { return text; }
  std::string tree() override { return "tree of " + text; }
  std::vector<std::string> reactions;
  std::vector<std::string> takeSystemReactions() override { return std::exchange(reactions, {}); }
  std::string run(const Command& command) override {
    ran.push_back(command.name);
    if (command.name == "tap" && command.args[0] != "btn_ok") return unknownNameMessage("name", command.args[0], {"btn_ok"});
    if (command.name == "tap") text = "┌ HomeVC";
    if (onRun) onRun();
    return "";
  }
};

class ConsoleTest : public ::testing::Test {
 protected:
  ::testing::TaskEnvironment env_;
  std::ostringstream out_;
  ConsoleOutput output_{out_};
  ScriptedScreen screen_;
  Console console_{output_, screen_};
};

TEST_F(ConsoleTest, ScriptStopsAtTheFirstFailureWithNonZeroStatus) {
  std::istringstream script("# start\ntap btn_ok\n\ntap btn_okk\ntap btn_ok\n");
  int status = runScript(script, output_, [&](const std::string& line) { return console_.handleLine(line); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(screen_.ran, (std::vector<std::string>{"tap", "tap"}));  // the third never ran
  std::string text = out_.str();
  EXPECT_NE(text.find("> tap btn_ok\n┌ HomeVC\n"), std::string::npos) << text;
  EXPECT_NE(text.find("error: unknown name 'btn_okk'; did you mean 'btn_ok'?"), std::string::npos) << text;

  std::istringstream good("screen\nhelp tap\nquit\ntap nothing\n");
  EXPECT_EQ(runScript(good, output_, [&](const std::string& line) { return console_.handleLine(line); }), 0);
  EXPECT_NE(out_.str().find("tap NAME"), std::string::npos);
}

TEST_F(ConsoleTest, ParseErrorsAndUnknownHelpTopicsFail) {
  EXPECT_FALSE(console_.handleLine("tpa btn_ok").ok);
  EXPECT_FALSE(console_.handleLine("help tpa").ok);
  EXPECT_TRUE(console_.handleLine("   ").ok);
  EXPECT_TRUE(screen_.ran.empty());
  EXPECT_NE(out_.str().find("error: unknown command 'tpa'; did you mean 'tap'?"), std::string::npos);
}

TEST_F(ConsoleTest, LogLinesHaveTheirOwnPrefixCanBeTurnedOffAndStopAtQuit) {
  console_.attachLog();
  core::print("✅ first\nsecond");
  core::systemLog("Message: 🟢 Show Native View");
  EXPECT_NE(out_.str().find("log: ✅ first\nlog: second\nlog: Message: 🟢 Show Native View\n"), std::string::npos)
      << out_.str();
  EXPECT_EQ(out_.str().find("│"), std::string::npos);  // the screen's edge is the screen's alone

  out_.str("");
  EXPECT_TRUE(console_.handleLine("log off").ok);
  core::print("while off");
  EXPECT_EQ(out_.str(), "");
  console_.handleLine("log");  // kept for the log command all the same
  EXPECT_NE(out_.str().find("log: while off"), std::string::npos) << out_.str();

  EXPECT_TRUE(console_.handleLine("log on").ok);
  out_.str("");
  core::print("on again");
  EXPECT_EQ(out_.str(), "log: on again\n");

  out_.str("");
  EXPECT_TRUE(console_.handleLine("quit").quit);
  core::print("said while quitting");
  EXPECT_EQ(out_.str().find("said while quitting"), std::string::npos) << out_.str();
  env_.runUntilIdle();
}

TEST_F(ConsoleTest, ControlCharactersFromOutsideReachTheTerminalEscaped) {
  console_.attachLog();
  // A title or link from a reply: an escape sequence, a carriage return, NUL, DEL, a C1 control,
  // and a byte that is not UTF-8. Emoji and other text stay as they are.
  core::print("t\x1b[2Jx\rfake\0z\x7f\xc2\x9b\xff ✅ é"s);
  EXPECT_EQ(out_.str(), "log: t\\x1b[2Jx\\x0dfake\\x00z\\x7f\\u009b\\xff ✅ é\n") << out_.str();
  out_.str("");
  screen_.text = "┌ Screen\n│ label: \"\x1b]0;title\x07\"";
  console_.handleLine("screen");
  EXPECT_EQ(out_.str(), "┌ Screen\n│ label: \"\\x1b]0;title\\x07\"\n");
}

TEST_F(ConsoleTest, HelpExplainsOneCommandWithAnExample) {
  EXPECT_TRUE(console_.handleLine("help tab").ok);
  EXPECT_NE(out_.str().find("usage: tab N|NAME\n"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("example: tab Trending\n"), std::string::npos) << out_.str();
}

TEST_F(ConsoleTest, SystemReactionsPrintOnOneLineEach) {
  screen_.reactions = {"system: review request (the store's rating prompt)", "system: vibration"};
  console_.handleLine("screen");
  EXPECT_EQ(out_.str(), "│ system: review request (the store's rating prompt)\n│ system: vibration\n┌ SplashVC\n");
}

TEST_F(ConsoleTest, WatcherPrintsOnlyWhenTheScreenChanges) {
  console_.startWatching(core::seconds(0.1));
  env_.fastForwardBy(0.1);
  EXPECT_EQ(out_.str(), "┌ SplashVC\n");
  env_.fastForwardBy(1.0);
  EXPECT_EQ(out_.str(), "┌ SplashVC\n");  // unchanged: printed once
  screen_.text = "┌ OnboardingVC";
  env_.fastForwardBy(0.1);
  EXPECT_EQ(out_.str(), "┌ SplashVC\n┌ OnboardingVC\n");
  console_.stopWatching();
  EXPECT_EQ(env_.pendingTaskCount(), 0u);
}

// A download's percentage or a playing preview's position moves many times a second: the screen
// is printed once, what moves as one line at most once a second, and a new screen whole again.
TEST_F(ConsoleTest, MovingValuesPrintAsOneLineAndANewScreenWhole) {
  auto sheet = [](int percent) {
    return "┌─ DownloadVC\n│ label lbl_process: \"Downloading…\"\n│ label lbl_count: \"" + std::to_string(percent) +
           "%\"\n└─";
  };
  screen_.text = sheet(1);
  console_.startWatching(core::seconds(0.1));
  env_.fastForwardBy(0.1);
  for (int percent = 2; percent <= 30; ++percent) {
    screen_.text = sheet(percent);
    env_.fastForwardBy(0.1);
  }
  env_.fastForwardBy(1.0);  // the last value shows once its second is up
  screen_.text = "┌─ HomeVC\n└─";
  env_.fastForwardBy(0.1);
  console_.stopWatching();

  const std::string text = out_.str();
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("┌─ DownloadVC"), 1u) << text;
  EXPECT_GE(count("│ now: label lbl_count: "), 2u) << text;
  EXPECT_LE(count("│ now: label lbl_count: "), 4u) << text;
  EXPECT_NE(text.find("│ now: label lbl_count: \"30%\"\n┌─ HomeVC\n└─\n"), std::string::npos) << text;
  // Asked for, the screen is printed whole.
  console_.handleLine("screen");
  EXPECT_EQ(out_.str().substr(text.size()), "┌─ HomeVC\n└─\n");

  // A screen that goes within the second shows the values it ended with first.
  screen_.text = sheet(1);
  console_.handleLine("screen");
  const size_t before = out_.str().size();
  console_.startWatching(core::seconds(0.1));
  screen_.text = sheet(100);
  env_.fastForwardBy(0.1);
  screen_.text = "┌─ HomeVC\n└─";
  env_.fastForwardBy(0.1);
  console_.stopWatching();
  EXPECT_EQ(out_.str().substr(before), "│ now: label lbl_count: \"100%\"\n┌─ HomeVC\n└─\n");
}

// A screen the watcher printed while a command ran is not printed again as its result.
TEST_F(ConsoleTest, AScreenPrintedWhileACommandRunsIsNotPrintedTwice) {
  console_.startWatching(core::seconds(0.1));
  env_.fastForwardBy(0.1);
  EXPECT_EQ(out_.str(), "┌ SplashVC\n");
  // The tap's answer shows up on the watcher's tick, before the command has finished.
  screen_.onRun = [this] { env_.fastForwardBy(0.1); };
  EXPECT_TRUE(console_.handleLine("tap btn_ok").ok);
  EXPECT_EQ(out_.str(), "┌ SplashVC\n┌ HomeVC\n");
  screen_.onRun = nullptr;
  EXPECT_TRUE(console_.handleLine("tap btn_ok").ok);  // nothing printed it yet: the command does
  EXPECT_EQ(out_.str(), "┌ SplashVC\n┌ HomeVC\n┌ HomeVC\n");
  console_.stopWatching();
}

TEST_F(ConsoleTest, ExpectFailsWhenTheTextIsNotOnScreenAndPrintsTheScreenItFound) {
  EXPECT_TRUE(console_.handleLine("expect Splash").ok);
  EXPECT_EQ(out_.str(), "┌ SplashVC\n");  // the screen that held the text is on record
  EXPECT_FALSE(console_.handleLine("expect HomeVC 0").ok);
  EXPECT_NE(out_.str().find("error: expected 'HomeVC' on screen within 0 s"), std::string::npos);
}

TEST(PromptBoardTest, AnswersOldestFirstAndKeepsRefusedPicks) {
  PromptBoard board;
  std::vector<std::string> answers;
  board.ask("Notifications", [&](bool allowed) { answers.push_back(std::string("n:") + (allowed ? "y" : "n")); });
  board.askForMovie("Videos", [&](const std::string& file) {
    return file.ends_with(".mp4") ? std::string() : std::string("not a video: ") + file;
  });
  board.ask("Tracking", [&](bool allowed) { answers.push_back(std::string("t:") + (allowed ? "y" : "n")); });
  EXPECT_EQ(board.waiting().size(), 3u);

  EXPECT_TRUE(board.answer(false));
  EXPECT_TRUE(board.answer(true));
  EXPECT_FALSE(board.answer(true));
  EXPECT_EQ(answers, (std::vector<std::string>{"n:n", "t:y"}));

  EXPECT_EQ(board.pick("notes.txt"), "not a video: notes.txt");
  EXPECT_EQ(board.waiting().size(), 1u);  // still open after a refused file
  EXPECT_EQ(board.pick("clip.mp4"), "");
  EXPECT_EQ(board.pick("clip.mp4"), "no movie picker is showing");
}

// A picker closed without a file (its Cancel, `close`) takes its line off the screen at once, so
// the next picker's question shows once.
TEST(PromptBoardTest, AClosedPickerNoLongerAsks) {
  PromptBoard board;
  bool open = true;
  auto answer = [](const std::string&) { return std::string(); };
  board.askForMovie("choose a video", answer, [&] { return open; });
  EXPECT_EQ(board.waiting(), std::vector<std::string>{"movie picker: choose a video  [pick FILE]"});
  open = false;
  EXPECT_TRUE(board.waiting().empty());
  board.askForMovie("choose a video", answer, [] { return true; });
  EXPECT_EQ(board.waiting().size(), 1u);
}

// Tells each life-cycle call of the application.
class ActivationRecorder : public ui::ApplicationDelegate {
 public:
  std::vector<std::string> calls;
  void applicationDidBecomeActive(ui::Application&) override { calls.push_back("active"); }
  void applicationWillResignActive(ui::Application&) override { calls.push_back("resign"); }
};

// A question is a system alert: the app is inactive while any shows, and active again once the last
// one has been answered and has left the screen, after what the answer started.
TEST(PromptBoardTest, QuestionsMakeTheAppInactiveUntilTheLastIsAnsweredAndGone) {
  ::testing::TaskEnvironment env;
  auto& app = ui::Application::shared();
  auto recorder = std::make_shared<ActivationRecorder>();
  app.setDelegate(recorder);
  app.becomeActive();
  recorder->calls.clear();

  PromptBoard board;
  board.ask("Notifications", [recorder](bool) {
    core::DispatchQueue::main()->async([recorder] { recorder->calls.push_back("answered"); });
  });
  board.ask("Tracking", [](bool) {});
  env.runUntilIdle();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"resign"}));
  EXPECT_EQ(app.applicationState(), ui::Application::State::Inactive);

  EXPECT_TRUE(board.answer(true));
  env.runUntilIdle();
  EXPECT_FALSE(board.reactivationPending());  // the second question still shows
  EXPECT_TRUE(board.answer(false));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"resign", "answered"}));
  EXPECT_TRUE(board.reactivationPending());
  env.runUntilIdle();
  EXPECT_EQ(app.applicationState(), ui::Application::State::Inactive);
  env.fastForwardBy(PromptBoard::kAlertFadeSeconds);
  EXPECT_FALSE(board.reactivationPending());
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"resign", "answered", "active"}));

  // A question answered while the app is away leaves it in the background.
  board.ask("Photos", [](bool) {});
  env.runUntilIdle();
  app.enterBackground();
  board.answer(true);
  env.fastForwardBy(PromptBoard::kAlertFadeSeconds);
  EXPECT_EQ(app.applicationState(), ui::Application::State::Background);
}

}  // namespace
}  // namespace device
