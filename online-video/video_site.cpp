#include "online-video/video_site.h"

#include "platform/foundation/url.h"

namespace lumora {

bool isFromVideoSite(const web::FrameInfo& frame) {
  if (!frame.isMainFrame) return false;
  auto site = foundation::URL::fromString(videoSiteOrigin());
  if (!site) return false;
  std::string expected = site->scheme() + "://" + site->host();
  if (site->port()) expected += ":" + std::to_string(*site->port());
  return frame.origin == expected;
}

}  // namespace lumora
