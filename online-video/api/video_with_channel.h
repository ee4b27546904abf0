#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "online-video/api/avatar.h"
#include "online-video/api/video.h"
#include "platform/core/module_state.h"

namespace lumora {

// The row of every video list: a video and its channel's avatar (none when the video has no
// channel or its channel request failed).
struct VideoWithChannel {
  Video video;
  std::optional<Avatar> avatar;

  bool operator==(const VideoWithChannel&) const = default;
};

// Rows being built by several channel requests that end on different threads; each addition
// takes the lock, so additions never overlap.
using VideoRows = core::Guarded<std::vector<VideoWithChannel>>;

}  // namespace lumora
