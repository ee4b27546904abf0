/*
 * Loads urlString into the screen's web view and shows a spinner from each navigation start until
 * that load finishes or fails. Every navigation event also reaches an OfflinePageReload, which
 * exists only when the web view outlet was alive at load. A missing or unparsable address logs a
 * line and loads nothing.
 */
#include "online-video/web_vc.h"

#include "platform/core/log.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/navigation_controller.h"

namespace lumora {

void WebVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  auto page = webView.lock();
  // A missing urlString and one that fails to parse both end here.
  auto address = urlString ? foundation::URL::fromString(*urlString) : std::nullopt;
  if (!address) {
    core::print("Invalid URL");
    return;
  }
  if (page) {
    page->load(foundation::URLRequest(*address, foundation::CachePolicy::useProtocolCachePolicy, kTimeout));
    page->setNavigationDelegate(std::dynamic_pointer_cast<web::NavigationDelegate>(shared()));
    std::weak_ptr<WebVC> weak = std::static_pointer_cast<WebVC>(shared());
    // The closure holds the screen weakly and reloads only while the web view outlet is still
    // alive.
    offlineReload_ = std::make_unique<OfflinePageReload>([weak] {
      auto self = weak.lock();
      auto shown = self ? self->webView.lock() : nullptr;
      return shown && OfflinePageReload::loadAgain(*shown);
    });
  }
}

// Going back only pops the screen; nothing is closed or torn down.
void WebVC::action_back() {
  if (auto nav = navigationController()) nav->popViewController(true);
}

void WebVC::didStartProvisionalNavigation(web::WebView&) {
  if (offlineReload_) offlineReload_->started();
  if (auto spinner = loader.lock()) {
    spinner->startAnimating();
    spinner->setHidden(false);
  }
}

void WebVC::didFinishNavigation(web::WebView&) {
  if (offlineReload_) offlineReload_->finished();
  stopLoader();
}

void WebVC::didFailProvisionalNavigation(web::WebView&, const core::Error& error) {
  if (offlineReload_) offlineReload_->failed(error);
  stopLoader();
  core::print("WebView load failed: " + error.localizedDescription);
}

void WebVC::didFailNavigation(web::WebView&, const core::Error& error) {
  if (offlineReload_) offlineReload_->failed(error);
  stopLoader();
  core::print("WebView load failed: " + error.localizedDescription);
}

void WebVC::stopLoader() {
  if (auto spinner = loader.lock()) {
    spinner->stopAnimating();
    spinner->setHidden(true);
  }
}

}  // namespace lumora
