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
