#include "online-video/api/yt_api_manager.h"

#include <functional>
#include <mutex>
#include <optional>

#include "online-video/api/api_channel.h"
#include "online-video/api/api_response.h"
#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/url_session.h"

namespace lumora {
namespace {

core::Guarded<std::shared_ptr<YTApiManager>>& sharedInstance() {
  static auto* instance = new core::Guarded<std::shared_ptr<YTApiManager>>();
  return *instance;
}

// A new run makes a new instance, with the settings and region of that moment.
[[maybe_unused]] const bool ytApiManagerResetRegistered =
    core::registerResetHook([] { sharedInstance().set(nullptr); });

using foundation::Data;
using foundation::HTTPURLResponse;

// GET, protocol cache policy, 60 s; the two headers in this order; no body.
void send(const foundation::URL& url, const std::string& apiKey, foundation::DataTaskCompletion completion) {
  foundation::URLRequest request(url, foundation::CachePolicy::useProtocolCachePolicy, 60);
  request.addValue("application/json", "Accept");
  request.addValue(apiKey, "X-RapidAPI-Key");
  // Decoded on the reply-decoding queue, so the session's other replies are not held up behind it.
  foundation::URLSession::shared()
      ->dataTask(std::move(request), foundation::onReplyDecodingQueue(std::move(completion)))
      ->resume();
}

bool isRequestable(const std::optional<foundation::URL>& url) {
  return url && url->isRequestable();
}

// What one request says in the log, besides the lines every request shares.
struct RequestLines {
  const char* invalidURL;          // the address could not be formed
  const char* failed;              // followed by the error's description
  const char* received = nullptr;  // data arrived, before it is decoded
};

// The one way every request of the client goes: the address checked, a GET sent, and the reply
// decoded as `Reply` on the reply-decoding queue. `done` gets the decoded reply, or nothing on any
// failure, each failure logged; an address that cannot be formed is answered at once.
template <typename Reply>
void fetch(const std::optional<foundation::URL>& url, const std::string& apiKey, RequestLines lines,
           std::function<void(std::optional<Reply>)> done) {
  if (!isRequestable(url)) {
    core::print(lines.invalidURL);
    done(std::nullopt);
    return;
  }
  send(*url, apiKey,
       [lines, done = std::move(done)](const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
                                       const core::OptionalError& error) {
         if (auto failed = error ? error : foundation::statusError(response)) {
           // The error's description is its localized one: one readable line, without the
           // request's address (which carries the query) that a full dump would add.
           core::print(lines.failed + failed->localizedDescription);
           done(std::nullopt);
           return;
         }
         if (!data) {
           done(std::nullopt);
           core::print("No data received");
           return;
         }
         if (lines.received) core::print(lines.received);
         auto decoded = Reply::decode(*data);
         if (!decoded) {
           core::print("Error: 🔴 " + decoded.error->description());
           done(std::nullopt);
           return;
         }
         done(std::move(*decoded.value));
       });
}

std::vector<Video> videosOf(const APIResponse& response) {
  std::vector<Video> videos;
  videos.reserve(response.contents.size());
  for (const auto& content : response.contents) videos.push_back(content.video);
  return videos;
}

}  // namespace

const char* path(YTEndpoint endpoint) {
  switch (endpoint) {
    case YTEndpoint::trending:
      return "/trending";
    case YTEndpoint::search:
      return "/search";
    case YTEndpoint::channel:
      return "/channel";
    case YTEndpoint::related:
      return "/video/related";
  }
  return "";
}

const char* text(YTResultType type) {
  switch (type) {
    case YTResultType::video:
      return "v";
    case YTResultType::channel:
      return "c";
    case YTResultType::playlist:
      return "p";
    case YTResultType::music:
      return "mu";
    case YTResultType::movie:
      return "mo";
    case YTResultType::mixed:
      return "mu,mo,n";
  }
  return "";
}

const char* text(YTDuration duration) {
  switch (duration) {
    case YTDuration::shortVideos:
      return "s";
    case YTDuration::longVideos:
      return "l";
    case YTDuration::any:
      return "s,l";
  }
  return "";
}

std::shared_ptr<YTApiManager> YTApiManager::shared() {
  return sharedInstance().update([](std::shared_ptr<YTApiManager>& instance) {
    if (!instance) instance = std::shared_ptr<YTApiManager>(new YTApiManager());
    return instance;
  });
}

YTApiManager::YTApiManager() {
  auto& settings = foundation::Settings::shared();
  baseURL_ = settings.value(foundation::setting::kSearchApiBaseUrl);
  apiKey_ = settings.value(foundation::setting::kSearchApiKey);
  auto region = foundation::Locale::current().regionCode();
  currentRegion_ = region && !region->empty() ? *region : "US";
}

void YTApiManager::fetchVideos(YTEndpoint endpoint, const YTSearchQuery& query, YTResultType type,
                               YTDuration duration, VideosCompletion completion) {
  const std::string endpointPath = path(endpoint);
  auto components = foundation::URLComponents::fromString(baseURL_ + endpointPath);
  if (!components) {
    core::print("Invalid URL");
    completion(std::nullopt);
    return;
  }
  std::vector<foundation::URLQueryItem> items = {{"gl", currentRegion_}, {"duration", text(duration)}};
  if (endpointPath == "/search") {
    items.push_back({"query", query.text()});
    items.push_back({"type", text(type)});
  }
  components->queryItems = std::move(items);
  fetch<APIResponse>(components->url(), apiKey_,
                     {"Invalid URL Components", "Error fetching videos: ", "Message: 🎉 Data get successfully."},
                     [self = shared_from_this(), completion = std::move(completion)](std::optional<APIResponse> reply) {
                       if (!reply) return completion(std::nullopt);
                       self->attachChannelAvatars(videosOf(*reply), completion);
                     });
}

void YTApiManager::attachChannelAvatars(const std::optional<std::vector<Video>>& videos,
                                        VideosCompletion completion) {
  if (!videos) {
    completion(std::nullopt);
    return;
  }
  auto results = std::make_shared<VideoRows>();
  core::DispatchGroup group;
  for (const auto& video : *videos) {
    if (!video.lengthText) continue;
    group.enter();
    if (!video.channelId) {
      results->update([&](auto& rows) { rows.push_back({video, std::nullopt}); });
      group.leave();
    } else {
      fetchChannelAvatar(*video.channelId, video, results, group);
    }
  }
  // Runs after the last row was added, so the list is complete when it is read.
  group.notify(core::DispatchQueue::main(),
               [results, completion = std::move(completion)] { completion(results->get()); });
}

std::string YTApiManager::requestURL(YTEndpoint endpoint, const std::string& id) const {
  // The identifier is sent as a query value, so no character of it can change the address.
  return baseURL_ + path(endpoint) + "?id=" + foundation::percentEncodeQueryValue(id);
}

void YTApiManager::fetchChannelAvatar(const std::string& channelId, const Video& video,
                                      std::shared_ptr<VideoRows> results, core::DispatchGroup group) {
  auto finish = [results, group, video](std::optional<Avatar> avatar) mutable {
    results->update([&](auto& rows) { rows.push_back({video, std::move(avatar)}); });
    group.leave();
  };
  fetch<APIChannel>(foundation::URL::fromString(requestURL(YTEndpoint::channel, channelId)), apiKey_,
                    {"Invalid URL", "Error fetching channel: "}, [finish](std::optional<APIChannel> reply) mutable {
                      finish(reply ? std::optional<Avatar>(reply->avatar) : std::nullopt);
                    });
}

void YTApiManager::fetchRelatedVideos(const std::string& videoId, RelatedCompletion completion) {
  // The player waits for this answer; an address that cannot be formed still ends the wait.
  fetch<APIResponse>(foundation::URL::fromString(requestURL(YTEndpoint::related, videoId)), apiKey_,
                     {"Invalid URL", "Error fetching videos: "},
                     [completion = std::move(completion)](std::optional<APIResponse> reply) {
                       if (!reply) return completion(std::nullopt);
                       core::DispatchQueue::main()->async(
                           [completion, videos = videosOf(*reply)] { completion(videos); });
                     });
}

}  // namespace lumora
