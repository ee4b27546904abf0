#pragma once
// The video site's https origin, from the "video_site_base_url" setting (the stand-in services
// point it at themselves): the short-video shortcuts, the player and the feeds all use it.
#include <string>

namespace lumora {

inline constexpr const char* kVideoSiteSetting = "video_site_base_url";

// "https://www.youtube.com", without a trailing slash.
std::string videoSiteOrigin();

}  // namespace lumora
