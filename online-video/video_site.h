#pragma once
// The video site whose pages the player and the short-video feeds show: its https origin comes
// from the "video_site_base_url" setting (the stand-in services point it at themselves).
#include <string>

#include "platform/web/user_content_controller.h"

namespace lumora {

inline constexpr const char* kVideoSiteSetting = "video_site_base_url";

// "https://www.youtube.com", without a trailing slash.
std::string videoSiteOrigin();
// Whether a page message comes from the main frame of a page of the video site.
bool isFromVideoSite(const web::FrameInfo& frame);

}  // namespace lumora
