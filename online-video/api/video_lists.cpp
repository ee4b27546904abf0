/*
 * Holds the three module-wide video lists and the launch completions that fill trending and
 * popular. Each completion moves to the main queue, then either logs a failure and keeps the old
 * list, or replaces the list and logs its new size; a reset hook empties all three lists.
 */
#include "online-video/api/video_lists.h"

#include <string>

#include "platform/core/dispatch.h"
#include "platform/core/log.h"

namespace lumora {

VideoList arrTrending;
VideoList arrPopular;
VideoList arrRelayed;

namespace {

[[maybe_unused]] const bool videoListsResetRegistered = core::registerResetHook([] {
  arrTrending.clear();
  arrPopular.clear();
  arrRelayed.clear();
});

}  // namespace

void storeTrendingVideos(std::optional<std::vector<VideoWithChannel>> videos) {
  core::DispatchQueue::main()->async([videos = std::move(videos)]() mutable {
    if (!videos) {
      core::print("Failed to fetch trending videos at launch");
      return;
    }
    // Counted before the move, since the moved-from vector can no longer be relied on to hold the
    // rows.
    const size_t count = videos->size();
    arrTrending.set(std::move(*videos));
    core::print("arrTrending " + std::to_string(count));
  });
}

void storePopularVideos(std::optional<std::vector<VideoWithChannel>> videos) {
  core::DispatchQueue::main()->async([videos = std::move(videos)]() mutable {
    if (!videos) {
      core::print("Failed to fetch popular videos at launch");
      return;
    }
    const size_t count = videos->size();
    arrPopular.set(std::move(*videos));
    core::print("arrPopular " + std::to_string(count));
  });
}

}  // namespace lumora
