/*
 * Drives the popular list screen. Loading registers the row nib, sets the delegate and data
 * source, fills the table and asks for a native ad in slot 0. Each showing and each layout sizes
 * the table's height constraint from rowCount, so the table is as tall as all its rows. Each cell
 * picks the placeholder or content look by whether arrPopular is empty. A tap opens the player for
 * that entry.
 */
#include "online-video/popular_video_vc.h"

#include "app-shell/ads/show_native_ad.h"
#include "online-video/api/video_lists.h"
#include "online-video/player/open_player.h"
#include "online-video/popular_tvc.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"

namespace lumora {

void PopularVideoVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setupUI();
  reloadPopularList();
  showNativeAd(native.lock(), shared(), objNative, 0);
}

void PopularVideoVC::setupUI() {
  if (auto nav = navigationController()) nav->navigationBar()->setHidden(true);
  auto table = table_popular.lock();
  // Without the table outlet nothing is registered, and the table gets no delegate or data source.
  if (!table) return;
  table->registerNib(ui::Nib::named(PopularTVC::kNibName), PopularTVC::kReuseIdentifier);
  auto self = shared();
  table->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(self));
  table->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(self));
}

void PopularVideoVC::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  reloadPopularList();
}

void PopularVideoVC::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  // For example, 4 entries give 4 × 150 = 600 points, and an empty list gives 10 × 150 = 1500
  // points for the placeholder rows.
  if (auto height = height_of_table.lock()) height->constant = rowCount() * kRowHeight;
}

void PopularVideoVC::reloadPopularList() {
  if (auto table = table_popular.lock()) table->reloadData();
  if (auto height = height_of_table.lock()) height->constant = rowCount() * kRowHeight;
}

void PopularVideoVC::action_back() {
  if (auto nav = navigationController()) nav->popViewController(true);
}

int PopularVideoVC::rowCount() const {
  const size_t count = arrPopular.size();
  return count == 0 ? kPlaceholderRows : static_cast<int>(count);
}

int PopularVideoVC::numberOfRows(ui::TableView&, int) { return rowCount(); }

std::shared_ptr<ui::TableViewCell> PopularVideoVC::cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCell(PopularTVC::kReuseIdentifier, indexPath);
  auto row = std::dynamic_pointer_cast<PopularTVC>(cell);
  if (!row) return cell;
  // One snapshot serves both the choice of look and the entry, so the two agree within this call.
  auto rows = arrPopular.get();
  const bool filled = !rows.empty();
  if (auto view = row->view_skeleton.lock()) view->setHidden(filled);
  if (auto view = row->view_dataList.lock()) view->setHidden(!filled);
  // The snapshot may be shorter than the row count the table asked for, so the row is checked
  // before indexing.
  if (filled && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < rows.size()) {
    const auto& entry = rows[static_cast<size_t>(indexPath.row)];
    row->configure(entry.video, entry.avatar);
  }
  return cell;
}

void PopularVideoVC::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
  auto rows = arrPopular.get();
  // While the list is empty, the placeholder rows have no entry, so taps on them do nothing.
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size()) return;
  openPlayer(shared(), rows[static_cast<size_t>(indexPath.row)].video);
}

void PopularVideoVC::setNativeSlotHidden(bool hidden) {
  if (auto slot = native.lock()) slot->setHidden(hidden);
}

}  // namespace lumora
