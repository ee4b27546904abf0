// End to end: the ends of the scrolling screens come out from under the tab bar. With every ad
// filled, Home scrolled to its end shows its native-ad card above the bar, and Settings shows its
// card whole at first sight; each is read from the snap's list of what it shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/testing/temp_home.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// The tab bar's top on the reference screen (844 points, 49 of bar over 34 of home indicator).
constexpr double kTabBarTop = 844 - 83;

class SafeAreaSession : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"LUMORA_CONFIG_BASE_URL", "LUMORA_SEARCH_API_BASE_URL", "LUMORA_DOWNLOAD_API_BASE_URL"})
      ::unsetenv(name);
    // The policies were accepted on an earlier run: the splash goes straight to the tabs.
    fs::create_directories(home_.path() / "Library" / "Preferences");
    std::ofstream(home_.path() / "Library" / "Preferences" / "defaults.json") << R"({"isLogin": true})";
  }

  fs::path snap(const std::string& name) const { return home_.path() / (name + ".png"); }

  // The first item of the snap's list with this outlet, or null.
  static nlohmann::json item(const fs::path& png, const std::string& outlet) {
    std::ifstream in(png.string() + ".json");
    const auto shown = nlohmann::json::parse(in, nullptr, false);
    if (shown.is_discarded()) return nullptr;
    for (const auto& i : shown["items"])
      if (i["outlet"] == outlet) return i;
    return nullptr;
  }

  ::testing::TempHome home_;
};

TEST_F(SafeAreaSession, WithAdsFilledTheNativeCardsShowAboveTheTabBar) {
  const std::string script =
      "expect permission: notifications\n"
      "allow\n"
      "expect FullScreenAdVC\n"
      "close\n"
      "expect permission: tracking\n"
      "allow\n"
      "expect OpenAdVC\n"
      "expect FullScreenAdVC\n"
      "close\n"
      "expect HomeVC\n"
      "wait 2\n"
      "scroll scroll_home down 3\n"
      "settle\n"
      "snap " +
      snap("home-end").string() +
      "\n"
      // Trending takes the native-ad request the counter skips; Settings' is served.
      "tab Trending\n"
      "expect TrendingVC\n"
      "tab Settings\n"
      "expect SettingVC\n"
      "expect \"Learn More\" 10\n"
      "settle\n"
      "snap " +
      snap("settings").string() +
      "\n"
      "scroll scroll_setting down 3\n"
      "settle\n"
      "snap " +
      snap("settings-end").string() +
      "\n"
      "quit\n";
  e2e::Session s =
      e2e::runScript(LUMORA_PROGRAM, home_.path().string(), script, {"--network", "on", "--quiet"},
                     {"LUMORA_HOME=" + home_.path().string(), "LUMORA_ADS_OUTCOME=fill",
                      "LUMORA_ADS_OUTCOME_INTERSTITIAL=no_fill"},
                     std::chrono::seconds(120));
  if (s.contains("No app delegate class")) GTEST_SKIP() << "no app delegate in this build";
  ASSERT_FALSE(s.timedOut) << s.report();
  ASSERT_EQ(s.status, 0) << s.report();

  struct Case {
    const char* snap;
    const char* outlet;
    double bottom;  // nothing of it may lie below this
  };
  const Case cases[] = {
      {"home-end", "btn_action", kTabBarTop}, {"home-end", "lbl_body", kTabBarTop},
      {"settings", "btn_action", kTabBarTop}, {"settings", "lbl_headline", kTabBarTop},
      {"settings-end", "banner", kTabBarTop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.snap) + " " + c.outlet);
    const auto found = item(snap(c.snap), c.outlet);
    ASSERT_FALSE(found.is_null()) << s.report();
    const double scale = 3;
    // Seen whole: its visible part is all of it, and it ends above the bar.
    EXPECT_EQ(found["frame"], found["whole"]);
    EXPECT_LE((found["whole"][1].get<double>() + found["whole"][3].get<double>()) / scale, c.bottom);
  }
}

}  // namespace
