#include "online-video/popular_tvc.h"

#include "online-video/skeleton_tvc.h"
#include "online-video/trending_tcv.h"
#include "platform/components/image_downloader.h"
#include "platform/core/dispatch.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"

namespace lumora {
namespace {

ui::Font fontOr(const char* face, double size) { return ui::Font::named(face, size).value_or(ui::Font::systemFont(size)); }

}  // namespace

void PopularTVC::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  showPlaceholderState();
  if (auto label = lbl_title.lock()) label->setFont(fontOr("ZalandoSans-Medium", 13));
  if (auto label = lbl_channel.lock()) label->setFont(fontOr("ZalandoSans-Regular", 13));
  if (auto label = lbl_views.lock()) label->setFont(fontOr("ZalandoSans-Regular", 11));
  if (auto label = lbl_publish.lock()) label->setFont(fontOr("ZalandoSans-Regular", 11));
  if (auto label = lbl_time.lock()) label->setFont(fontOr("ZalandoSans-Regular", 10));
}

void PopularTVC::showPlaceholderState() {
  for (const auto& label : lbl_skeletons) showPlaceholder(label.lock());
  std::weak_ptr<PopularTVC> weak = std::static_pointer_cast<PopularTVC>(shared_from_this());
  core::onMain(weak, [](PopularTVC& self) { self.showImagePlaceholders(); });
}

void PopularTVC::showImagePlaceholders() {
  for (const auto& image : img_skeleton) showPlaceholder(image.lock());
}

void PopularTVC::configure(const Video& video, const std::optional<Avatar>& avatarThumbnails) {
  if (auto label = lbl_title.lock()) label->setText(video.title.value_or(kSampleVideoTitle));
  if (auto label = lbl_channel.lock()) label->setText(video.channelName.value_or(kSampleChannelName));
  if (auto label = lbl_views.lock()) label->setText(video.viewCountText.value_or("views"));
  if (auto label = lbl_publish.lock()) label->setText(video.publishedTimeText);
  if (auto label = lbl_time.lock()) label->setText(video.lengthText);
  auto picture = lastThumbnailURL(video.thumbnails);
  if (!picture) {
    if (auto view = img_thumb.lock()) {
      components::ImageDownloader::shared().setImage(view, std::nullopt);
      view->setImage(ui::Image::named("Placeholder"));
    }
  } else {
    setRemoteImage(img_thumb.lock(), picture);
  }
  // Always set, so a reused row never shows another channel's picture.
  auto avatar = avatarThumbnails ? lastThumbnailURL(avatarThumbnails->thumbnails) : std::nullopt;
  if (avatar) {
    setRemoteImage(img_profile.lock(), avatar);
  } else if (auto view = img_profile.lock()) {
    components::ImageDownloader::shared().setImage(view, std::nullopt);
    view->setImage(ui::Image::named("placeholder"));
  }
}

}  // namespace lumora
