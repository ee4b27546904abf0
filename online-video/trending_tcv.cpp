/*
 * Sets the row's fonts once when it loads from its nib, then fills the row from a video and its
 * channel avatar on each configure, which runs again whenever the cell is reused.
 */
#include "online-video/trending_tcv.h"

#include "online-video/row_pictures.h"
#include "platform/ui/font.h"

namespace lumora {

void TrendingTCV::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  if (auto label = lbl_title.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 11));
  if (auto label = lbl_channelName.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 16));
  if (auto label = lbl_views.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 11));
  if (auto label = lbl_time.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Regular", 10));
}

void TrendingTCV::configure(const VideoWithChannel& row) {
  const Video& video = row.video;
  if (auto label = lbl_title.lock()) label->setText(video.title.value_or(kSampleVideoTitle));
  if (auto label = lbl_channelName.lock()) label->setText(video.channelName.value_or(kSampleChannelName));
  // A missing title, channel name or view text falls back to fixed text; the length is shown as
  // given.
  if (auto label = lbl_views.lock()) label->setText(video.viewCountText.value_or("views"));
  if (auto label = lbl_time.lock()) label->setText(video.lengthText);
  // Both pictures are set by setRowPictures, which is given the video and the avatar that comes
  // with it.
  setRowPictures(img_thumb.lock(), img_profile.lock(), video, row.avatar);
}

}  // namespace lumora
