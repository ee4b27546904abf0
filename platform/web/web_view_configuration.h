#pragma once
// WKWebViewConfiguration: made fresh for each web view. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/web/user_content_controller.h"

namespace web {

class WebsiteDataStore;

enum AudiovisualMediaTypes : uint32_t {
  kMediaTypesNone = 0,
  kMediaTypeAudio = 1 << 0,
  kMediaTypeVideo = 1 << 1,
  kMediaTypesAll = kMediaTypeAudio | kMediaTypeVideo,
};

struct WebViewConfiguration {
  static std::shared_ptr<WebViewConfiguration> make() { return std::make_shared<WebViewConfiguration>(); }

  bool allowsInlineMediaPlayback = false;
  bool allowsAirPlayForMediaPlayback = true;  // recorded only
  // The older switch and the per-type one: "requires a user action" when either says so.
  bool mediaPlaybackRequiresUserAction = true;
  uint32_t mediaTypesRequiringUserActionForPlayback = kMediaTypesAll;
  std::shared_ptr<UserContentController> userContentController = UserContentController::make();
  // The shared default store when unset.
  std::shared_ptr<WebsiteDataStore> websiteDataStore;

  bool playbackNeedsUserAction() const {
    return mediaPlaybackRequiresUserAction && mediaTypesRequiringUserActionForPlayback != kMediaTypesNone;
  }
};

}  // namespace web
