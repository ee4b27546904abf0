#include "platform/web/web_view.h"

#include "platform/core/dispatch.h"
#include "platform/ui/screen.h"

namespace web {

std::shared_ptr<WebView> WebView::make(const ui::Rect& frame,
                                       const std::shared_ptr<WebViewConfiguration>& configuration) {
  return std::make_shared<WebView>(frame, configuration ? *configuration : WebViewConfiguration{});
}

WebView::WebView(const ui::Rect& frame, const WebViewConfiguration& configuration)
    : ui::View(frame), configuration_(configuration), scrollView_(std::make_shared<ui::ScrollView>()) {
  if (!configuration_.userContentController) configuration_.userContentController = UserContentController::make();
  scrollView_->setFrame({0, 0, frame.size.width, frame.size.height});
}

WebView::~WebView() { close(); }

Page& WebView::page() {
  if (!page_) {
    page_ = engine()->makePage(*this, configuration_);
    // Handlers added after the page exists must reach it too.
    Page* page = page_.get();
    configuration_.userContentController->setChangeObserver([page] { page->scriptMessageHandlersChanged(); });
  }
  return *page_;
}

std::shared_ptr<WebView> WebView::self() { return std::static_pointer_cast<WebView>(shared()); }

void WebView::load(const foundation::URLRequest& request) {
  if (closed_) return;
  lastRequest_ = request;
  loading_ = true;
  page().load(request);
}

void WebView::reload() {
  if (closed_) return;
  loading_ = true;
  page().reload();
}

void WebView::stopLoading() {
  if (closed_ || !page_) return;
  page_->stopLoading();
  loading_ = false;
}

void WebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  if (closed_) {
    if (completion) {
      core::DispatchQueue::main()->async([completion] {
        completion({}, core::Error{kWKErrorDomain, kWKErrorWebContentProcessTerminated, "The web view was closed"});
      });
    }
    return;
  }
  page().evaluateJavaScript(script, std::move(completion));
}

void WebView::close() {
  if (closed_) return;
  closed_ = true;
  loading_ = false;
  if (page_) {
    configuration_.userContentController->setChangeObserver(nullptr);
    page_->close();
    page_.reset();
  }
}

void WebView::pageDidStartProvisionalNavigation() {
  loading_ = true;
  auto keep = self();
  if (auto d = navigationDelegate()) d->didStartProvisionalNavigation(*this);
}

void WebView::pageDidCommitNavigation(const foundation::URL& url) {
  url_ = url;
  auto keep = self();
  if (auto d = navigationDelegate()) d->didCommitNavigation(*this);
}

ui::ImagePtr WebView::snapshot() const { return page_ && !closed_ ? page_->snapshot() : nullptr; }

void WebView::refreshSnapshot() {
  if (closed_ || !page_) return;
  page_->refreshSnapshot(bounds().size, ui::Screen::main().scale());
}

bool WebView::isSnapshotPending() const { return page_ && !closed_ && page_->isSnapshotPending(); }

void WebView::pageDidFinishNavigation() {
  loading_ = false;
  refreshSnapshot();
  auto keep = self();
  if (auto d = navigationDelegate()) d->didFinishNavigation(*this);
}

void WebView::pageDidFailNavigation(const core::Error& error) {
  loading_ = false;
  auto keep = self();
  if (auto d = navigationDelegate()) d->didFailNavigation(*this, error);
}

void WebView::pageDidFailProvisionalNavigation(const core::Error& error) {
  loading_ = false;
  auto keep = self();
  if (auto d = navigationDelegate()) d->didFailProvisionalNavigation(*this, error);
}

void WebView::pageURLDidChange(const std::optional<foundation::URL>& url) { url_ = url; }

void WebView::pageTitleDidChange(const std::string& title) { title_ = title; }

void WebView::pageDidReceiveScriptMessage(const ScriptMessage& message) {
  auto keep = self();
  auto controller = configuration_.userContentController;
  controller->deliver(message);
}

std::shared_ptr<NavigationDelegate> WebView::policyDelegate() const {
  auto d = navigationDelegate();
  return d && d->decidesNavigationPolicies() ? d : nullptr;
}

bool WebView::pageDecidesNavigationPolicies() const { return policyDelegate() != nullptr; }

void WebView::pageDecidePolicyForNavigationAction(const NavigationAction& action,
                                                  std::function<void(NavigationActionPolicy)> decide) {
  auto keep = self();
  if (auto d = policyDelegate()) {
    d->decidePolicyForNavigationAction(*this, action, std::move(decide));
  } else {
    decide(NavigationActionPolicy::Allow);
  }
}

void WebView::pageDecidePolicyForNavigationResponse(const NavigationResponse& response,
                                                    std::function<void(NavigationResponsePolicy)> decide) {
  auto keep = self();
  if (auto d = policyDelegate()) {
    d->decidePolicyForNavigationResponse(*this, response, std::move(decide));
  } else {
    decide(NavigationResponsePolicy::Allow);
  }
}

void WebView::pageRunJavaScriptAlert(const std::string& message, const FrameInfo& frame, std::function<void()> done) {
  auto keep = self();
  if (auto d = uiDelegate()) {
    d->runJavaScriptAlertPanel(*this, message, frame, std::move(done));
  } else {
    done();
  }
}

}  // namespace web
