#pragma once
// The in-app web page: loads one address into a web view, turns a loader while a page loads and
// offers a back button that leaves the screen (it never steps back through the page's history).
// A page whose load failed for want of a network loads again when the network returns.
// Main thread only; the web view reports on the main queue.
#include <memory>
#include <optional>
#include <string>

#include "app-shell/offline_page_reload.h"
#include "online-video/page_address.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/view_controller.h"
#include "platform/web/navigation.h"
#include "platform/web/web_view.h"

namespace lumora {

class WebVC : public ui::ViewController, public web::NavigationDelegate, public PageAddressReceiver {
 public:
  static constexpr const char* kStoryboardIdentifier = "WebVC";
  static constexpr double kTimeout = 60;

  std::string className() const override { return "WebVC"; }

  std::weak_ptr<ui::View> view_top;
  std::weak_ptr<ui::LayoutConstraint> heighgt_of_topVie;
  std::weak_ptr<web::WebView> webView;
  std::weak_ptr<ui::ActivityIndicatorView> loader;

  std::optional<std::string> urlString;
  void setUrlString(std::optional<std::string> address) override { urlString = std::move(address); }

  void viewDidLoad() override;
  void action_back();

  void didStartProvisionalNavigation(web::WebView& webView) override;
  void didFinishNavigation(web::WebView& webView) override;
  void didFailProvisionalNavigation(web::WebView& webView, const core::Error& error) override;
  void didFailNavigation(web::WebView& webView, const core::Error& error) override;

 private:
  void stopLoader();

  std::unique_ptr<OfflinePageReload> offlineReload_;
};

}  // namespace lumora
