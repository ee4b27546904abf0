/*
 * Shows the trending list in a table whose height constraint is set to fit every row. While
 * arrTrending is empty the table shows placeholder rows, and a repeating timer started on each
 * appearance reloads the table on the main queue. The first reload that finds rows stops the
 * timer. Choosing a real row opens the player, and the native ad's load or failure shows or hides
 * its slot.
 */
#include "online-video/trending_vc.h"

#include "app-shell/ads/show_native_ad.h"
#include "online-video/api/video_lists.h"
#include "online-video/player/open_player.h"
#include "online-video/skeleton_tvc.h"
#include "online-video/trending_tcv.h"
#include "platform/components/skeleton.h"
#include "platform/core/dispatch.h"
#include "platform/ui/font.h"
#include "platform/ui/storyboard.h"

namespace lumora {

TrendingVC::~TrendingVC() {
  // The timer's closure holds the screen only weakly, but the timer is still invalidated so that
  // it stops firing.
  if (reloadTimer) reloadTimer->invalidate();
}

void TrendingVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setupUI();
  showNativeAd(native.lock(), shared(), objNative, 0);
}

void TrendingVC::setupUI() {
  if (auto title = lbl_title.lock())
    title->setFont(ui::Font::namedOrSystem("ZalandoSans-SemiBold", 20));
  auto table = table_trending.lock();
  if (!table) return;
  table->registerNib(ui::Nib::named(TrendingTCV::kNibName), TrendingTCV::kReuseIdentifier);
  table->registerNib(ui::Nib::named(SkeletonTVC::kNibName), SkeletonTVC::kReuseIdentifier);
  auto self = shared();
  table->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(self));
  table->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(self));
  components::setSkeletonable(*table, true);
}

void TrendingVC::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  // Every appearance starts a new repeating timer in place of any earlier one, even after the list
  // has arrived; that timer then stops on its first tick.
  if (reloadTimer) reloadTimer->invalidate();
  std::weak_ptr<TrendingVC> weak = std::static_pointer_cast<TrendingVC>(shared());
  reloadTimer = core::Timer::scheduledTimer(core::seconds(kPollInterval), true, [weak](core::Timer&) {
    if (weak.expired()) return;
    core::onMain(weak, [](TrendingVC& self) { self.checkTrendingList(); });
  });
}

void TrendingVC::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  // The height is rows × 250: ten placeholder rows give 2500 points, and 37 videos give 9250.
  if (auto height = height_of_tableView.lock()) height->constant = rowCount() * kRowHeight;
}

void TrendingVC::checkTrendingList() {
  if (auto table = table_trending.lock()) table->reloadData();
  if (auto height = height_of_tableView.lock()) height->constant = rowCount() * kRowHeight;
  // Polling stops at the first tick that finds rows; an empty list keeps the timer running.
  if (!arrTrending.empty()) {
    if (reloadTimer) reloadTimer->invalidate();
    reloadTimer = nullptr;
  }
}

int TrendingVC::rowCount() const {
  const size_t count = arrTrending.size();
  // An empty list counts as ten rows so that placeholders fill the table.
  return count == 0 ? kPlaceholderRows : static_cast<int>(count);
}

int TrendingVC::numberOfRows(ui::TableView&, int) { return rowCount(); }

std::shared_ptr<ui::TableViewCell> TrendingVC::cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The list is read once and used for both the empty check and the row lookup.
  auto rows = arrTrending.get();
  if (rows.empty()) return tableView.dequeueReusableCell(SkeletonTVC::kReuseIdentifier, indexPath);
  auto cell = tableView.dequeueReusableCell(TrendingTCV::kReuseIdentifier, indexPath);
  auto row = std::dynamic_pointer_cast<TrendingTCV>(cell);
  // A row index outside the list leaves the dequeued cell unconfigured.
  if (row && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < rows.size())
    row->configure(rows[static_cast<size_t>(indexPath.row)]);
  return cell;
}

void TrendingVC::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
  // Placeholder rows, and rows past the list, have no video behind them.
  auto rows = arrTrending.get();
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size()) return;
  openPlayer(shared(), rows[static_cast<size_t>(indexPath.row)].video);
}

void TrendingVC::setNativeSlotHidden(bool hidden) {
  if (auto slot = native.lock()) slot->setHidden(hidden);
}

}  // namespace lumora
