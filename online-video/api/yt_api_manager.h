#pragma once
// The video-search client: trending lists, searches, a channel's avatar and a video's related
// videos, as GET requests on the video-search service.
//
// Threads: requests are started from the caller's queue (main at launch and in the player). Replies
// are handled on the reply-decoding queue (foundation::replyDecodingQueue()); a reply whose status
// is not 2xx is a failure. Failures reach the completion there (an address that cannot be formed:
// at once, on the caller's queue); list rows and related videos are handed over on the main queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online-video/api/video.h"
#include "online-video/api/video_with_channel.h"
#include "platform/core/dispatch.h"

namespace lumora {

enum class YTEndpoint { trending, search, channel, related };
// The path appended to the base address, e.g. "/video/related".
const char* path(YTEndpoint endpoint);

// The search text of a request.
class YTSearchQuery {
 public:
  static YTSearchQuery trendingSong() { return YTSearchQuery("trending song"); }
  static YTSearchQuery danceSong() { return YTSearchQuery("make you dance song"); }
  static YTSearchQuery feelgoodSong() { return YTSearchQuery("feelgood song"); }
  static YTSearchQuery popularVideos() { return YTSearchQuery("Popular Videos"); }
  static YTSearchQuery topSongs() { return YTSearchQuery("Top songs"); }
  static YTSearchQuery danceMusic() { return YTSearchQuery("dance music"); }
  static YTSearchQuery none() { return YTSearchQuery(std::nullopt); }
  static YTSearchQuery custom(std::string text) { return YTSearchQuery(std::move(text)); }

  // Nothing for `none`: the query item then goes without a value.
  const std::optional<std::string>& text() const { return text_; }

 private:
  explicit YTSearchQuery(std::optional<std::string> text) : text_(std::move(text)) {}
  std::optional<std::string> text_;
};

// The "type" query item.
enum class YTResultType { video, channel, playlist, music, movie, mixed };
const char* text(YTResultType type);  // "v", "c", "p", "mu", "mo", "mu,mo,n"

// The "duration" query item.
enum class YTDuration { shortVideos, longVideos, any };
const char* text(YTDuration duration);  // "s", "l", "s,l"

class YTApiManager : public std::enable_shared_from_this<YTApiManager> {
 public:
  using VideosCompletion = std::function<void(std::optional<std::vector<VideoWithChannel>>)>;
  using RelatedCompletion = std::function<void(std::optional<std::vector<Video>>)>;

  // Made on first use and kept for the run.
  static std::shared_ptr<YTApiManager> shared();

  // The service's origin, its key, and the device region ("US" when the locale has none); fixed
  // when the instance is made.
  const std::string& baseURL() const { return baseURL_; }
  const std::string& apiKey() const { return apiKey_; }
  const std::string& currentRegion() const { return currentRegion_; }

  // A list request. The completion gets the rows (each video paired with its channel's avatar,
  // in the order the pairings end) or nothing, exactly once.
  void fetchVideos(YTEndpoint endpoint, const YTSearchQuery& query, YTResultType type, YTDuration duration,
                   VideosCompletion completion);

  // The videos related to one video, unpaired, or nothing; the completion is always called once.
  void fetchRelatedVideos(const std::string& videoId, RelatedCompletion completion);

  // Drops videos without a length; pairs the rest with their avatars. Nothing in, nothing out.
  void attachChannelAvatars(const std::optional<std::vector<Video>>& videos, VideosCompletion completion);

  // Adds exactly one row for `video` to `results` (with the channel's avatar, or none when the
  // request fails), then leaves `group`. The caller has entered the group for it.
  void fetchChannelAvatar(const std::string& channelId, const Video& video, std::shared_ptr<VideoRows> results,
                          core::DispatchGroup group);

 private:
  YTApiManager();
  std::string requestURL(YTEndpoint endpoint, const std::string& id) const;

  std::string baseURL_;
  std::string apiKey_;
  std::string currentRegion_;
};

}  // namespace lumora
