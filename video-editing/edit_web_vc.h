#pragma once
// The web editor host: an outside online video-editor page in a web view. After each load it hides
// parts of the page and installs a click interceptor; video links, navigations to .mp4 files and
// video responses are downloaded into the documents folder and added to the photo library, each
// outcome told in an alert. Only http and https are downloaded, the file name is confined to the
// documents folder, and page messages count only from the main frame of the loaded page's host.
// A page whose load failed for want of a network loads again when the network returns.
// Main thread; downloads and the photo library answer on their own queues.
#include <memory>
#include <optional>
#include <string>

#include "app-shell/offline_page_reload.h"
#include "platform/foundation/url.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/web/navigation.h"
#include "platform/web/user_content_controller.h"
#include "platform/web/web_view.h"

namespace lumora {

class EditWebVC : public ui::ViewController,
                  public web::NavigationDelegate,
                  public web::UIDelegate,
                  public web::ScriptMessageHandler {
 public:
  static constexpr const char* kNibName = "EditWebVC";
  static constexpr const char* kMessageHandler = "downloadHandler";
  static constexpr double kRequestTimeout = 60;
  static constexpr double kResourceTimeout = 120;

  static std::string hidingScript(const std::string& selector);
  static std::string boostHidingScript();
  static const std::string& clickInterceptor();
  // The name a downloaded file takes in the documents folder: the address's last path component,
  // decoded, with no folder in it; a fresh UUID name when nothing usable is left; ".mp4" added
  // when it has no extension.
  static std::string documentsFileName(const foundation::URL& remote);
  // Whether an address may be downloaded (http and https only).
  static bool isDownloadable(const foundation::URL& url);

  EditWebVC();
  std::string className() const override { return "EditWebVC"; }

  void viewDidLoad() override;
  void sction_back();

  void didStartProvisionalNavigation(web::WebView& webView) override;
  void didFinishNavigation(web::WebView& webView) override;
  void didFailNavigation(web::WebView& webView, const core::Error& error) override;
  void didFailProvisionalNavigation(web::WebView& webView, const core::Error& error) override;
  bool decidesNavigationPolicies() const override { return true; }
  void decidePolicyForNavigationAction(web::WebView& webView, const web::NavigationAction& action,
                                       std::function<void(web::NavigationActionPolicy)> decisionHandler) override;
  void decidePolicyForNavigationResponse(web::WebView& webView, const web::NavigationResponse& response,
                                         std::function<void(web::NavigationResponsePolicy)> decisionHandler) override;
  void runJavaScriptAlertPanel(web::WebView& webView, const std::string& message, const web::FrameInfo& frame,
                               std::function<void()> completionHandler) override;
  void userContentControllerDidReceive(web::UserContentController& controller, const web::ScriptMessage& message) override;

  void downloadVideo(const foundation::URL& from);
  void saveVideoToPhotos(const foundation::URL& url);

  std::weak_ptr<ui::View> view_web;
  std::weak_ptr<ui::View> view_loadaer;
  std::optional<std::string> urlString;
  bool isCrop = false;
  bool isBoost = false;
  std::shared_ptr<web::WebView> webView;

 private:
  void showAlert(const std::string& title, const std::string& message);
  void showAlertOnMain(const std::string& title, const std::string& message);
  void performSave(const foundation::URL& url);
  // The host of the page this screen loaded.
  std::string pageHost_;
  std::unique_ptr<OfflinePageReload> offlineReload_;
};

}  // namespace lumora
