/*
 * Checks the store functions the launch fetches use. storeTrendingVideos and storePopularVideos
 * hand their rows to the main queue, where the matching global list is replaced whole and its new
 * size is logged. A nullopt keeps the list and logs a failure line instead. The reset hooks empty
 * all three lists between runs. TaskEnvironment drives the main queue, so nothing stored is
 * visible until runUntilIdle runs it.
 */
#include "online-video/api/video_lists.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/testing/task_environment.h"

namespace lumora {
namespace {

VideoWithChannel row(const std::string& id) {
  VideoWithChannel r;
  r.video.videoId = id;
  return r;
}

class VideoListsTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

// The launch completions are called on the network queue and store on main.
TEST_F(VideoListsTest, StoringMovesToMainAndReplacesTheWholeList) {
  // Calling from a separate thread and joining it shows that the stores do not write in place: the
  // writes wait for main.
  std::thread([] {
    storeTrendingVideos(std::vector<VideoWithChannel>{row("a"), row("b")});
    storePopularVideos(std::vector<VideoWithChannel>{row("c")});
  }).join();
  EXPECT_TRUE(arrTrending.empty());  // not before main runs it
  env.runUntilIdle();
  ASSERT_EQ(arrTrending.size(), 2u);
  EXPECT_EQ(arrTrending.get()[1].video.videoId, "b");
  EXPECT_EQ(arrPopular.get(), std::vector<VideoWithChannel>{row("c")});
  // Each store logs the list name and its new length, in the order the stores were called.
  EXPECT_EQ(env.log().lines(), (std::vector<std::string>{"arrTrending 2", "arrPopular 1"}));

  // An empty vector counts as a real result, not a failure: it clears the list and logs a size of
  // 0.
  storeTrendingVideos(std::vector<VideoWithChannel>{});
  env.runUntilIdle();
  EXPECT_TRUE(arrTrending.empty());
  EXPECT_TRUE(env.log().contains("arrTrending 0"));
}

TEST_F(VideoListsTest, NothingReceivedLeavesTheListAndSaysSo) {
  arrTrending.set({row("kept")});
  arrPopular.set({row("kept too")});
  storeTrendingVideos(std::nullopt);
  storePopularVideos(std::nullopt);
  env.runUntilIdle();
  EXPECT_EQ(arrTrending.size(), 1u);
  EXPECT_EQ(arrPopular.size(), 1u);
  EXPECT_EQ(env.log().lines(), (std::vector<std::string>{"Failed to fetch trending videos at launch",
                                                         "Failed to fetch popular videos at launch"}));
}

TEST_F(VideoListsTest, EveryRunStartsWithEmptyLists) {
  arrTrending.set({row("a")});
  arrRelayed.set({row("b")});
  // arrRelayed has no store function here but is emptied by the same hooks.
  core::runResetHooks();
  EXPECT_TRUE(arrTrending.empty());
  EXPECT_TRUE(arrPopular.empty());
  EXPECT_TRUE(arrRelayed.empty());
}

}  // namespace
}  // namespace lumora
