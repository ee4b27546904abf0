// End to end: sessions of the `lumora` program that quit while the configuration and list replies
// are still on their way (the stand-ins hold each reply for a while). Every one must end cleanly:
// status 0, "Lumora has quit." as the last line, and no sanitizer report, terminate or hang.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"

namespace {

using e2e::Session;

const std::vector<std::string> kServiceSettings = {"LUMORA_CONFIG_BASE_URL=", "LUMORA_SEARCH_API_BASE_URL=",
                                                   "LUMORA_DOWNLOAD_API_BASE_URL="};

std::vector<std::string> environmentWith(std::vector<std::string> extra) {
  std::vector<std::string> env = kServiceSettings;
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// What a clean end looks like; the message names what went wrong.
std::string faultIn(const Session& s) {
  if (s.timedOut) return "hung";
  if (s.status != 0) return "status " + std::to_string(s.status);
  for (const char* bad : {"Sanitizer", "runtime error:", "terminate called", "Background work did not stop"})
    if (s.contains(bad)) return std::string("'") + bad + "' in the output";
  if (s.lastLine() != "Lumora has quit.") return "output after \"Lumora has quit.\": '" + s.lastLine() + "'";
  return {};
}

// A private home folder made without touching the environment, so threads may make them at once.
class SessionHome {
 public:
  SessionHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~SessionHome() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

struct QuitCase {
  int replyDelayMs;
  std::string script;
};

TEST(Shutdown, SessionsThatQuitWithRepliesInFlightAllEndCleanly) {
  // Quit before, while and just after replies arrive; the last script ends by end of input.
  const std::vector<QuitCase> cases = {
      {300, "network on\nquit\n"},
      {300, "network on\nexpect SplashVC\nquit\n"},
      {150, "network on\nexpect SplashVC\nwait 0.1\nquit\n"},
      {50, "network on\nexpect SplashVC\nwait 0.2\nquit\n"},
      {0, "network on\nexpect SplashVC\nquit\n"},
      {400, "network on\nexpect SplashVC\nwait 0.3\n"},
  };
  constexpr int kRounds = 3;
  constexpr size_t kAtOnce = 4;
  std::vector<std::pair<std::string, Session>> results(cases.size() * kRounds);
  std::vector<std::thread> running;
  for (size_t i = 0; i < results.size(); ++i) {
    running.emplace_back([&, i] {
      const QuitCase& c = cases[i % cases.size()];
      SessionHome home;
      results[i].first = "delay " + std::to_string(c.replyDelayMs) + " ms, script:\n" + c.script;
      results[i].second =
          e2e::runScript(LUMORA_PROGRAM, home.path(), c.script, {},
                         environmentWith({"LUMORA_STAND_IN_REPLY_DELAY_MS=" + std::to_string(c.replyDelayMs)}));
    });
    if (running.size() == kAtOnce || i + 1 == results.size()) {
      for (auto& t : running) t.join();
      running.clear();
    }
  }
  for (const auto& [what, session] : results) {
    std::string fault = faultIn(session);
    EXPECT_TRUE(fault.empty()) << fault << "\n" << what << "\n" << session.report();
  }
}

// Real time of real sockets, so a generous bound: the fault it catches (the stand-ins waiting out a
// 5-second keep-alive of the app's idle connections) took over 5 seconds.
TEST(Shutdown, QuitWithIdleConnectionsEndsTheProgramAtOnce) {
  SessionHome home;
  std::string script = home.path() + "/session.txt";
  std::ofstream(script) << "network on\nexpect SplashVC\nwait 1.5\nquit\n";
  e2e::ProgramRun run({LUMORA_PROGRAM, "--script", script}, environmentWith({"LUMORA_HOME=" + home.path()}));
  ASSERT_TRUE(run.started());
  run.closeInput();
  // By now the configuration, lists and pictures have arrived and their connections are idle.
  ASSERT_TRUE(run.readUntil("> quit", std::chrono::seconds(60)));
  // Timed to the last line, written once the stand-ins have stopped; the sanitizer's leak scan at
  // exit comes after it and is no part of quitting.
  const auto quitAt = std::chrono::steady_clock::now();
  run.readUntil("Lumora has quit.", std::chrono::seconds(60));
  const auto took = std::chrono::steady_clock::now() - quitAt;
  Session session = run.finish(std::chrono::seconds(60));
  std::string fault = faultIn(session);
  EXPECT_TRUE(fault.empty()) << fault << "\n" << session.report();
  EXPECT_LT(took, std::chrono::seconds(3)) << session.report();
}

TEST(Shutdown, ASignalQuitsInOrderWhileInputStaysOpen) {
  for (int sig : {SIGTERM, SIGINT}) {
    SessionHome home;
    e2e::ProgramRun run({LUMORA_PROGRAM, "--network", "on"},
                        environmentWith({"LUMORA_HOME=" + home.path(), "LUMORA_STAND_IN_REPLY_DELAY_MS=200"}));
    ASSERT_TRUE(run.started());
    // The signals are taken over before this line is written; input stays open throughout.
    ASSERT_TRUE(run.readUntil("Stand-in services on", std::chrono::seconds(60)));
    run.signal(sig);
    Session session = run.finish(std::chrono::seconds(60));
    std::string fault = faultIn(session);
    EXPECT_TRUE(fault.empty()) << fault << "\n" << session.report();
    EXPECT_TRUE(session.contains(sig == SIGTERM ? "Quitting on SIGTERM." : "Quitting on SIGINT.")) << session.report();
  }
}

// A question on screen when the user quits: the program ends at once, as from any other screen,
// and the question is not kept as answered.
TEST(Shutdown, QuitDuringEachPermissionQuestionEndsAtOnce) {
  const std::string toHome =
      "network on\nexpect \"permission: notifications\"\nallow\nwait 5\nexpect HomeVC\n"
      "expect \"permission: tracking\"\nallow\nexpect HomeVC\n";
  const struct {
    const char* question;
    std::string script;
  } cases[] = {
      {"notifications", "network on\nexpect \"permission: notifications\"\n"},
      {"tracking", "network on\nexpect \"permission: notifications\"\nallow\nwait 5\nexpect HomeVC\n"
                   "expect \"permission: tracking\"\n"},
      {"photos, from the download sheet",
       toHome + "paste https://www.youtube.com/watch?v=standin\ntap btn_paste\ntap btn_search\n"
                "expect DownloadVC\ntap btn_download\nexpect \"permission: photos\"\n"},
      {"photos, from the editing picker",
       toHome + "tab Editing\nexpect EditingVC\ntap Trim\nexpect UploadVideoVC\ntap btn_upload\n"
                "expect \"permission: photos\"\n"},
  };
  std::vector<std::thread> running;
  std::vector<std::string> faults(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    running.emplace_back([&, i] {
      SessionHome home;
      // The policies were accepted on an earlier run, so the splash leads to the tabs.
      std::filesystem::create_directories(home.path() + "/Library/Preferences");
      std::ofstream(home.path() + "/Library/Preferences/defaults.json") << R"({"isLogin": true})";
      std::string script = home.path() + "/session.txt";
      std::ofstream(script) << cases[i].script << "quit\n";
      e2e::ProgramRun run({LUMORA_PROGRAM, "--script", script}, environmentWith({"LUMORA_HOME=" + home.path()}));
      if (!run.started() || !run.readUntil("> quit", std::chrono::seconds(90))) {
        faults[i] = "never reached the question\n" + run.finish(std::chrono::seconds(10)).report();
        return;
      }
      // Timed to the last line, not to the process's end: the sanitizer's leak scan at exit is no
      // part of quitting and takes seconds on a loaded machine.
      const auto quitAt = std::chrono::steady_clock::now();
      run.readUntil("Lumora has quit.", std::chrono::seconds(60));
      const auto took = std::chrono::steady_clock::now() - quitAt;
      Session session = run.finish(std::chrono::seconds(60));
      std::string fault = faultIn(session);
      // A question left blocking held the quit for the whole 5 s shutdown limit; a clean quit takes a
      // fraction of a second, a little over one on a machine loaded with parallel sanitizer runs.
      if (fault.empty() && took >= std::chrono::seconds(3))
        fault = "took " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " ms";
      // Quitting is no answer: the next run asks again.
      if (fault.empty() && std::string(cases[i].question).rfind("photos", 0) == 0 &&
          std::filesystem::exists(home.path() + "/Library/Permissions/photos.json"))
        fault = "the closed question was kept as an answer";
      if (!fault.empty()) faults[i] = fault + "\n" + session.report();
    });
  }
  for (auto& t : running) t.join();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_TRUE(faults[i].empty()) << cases[i].question << ": " << faults[i];
}

}  // namespace
