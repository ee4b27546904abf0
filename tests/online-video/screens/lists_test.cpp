/*
 * Exercises the online-video list screens and their row cells on the test platform. A reused
 * trending cell is fed rows whose pictures the loopback server answers out of order. The trending
 * tab polls on a timer until its list is set, and the popular screen reads its list each time it
 * appears. Each test runs queued work and the fake clock through the fixture's environment before
 * it checks images, labels, row counts and heights.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "online-video/api/video_lists.h"
#include "online-video/player/open_player.h"
#include "online-video/player/player_vc.h"
#include "online-video/popular_tvc.h"
#include "online-video/popular_video_vc.h"
#include "online-video/skeleton_tvc.h"
#include "online-video/trending_tcv.h"
#include "online-video/trending_vc.h"
#include "platform/components/image_downloader.h"
#include "platform/components/skeleton.h"
#include "platform/ui/image.h"
#include "platform/ui/storyboard.h"
#include "tests/online-video/screens/online_video_fixture.h"

namespace lumora::test {
namespace {

// PNG bytes of a 4 by 4 image whose red channel is shade, so two shades give two different
// pictures; when encoding yields nothing the body is empty.
std::string png(int shade) {
  auto bytes = ui::Image::filled(ui::Color::rgb255(shade, 10, 10), {4, 4})->pngData();
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A given thumbnail address goes second, behind a fixed first entry, and the cell test expects
// that second one to be shown; a missing thumb or avatar leaves the field unset.
VideoWithChannel row(const std::string& id, std::optional<std::string> thumb, std::optional<std::string> avatar) {
  VideoWithChannel r;
  r.video.videoId = id;
  r.video.title = "Title " + id;
  r.video.lengthText = "1:00";
  if (thumb) r.video.thumbnails = std::vector<std::optional<Thumbnail>>{Thumbnail{"https://x.test/first.png"}, Thumbnail{thumb}};
  if (avatar) r.avatar = Avatar{std::vector<Thumbnail>{Thumbnail{avatar}}};
  return r;
}

// Bare rows with ids v0, v1, and so on, so row i's video id is "v" followed by i, which the
// trending test checks when it selects row 3.
std::vector<VideoWithChannel> rows(int count) {
  std::vector<VideoWithChannel> list;
  for (int i = 0; i < count; ++i) list.push_back(row("v" + std::to_string(i), std::nullopt, std::nullopt));
  return list;
}

using ListsTest = OnlineVideoTest;

TEST_F(ListsTest, RowCellReusedForAnotherRowNeverShowsTheEarlierRowsLatePicture) {
  testing::ScriptedReply slow;
  slow.body = png(200);
  slow.contentType = "image/png";
  // Row a's picture comes only once row b's is in, however a busy machine orders them.
  auto fastIn = std::make_shared<std::atomic<bool>>(false);
  // The flag is shared and atomic so the reply keeps its own reference to it while the test flips
  // it later.
  slow.holdUntil = [fastIn] { return fastIn->load(); };
  server.reply("GET", "/slow.png", slow);
  testing::ScriptedReply fast;
  fast.body = png(20);
  fast.contentType = "image/png";
  server.reply("GET", "/fast.png", fast);
  server.reply("GET", "/avatar.png", fast);
  // Loaded from its nib so the outlets are wired; the outlets are weak, so the image views are
  // locked and held here for the whole test.
  auto cell = std::dynamic_pointer_cast<TrendingTCV>(ui::Nib::load(TrendingTCV::kNibName));
  ASSERT_TRUE(cell);
  auto thumb = cell->img_thumb.lock();
  auto profile = cell->img_profile.lock();

  cell->configure(row("a", url("/slow.png"), url("/avatar.png")));
  // Reuse happens here: row b is configured before any of row a's downloads has answered.
  cell->configure(row("b", url("/fast.png"), std::nullopt));
  // The row without an avatar shows the placeholder channel picture at once, not row a's.
  EXPECT_TRUE(ui::sameImage(profile->image(), ui::Image::named("placeholder")));
  // Three requests: row a's slow thumbnail and its avatar, and row b's fast thumbnail.
  ASSERT_TRUE(server.waitForRequests(3));
  ASSERT_TRUE(env.runUntil([&] {
    return components::ImageDownloader::shared().cachedImage(*foundation::URL::fromString(url("/fast.png"))) != nullptr;
  }));
  *fastIn = true;
  ASSERT_TRUE(env.runUntil([&] {
    return components::ImageDownloader::shared().cachedImage(*foundation::URL::fromString(url("/slow.png"))) != nullptr;
  }));
  env.runUntilIdle();
  ASSERT_TRUE(thumb->image());
  EXPECT_TRUE(ui::sameImage(thumb->image(), components::ImageDownloader::shared().cachedImage(
                                                *foundation::URL::fromString(url("/fast.png")))));
  EXPECT_TRUE(ui::sameImage(profile->image(), ui::Image::named("placeholder")));

  // A row with no usable thumbnail: "Placeholder", and still its own channel picture.
  cell->configure(row("c", std::nullopt, std::nullopt));
  EXPECT_TRUE(ui::sameImage(thumb->image(), ui::Image::named("Placeholder")));
  EXPECT_TRUE(ui::sameImage(profile->image(), ui::Image::named("placeholder")));
  // A picture address that is not a web address is never fetched.
  const size_t requests = server.requestCount();
  cell->configure(row("e", std::string("file:///etc/hosts"), std::string("ftp://127.0.0.1/a.png")));
  env.runUntilIdle();
  EXPECT_FALSE(thumb->image());
  EXPECT_FALSE(profile->image());
  EXPECT_EQ(server.requestCount(), requests);
  // A row with only an id: the cell falls back to sample title and channel texts, a bare "views"
  // label and an empty length.
  VideoWithChannel bare;
  bare.video.videoId = "d";
  cell->configure(bare);
  EXPECT_EQ(cell->lbl_title.lock()->text(), kSampleVideoTitle);
  EXPECT_EQ(cell->lbl_channelName.lock()->text(), kSampleChannelName);
  EXPECT_EQ(cell->lbl_views.lock()->text(), "views");
  EXPECT_FALSE(cell->lbl_time.lock()->text().value_or("").size());
}

TEST_F(ListsTest, TrendingPollsWithPlaceholdersUntilTheListArrives) {
  showTabs();
  // Index 1 is the trending tab in the Main storyboard's tab bar, as the cast below requires.
  tabs()->setSelectedIndex(1);
  env.runUntilIdle();
  auto screen = std::dynamic_pointer_cast<TrendingVC>(tabs()->selectedViewController());
  ASSERT_TRUE(screen);
  screen->view()->layoutIfNeeded();
  auto table = screen->table_trending.lock();
  // Before any list the table shows 10 placeholder rows; 2500 for the height constraint means 250
  // points per row.
  EXPECT_EQ(table->numberOfRows(0), 10);
  EXPECT_DOUBLE_EQ(screen->height_of_tableView.lock()->constant, 2500);
  auto first = table->cellForRow(ui::IndexPath::forRow(0, 0));
  ASSERT_TRUE(std::dynamic_pointer_cast<SkeletonTVC>(first));
  env.runUntilIdle();
  auto skeleton = std::static_pointer_cast<SkeletonTVC>(first);
  EXPECT_TRUE(components::isSkeletonActive(*skeleton->img_thumb.lock()));
  // A placeholder row has no video: selecting it does nothing.
  screen->didSelectRow(*table, ui::IndexPath::forRow(3, 0));
  env.runUntilIdle();
  EXPECT_FALSE(root->presentedViewController());

  // Appearing again leaves one timer; the list arrives and the next firing shows it.
  screen->viewDidAppear(false);
  EXPECT_TRUE(screen->reloadTimer);
  // 37 rows are set while the timer runs; advancing the fake clock two seconds is enough for a
  // firing to take them up.
  arrTrending.set(rows(37));
  env.fastForwardBy(2.0);
  env.runUntilIdle();
  EXPECT_EQ(table->numberOfRows(0), 37);
  // 37 rows at 250 points each: 37 × 250 = 9250.
  EXPECT_DOUBLE_EQ(screen->height_of_tableView.lock()->constant, 9250);
  // The table grows to its rows inside the scroll view, whose content follows it.
  screen->view()->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(table->frame().size.height, 9250);
  std::shared_ptr<ui::ScrollView> scroll;
  for (auto v = table->superview(); v && !scroll; v = v->superview())
    scroll = std::dynamic_pointer_cast<ui::ScrollView>(v);
  ASSERT_TRUE(scroll);
  // The native-ad slot above the list is hidden and takes no room.
  const ui::Rect inScroll = table->convert(table->bounds(), scroll.get());
  EXPECT_DOUBLE_EQ(inScroll.minY(), 0);
  EXPECT_DOUBLE_EQ(scroll->contentSize().height, inScroll.minY() + 9250);
  EXPECT_FALSE(screen->reloadTimer);
  EXPECT_TRUE(std::dynamic_pointer_cast<TrendingTCV>(table->cellForRow(ui::IndexPath::forRow(0, 0))));

  screen->didSelectRow(*table, ui::IndexPath::forRow(3, 0));
  settleTransition();
  auto player = std::dynamic_pointer_cast<PlayerVC>(root->presentedViewController());
  ASSERT_TRUE(player);
  EXPECT_EQ(player->video->videoId, "v3");
  EXPECT_EQ(player->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
  // Rows past the list are never read.
  player->dismiss(false);
  env.runUntilIdle();
  screen->didSelectRow(*table, ui::IndexPath::forRow(40, 0));
  env.runUntilIdle();
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(ListsTest, PopularShowsOneLookPerRowAndReadsTheListOnEachAppearance) {
  showTabs();
  // The home screen's video action pushes the popular screen onto the first tab's navigation
  // stack.
  home()->action_video();
  settleTransition();
  auto screen = std::dynamic_pointer_cast<PopularVideoVC>(homeNavigation()->topViewController());
  ASSERT_TRUE(screen);
  EXPECT_TRUE(homeNavigation()->navigationBar()->isHidden());
  auto table = screen->table_popular.lock();
  // 10 placeholder rows at 150 points each give the 1500 height constant.
  EXPECT_EQ(table->numberOfRows(0), 10);
  EXPECT_DOUBLE_EQ(screen->height_of_table.lock()->constant, 1500);
  auto cell = std::dynamic_pointer_cast<PopularTVC>(table->cellForRow(ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->view_skeleton.lock()->isHidden());
  EXPECT_TRUE(cell->view_dataList.lock()->isHidden());

  // Row 1 gets a publish text and no view count, so both labels are checked on a real cell.
  auto list = rows(20);
  list[1].video.publishedTimeText = "2 days ago";
  list[1].video.viewCountText = std::nullopt;
  arrPopular.set(list);
  // No timer here: the new list shows as soon as the screen appears again, with 20 × 150 = 3000
  // for the height.
  screen->viewDidAppear(false);
  EXPECT_EQ(table->numberOfRows(0), 20);
  EXPECT_DOUBLE_EQ(screen->height_of_table.lock()->constant, 3000);
  cell = std::dynamic_pointer_cast<PopularTVC>(table->cellForRow(ui::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->view_skeleton.lock()->isHidden());
  EXPECT_FALSE(cell->view_dataList.lock()->isHidden());
  EXPECT_EQ(cell->lbl_publish.lock()->text(), "2 days ago");
  EXPECT_EQ(cell->lbl_views.lock()->text(), "views");

  screen->action_back();
  settleTransition();
  EXPECT_EQ(homeNavigation()->topViewController(), home());
  EXPECT_TRUE(homeNavigation()->navigationBar()->isHidden());
}

}  // namespace
}  // namespace lumora::test
