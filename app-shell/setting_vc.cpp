/*
 * Runs the settings tab as its table's data source and delegate; each row is drawn from
 * settingsList by section and row index. The table is sized to its content: updateTableHeight sets
 * the height constraint from the section and row counts on every layout pass. Selection dispatches
 * on fixed section and row numbers to the system settings page, share, rate and the policy pages.
 * The native slot and the banner container are shown or hidden as the ad managers report a load or
 * a failure.
 */
#include "app-shell/setting_vc.h"

#include "app-shell/ads/show_native_ad.h"
#include "app-shell/config/constant_lists.h"
#include "app-shell/policy_pages.h"
#include "foundation-kit/quillon_tools.h"
#include "platform/foundation/url.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "platform/ui/storyboard.h"

namespace lumora {

void SettingVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setupUI();
  // Both ads start right after setup; 0 is the only native slot's tag, and its callbacks ignore
  // the tag.
  showNativeAd(native.lock(), shared(), objNative, 0);
  loadBannerAd(banner.lock(), shared(), objBanner);
}

void SettingVC::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  updateTableHeight();
}

void SettingVC::setupUI() {
  if (auto title = lbl_title.lock())
    title->setFont(ui::Font::namedOrSystem("ZalandoSans-SemiBold", 20));
  auto table = table_setting.lock();
  if (!table) return;
  table->registerNib(ui::Nib::named(SettingTVC::kNibName), SettingTVC::kReuseIdentifier);
  auto self = shared();
  // The controller registers itself in both table roles through dynamic casts of its own shared
  // pointer.
  table->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(self));
  table->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(self));
}

void SettingVC::updateTableHeight() {
  auto height = height_of_table.lock();
  if (!height) return;
  const auto& list = settingsList();
  size_t rows = 0;
  for (const auto& section : list) rows += section.options.size();
  // Example: three sections holding 1, 2 and 3 options give 3 × 10 + 6 × 85 = 540 points.
  height->constant = static_cast<double>(list.size()) * kSectionHeight + static_cast<double>(rows) * kRowSpace;
}

int SettingVC::numberOfSections(ui::TableView&) { return static_cast<int>(settingsList().size()); }

int SettingVC::numberOfRows(ui::TableView&, int section) {
  const auto& list = settingsList();
  // A section outside the list gives no rows instead of indexing past its end.
  if (section < 0 || static_cast<size_t>(section) >= list.size()) return 0;
  return static_cast<int>(list[static_cast<size_t>(section)].options.size());
}

std::shared_ptr<ui::TableViewCell> SettingVC::cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  return settingCell(tableView, indexPath);
}

std::optional<ui::CGFloat> SettingVC::heightForRow(ui::TableView&, const ui::IndexPath&) { return kRowHeight; }

void SettingVC::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) { handleSettingSelection(indexPath); }

std::shared_ptr<ui::TableViewCell> SettingVC::settingCell(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCell(SettingTVC::kReuseIdentifier, indexPath);
  auto row = std::dynamic_pointer_cast<SettingTVC>(cell);
  const auto& list = settingsList();
  // A cell of another class, or an index outside the list, is returned as dequeued and left
  // unfilled.
  if (!row || indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= list.size()) return cell;
  const auto& options = list[static_cast<size_t>(indexPath.section)].options;
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= options.size()) return cell;
  const auto& option = options[static_cast<size_t>(indexPath.row)];
  if (auto image = row->img_setting.lock()) image->setImage(option.image);
  if (auto label = row->lbl_setting.lock()) label->setText(option.title);
  if (auto divider = row->view_divider.lock()) {
    const bool lastSection = static_cast<size_t>(indexPath.section) + 1 == list.size();
    const bool lastRow = static_cast<size_t>(indexPath.row) + 1 == options.size();
    // The divider shows only under the last row of a section that is not the final one, so it
    // separates sections and the table ends without a line.
    divider->setHidden(lastSection || !lastRow);
  }
  return cell;
}

void SettingVC::handleSettingSelection(const ui::IndexPath& indexPath) {
  // Rows are matched by fixed section and row numbers, not by option content; any index outside
  // these cases does nothing.
  switch (indexPath.section) {
    case 0:
      if (indexPath.row == 0) {
        // The app's page in the system settings opens only if the string parses as a URL.
        if (auto url = foundation::URL::fromString(ui::Application::openSettingsURLString))
          ui::Application::shared().open(*url);
      }
      return;
    case 1:
      // Share and rate both take the store identifier from settings; sharing is presented from
      // this controller.
      if (indexPath.row == 0) QuillonTools::shareApp(shared(), storeAppId());
      if (indexPath.row == 1) QuillonTools::rateApp(storeAppId());
      return;
    case 2:
      if (indexPath.row == 0) QuillonTools::openURL(privacyPolicyURL());
      if (indexPath.row == 1) QuillonTools::openURL(termsURL());
      if (indexPath.row == 2) QuillonTools::openURL(eulaURL());
      return;
    default:
      return;
  }
}

void SettingVC::setNativeSlotHidden(bool hidden) {
  if (auto slot = native.lock()) slot->setHidden(hidden);
}

void SettingVC::bannerAdDidLoad() {
  if (auto view = banner.lock()) view->setHidden(false);
}

void SettingVC::bannerAdDidFail() {
  if (auto view = banner.lock()) view->setHidden(true);
}

}  // namespace lumora
