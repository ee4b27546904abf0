#pragma once
// WKWebView: a view whose frame is a page's viewport. The page lives in the installed engine
// (engine.h); the view keeps the navigation state the app reads (address, title, loading) and
// routes the page's reports to its delegates and its user-content controller. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"
#include "platform/web/engine.h"
#include "platform/web/navigation.h"
#include "platform/web/web_view_configuration.h"

namespace web {

class FullScreenPlayer;

class WebView : public ui::View, private PageClient {
 public:
  // WKWebView(frame:configuration:). The configuration is copied at creation, as the platform
  // does; its user-content controller stays shared.
  static std::shared_ptr<WebView> make(const ui::Rect& frame, const std::shared_ptr<WebViewConfiguration>& configuration);
  WebView(const ui::Rect& frame, const WebViewConfiguration& configuration);
  ~WebView() override;

  std::string className() const override { return "WKWebView"; }

  const WebViewConfiguration& configuration() const { return configuration_; }
  void setNavigationDelegate(const std::weak_ptr<NavigationDelegate>& delegate) { navigationDelegate_ = delegate; }
  std::shared_ptr<NavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
  void setUIDelegate(const std::weak_ptr<UIDelegate>& delegate) { uiDelegate_ = delegate; }
  std::shared_ptr<UIDelegate> uiDelegate() const { return uiDelegate_.lock(); }

  void load(const foundation::URLRequest& request);
  void reload();
  void stopLoading();
  // The script's value (or its thrown exception, or an unsupported result, as an error) arrives
  // on the main queue. Scripts run with a user gesture.
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion = nullptr);

  // The current address: follows commits and same-document navigations.
  const std::optional<foundation::URL>& url() const { return url_; }
  const std::string& title() const { return title_; }
  bool isLoading() const { return loading_; }
  // The last request given to load (nothing before the first).
  const std::optional<foundation::URLRequest>& lastRequest() const { return lastRequest_; }

  // The page as the browser last drew it, for pictures of the screen (`snap`, the window); nothing
  // when the engine cannot give one, and a plain placeholder with the address is drawn instead.
  // Pictures are taken after each finished navigation and on refreshSnapshot(); a reply from the
  // browser cannot be waited for on the main thread, so a picture is always the latest one.
  virtual ui::ImagePtr snapshot() const;
  // Asks the page for a fresh picture at the main screen's scale (drawings of the screen do).
  void refreshSnapshot();
  // Whether a fresh picture asked for has yet to arrive.
  bool isSnapshotPending() const;
  // Whether the browser has drawn the page shown now (engine.h); a closed view has nothing to draw.
  bool hasDrawnPage() const;
  // The scroll state under `at` (view points), or nothing (engine.h).
  void readScrollState(ui::Point at, std::function<void(std::optional<ScrollState>)> done);

  // The page's scroll view (only its switches matter here).
  const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  // The part of the view the page is laid out in: the view less what the bars and the screen's
  // edges cover at its top and bottom (its scroll view's adjustment, unless that is `Never`), so
  // the page's end can be scrolled above a tab bar. Touches and the wheel reach the page in its
  // own coordinates, and the picture shows the page there (blank under the bars).
  ui::Rect pageViewport() const;

  // A finger on the page: while user interaction is on, touches that reach the view go to the
  // page where they land (a touch that barely moves is a tap, a press and release; one that
  // moves is a touch sequence that scrolls the page), and the view becomes the first responder,
  // so typing goes to the page's focused element. Each step of a drag counts as one frame
  // (1/60 s) of the finger's movement, so a quick swipe flicks the page on.
  void touchesBegan(const std::vector<ui::Touch>& touches) override;
  void touchesMoved(const std::vector<ui::Touch>& touches) override;
  void touchesEnded(const std::vector<ui::Touch>& touches) override;
  void touchesCancelled(const std::vector<ui::Touch>& touches) override;
  bool canBecomeFirstResponder() const override { return isUserInteractionEnabled() && !closed_; }
  bool becomeFirstResponder() override { return canBecomeFirstResponder() && claimFirstResponder(); }
  bool resignFirstResponder() override {
    releaseFirstResponder();
    return true;
  }
  // The keyboard and the wheel, while user interaction is on: text and keys go to the page's
  // focused element; the wheel scrolls what is under `at` (view points) by `delta` points.
  void typeText(const std::string& text);
  void pressKey(PageKey key);
  void scrollWheel(ui::Point at, ui::Point delta);

  // The page's video is shown full screen by the system player (full_screen_player.h).
  bool isFullScreen() const;
  // Leaves full screen: the page's element and the system player both.
  void exitFullScreen();

  // Closes the page for good: pending script completions get an error, no delegate hears
  // anything more. Also done when the view goes.
  void close();
  bool isClosed() const { return closed_; }

 private:
  // A terminated content process gets one system log line, as the phone's web kit writes.
  void logContentTermination(const core::Error& error) const;
  Page& page();
  void pageDidStartProvisionalNavigation() override;
  void pageDidCommitNavigation(const foundation::URL& url) override;
  void pageDidFinishNavigation() override;
  void pageDidFailNavigation(const core::Error& error) override;
  void pageDidFailProvisionalNavigation(const core::Error& error) override;
  void pageURLDidChange(const std::optional<foundation::URL>& url) override;
  void pageTitleDidChange(const std::string& title) override;
  void pageDidReceiveScriptMessage(const ScriptMessage& message) override;
  // The navigation delegate when it decides navigation policies, else none.
  std::shared_ptr<NavigationDelegate> policyDelegate() const;
  bool pageDecidesNavigationPolicies() const override;
  void pageDecidePolicyForNavigationAction(const NavigationAction& action,
                                           std::function<void(NavigationActionPolicy)> decide) override;
  void pageDecidePolicyForNavigationResponse(const NavigationResponse& response,
                                             std::function<void(NavigationResponsePolicy)> decide) override;
  void pageRunJavaScriptAlert(const std::string& message, const FrameInfo& frame, std::function<void()> done) override;
  void pageFullScreenDidChange(bool fullScreen) override;
  void sendTouch(TouchPhase phase, const std::vector<ui::Touch>& touches);
  // Keeps the view alive while it tells a delegate (the delegate may drop it).
  std::shared_ptr<WebView> self();

  WebViewConfiguration configuration_;
  std::unique_ptr<Page> page_;
  std::weak_ptr<NavigationDelegate> navigationDelegate_;
  std::weak_ptr<UIDelegate> uiDelegate_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::optional<foundation::URL> url_;
  std::optional<foundation::URLRequest> lastRequest_;
  std::string title_;
  bool loading_ = false;
  bool closed_ = false;
  bool touching_ = false;
  bool dragging_ = false;
  ui::Point touchStart_;
  double touchTime_ = 0;
  std::shared_ptr<FullScreenPlayer> fullScreenPlayer_;
  // The page's picture placed in the view's size (cached per picture and place).
  mutable ui::ImagePtr placedFrom_, placed_;
  mutable ui::Rect placedAt_;
};

}  // namespace web
