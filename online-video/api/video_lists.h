#pragma once
// The module-wide video lists: arrTrending and arrPopular, filled once at launch, and arrRelayed,
// the player's related videos. They are read and written on the main queue; each list is still
// guarded so a stray reader elsewhere cannot see it half-replaced.
#include <optional>
#include <vector>

#include "online-video/api/video_with_channel.h"
#include "platform/core/module_state.h"

namespace lumora {

class VideoList {
 public:
  std::vector<VideoWithChannel> get() const { return rows_.get(); }
  void set(std::vector<VideoWithChannel> rows) { rows_.set(std::move(rows)); }
  void clear() { rows_.set({}); }
  size_t size() const {
    return rows_.update([](const auto& rows) { return rows.size(); });
  }
  bool empty() const { return size() == 0; }

 private:
  mutable core::Guarded<std::vector<VideoWithChannel>> rows_;
};

extern VideoList arrTrending;
extern VideoList arrPopular;
extern VideoList arrRelayed;

// The launch completions for YTApiManager::fetchVideos: they move to the main queue, then replace
// their list with what arrived (also an empty list) or log a failure and leave it unchanged.
void storeTrendingVideos(std::optional<std::vector<VideoWithChannel>> videos);
void storePopularVideos(std::optional<std::vector<VideoWithChannel>> videos);

}  // namespace lumora
