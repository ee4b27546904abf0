#pragma once
// The video site whose pages the player and the short-video feeds show (its origin:
// app-shell/config/video_site_origin.h).
#include <string>

#include "app-shell/config/video_site_origin.h"
#include "platform/web/user_content_controller.h"

namespace lumora {
// Whether a page message comes from the main frame of a page of the video site.
bool isFromVideoSite(const web::FrameInfo& frame);

}  // namespace lumora
