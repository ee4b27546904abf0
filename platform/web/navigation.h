#pragma once
// WKNavigationDelegate and WKUIDelegate: what a page tells its web view's owner. Every call
// arrives on the main thread, after the call that caused it has returned. Delegates are held
// weakly by the web view.
#include <functional>
#include <optional>
#include <string>

#include "platform/core/error.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/web/user_content_controller.h"

namespace web {

class WebView;

// The errors the web view reports.
inline constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
inline constexpr const char* kWKErrorDomain = "WKErrorDomain";
inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
// WKErrorDomain codes.
inline constexpr int kWKErrorUnknown = 1;
inline constexpr int kWKErrorWebContentProcessTerminated = 2;
inline constexpr int kWKErrorJavaScriptExceptionOccurred = 4;
inline constexpr int kWKErrorJavaScriptResultTypeIsUnsupported = 5;
// WebKitErrorDomain: a navigation cancelled by a policy decision.
inline constexpr int kWebKitErrorFrameLoadInterruptedByPolicyChange = 102;

struct NavigationAction {
  foundation::URLRequest request;
  // Whether the navigation replaces the main frame's document.
  bool targetsMainFrame = true;
};

struct NavigationResponse {
  std::optional<foundation::URL> url;
  // Lower-case media type without parameters ("video/mp4"); nothing when the response has none.
  std::optional<std::string> mimeType;
  bool isHTTP = false;  // an HTTP response (http or https), with a status code
  int statusCode = 0;
  bool isForMainFrame = true;
};

enum class NavigationActionPolicy { Cancel, Allow };
enum class NavigationResponsePolicy { Cancel, Allow };

class NavigationDelegate {
 public:
  virtual ~NavigationDelegate() = default;
  virtual void didStartProvisionalNavigation(WebView& webView) { (void)webView; }
  virtual void didCommitNavigation(WebView& webView) { (void)webView; }
  virtual void didFinishNavigation(WebView& webView) { (void)webView; }
  // A navigation that failed after its document was committed.
  virtual void didFailNavigation(WebView& webView, const core::Error& error) {
    (void)webView;
    (void)error;
  }
  // A navigation that failed before anything was committed (bad host, refused, timed out,
  // cancelled by a policy). The error page of the engine never reports a finish.
  virtual void didFailProvisionalNavigation(WebView& webView, const core::Error& error) {
    (void)webView;
    (void)error;
  }
  // True when the two policy decisions below are overridden: only then does each document of the
  // view wait for them, since every wait is a round trip to the browser on the way to the page.
  virtual bool decidesNavigationPolicies() const { return false; }
  // Asked before each document request of the view when decidesNavigationPolicies() says so;
  // allows when not overridden. The decision may be given later; it must be given exactly once.
  virtual void decidePolicyForNavigationAction(WebView& webView, const NavigationAction& action,
                                               std::function<void(NavigationActionPolicy)> decisionHandler) {
    (void)webView;
    (void)action;
    decisionHandler(NavigationActionPolicy::Allow);
  }
  // Asked when a document's response headers arrive, under the same condition; allows when not
  // overridden.
  virtual void decidePolicyForNavigationResponse(WebView& webView, const NavigationResponse& response,
                                                 std::function<void(NavigationResponsePolicy)> decisionHandler) {
    (void)webView;
    (void)response;
    decisionHandler(NavigationResponsePolicy::Allow);
  }
};

class UIDelegate {
 public:
  virtual ~UIDelegate() = default;
  // The page's alert(message). The page waits until the completion is called; without a UI
  // delegate the alert returns at once.
  virtual void runJavaScriptAlertPanel(WebView& webView, const std::string& message, const FrameInfo& frame,
                                       std::function<void()> completionHandler) {
    (void)webView;
    (void)message;
    (void)frame;
    completionHandler();
  }
};

}  // namespace web
