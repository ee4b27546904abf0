#pragma once
// The trending tab: arrTrending as a table of video rows (250 points each) with one native-ad slot.
// While the list is empty it shows ten placeholder rows and looks again every two seconds from its
// first appearance until the list has arrived. A row opens the player. Main thread only.
#include <memory>

#include "app-shell/ads/native_manager.h"
#include "platform/core/timer.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class TrendingVC : public ui::ViewController,
                   public ui::TableViewDataSource,
                   public ui::TableViewDelegate,
                   public NativeManagerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "TrendingVC";
  static constexpr double kPollInterval = 2.0;
  static constexpr double kRowHeight = 250;
  static constexpr int kPlaceholderRows = 10;

  ~TrendingVC() override;
  std::string className() const override { return "TrendingVC"; }

  std::weak_ptr<ui::Label> lbl_title;
  std::weak_ptr<ui::TableView> table_trending;
  std::weak_ptr<ui::LayoutConstraint> height_of_tableView;
  std::weak_ptr<ui::View> native;
  std::shared_ptr<core::Timer> reloadTimer;
  std::shared_ptr<NativeManager> objNative = std::make_shared<NativeManager>();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void setupUI();
  void checkTrendingList();
  void setNativeSlotHidden(bool hidden);
  int rowCount() const;

  int numberOfRows(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<ui::CGFloat> heightForRow(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
  void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  void nativeAdDidLoad(int) override { setNativeSlotHidden(false); }
  void nativeAdDidFail(int) override { setNativeSlotHidden(true); }
};

}  // namespace lumora
