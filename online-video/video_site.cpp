#include "online-video/video_site.h"

#include "platform/foundation/settings.h"
#include "platform/foundation/url.h"

namespace lumora {

std::string videoSiteOrigin() {
  std::string origin = foundation::Settings::shared().value(kVideoSiteSetting);
  if (origin.empty()) origin = "https://www.youtube.com";
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin;
}

bool isFromVideoSite(const web::FrameInfo& frame) {
  if (!frame.isMainFrame) return false;
  auto site = foundation::URL::fromString(videoSiteOrigin());
  if (!site) return false;
  std::string expected = site->scheme() + "://" + site->host();
  if (site->port()) expected += ":" + std::to_string(*site->port());
  return frame.origin == expected;
}

}  // namespace lumora
