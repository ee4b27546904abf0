#pragma once
// The popular list's row (nib and reuse identifier "PopularTVC"), with both looks in one cell: a
// placeholder look (`view_skeleton`) and a content look (`view_dataList`); the screen shows one of
// them per row. Main thread only.
#include <memory>
#include <optional>
#include <vector>

#include "online-video/api/avatar.h"
#include "online-video/api/video.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace lumora {

class PopularTVC : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "PopularTVC";
  static constexpr const char* kReuseIdentifier = "PopularTVC";
  using ui::TableViewCell::TableViewCell;
  std::string className() const override { return "PopularTVC"; }

  std::weak_ptr<ui::View> view_skeleton;
  std::vector<std::weak_ptr<ui::ImageView>> img_skeleton;
  std::vector<std::weak_ptr<ui::Label>> lbl_skeletons;
  std::weak_ptr<ui::View> view_dataList;
  std::weak_ptr<ui::ImageView> img_thumb;
  std::weak_ptr<ui::Label> lbl_title;
  std::weak_ptr<ui::ImageView> img_profile;
  std::weak_ptr<ui::Label> lbl_channel;
  std::weak_ptr<ui::Label> lbl_publish;
  std::weak_ptr<ui::Label> lbl_views;
  std::weak_ptr<ui::Label> lbl_time;

  void awakeFromNib() override;
  virtual void showPlaceholderState();
  virtual void configure(const Video& video, const std::optional<Avatar>& avatarThumbnails);
  void showImagePlaceholders();
};

}  // namespace lumora
