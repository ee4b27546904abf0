/*
 * Tests two pieces of version handling. The first is versionNumber, which turns a string into a
 * double. The second is ApiManager::checkAppVersion, which compares the installed bundle version
 * with the configured latest one and sets the global isShowAds and isShowPopup flags. The fixture
 * puts the installed version into the main bundle's info dictionary, stores a ConfigEntries whose
 * appVersionConfig.link holds the configured version, and then calls checkAppVersion. Each case
 * checks both flags and the four log lines in order.
 */
#include <gtest/gtest.h>

#include "app-shell/config/api_manager.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "platform/foundation/bundle.h"
#include "platform/testing/task_environment.h"

namespace lumora {
namespace {

// A value comes back only when the whole string is a decimal literal. Leading or trailing spaces,
// a second dot, hex, inf and nan all give 0, so "1.2.3" compares as 0, not as a dotted version.
TEST(VersionNumberTest, ReadsOnlyAWholeDecimalLiteral) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1.0", 1.0},   {"1.10", 1.1},  {"1.9", 1.9},   {"2", 2.0},     {"-1.5", -1.5}, {"+3", 3.0},
      {"1e2", 100.0}, {"1.5E-1", 0.15}, {".5", 0.5},  {"5.", 5.0},    {"1.2.3", 0},   {"1.2.1", 0},
      {" 1.0", 0},    {"1.0 ", 0},    {"", 0},        {"abc", 0},     {"0x1A", 0},    {"inf", 0},
      {"nan", 0},     {"1e", 0},      {".", 0},       {"-", 0},       {"1,5", 0},     {"v1.0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(versionNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

class CheckAppVersionTest : public ::testing::Test {
 protected:
  // An absent installed value skips the write, so whatever info dictionary was set before stays in
  // force for this run.
  void run(const std::optional<std::string>& installed, const std::optional<std::string>& configured) {
    if (installed) {
      foundation::Bundle::main().setInfoDictionaryForTesting(
          foundation::JSONValue{{"CFBundleShortVersionString", *installed}});
    }
    ConfigEntries entries;
    entries.appVersionConfig.link = configured;
    storeConfigEntries(entries);
    ApiManager::shared().checkAppVersion();
  }

  testing::TaskEnvironment env;
};

// Read through versionNumber: equal values show ads without a popup, an installed value above the
// latest clears ads, and one below sets both. For example, 1.10 reads as 1.1, which is below 1.9,
// so an update is due.
TEST_F(CheckAppVersionTest, ComparesInstalledWithLatest) {
  const struct {
    const char* installed;
    const char* configured;
    bool showAds;
    bool showPopup;
  } cases[] = {
      {"1.0", "1.0", true, false},   // up to date
      {"1.1", "1.0", false, false},  // a build newer than the latest shows nothing
      {"1.0", "1.1", true, true},    // an update is due
      {"1.2.1", "1.2", true, true},  // 1.2.1 reads as 0
      {"1.0", "abc", false, false},  // letters read as 0
      {"1.10", "1.9", true, true},   // decimal, not per component
      {"abc", "xyz", true, false},   // both 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " vs " + c.configured);
    // Cleared for each case, so only this run's four lines are compared.
    env.log().clear();
    run(c.installed, c.configured);
    EXPECT_EQ(isShowAds, c.showAds);
    EXPECT_EQ(isShowPopup, c.showPopup);
    const std::vector<std::string> expected = {
        std::string("Alert: 💡 Show ads ") + (c.showAds ? "true" : "false"),
        std::string("Alert: 💡 Show popup ") + (c.showPopup ? "true" : "false"),
        std::string("App version ") + c.configured,
        std::string("Current version ") + c.installed,
    };
    EXPECT_EQ(env.log().lines(), expected);
  }
}

// Without a configured link, or without a string CFBundleShortVersionString, both flags keep their
// preset true and nothing is logged. The missing string covers no dictionary, an empty one, and a
// number.
TEST_F(CheckAppVersionTest, AMissingVersionLeavesBothFlags) {
  isShowAds = true;
  isShowPopup = true;
  run("1.0", std::nullopt);
  foundation::Bundle::main().setInfoDictionaryForTesting(std::nullopt);
  run(std::nullopt, "2.0");
  foundation::Bundle::main().setInfoDictionaryForTesting(foundation::JSONValue::object());
  run(std::nullopt, "2.0");
  // A numeric 1.0 instead of a string counts as missing too.
  foundation::Bundle::main().setInfoDictionaryForTesting(foundation::JSONValue{{"CFBundleShortVersionString", 1.0}});
  run(std::nullopt, "2.0");
  EXPECT_TRUE(isShowAds);
  EXPECT_TRUE(isShowPopup);
  EXPECT_TRUE(env.log().lines().empty());
}

}  // namespace
}  // namespace lumora
