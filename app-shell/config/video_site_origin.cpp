/*
 * Reads the video-site setting, falls back to the built-in origin when the setting is empty, and
 * strips every trailing slash.
 */
#include "app-shell/config/video_site_origin.h"

#include "platform/foundation/settings.h"

namespace lumora {

std::string videoSiteOrigin() {
  std::string origin = foundation::Settings::shared().value(kVideoSiteSetting);
  if (origin.empty()) origin = "https://www.youtube.com";
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin;
}

}  // namespace lumora
