/*
 * Tracks whether a page's last navigation failed offline and loads the page again on the next
 * kConnectionRestored. Navigation events set or clear one waiting flag in a shared State. The
 * observer holds State only weakly and is removed in the destructor, so no load runs after the
 * owner is gone.
 */
#include "app-shell/offline_page_reload.h"

#include "app-shell/network_manager.h"
#include "platform/core/log.h"
#include "platform/foundation/url_error.h"

namespace lumora {

struct OfflinePageReload::State {
  LoadAgain loadAgain;
  bool waiting = false;
};

OfflinePageReload::OfflinePageReload(LoadAgain loadAgain) : state_(std::make_shared<State>()) {
  state_->loadAgain = std::move(loadAgain);
  std::weak_ptr<State> weak = state_;
  token_ = core::NotificationCenter::defaultCenter().addObserver(
      NetworkManager::kConnectionRestored, [weak](const core::Notification&) {
        auto state = weak.lock();
        if (!state || !state->waiting) return;
        // Cleared first: the load it starts is the page's last load, whatever it answers.
        state->waiting = false;
        if (state->loadAgain && state->loadAgain()) core::print("🔄 Network is back: loading the page again");
      });
}

OfflinePageReload::~OfflinePageReload() { core::NotificationCenter::defaultCenter().removeObserver(token_); }

void OfflinePageReload::started() { state_->waiting = false; }

void OfflinePageReload::finished() { state_->waiting = false; }

void OfflinePageReload::failed(const core::Error& error) {
  // The monitor's report is read at failure time, so the same transfer error waits while there is
  // no network and is ignored while there is one.
  state_->waiting = isOfflineFailure(error, NetworkManager::shared()->isInternetAvailable());
}

bool OfflinePageReload::isWaiting() const { return state_->waiting; }

bool OfflinePageReload::isOfflineFailure(const core::Error& error, bool networkAvailable) {
  if (error.domain != foundation::kURLErrorDomain) return false;
  if (error.code == foundation::kURLErrorNotConnectedToInternet) return true;
  // With no network, any transfer failure is the network's, a navigation given up is not.
  return !networkAvailable && error.code != foundation::kURLErrorCancelled;
}

bool OfflinePageReload::loadAgain(web::WebView& page) {
  if (page.isClosed()) return false;
  // A page that showed a document reloads it. One whose first load failed has no URL, so its last
  // request is sent again.
  if (page.url()) {
    page.reload();
    return true;
  }
  auto request = page.lastRequest();
  if (!request) return false;
  page.load(*request);
  return true;
}

}  // namespace lumora
