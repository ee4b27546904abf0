#pragma once
// The pictures of a video row, shared by the trending and popular rows and the player: remote
// pictures through the image downloader, the named placeholders of a row without them, and the
// animated placeholder shown while a row loads. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online-video/api/avatar.h"
#include "online-video/api/thumbnail.h"
#include "online-video/api/video.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace lumora {

// The last thumbnail address of a list, when it has one.
std::optional<std::string> lastThumbnailURL(const std::optional<std::vector<std::optional<Thumbnail>>>& thumbnails);
std::optional<std::string> lastThumbnailURL(const std::optional<std::vector<Thumbnail>>& thumbnails);
// Hands an address text to the image downloader (none when it does not form a web address).
void setRemoteImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<std::string>& address);
// A video row's pictures: the video's last thumbnail ("Placeholder" when it has none) and the
// channel's last avatar picture ("placeholder" when it has none). The channel picture is always
// set, so a reused row never shows another channel's picture.
void setRowPictures(const std::shared_ptr<ui::ImageView>& thumb, const std::shared_ptr<ui::ImageView>& profile,
                    const Video& video, const std::optional<Avatar>& avatar);
// Marks the view skeletonable, starts its animation and shows the default gradient placeholder.
void showPlaceholder(const std::shared_ptr<ui::View>& view);

}  // namespace lumora
