#include "online-video/api/yt_api_manager.h"

#include <mutex>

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
[[maybe_unused]] const bool resetRegistered = core::registerResetHook([] { sharedInstance().set(nullptr); });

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
  auto url = components->url();
  if (!isRequestable(url)) {
    core::print("Invalid URL Components");
    completion(std::nullopt);
    return;
  }

  send(*url, apiKey_,
       [self = shared_from_this(), completion = std::move(completion)](
           const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
           const core::OptionalError& error) {
         if (auto failed = error ? error : foundation::statusError(response)) {
           // The error's description is its localized one: one readable line, without the
           // request's address (which carries the query) that a full dump would add.
           core::print("Error fetching videos: " + failed->localizedDescription);
           completion(std::nullopt);
           return;
         }
         if (!data) {
           completion(std::nullopt);
           core::print("No data received");
           return;
         }
         core::print("Message: 🎉 Data get successfully.");
         auto decoded = APIResponse::decode(*data);
         if (!decoded) {
           core::print("Error: 🔴 " + decoded.error->description());
           completion(std::nullopt);
           return;
         }
         self->attachChannelAvatars(videosOf(*decoded.value), completion);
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
  auto url = foundation::URL::fromString(requestURL(YTEndpoint::channel, channelId));
  if (!isRequestable(url)) {
    core::print("Invalid URL");
    finish(std::nullopt);
    return;
  }
  send(*url, apiKey_,
       [finish](const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
                const core::OptionalError& error) mutable {
         if (auto failed = error ? error : foundation::statusError(response)) {
           core::print("Error fetching channel: " + failed->localizedDescription);
           finish(std::nullopt);
           return;
         }
         if (!data) {
           finish(std::nullopt);
           core::print("No data received");
           return;
         }
         auto decoded = APIChannel::decode(*data);
         if (!decoded) {
           core::print("Error: 🔴 " + decoded.error->description());
           finish(std::nullopt);
           return;
         }
         finish(decoded.value->avatar);
       });
}

void YTApiManager::fetchRelatedVideos(const std::string& videoId, RelatedCompletion completion) {
  auto url = foundation::URL::fromString(requestURL(YTEndpoint::related, videoId));
  if (!isRequestable(url)) {
    core::print("Invalid URL");
    // The player waits for this answer; an address that cannot be formed must still end the wait.
    completion(std::nullopt);
    return;
  }
  send(*url, apiKey_,
       [completion = std::move(completion)](const std::optional<Data>& data,
                                            const std::optional<HTTPURLResponse>& response,
                                            const core::OptionalError& error) {
         if (auto failed = error ? error : foundation::statusError(response)) {
           core::print("Error fetching videos: " + failed->localizedDescription);
           completion(std::nullopt);
           return;
         }
         if (!data) {
           completion(std::nullopt);
           core::print("No data received");
           return;
         }
         auto decoded = APIResponse::decode(*data);
         if (!decoded) {
           core::print("Error: 🔴 " + decoded.error->description());
           completion(std::nullopt);
           return;
         }
         core::DispatchQueue::main()->async(
             [completion, videos = videosOf(*decoded.value)] { completion(videos); });
       });
}

}  // namespace lumora
