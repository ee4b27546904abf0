#pragma once
// One web view's page in the browser: a target with its session, plus a session for each frame of
// another site (site isolation puts those in renderers of their own). Maps the app's calls to
// DevTools commands and the browser's events back to the page's client (chromium_engine.h has the
// mapping). When the browser stops, the page fails as a terminated content process does; its next
// load or reload opens a new target in a fresh browser. Main thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/url_request.h"
#include "platform/web/chromium_connection.h"
#include "platform/web/engine.h"
#include "platform/web/page_full_screen.h"
#include "platform/web/page_input.h"
#include "platform/web/page_picture.h"

namespace web {

class ChromiumPage : public std::enable_shared_from_this<ChromiumPage> {
 public:
  ChromiumPage(PageClient& client, const WebViewConfiguration& configuration,
               std::shared_ptr<ChromiumConnection> connection);

  // Makes the page's target (starting the browser when needed).
  void open();
  void load(const foundation::URLRequest& request);
  void reload();
  void stopLoading();
  void evaluate(const std::string& script, ScriptCompletion completion);
  void handlersChanged();
  void close();
  const ui::ImagePtr& snapshot() const { return snapshot_; }
  void refreshSnapshot(ui::Size size, double scale);
  bool isSnapshotPending() const { return capturing_ || wantedShot_.has_value(); }
  // A page no browser can draw keeps no finger waiting.
  bool hasDrawn() const { return drawn_ || unavailable_.has_value(); }
  void readScrollState(ui::Point at, std::function<void(std::optional<ScrollState>)> done);
  // Input for the page (page_input.h); nothing reaches a page that is gone.
  void dispatchTouch(const PageTouch& touch);
  void dispatchTap(ui::Point point);
  void insertText(const std::string& text);
  void pressKey(PageKey key);
  void dispatchWheel(ui::Point at, ui::Point delta);
  bool isFullScreen() const { return fullScreen_.isOn(); }
  void exitFullScreen();

  // An event of the page's session or of one of its frames' sessions.
  void onEvent(const std::string& sessionId, const std::string& method, const Json& params);
  // The browser ended under the page.
  void browserStopped();
  // The device's network was cut off: a load under way stops and fails as offline.
  void networkLost();

 private:
  struct Context {
    std::string frameId;
    std::string origin;
  };

  void session(const std::string& method, Json params, ChromiumConnection::Reply reply);
  void whenReady(std::function<void()> op);
  // Opens the page again when its target is gone (the browser stopped, the renderer crashed).
  void reopenIfGone();
  std::vector<std::string> handlerNames() const;
  void installShim();
  void attached(const std::string& sessionId);
  void frameAttached(const std::string& sessionId);
  void becomeReady();
  void setupFailed(const std::string& why);
  void closeTarget();
  void reportUnavailable();
  void answer(int token, ScriptValue value, core::OptionalError error, bool later);
  void readByValue(int token, const Json& objectId);
  void releaseObjects();
  void failProvisional(const core::Error& error);
  void contentTerminated();
  void forgetTarget();
  // Pauses documents when the delegate now decides navigation policies, and stops when not.
  void followPolicyWish();
  void navigate(const foundation::URLRequest& request);
  // A load asked before the page is ready: under way at once, its start told on the main queue.
  void beginBeforeReady();
  void tellEarlyStart();
  void finishLoad(const std::string& loader);
  void pausedRequest(const std::string& sessionId, const Json& params);
  void capture();
  void shoot(const Json& parameters, double scale, int document, std::function<void()> done);

  PageClient* client_;
  std::shared_ptr<UserContentController> controller_;
  std::vector<UserScript> userScripts_;
  std::shared_ptr<ChromiumConnection> connection_;
  std::string targetId_;
  std::string sessionId_;
  std::vector<std::string> frameSessions_;
  std::string shimId_;
  bool opening_ = false;
  bool ready_ = false;
  // The page's target is gone; the next load or reload opens a new one.
  bool gone_ = false;
  std::optional<std::string> unavailable_;
  bool started_ = false;  // the app asked for a load: navigation events count from then on
  std::optional<foundation::URLRequest> lastRequest_;
  std::vector<std::function<void()>> queued_;
  std::map<int, ScriptCompletion> evaluations_;
  int nextToken_ = 0;
  std::map<std::pair<std::string, int>, Context> contexts_;
  std::string currentLoader_;
  bool navFailed_ = false;
  bool committed_ = false;
  std::optional<std::string> loadTitle_;
  std::string lastNetError_;
  int loadGeneration_ = 0;
  int committedGeneration_ = 0;
  ui::ImagePtr snapshot_;
  std::optional<PictureSize> wantedShot_;
  PictureSize metrics_;
  bool capturing_ = false;
  int captureGeneration_ = 0;
  // A picture of the committed document has arrived: it is laid out and drawn at the view's size.
  // The blank document a page starts with is none of the app's.
  bool drawn_ = false;
  int documents_ = 0;  // documents committed so far
  bool pausingDocuments_ = false;
  PageInput input_;
  PageFullScreen fullScreen_;
  // The load whose Page.navigate has not answered yet, and whether its error page came first:
  // without document pauses the reason a load failed comes with that answer.
  int awaitingNavigate_ = 0;
  bool errorPageWaiting_ = false;
  // A load asked for or begun by the page and neither finished nor failed; whether the browser has
  // begun its navigation; the load stopped because the network went away.
  bool loadInFlight_ = false;
  bool navigationStarted_ = false;
  int offlineStop_ = 0;
  // A load asked before the page was ready has been told as started (and the telling may still be
  // queued): the browser's own start of its navigation is not told again. Loads still queued
  // then are dropped, when the network goes first, by counting the drops.
  bool startToldEarly_ = false;
  bool earlyStartPending_ = false;
  int droppedLoads_ = 0;
};

}  // namespace web
