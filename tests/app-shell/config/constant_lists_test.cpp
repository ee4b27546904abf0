/*
 * Tests the app's constant lists: the settings sections, the website grid, the device model and
 * the shorts links. Each test has its own TaskEnvironment, and core::runResetHooks stands for a
 * new run, clearing values cached once per run such as the device model and the shuffled links.
 * The links are shuffled from the shared RandomSource, so a seed fixes their order. Their origin
 * comes from a setting read when the list is built.
 */
#include "app-shell/config/constant_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "platform/core/module_state.h"
#include "platform/foundation/random.h"
#include "platform/foundation/settings.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/device.h"
#include "platform/ui/image.h"

namespace lumora {
namespace {

class ConstantListsTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

TEST_F(ConstantListsTest, SettingsListHasThreeUntitledSections) {
  // Only "ic_share" is registered, so the Share App row gets an image and the EULA row, named
  // ic_eula, gets none.
  ui::Image::registerNamed("ic_share", ui::Image::filled(ui::Color(1, 0, 0, 1), ui::Size{2, 2}));
  const auto& list = settingsList();
  ASSERT_EQ(list.size(), 3u);
  std::vector<std::string> titles;
  for (const auto& section : list) {
    EXPECT_EQ(section.section, "");
    for (const auto& row : section.options) titles.push_back(row.title);
  }
  EXPECT_EQ(list[0].options.size(), 1u);
  EXPECT_EQ(list[1].options.size(), 2u);
  EXPECT_EQ(list[2].options.size(), 3u);
  EXPECT_EQ(titles, (std::vector<std::string>{"Permission", "Share App", "Rate App", "Privacy Policy",
                                              "Terms & Conditions", "EULA"}));
  EXPECT_EQ(list[2].options[2].imageName, "ic_eula");
  // Images come from the asset catalog; a name it does not hold gives none.
  EXPECT_NE(list[1].options[0].image, nullptr);
  EXPECT_EQ(list[2].options[2].image, nullptr);
  // Unregistered so later tests see the catalog without it.
  ui::Image::unregisterNamed("ic_share");
}

TEST_F(ConstantListsTest, WebsiteListIsFourteenHttpsHomePagesInGridOrder) {
  const auto& list = websiteList();
  ASSERT_EQ(list.size(), 14u);
  EXPECT_EQ(list.front().title, "Google");
  EXPECT_EQ(list[5].logoImageName, "linkin");
  EXPECT_EQ(list[11].logoImageName, "Quora");
  EXPECT_EQ(list.back().title, "Wikipedia");
  // rfind with position 0 is a starts-with test.
  for (const auto& site : list) EXPECT_EQ(site.address.rfind("https://www.", 0), 0u) << site.address;
}

TEST_F(ConstantListsTest, DeviceModelIsReadOncePerRun) {
  ui::Device::current().setModel("iPad");
  EXPECT_EQ(deviceModel(), "iPad");
  ui::Device::current().setModel("iPhone");
  // Still the first model: it was read once and is kept for the run.
  EXPECT_EQ(deviceModel(), "iPad");
  // Clears the cached model, so the next read sees the device again.
  core::runResetHooks();
  ui::Device::current().setModel("iPhone");
  EXPECT_EQ(deviceModel(), "iPhone");
}

using ShortsLinksTest = ConstantListsTest;

TEST_F(ShortsLinksTest, ShuffledOnceKeepingEachThumbnailWithItsPage) {
  // A fixed seed makes the shuffle repeat from one test run to the next.
  foundation::RandomSource::shared().seed(7);
  const auto first = shortsLinks();
  ASSERT_EQ(first.size(), 32u);
  EXPECT_EQ(shortsLinks(), first);  // same order for the rest of the run

  std::set<std::string> thumbnails, pages;
  for (const auto& link : first) {
    thumbnails.insert(link.thumbnailImageName);
    pages.insert(link.address);
    EXPECT_EQ(link.address.rfind("https://www.youtube.com/shorts/", 0), 0u);
    // The part after the prefix is 11 characters long.
    EXPECT_EQ(link.address.size(), std::string("https://www.youtube.com/shorts/").size() + 11);
  }
  EXPECT_EQ(thumbnails.size(), 32u);
  EXPECT_EQ(pages.size(), 32u);

  // Thumbnail N shows the N-th page whatever the order: sorting by thumbnail gives one fixed list,
  // the same in another run with another order.
  auto byThumbnail = [](std::vector<ShortsLink> links) {
    // Thumbnail names are numbers; stoi sorts them by value, so "10" comes after "9".
    std::sort(links.begin(), links.end(),
              [](auto& a, auto& b) { return std::stoi(a.thumbnailImageName) < std::stoi(b.thumbnailImageName); });
    return links;
  };
  const auto pairing = byThumbnail(first);
  // With seed 7 the shuffle differs from thumbnail order.
  EXPECT_NE(first, pairing);  // shuffled

  core::runResetHooks();  // a new run
  foundation::RandomSource::shared().seed(8);
  const auto second = shortsLinks();
  EXPECT_NE(second, first);
  // Another seed gives another order, but each thumbnail keeps its page.
  EXPECT_EQ(byThumbnail(second), pairing);
}

// The site's origin is a setting (the stand-ins point it at themselves); the pages keep their ids.
TEST_F(ShortsLinksTest, PagesTakeTheVideoSitesOriginFromTheSetting) {
  const auto real = shortsLinks();
  core::runResetHooks();
  // Set after the reset, so the next build reads it.
  foundation::Settings::shared().setOverride("video_site_base_url", std::string("http://127.0.0.1:8080/"));
  const auto local = shortsLinks();
  ASSERT_EQ(local.size(), real.size());
  std::set<std::string> realIds, localIds;
  // The id is the text after the last '/'.
  for (const auto& link : real) realIds.insert(link.address.substr(link.address.rfind('/') + 1));
  for (const auto& link : local) {
    EXPECT_EQ(link.address.rfind("http://127.0.0.1:8080/shorts/", 0), 0u) << link.address;
    localIds.insert(link.address.substr(link.address.rfind('/') + 1));
  }
  EXPECT_EQ(localIds, realIds);
}

TEST_F(ShortsLinksTest, ReadersOnSeveralThreadsGetTheOneList) {
  std::vector<const std::vector<ShortsLink>*> seen(4);
  std::vector<std::thread> threads;
  // Four threads make the first read at the same time.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &shortsLinks(); });
  for (auto& t : threads) t.join();
  // Every thread got the same object, so the list was built only once.
  for (auto* list : seen) EXPECT_EQ(list, &shortsLinks());
}

}  // namespace
}  // namespace lumora
