// End to end: the `lumora` program, a script of console commands, a private home folder and the
// stand-in services the program starts for itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/temp_home.h"
#include "program_run.h"

namespace {

using e2e::Session;

class ConsoleSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program must start its own stand-ins: no service settings may leak in.
    for (const char* name : {"LUMORA_CONFIG_BASE_URL", "LUMORA_SEARCH_API_BASE_URL", "LUMORA_DOWNLOAD_API_BASE_URL"})
      ::unsetenv(name);
  }

  // A hung program is killed after a minute and the test shows its output.
  Session run(const std::string& script, std::vector<std::string> extraArgs = {}) {
    Session session = e2e::runScript(LUMORA_PROGRAM, home_.path().string(), script, std::move(extraArgs));
    EXPECT_FALSE(session.timedOut) << session.report();
    return session;
  }

  ::testing::TempHome home_;
};

TEST_F(ConsoleSession, LaunchesOnStandInsAndShowsTheFirstScreen) {
  Session s = run(
      "network on\n"
      "expect SplashVC\n"
      "screen\n"
      "tree\n"
      "help\n"
      "quit\n");
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.contains("Stand-in services on http://127.0.0.1:")) << s.output;
  EXPECT_TRUE(s.inOrder("> expect SplashVC", "> screen")) << s.output;
  EXPECT_TRUE(s.contains("┌─ SplashVC")) << s.output;
  EXPECT_TRUE(s.contains("Lumora has quit.")) << s.output;
}

TEST_F(ConsoleSession, NetworkOffShowsTheNoInternetScreenAndOnHidesIt) {
  Session s = run(
      "expect SplashVC\n"
      "network off\n"
      "expect InternetVC\n"
      "network on\n"
      "wait 1\n"
      "screen\n"
      "quit\n",
      {"--network", "on"});
  if (s.contains("No app delegate class")) GTEST_SKIP() << "no app delegate in this build, so no connectivity monitor";
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.inOrder("> network off", "InternetVC")) << s.output;
  // After the network is back the top screen is no longer the no-internet screen.
  auto last = s.output.rfind("> screen");
  ASSERT_NE(last, std::string::npos) << s.output;
  auto top = s.output.find("┌─ ", last);
  ASSERT_NE(top, std::string::npos) << s.output;
  EXPECT_EQ(s.output.substr(top, s.output.find('\n', top) - top).find("InternetVC"), std::string::npos) << s.output;
}

TEST_F(ConsoleSession, AFailingCommandStopsTheScriptWithNonZeroStatus) {
  Session s = run(
      "tpa btn_search\n"
      "screen\n");
  EXPECT_EQ(s.status, 1) << s.output;
  EXPECT_TRUE(s.contains("error: unknown command 'tpa'; did you mean 'tap'?")) << s.output;
  EXPECT_FALSE(s.contains("> screen")) << s.output;

  Session missing = run("tap no_such_button_anywhere\n");
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_TRUE(missing.contains("error: ")) << missing.output;
}

TEST_F(ConsoleSession, BadOptionsAreRefused) {
  Session s = run("quit\n", {"--bogus"});
  EXPECT_EQ(s.status, 2) << s.output;
  EXPECT_TRUE(s.contains("unknown option '--bogus'")) << s.output;
}

}  // namespace
