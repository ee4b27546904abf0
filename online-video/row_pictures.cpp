/*
 * Turns the thumbnail lists of a video and its channel into downloader requests for a row's two
 * image views. Named placeholders are used when a list yields no address. It also starts the
 * animated skeleton on placeholder views.
 */
#include "online-video/row_pictures.h"

#include "platform/components/image_downloader.h"
#include "platform/components/skeleton.h"
#include "platform/foundation/url.h"
#include "platform/ui/image.h"

namespace lumora {

std::optional<std::string> lastThumbnailURL(const std::optional<std::vector<std::optional<Thumbnail>>>& thumbnails) {
  // Only the last entry is looked at, so an empty last entry gives no address even when earlier
  // entries have one.
  if (!thumbnails || thumbnails->empty() || !thumbnails->back()) return std::nullopt;
  return thumbnails->back()->url;
}

std::optional<std::string> lastThumbnailURL(const std::optional<std::vector<Thumbnail>>& thumbnails) {
  if (!thumbnails || thumbnails->empty()) return std::nullopt;
  return thumbnails->back().url;
}

void setRemoteImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<std::string>& address) {
  // A missing view does nothing. A missing address still reaches the downloader, as no address.
  if (!view) return;
  std::optional<foundation::URL> url;
  if (address) url = foundation::URL::fromString(*address);
  components::ImageDownloader::shared().setImage(view, url);
}

void setRowPictures(const std::shared_ptr<ui::ImageView>& thumb, const std::shared_ptr<ui::ImageView>& profile,
                    const Video& video, const std::optional<Avatar>& avatar) {
  auto& downloader = components::ImageDownloader::shared();
  if (auto picture = lastThumbnailURL(video.thumbnails)) {
    setRemoteImage(thumb, picture);
  } else if (thumb) {
    // Supersedes a picture still loading for the row this cell showed before.
    downloader.setImage(thumb, std::nullopt);
    thumb->setImage(ui::Image::named("Placeholder"));
  }
  if (auto channel = avatar ? lastThumbnailURL(avatar->thumbnails) : std::nullopt) {
    setRemoteImage(profile, channel);
  } else if (profile) {
    // As with the thumbnail, the downloader request is cleared before the placeholder is set.
    downloader.setImage(profile, std::nullopt);
    profile->setImage(ui::Image::named("placeholder"));
  }
}

void showPlaceholder(const std::shared_ptr<ui::View>& view) {
  if (!view) return;
  // The view is marked skeletonable before the animation and the gradient are started on it.
  components::setSkeletonable(*view, true);
  components::startSkeletonAnimation(*view);
  components::showAnimatedGradientSkeleton(*view, components::kSkeletonDefaultColor,
                                           components::kSkeletonTransitionDuration);
}

}  // namespace lumora
