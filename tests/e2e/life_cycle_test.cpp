// End to end: the phone's life cycle and switches on the console (background and foreground, the
// system's questions, the network switch, the stand-ins' latest version, the movie picker and the
// reminders), each walked through the `lumora` program on a fresh home.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/av/testing/clip_maker.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/temp_home.h"
#include "program_run.h"

namespace {

using e2e::Session;
using e2e::browserInstalled;

// Starts with the policies accepted on an earlier run: the splash goes straight to the tabs.
constexpr const char* kToHome =
    "expect permission: notifications\n"
    "allow\n"
    "expect HomeVC\n"
    "expect permission: tracking\n";

class LifeCycleSession : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LUMORA_CONFIG_BASE_URL", "LUMORA_SEARCH_API_BASE_URL", "LUMORA_DOWNLOAD_API_BASE_URL"})
      ::unsetenv(name);
    std::filesystem::create_directories(home_.path() / "Library" / "Preferences");
    std::ofstream(home_.path() / "Library" / "Preferences" / "defaults.json") << R"({"isLogin": true})";
  }

  Session run(const std::string& script, std::vector<std::string> env = {}) {
    env.push_back("LUMORA_HOME=" + home_.path().string());
    Session s = e2e::runScript(LUMORA_PROGRAM, home_.path().string(), script, {"--network", "on"}, env,
                               std::chrono::seconds(120));
    EXPECT_FALSE(s.timedOut) << s.report();
    EXPECT_FALSE(s.contains("No app delegate class")) << "the program was built without its app delegate";
    return s;
  }

  // The stand-ins' configuration reply, for a test's own server, with the installed version 1.0.
  static std::string configReply() {
    std::ifstream in(std::filesystem::path(LUMORA_SOURCE_DIR) / "resources" / "fixtures" / "app_detail.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string reply = text.str();
    const std::string version = "\"{{VERSION}}\"", key = "\"{{DOWNLOAD_KEY}}\"";
    reply.replace(reply.find(version), version.size(), "\"1.0\"");
    reply.replace(reply.find(key), key.size(), "\"key\"");
    return reply;
  }

  // Points every service at `server`, which also stands in for the web search engine.
  static std::vector<std::string> servicesAt(const ::testing::LoopbackServer& server) {
    return {"LUMORA_APP_VERSION=1.0", "LUMORA_CONFIG_BASE_URL=" + server.baseUrl(),
            "LUMORA_SEARCH_API_BASE_URL=" + server.baseUrl(),
            "LUMORA_DOWNLOAD_API_BASE_URL=" + server.baseUrl(),
            "LUMORA_SEARCH_ENGINE_BASE_URL=" + server.baseUrl()};
  }

  size_t countOf(const Session& s, const std::string& text) const {
    size_t n = 0;
    for (size_t at = s.output.find(text); at != std::string::npos; at = s.output.find(text, at + text.size())) ++n;
    return n;
  }

  ::testing::TempHome home_;
};

// Every activation after the splash puts the app-open screen over the top screen; closing its ad
// returns there. Activations during the splash show nothing, and an answered question is one.
TEST_F(LifeCycleSession, ActivationsAfterTheSplashShowTheAppOpenScreenOverTheTopScreen) {
  Session s = run(
      "expect permission: notifications\n"
      "allow\n"
      "background\n"
      "foreground\n"
      "screen\n"
      // The splash's own app-open ad, then Home with its tracking question.
      "expect FullScreenAdVC\n"
      "close\n"
      "expect permission: tracking\n"
      "allow\n"
      "expect OpenAdVC\n"
      "expect FullScreenAdVC\n"
      "close\n"
      "expect HomeVC\n"
      "background\n"
      "foreground\n"
      "expect OpenAdVC\n"
      "expect FullScreenAdVC\n"
      "close\n"
      "expect HomeVC\n"
      "screen\n"
      "foreground\n"
      "quit\n",
      {"LUMORA_ADS_OUTCOME=fill"});
  EXPECT_EQ(s.status, 1) << s.output;  // the last `foreground` is refused: the app is in front
  EXPECT_TRUE(s.contains("error: the app is not in the background")) << s.output;
  // Nothing over the splash, one screen for the answered question, one for the return.
  const auto splashAd = s.output.find("> expect FullScreenAdVC");
  ASSERT_NE(splashAd, std::string::npos) << s.output;
  EXPECT_EQ(s.output.substr(0, splashAd).find("OpenAdVC"), std::string::npos) << s.output;
  EXPECT_EQ(countOf(s, "Open Ads ID:"), 2u) << s.output;
  // Closing the ad closes the app-open screen with it: Home is on top again.
  const auto last = s.output.rfind("> screen");
  ASSERT_NE(last, std::string::npos) << s.output;
  EXPECT_EQ(s.output.find("┌─ HomeVC", last), last + std::string("> screen\n").size()) << s.output;
}

// Two quick returns stack two app-open screens; each closes itself, so both go and the tab bar
// answers again, on Home and over the player, with the app-open ads filled and without. The slow
// loads make sure the second screen comes while the first still loads.
class QuickReturns : public LifeCycleSession, public ::testing::WithParamInterface<bool> {};

TEST_P(QuickReturns, StackAppOpenScreensThatAllGoAndTheTabBarAnswers) {
  const bool filled = GetParam();
  const std::string twoReturns = "background\nforeground\nbackground\nforeground\nexpect OpenAdVC\n";
  // Each ad that fills is closed by the person; unfilled screens close on their own.
  const std::string closeAd = filled ? "expect FullScreenAdVC\nclose\n" : "";
  std::string script = "expect permission: notifications\nallow\n" + closeAd +
                       "expect permission: tracking\nallow\nexpect OpenAdVC\n" + closeAd + "expect HomeVC 10\n" +
                       twoReturns + closeAd + "expect HomeVC 10\ntab Settings\nexpect \"[4 Settings]\" 5\n";
  const bool player = browserInstalled();
  if (player) {
    script += "tab Trending\nexpect \" views | \" 20\nselect table_trending 0\nexpect PlayerVC 30\n" + twoReturns +
              closeAd + "expect PlayerVC 10\nsettle\ntap playerView\ntap btn_dismiss\nexpect TrendingVC 10\n" +
              "tab Settings\nexpect \"[4 Settings]\" 5\n";
  }
  script += "quit\n";
  std::vector<std::string> env = {"LUMORA_ADS_LOAD_DELAY=2", "LUMORA_ADS_OUTCOME_INTERSTITIAL=no_fill"};
  if (filled) env.push_back("LUMORA_ADS_OUTCOME=fill");
  Session s = run(script, env);
  EXPECT_EQ(s.status, 0) << s.output;
  // One screen for the answered question, two for each pair of returns.
  EXPECT_EQ(countOf(s, "Open Ads ID:"), player ? 5u : 3u) << s.output;
  // With ads, the lower screen's ad cannot show over the upper screen: it closes on that failure.
  if (filled) {
    EXPECT_TRUE(s.contains("Ad failed to present full screen content")) << s.output;
  }
}

INSTANTIATE_TEST_SUITE_P(AdsFilledOrNot, QuickReturns, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Filled" : "NotFilled"; });

// With the app-open entry off, neither a return nor an answered question shows anything.
TEST_F(LifeCycleSession, WithTheAppOpenEntryOffActivationsShowNothing) {
  std::string reply = configReply();
  // The first entry is the app-open one.
  const auto status = reply.find("\"status\"");
  ASSERT_NE(status, std::string::npos);
  reply.replace(reply.find_first_of("0123456789", status), 1, "0");
  ::testing::LoopbackServer server;
  server.reply("POST", "/tarvendi/multiApp/api/app_detail", ::testing::ScriptedReply::json(reply));

  Session s = run(std::string(kToHome) +
                      "allow\n"
                      "wait 2\n"
                      "background\n"
                      "foreground\n"
                      "wait 2\n"
                      "screen\n"
                      "quit\n",
                  {"LUMORA_ADS_OUTCOME=fill", "LUMORA_APP_VERSION=1.0", "LUMORA_CONFIG_BASE_URL=" + server.baseUrl(),
                   "LUMORA_SEARCH_API_BASE_URL=" + server.baseUrl(), "LUMORA_DOWNLOAD_API_BASE_URL=" + server.baseUrl()});
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_FALSE(s.contains("OpenAdVC")) << s.output;
  EXPECT_TRUE(s.inOrder("> screen", "┌─ HomeVC")) << s.output;
}

// The network switched off mid-download: the transfer fails as the phone's does and the sheet
// ends in the red toast, with nothing kept; requests made while off fail at once.
TEST_F(LifeCycleSession, NetworkOffCutsADownloadInFlightAndNewRequestsFailAtOnce) {
  Session s = run(std::string(kToHome) +
                      "allow\n"
                      "expect HomeVC\n"
                      "paste https://www.youtube.com/watch?v=standin\n"
                      "tap btn_paste\n"
                      "tap btn_search\n"
                      "expect DownloadVC\n"
                      "tap btn_download\n"
                      "expect \"Would Like to Access Your Photos\"\n"
                      "allow\n"
                      "wait 1\n"
                      "network off\n"
                      "wait 3\n"
                      "network on\n"
                      "wait 2\n"
                      "screen\n"
                      "quit\n",
                  {"LUMORA_STAND_IN_REPLY_DELAY_MS=4000"});
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(e2e::filesIn(home_.path() / "Documents").empty()) << s.output;
  EXPECT_TRUE(e2e::filesIn(home_.path() / "Photos").empty()) << s.output;
  EXPECT_FALSE(s.contains("Saved successfully!")) << s.output;
  // The failure's road: the sheet closed and the red toast came with its light tap (the
  // no-internet screen, which the path monitor puts up at the same time, may cover it), and no
  // success tap.
  const auto cut = s.output.find("> network off");
  ASSERT_NE(cut, std::string::npos) << s.output;
  EXPECT_NE(s.output.find("system: haptic feedback (impact, light)", cut), std::string::npos) << s.output;
  EXPECT_EQ(s.output.find("system: haptic feedback (impact, medium)"), std::string::npos) << s.output;
  const auto last = s.output.rfind("> screen");
  ASSERT_NE(last, std::string::npos) << s.output;
  EXPECT_EQ(s.output.find("sheet DownloadVC", last), std::string::npos) << s.output;

  // Off from the start: the launch requests fail with the phone's offline error, without waiting
  // for the stand-ins' held replies.
  auto start = std::chrono::steady_clock::now();
  Session off = e2e::runScript(LUMORA_PROGRAM, home_.path().string(), "wait 2\nquit\n", {"--network", "off"},
                               {"LUMORA_HOME=" + home_.path().string(), "LUMORA_STAND_IN_REPLY_DELAY_MS=30000"},
                               std::chrono::seconds(60));
  EXPECT_EQ(off.status, 0) << off.output;
  EXPECT_TRUE(off.contains("Error fetching videos: The Internet connection appears to be offline.")) << off.output;
  EXPECT_FALSE(off.contains("arrTrending")) << off.output;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
}

// The network switched off while the in-app page loads (its reply held, or the browser still
// starting): the load fails as offline and the page logs it; an app-open ad asked for while
// offline fails to load, so the no-internet screen stays on top.
TEST_F(LifeCycleSession, NetworkOffFailsThePageLoadingAndTheAdsAskedMeanwhile) {
  // The configuration comes at once (the ads need it), the search page never.
  ::testing::LoopbackServer server;
  server.reply("POST", "/tarvendi/multiApp/api/app_detail", ::testing::ScriptedReply::json(configReply()));
  ::testing::ScriptedReply page;
  page.contentType = "text/html";
  page.body = "<html><head><title>cats - Stand-in search</title></head><body>cats</body></html>";
  page.holdUntil = [] { return false; };
  server.reply("GET", "/search", page);
  std::vector<std::string> env = servicesAt(server);
  env.push_back("LUMORA_ADS_OUTCOME=fill");
  Session s =
      run("expect permission: notifications\n"
          "allow\n"
          // The splash's app-open ad shows once the configuration has come.
          "expect FullScreenAdVC\n"
          "close\n"
          "expect permission: tracking\n"
          "allow\n"
          "expect FullScreenAdVC\n"
          "close\n"
          "expect HomeVC\n"
          "settle\n"
          "type tf_search cats\n"
          "return\n"
          "expect WebVC\n"
          // The page's loader spins once its load has begun.
          "expect \"loader loader (spinning)\"\n"
          "network off\n"
          "expect InternetVC\n"
          "background\n"
          "foreground\n"
          // The return brings the app-open screen, which goes once its ad has failed.
          "expect InternetVC\n"
          "screen\n"
          "quit\n",
          env);
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(
      s.inOrder("> network off", "WebView load failed: The Internet connection appears to be offline."))
      << s.output;
  EXPECT_FALSE(s.contains("cats - Stand-in search")) << s.output;
  EXPECT_TRUE(s.inOrder("> foreground", "Failed to load app open ad with error: Network error.")) << s.output;
  const auto last = s.output.rfind("> screen");
  ASSERT_NE(last, std::string::npos) << s.output;
  EXPECT_NE(s.output.find("┌─ InternetVC", last), std::string::npos) << s.output;
  EXPECT_EQ(s.output.find("FullScreenAdVC", last), std::string::npos) << s.output;
}

// The network switched off during a page's first load and back on: the page loads again by itself,
// the in-app page a search opened and the player a Trending row opened. The stand-ins hold each
// reply 2 s, so each load, once asked for, is still under way when the network goes.
TEST_F(LifeCycleSession, PagesCutOffDuringTheirFirstLoadLoadAgainWhenTheNetworkReturns) {
  if (!browserInstalled()) GTEST_SKIP() << "the pages need a browser";
  Session s = run(std::string(kToHome) +
                      "allow\n"
                      "expect OpenAdVC\n"
                      "expect HomeVC 10\n"
                      "type tf_search cats\n"
                      "return\n"
                      "expect WebVC\n"
                      "expect \"loader loader (spinning)\"\n"
                      "network off\n"
                      "expect InternetVC\n"
                      "network on\n"
                      "expect \"cats - Stand-in search\" 30\n"
                      "back\n"
                      "expect HomeVC\n"
                      "tab Trending\n"
                      "expect \" views | \" 20\n"
                      "select table_trending 0\n"
                      // The details show once the page's load has been asked for.
                      "expect lbl_videoTitle\n"
                      "network off\n"
                      "expect InternetVC\n"
                      "network on\n"
                      // The player's page shows once its loader has gone.
                      "expect \"Stand-in video\" 30\n"
                      "quit\n",
                  {"LUMORA_STAND_IN_REPLY_DELAY_MS=2000"});
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(
      s.inOrder("> network off", "WebView load failed: The Internet connection appears to be offline."))
      << s.output;
  EXPECT_EQ(countOf(s, "🔄 Network is back: loading the page again"), 2u) << s.output;
  const auto player = s.output.find("> select table_trending 0");
  ASSERT_NE(player, std::string::npos) << s.output;
  const auto back = s.output.find("> network on", player);
  ASSERT_NE(back, std::string::npos) << s.output;
  EXPECT_NE(s.output.find("🔄 Network is back: loading the page again", back), std::string::npos) << s.output;
  EXPECT_EQ(s.output.find("loader img_loading", s.output.rfind("┌─ PlayerVC")), std::string::npos)
      << s.output;
}

// The stand-ins serve a later latest version: Home shows the update prompt. Its tracking
// question comes a second later, over the prompt or after it: it is answered first, as a person
// answers what is on top, and the app-open screen the answer brings goes by itself.
TEST_F(LifeCycleSession, TheStandInsLatestVersionBringsTheUpdatePrompt) {
  Session s =
      run("expect permission: notifications\n"
          "allow\n"
          "expect \"Update Available\"\n"
          "expect permission: tracking\n"
          "allow\n"
          "expect \"Update Available\"\n"
          "tap Later\n"
          "quit\n",
          {"LUMORA_STANDIN_LATEST_VERSION=99.0"});
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.contains("A new version of the app is available.")) << s.output;
  const auto later = s.output.rfind("> tap Later");
  ASSERT_NE(later, std::string::npos) << s.output;
  EXPECT_EQ(s.output.find("alert \"Update Available\"", later), std::string::npos) << s.output;
}

// `pick` waits for the picker and takes the library's file by name; `close` is the picker's
// cancel, after which the next picker answers. `reminders` shows the reminder scheduled at launch.
TEST_F(LifeCycleSession, PickWaitsForThePickerCloseCancelsItAndRemindersAreListed) {
  std::filesystem::create_directories(home_.path() / "Photos");
  ::testing::ClipSpec spec;
  spec.seconds = 2;
  ASSERT_FALSE(::testing::makeClip(home_.path() / "Photos" / "clip.mp4", spec));
  Session s = run(std::string(kToHome) +
                      "allow\n"
                      "expect HomeVC\n"
                      "reminders\n"
                      "tab Editing\n"
                      "expect EditingVC\n"
                      "tap Trim\n"
                      "expect UploadVideoVC\n"
                      "tap btn_upload\n"
                      "expect \"Would Like to Access Your Photos\"\n"
                      "allow\n"
                      "expect \"pick FILE\"\n"
                      // The answer brought the app-open screen over the picker; it closes by itself.
                      "expect UIImagePickerController\n"
                      "close\n"
                      "expect UploadVideoVC\n"
                      "wait 2\n"
                      "tap btn_upload\n"
                      "pick clip.mp4\n"
                      "expect TrimVC\n"
                      "quit\n");
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.inOrder("> reminders", "reminder: \"")) << s.output;
  EXPECT_TRUE(s.inOrder("> reminders", "(every day at ")) << s.output;
  EXPECT_TRUE(s.contains("Selected video URL: ")) << s.output;
  EXPECT_TRUE(s.contains("clip.mp4")) << s.output;
}

// A return to the app puts the app-open screen over the player, which takes the related list with
// it as it goes; back on top, the player asks for the list again and shows its rows.
TEST_F(LifeCycleSession, ThePlayerShowsItsRelatedVideosAgainAfterAReturn) {
  if (!browserInstalled()) GTEST_SKIP() << "the player's page needs a browser";
  Session s = run(std::string(kToHome) +
                      "allow\n"
                      "expect OpenAdVC\n"
                      "expect HomeVC 10\n"
                      "tab Trending\n"
                      "expect \" views | \" 20\n"
                      "select table_trending 0\n"
                      "expect \"list table_related: rows\" 60\n"
                      "background\n"
                      "foreground\n"
                      "expect OpenAdVC 10\n"
                      "expect PlayerVC 10\n"
                      "expect \"list table_related: rows\" 30\n"
                      "quit\n",
                  {"LUMORA_ADS_LOAD_DELAY=2", "LUMORA_ADS_OUTCOME_INTERSTITIAL=no_fill"});
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_EQ(countOf(s, "🔍 Fetching related videos for ID:"), 2u) << s.output;
  EXPECT_TRUE(s.inOrder("> expect PlayerVC 10", "│ list table_related: rows [0]")) << s.output;
}

}  // namespace
