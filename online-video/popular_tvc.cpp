/*
 * Fills the popular list's row. On wake it sets the label fonts and starts the placeholder look.
 * configure later writes one video's texts and pictures into the content labels. The placeholder
 * labels animate at once, while the placeholder images wait for a main-queue turn reached through
 * a weak reference.
 */
#include "online-video/popular_tvc.h"

#include "online-video/row_pictures.h"
#include "online-video/trending_tcv.h"
#include "platform/core/dispatch.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"

namespace lumora {
void PopularTVC::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  // Started at wake, so a fresh cell animates its placeholders before any configure call fills it.
  showPlaceholderState();
  if (auto label = lbl_title.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 13));
  if (auto label = lbl_channel.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Regular", 13));
  if (auto label = lbl_views.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Regular", 11));
  if (auto label = lbl_publish.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Regular", 11));
  if (auto label = lbl_time.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Regular", 10));
}

void PopularTVC::showPlaceholderState() {
  for (const auto& label : lbl_skeletons) showPlaceholder(label.lock());
  std::weak_ptr<PopularTVC> weak = std::static_pointer_cast<PopularTVC>(shared_from_this());
  // The weak reference lets the cell go away before the deferred call runs without being kept
  // alive by it.
  core::onMain(weak, [](PopularTVC& self) { self.showImagePlaceholders(); });
}

void PopularTVC::showImagePlaceholders() {
  for (const auto& image : img_skeleton) showPlaceholder(image.lock());
}

void PopularTVC::configure(const Video& video, const std::optional<Avatar>& avatarThumbnails) {
  // A missing title, channel or view count falls back to a fixed text, while the published time
  // and length are set as given.
  if (auto label = lbl_title.lock()) label->setText(video.title.value_or(kSampleVideoTitle));
  if (auto label = lbl_channel.lock()) label->setText(video.channelName.value_or(kSampleChannelName));
  if (auto label = lbl_views.lock()) label->setText(video.viewCountText.value_or("views"));
  if (auto label = lbl_publish.lock()) label->setText(video.publishedTimeText);
  if (auto label = lbl_time.lock()) label->setText(video.lengthText);
  setRowPictures(img_thumb.lock(), img_profile.lock(), video, avatarThumbnails);
}

}  // namespace lumora
