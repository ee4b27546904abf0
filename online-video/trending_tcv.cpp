#include "online-video/trending_tcv.h"

#include "platform/components/image_downloader.h"
#include "platform/foundation/url.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"

namespace lumora {
namespace {

ui::Font fontOr(const char* face, double size) { return ui::Font::named(face, size).value_or(ui::Font::systemFont(size)); }

}  // namespace

std::optional<std::string> lastThumbnailURL(const std::optional<std::vector<std::optional<Thumbnail>>>& thumbnails) {
  if (!thumbnails || thumbnails->empty() || !thumbnails->back()) return std::nullopt;
  return thumbnails->back()->url;
}

std::optional<std::string> lastThumbnailURL(const std::optional<std::vector<Thumbnail>>& thumbnails) {
  if (!thumbnails || thumbnails->empty()) return std::nullopt;
  return thumbnails->back().url;
}

void setRemoteImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<std::string>& address) {
  if (!view) return;
  std::optional<foundation::URL> url;
  if (address) url = foundation::URL::fromString(*address);
  components::ImageDownloader::shared().setImage(view, url);
}

void TrendingTCV::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  if (auto label = lbl_title.lock()) label->setFont(fontOr("ZalandoSans-Medium", 11));
  if (auto label = lbl_channelName.lock()) label->setFont(fontOr("ZalandoSans-Medium", 16));
  if (auto label = lbl_views.lock()) label->setFont(fontOr("ZalandoSans-Medium", 11));
  if (auto label = lbl_time.lock()) label->setFont(fontOr("ZalandoSans-Regular", 10));
}

void TrendingTCV::configure(const VideoWithChannel& row) {
  const Video& video = row.video;
  if (auto label = lbl_title.lock()) label->setText(video.title.value_or(kSampleVideoTitle));
  if (auto label = lbl_channelName.lock()) label->setText(video.channelName.value_or(kSampleChannelName));
  if (auto label = lbl_views.lock()) label->setText(video.viewCountText.value_or("views"));
  if (auto label = lbl_time.lock()) label->setText(video.lengthText);
  auto picture = lastThumbnailURL(video.thumbnails);
  if (!picture) {
    if (auto view = img_thumb.lock()) {
      // Supersedes a picture still loading for the row this cell showed before.
      components::ImageDownloader::shared().setImage(view, std::nullopt);
      view->setImage(ui::Image::named("Placeholder"));
    }
  } else {
    setRemoteImage(img_thumb.lock(), picture);
  }
  // The channel picture is always set, so a reused row never shows another channel's picture.
  auto avatar = row.avatar ? lastThumbnailURL(row.avatar->thumbnails) : std::nullopt;
  if (avatar) {
    setRemoteImage(img_profile.lock(), avatar);
  } else if (auto view = img_profile.lock()) {
    components::ImageDownloader::shared().setImage(view, std::nullopt);
    view->setImage(ui::Image::named("placeholder"));
  }
}

}  // namespace lumora
