#pragma once
// The video row shared by the trending list and the player's related videos (nib and reuse
// identifier "TrendingTCV"): picture, title, channel picture and name, views and length. Main
// thread only.
#include <memory>

#include "online-video/api/video_with_channel.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace lumora {

// Shown for a video without a title or a channel name.
inline constexpr const char* kSampleVideoTitle = "Untitled video";
inline constexpr const char* kSampleChannelName = "Unknown channel";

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

class TrendingTCV : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "TrendingTCV";
  static constexpr const char* kReuseIdentifier = "TrendingTCV";
  using ui::TableViewCell::TableViewCell;
  std::string className() const override { return "TrendingTCV"; }

  std::weak_ptr<ui::ImageView> img_thumb;
  std::weak_ptr<ui::Label> lbl_title;
  std::weak_ptr<ui::ImageView> img_profile;
  std::weak_ptr<ui::Label> lbl_channelName;
  std::weak_ptr<ui::Label> lbl_views;
  std::weak_ptr<ui::Label> lbl_time;

  void awakeFromNib() override;
  virtual void configure(const VideoWithChannel& row);
};

}  // namespace lumora
