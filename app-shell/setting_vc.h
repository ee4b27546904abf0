#pragma once
// The settings tab: the rows of settingsList in a grouped table whose height follows the row
// count (system settings page, share, rate, and the three policy pages), one native-ad slot and
// one banner below it. Comes from the "Main" storyboard as "SettingVC". Main thread only.
#include <memory>

#include "app-shell/ads/banner_manager.h"
#include "app-shell/ads/native_manager.h"
#include "app-shell/setting_tvc.h"
#include "platform/ads/banner_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class SettingVC : public ui::ViewController,
                  public ui::TableViewDataSource,
                  public ui::TableViewDelegate,
                  public NativeManagerDelegate,
                  public BannerManagerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "SettingVC";
  static constexpr double kRowHeight = 80;
  // The table's height per section and per row (85, more than a row, so the list has room).
  static constexpr double kSectionHeight = 10;
  static constexpr double kRowSpace = 85;

  std::string className() const override { return "SettingVC"; }

  // Outlets.
  std::weak_ptr<ui::Label> lbl_title;
  std::weak_ptr<ui::TableView> table_setting;
  std::weak_ptr<ui::LayoutConstraint> height_of_table;
  std::weak_ptr<ads::BannerView> banner;
  std::weak_ptr<ui::View> native;

  std::shared_ptr<NativeManager> objNative = std::make_shared<NativeManager>();
  std::shared_ptr<BannerManager> objBanner = std::make_shared<BannerManager>();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void setupUI();
  void updateTableHeight();
  std::shared_ptr<ui::TableViewCell> settingCell(ui::TableView& tableView, const ui::IndexPath& indexPath);
  void handleSettingSelection(const ui::IndexPath& indexPath);
  void setNativeSlotHidden(bool hidden);

  // Table.
  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<ui::CGFloat> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // Native slot; the tag is ignored (one slot).
  void nativeAdDidLoad(int) override { setNativeSlotHidden(false); }
  void nativeAdDidFail(int) override { setNativeSlotHidden(true); }

  // Banner container.
  void bannerAdDidLoad() override;
  void bannerAdDidFail() override;
};

}  // namespace lumora
