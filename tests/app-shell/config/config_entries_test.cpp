/*
 * Checks that each new TaskEnvironment starts from the start values: in both runs every entry must
 * be {1, 0, ""} and every flag false. The first run then stores changed entries and sets every
 * flag, so the second run shows they were reset.
 */
#include "app-shell/config/config_entries.h"

#include <gtest/gtest.h>

#include "app-shell/config/app_flags.h"
#include "platform/testing/task_environment.h"

namespace lumora {
namespace {

TEST(ConfigEntriesTest, EveryRunStartsWithTheStartValues) {
  for (int run = 0; run < 2; ++run) {
    testing::TaskEnvironment env;
    const Ads start{1, 0, std::string()};
    for (const Ads& e : {openAds(), interstitialAds(), bannerAds(), nativeAds(), objisDownload(),
                         downloadIndexConfig(), appVersionConfig(), downloadTokenConfig()}) {
      EXPECT_EQ(e, start);
      EXPECT_TRUE(e.link.has_value());  // present and empty, not absent
    }
    EXPECT_FALSE(isApiCalled);
    EXPECT_FALSE(isShowAds);
    EXPECT_FALSE(isShowPopup);
    EXPECT_FALSE(splashFinished);
    EXPECT_FALSE(isLogin);

    // What this run changes must not reach the next one.
    ConfigEntries changed;
    changed.nativeAds = Ads{0, 5, std::nullopt};
    // Stored through storeConfigEntries, so the next run's reads can only match the start values
    // through a reset.
    storeConfigEntries(changed);
    isApiCalled = isShowAds = isShowPopup = splashFinished = isLogin = true;
  }
}

}  // namespace
}  // namespace lumora
