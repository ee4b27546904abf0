/*
 * Wraps an engine page in a view. The page is created on first use, user input is shifted into
 * page coordinates and forwarded to it, and the page's reports return through the PageClient
 * overrides. Those overrides update the address, title and loading flags and pass each event on to
 * the navigation or UI delegate. closed_ is the shared gate: after close(), loads and input are
 * dropped, script completions get an error, and the page and any full-screen player are released.
 * pageViewport() is the common geometry, and touches, the wheel, scroll-state reads and snapshots
 * all shift by its top.
 */
#include "platform/web/web_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/ui/image_renderer.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "platform/web/full_screen_player.h"

namespace web {

std::shared_ptr<WebView> WebView::make(const ui::Rect& frame,
                                       const std::shared_ptr<WebViewConfiguration>& configuration) {
  // A null configuration falls back to default values; otherwise the pointee is copied into
  // configuration_, so later edits to the caller's object don't reach the view, while the
  // controller pointer inside it stays shared.
  return std::make_shared<WebView>(frame, configuration ? *configuration : WebViewConfiguration{});
}

WebView::WebView(const ui::Rect& frame, const WebViewConfiguration& configuration)
    : ui::View(frame), configuration_(configuration), scrollView_(std::make_shared<ui::ScrollView>()) {
  // A configuration whose controller was cleared gets a fresh one here, so page(), close() and
  // script delivery can dereference userContentController without checking.
  if (!configuration_.userContentController) configuration_.userContentController = UserContentController::make();
  scrollView_->setFrame({0, 0, frame.size.width, frame.size.height});
}

WebView::~WebView() { close(); }

Page& WebView::page() {
  if (!page_) {
    // The page is made on first need, so a view that is never loaded or scripted never asks the
    // engine for one; every caller of page() checks closed_ first, so close() resetting page_ is
    // final.
    page_ = engine()->makePage(*this, configuration_);
    // Handlers added after the page exists must reach it too.
    Page* page = page_.get();
    // The observer holds a raw page pointer, which is why close() clears it before the page is
    // destroyed.
    configuration_.userContentController->setChangeObserver([page] { page->scriptMessageHandlersChanged(); });
  }
  return *page_;
}

// shared() yields a View pointer; the static downcast holds because this object is a WebView.
std::shared_ptr<WebView> WebView::self() { return std::static_pointer_cast<WebView>(shared()); }

void WebView::load(const foundation::URLRequest& request) {
  if (closed_) return;
  lastRequest_ = request;
  // Set at once rather than on the page's provisional-navigation report, so isLoading() is true
  // right after the call.
  loading_ = true;
  page().load(request);
}

void WebView::reload() {
  if (closed_) return;
  loading_ = true;
  page().reload();
}

void WebView::stopLoading() {
  // Stopping never creates a page: with none there is nothing to stop.
  if (closed_ || !page_) return;
  page_->stopLoading();
  loading_ = false;
}

void WebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  if (closed_) {
    if (completion) {
      // The error is posted to the main queue instead of called in place, so the completion is
      // asynchronous either way.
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
  // Moving the player out clears fullScreenPlayer_ before end() runs, so isFullScreen() is already
  // false if end() calls back into the view.
  if (auto player = std::move(fullScreenPlayer_)) player->end();
  if (page_) {
    configuration_.userContentController->setChangeObserver(nullptr);
    page_->close();
    page_.reset();
  }
}

namespace {

// Wall-clock seconds, used only to stamp a touch's start; later stamps step from it by frames.
double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

constexpr double kFrameSeconds = 1.0 / 60;
// A finger that moves less than this (points) taps.
constexpr double kTapSlop = 4;

}  // namespace

ui::Rect WebView::pageViewport() const {
  const ui::Rect b({0, 0}, bounds().size);
  // The system player shows a full-screen video on the whole screen.
  if (scrollView_->contentInsetAdjustmentBehavior == ui::ScrollView::ContentInsetAdjustmentBehavior::Never ||
      isFullScreen())
    return b;
  // Outside a window nothing covers the view.
  const ui::View* root = this;
  while (auto s = root->superview()) root = s.get();
  // Walks to the topmost superview; only when that root is a window do the safe-area insets shrink
  // the viewport.
  if (!dynamic_cast<const ui::Window*>(root)) return b;
  // A page scrolls up and down: the insets at its top and bottom are the ones it adjusts for.
  const ui::EdgeInsets in = safeAreaInsets();
  // Example: an 844-point-high view with insets top 47 and bottom 83 gives y 47, height 714;
  // insets larger than the view clamp the height to 0.
  return ui::Rect(0, in.top, b.width(), std::max(0.0, b.height() - in.top - in.bottom));
}

void WebView::sendTouch(TouchPhase phase, const std::vector<ui::Touch>& touches) {
  if (closed_ || touches.empty()) return;
  // Only the first touch is followed; subtracting the viewport's top puts y in page coordinates.
  ui::Point at = touches.front().location(this);
  at.y -= pageViewport().minY();
  switch (phase) {
    case TouchPhase::Began:
      // With interaction off, touching_ stays false, so the Moved and Ended steps of this gesture
      // return too.
      if (!isUserInteractionEnabled()) return;
      touching_ = true;
      dragging_ = false;
      touchStart_ = at;
      touchTime_ = wallSeconds();
      becomeFirstResponder();
      return;
    case TouchPhase::Moved:
      if (!touching_) return;
      // Each move advances the clock by one frame regardless of real time; from a start of 100.0,
      // three moves stamp about 100.0167, 100.0333 and 100.05.
      touchTime_ += kFrameSeconds;
      if (!dragging_) {
        // A move under kTapSlop from the start, such as (3, 2) at about 3.6 points, is swallowed,
        // so the gesture can still end as a tap.
        if (std::hypot(at.x - touchStart_.x, at.y - touchStart_.y) < kTapSlop) return;
        // The finger left its place: from here on the page follows it as a touch.
        dragging_ = true;
        // The Began is sent late, at the start point and one frame before this move, so the page
        // sees a contiguous sequence.
        page().dispatchTouch({TouchPhase::Began, touchStart_, touchTime_ - kFrameSeconds});
      }
      page().dispatchTouch({TouchPhase::Moved, at, touchTime_});
      return;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      if (!touching_) return;
      touching_ = false;
      if (dragging_) {
        // Stamped a millisecond after the last move so the end is strictly later.
        page().dispatchTouch({phase, at, touchTime_ + 0.001});
      } else if (phase == TouchPhase::Ended) {
        // A cancelled touch that never dragged sends nothing.
        page().dispatchTap(touchStart_);
      }
      return;
  }
}

void WebView::touchesBegan(const std::vector<ui::Touch>& touches) { sendTouch(TouchPhase::Began, touches); }
void WebView::touchesMoved(const std::vector<ui::Touch>& touches) { sendTouch(TouchPhase::Moved, touches); }
void WebView::touchesEnded(const std::vector<ui::Touch>& touches) { sendTouch(TouchPhase::Ended, touches); }
void WebView::touchesCancelled(const std::vector<ui::Touch>& touches) { sendTouch(TouchPhase::Cancelled, touches); }

void WebView::typeText(const std::string& text) {
  if (closed_ || !isUserInteractionEnabled() || text.empty()) return;
  page().insertText(text);
}

void WebView::pressKey(PageKey key) {
  if (closed_ || !isUserInteractionEnabled()) return;
  page().pressKey(key);
}

void WebView::scrollWheel(ui::Point at, ui::Point delta) {
  if (closed_ || !isUserInteractionEnabled()) return;
  page().dispatchWheel({at.x, at.y - pageViewport().minY()}, delta);
}

bool WebView::isFullScreen() const { return fullScreenPlayer_ != nullptr; }

void WebView::exitFullScreen() {
  // The page's element is left first; when the page later reports false, no player remains and the
  // report is dropped.
  if (page_ && !closed_) page_->exitFullScreen();
  if (auto player = std::move(fullScreenPlayer_)) player->end();
}

void WebView::pageFullScreenDidChange(bool fullScreen) {
  // A report still on its way when the view closed shows nothing: nothing would end it.
  if (closed_ || fullScreen == (fullScreenPlayer_ != nullptr)) return;
  if (!fullScreen) {
    if (auto player = std::move(fullScreenPlayer_)) player->end();
    return;
  }
  fullScreenPlayer_ = FullScreenPlayer::present(self());
}

void WebView::pageDidStartProvisionalNavigation() {
  loading_ = true;
  // Held so the view outlives the delegate call even if the delegate drops its last reference.
  auto keep = self();
  if (auto d = navigationDelegate()) d->didStartProvisionalNavigation(*this);
}

void WebView::pageDidCommitNavigation(const foundation::URL& url) {
  url_ = url;
  auto keep = self();
  if (auto d = navigationDelegate()) d->didCommitNavigation(*this);
}

ui::ImagePtr WebView::snapshot() const {
  auto shot = page_ && !closed_ ? page_->snapshot() : nullptr;
  const ui::Rect at = pageViewport();
  // When the viewport fills the view, the page picture is returned as it is.
  if (!shot || at == ui::Rect({0, 0}, bounds().size)) return shot;
  // The composite is redrawn only when the picture or its place changed; otherwise the cached one
  // is returned.
  if (shot != placedFrom_ || at != placedAt_) {
    // The page lies in its viewport; what the bars cover stays blank, as a fresh page is.
    ui::GraphicsImageRendererFormat format;
    format.scale = shot->scale();
    format.opaque = true;
    placed_ = ui::GraphicsImageRenderer(bounds().size, format).image([&](ui::GraphicsContext& g) {
      g.fill(ui::Rect({0, 0}, bounds().size), ui::Color::white());
      g.drawImage(*shot, at);
    });
    placedFrom_ = shot;
    placedAt_ = at;
  }
  return placed_;
}

void WebView::refreshSnapshot() {
  if (closed_ || !page_) return;
  // Asks at the viewport's size, not the view's, because snapshot() places the picture inside the
  // viewport.
  page_->refreshSnapshot(pageViewport().size, ui::Screen::main().scale());
}

bool WebView::isSnapshotPending() const { return page_ && !closed_ && page_->isSnapshotPending(); }

// With no page or after close it reports true, since there is nothing left to draw.
bool WebView::hasDrawnPage() const { return !page_ || closed_ || page_->hasDrawn(); }

void WebView::readScrollState(ui::Point at, std::function<void(std::optional<ScrollState>)> done) {
  if (closed_) {
    // A closed view answers nothing, still asynchronously on the main queue.
    core::DispatchQueue::main()->async([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  page().readScrollState({at.x, at.y - pageViewport().minY()}, std::move(done));
}

void WebView::pageDidFinishNavigation() {
  loading_ = false;
  // A picture is requested after every finished navigation, so snapshot() follows the loaded page.
  refreshSnapshot();
  auto keep = self();
  if (auto d = navigationDelegate()) d->didFinishNavigation(*this);
}

void WebView::pageDidFailNavigation(const core::Error& error) {
  loading_ = false;
  auto keep = self();
  logContentTermination(error);
  if (auto d = navigationDelegate()) d->didFailNavigation(*this, error);
}

void WebView::pageDidFailProvisionalNavigation(const core::Error& error) {
  loading_ = false;
  auto keep = self();
  logContentTermination(error);
  if (auto d = navigationDelegate()) d->didFailProvisionalNavigation(*this, error);
}

void WebView::logContentTermination(const core::Error& error) const {
  // The web kit itself says so in the system log, whether or not the app's screen handles it.
  if (closed_ || error.domain != kWKErrorDomain || error.code != kWKErrorWebContentProcessTerminated) return;
  core::systemLog("WebView: the web content process of " + (url_ ? url_->absoluteString() : std::string("a blank page")) +
                  " terminated");
}

void WebView::pageURLDidChange(const std::optional<foundation::URL>& url) { url_ = url; }

void WebView::pageTitleDidChange(const std::string& title) { title_ = title; }

void WebView::pageDidReceiveScriptMessage(const ScriptMessage& message) {
  auto keep = self();
  // Held locally, as keep holds the view, so the controller lives through the delivery.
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
    // With no deciding delegate every navigation is allowed, so the page is never left waiting.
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
    // Without a UI delegate the alert is dismissed at once so the page's script continues.
    done();
  }
}

}  // namespace web
