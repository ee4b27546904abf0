#pragma once
// The engine behind every web view: the host installs the headless-Chromium engine
// (chromium_engine.h); tests install a scripted one (scripted_engine.h), which is also what runs
// when nothing else is installed. An engine makes one page per web view and serves the shared
// website-data store. Pages report to their client on the main thread, never from inside the call
// that caused the report.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/geometry.h"
#include "platform/ui/image.h"
#include "platform/web/navigation.h"
#include "platform/web/script_value.h"
#include "platform/web/user_content_controller.h"
#include "platform/web/web_view_configuration.h"
#include "platform/web/website_data_store.h"

namespace web {

using ScriptCompletion = std::function<void(const ScriptValue& result, const core::OptionalError& error)>;

// One finger's part in a touch, as the page gets it.
enum class TouchPhase { Began, Moved, Ended, Cancelled };
// The keys the device's keyboard sends to a page besides text.
enum class PageKey { Return, Backspace };

// A touch event for a page: where the finger is in the page's viewport (points) and when, in
// seconds on the device's wall clock, so the page can tell a flick from a slow drag.
struct PageTouch {
  TouchPhase phase = TouchPhase::Began;
  ui::Point point;
  double timestamp = 0;
};

// What lies under a point of a page after a finger: where it is scrolled, and whether the page has
// come to rest.
struct ScrollState {
  // The scroll positions of what lies under the point, the document's own included, as one text
  // that changes when any of them moves.
  std::string positions;
  // The touch sequences the current document has seen end (lifted or cancelled).
  int touchesEnded = 0;
  // Nothing has scrolled and no finger has touched the page for a short while, over several of its
  // frames: whatever a swipe set going has stopped.
  bool atRest = false;
};

// What a page tells its web view. Main thread.
class PageClient {
 public:
  virtual ~PageClient() = default;
  virtual void pageDidStartProvisionalNavigation() = 0;
  virtual void pageDidCommitNavigation(const foundation::URL& url) = 0;
  virtual void pageDidFinishNavigation() = 0;
  virtual void pageDidFailNavigation(const core::Error& error) = 0;
  virtual void pageDidFailProvisionalNavigation(const core::Error& error) = 0;
  // Same-document navigations and commits change the address.
  virtual void pageURLDidChange(const std::optional<foundation::URL>& url) = 0;
  virtual void pageTitleDidChange(const std::string& title) = 0;
  virtual void pageDidReceiveScriptMessage(const ScriptMessage& message) = 0;
  // Whether documents pause for the two policy decisions below.
  virtual bool pageDecidesNavigationPolicies() const = 0;
  virtual void pageDecidePolicyForNavigationAction(const NavigationAction& action,
                                                   std::function<void(NavigationActionPolicy)> decide) = 0;
  virtual void pageDecidePolicyForNavigationResponse(const NavigationResponse& response,
                                                     std::function<void(NavigationResponsePolicy)> decide) = 0;
  virtual void pageRunJavaScriptAlert(const std::string& message, const FrameInfo& frame,
                                      std::function<void()> done) = 0;
  // A video of the page went full screen, or came back.
  virtual void pageFullScreenDidChange(bool fullScreen) { (void)fullScreen; }
};

class Page {
 public:
  virtual ~Page() = default;
  virtual void load(const foundation::URLRequest& request) = 0;
  virtual void reload() = 0;
  virtual void stopLoading() = 0;
  // The completion runs once on the main queue, also when the page closes first (with an error).
  virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion) = 0;
  // The user-content controller's handler names changed.
  virtual void scriptMessageHandlersChanged() = 0;
  // Closes the page for good: no client call after this returns.
  virtual void close() = 0;
  // The page as the browser last drew it; nothing until a picture has arrived (or ever, for an
  // engine that draws nothing).
  virtual ui::ImagePtr snapshot() const { return nullptr; }
  // Asks for a fresh picture of the viewport, `size` points at `scale` pixels a point. It replaces
  // snapshot() when it arrives; a request while one is under way is served after it.
  virtual void refreshSnapshot(ui::Size size, double scale) {
    (void)size;
    (void)scale;
  }
  // Whether a picture asked for has yet to arrive.
  virtual bool isSnapshotPending() const { return false; }
  // Whether the browser has drawn the current document (a fresh page's blank one does not count):
  // until then a finger would land on what no one sees.
  virtual bool hasDrawn() const { return true; }
  // The scroll state under `at` (the page's points); nothing when the page cannot tell. `done` runs
  // on the main queue.
  virtual void readScrollState(ui::Point at, std::function<void(std::optional<ScrollState>)> done);

  // Input from the device, in the order it happens: a finger that moves is a touch sequence that
  // scrolls the page as a finger does; one that does not is a tap, a press and release at the
  // point, handled before whatever input follows it. Text and keys go to the page's focused
  // element, the wheel scrolls what is under the pointer.
  virtual void dispatchTouch(const PageTouch& touch) { (void)touch; }
  virtual void dispatchTap(ui::Point point) { (void)point; }
  virtual void insertText(const std::string& text) { (void)text; }
  virtual void pressKey(PageKey key) { (void)key; }
  virtual void dispatchWheel(ui::Point at, ui::Point delta) {
    (void)at;
    (void)delta;
  }
  // The page asked to show an element full screen and has not left it since.
  virtual bool isFullScreen() const { return false; }
  // Leaves the page's full screen (as the system player's close control does).
  virtual void exitFullScreen() {}
};

class Engine {
 public:
  virtual ~Engine() = default;
  // `client` outlives the page (the web view closes its page before it goes).
  virtual std::unique_ptr<Page> makePage(PageClient& client, const WebViewConfiguration& configuration) = 0;
  virtual void fetchDataRecords(const std::set<std::string>& dataTypes,
                                std::function<void(std::vector<WebsiteDataRecord>)> completion) = 0;
  virtual void removeData(const std::set<std::string>& dataTypes, const std::vector<WebsiteDataRecord>& records,
                          std::function<void()> completion) = 0;
  // Stops the engine's processes and threads (shutdown). Pages made later fail their loads.
  virtual void shutdown() {}
  // The device's network was cut off or given back (see setNetworkCutOff).
  virtual void networkCutOffChanged(bool cutOff) { (void)cutOff; }
};

// The installed engine; a silent scripted engine when none is installed. nullptr restores it.
// Tests start with a fresh scripted engine (reset hook).
std::shared_ptr<Engine> engine();
void installEngine(std::shared_ptr<Engine> engine);

// The device without a network (the console's `network off`): while cut off, the pages of the
// browser engine fetch nothing, so their loads fail as offline. Engines installed later start in
// the state set here. Main thread; off again after a test reset.
void setNetworkCutOff(bool cutOff);
bool networkCutOff();

}  // namespace web
