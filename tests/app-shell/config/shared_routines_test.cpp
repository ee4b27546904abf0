#include "app-shell/config/shared_routines.h"

#include <gtest/gtest.h>

#include "app-shell/config/constant_lists.h"

namespace lumora {
namespace {

TEST(IsSupportedVideoLinkTest, MatchesTheSupportedDomainsAnywhereInAnyCase) {
  const struct {
    std::optional<std::string> text;
    bool supported;
  } cases[] = {
      {std::nullopt, false},
      {"", false},
      {"HTTPS://WWW.YOUTUBE.COM/watch?v=abc", true},
      {"https://youtu.be/abc", true},
      {"https://m.youtube.com/shorts/abc", true},
      {"https://music.youtube.com/watch?v=1", true},
      {"https://www.Instagram.com/reel/xyz/", true},
      {"https://vm.tiktok.com/ZM123/", true},
      {"https://www.facebook.com/watch?v=1", true},
      {"https://twitter.com/a/status/1", true},
      {"https://x.com/a/status/1", true},
      {"see facebook.com for it", true},      // a mention in words matches too
      {"https://www.dropbox.com/s/1", true},  // any host ending in "x" before ".com"
      {"https://www.google.com", false},
      {"https://www.reddit.com/r/videos", false},
      {"https://vimeo.com/123", false},
      {"youtube", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSupportedVideoLink(c.text), c.supported) << c.text.value_or("<absent>");
  }
}

// The grid holds home pages; five of them are on the seven supported domains (youtu.be and x.com
// have no home page of their own there).
TEST(IsSupportedVideoLinkTest, FiveHomePagesOfTheWebsiteGridAreDownloadable) {
  int supported = 0;
  for (const auto& site : websiteList()) supported += isSupportedVideoLink(site.address) ? 1 : 0;
  // YouTube, Facebook, Instagram, Twitter, TikTok.
  EXPECT_EQ(supported, 5);
}

TEST(FormatDurationTest, MinutesBelowAnHourHoursFromThenOnDaysDropped) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "00:00"},         {5, "00:05"},        {59, "00:59"},      {60, "01:00"},        {3599, "59:59"},
      {3600, "01:00:00"},   {3661, "01:01:01"},  {86399, "23:59:59"}, {86400, "00:00"},   {90000, "01:00:00"},
      {-5, "00:-5"},        {-65, "-1:-5"},      {-3600, "00:00"},
      {INT64_MAX, "15:30:07"},  // 2^63-1 mod 86400 = 55807
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
  }
}

TEST(AccentColorTest, TheCatalogsColourOrTheSamePurpleWithoutIt) {
  ui::Color::unregisterNamed("AccentColor");
  EXPECT_EQ(accentColor(), ui::Color::rgb255(124, 77, 255));
  ui::Color::registerNamed("AccentColor", ui::Color::rgb255(1, 2, 3));
  EXPECT_EQ(accentColor(), ui::Color::rgb255(1, 2, 3));
  ui::Color::unregisterNamed("AccentColor");
}

}  // namespace
}  // namespace lumora
