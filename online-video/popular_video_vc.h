#pragma once
// The popular list: arrPopular as a table of 150-point rows, read again each time the screen is
// shown; ten placeholder rows while the list is empty. Pushed by the home screen; its own back
// button pops it. A row opens the player. Main thread only.
#include <memory>

#include "app-shell/ads/native_manager.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class PopularVideoVC : public ui::ViewController,
                       public ui::TableViewDataSource,
                       public ui::TableViewDelegate,
                       public NativeManagerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "PopularVideoVC";
  static constexpr double kRowHeight = 150;
  static constexpr int kPlaceholderRows = 10;

  std::string className() const override { return "PopularVideoVC"; }

  std::weak_ptr<ui::TableView> table_popular;
  std::weak_ptr<ui::LayoutConstraint> height_of_table;
  std::weak_ptr<ui::View> native;
  std::shared_ptr<NativeManager> objNative = std::make_shared<NativeManager>();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void setupUI();
  void reloadPopularList();
  void action_back();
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
