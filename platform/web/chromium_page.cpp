#include "platform/web/chromium_page.h"

#include <cctype>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/dispatch.h"
#include "platform/foundation/url.h"
#include "platform/web/page_motion.h"

namespace web {
namespace {

constexpr const char* kBinding = "__lumoraPostMessage";
constexpr const char* kObjectGroup = "lumora-evaluate";
// Not a handler name a page can have: a video that starts or moves asks for a fresh picture, since
// the one taken at the finish shows the element before its first frame.
constexpr const char* kPictureStale = "__lumoraPictureStale";
// The main document's title as its load event starts, so the finish needs no further question.
constexpr const char* kLoadTitle = "__lumoraLoadTitle";
// How long a picture may take before the next one is asked for regardless.
constexpr double kCaptureLimitSeconds = 2;

// The shim every document of a view runs first: window.webkit.messageHandlers.NAME.postMessage.
std::string messageShim(const std::vector<std::string>& names) {
  Json list = names;
  return "(function () {\n"
         "  var post = window." + std::string(kBinding) + ";\n"
         "  if (typeof post !== 'function') return;\n"
         "  var handlers = {};\n"
         "  " + list.dump() + ".forEach(function (name) {\n"
         "    handlers[name] = { postMessage: function (body) {\n"
         "      post(JSON.stringify({ n: name, b: body === undefined ? null : body }));\n"
         "    } };\n"
         "  });\n"
         "  window.webkit = { messageHandlers: handlers };\n"
         "  var stale = function () { post(JSON.stringify({ n: '" + std::string(kPictureStale) + "' })); };\n"
         "  document.addEventListener('playing', stale, true);\n"
         + PageInput::clickWatchScript() + page_motion::watchScript() +
         "  document.addEventListener('seeked', stale, true);\n"
         "  if (window === window.top) window.addEventListener('load', function () {\n"
         "    post(JSON.stringify({ n: '" + std::string(kLoadTitle) + "', b: document.title }));\n"
         "  });\n"
         + PageFullScreen::watchScript() +
         "})();";
}

std::string wrapUserScript(const UserScript& script) {
  std::string body = script.source;
  std::string guard = script.forMainFrameOnly ? "  if (window !== window.top) return;\n" : "";
  if (script.injectionTime == UserScriptInjectionTime::AtDocumentStart) {
    return "(function () {\n" + guard + body + "\n})();";
  }
  return "(function () {\n" + guard +
         "  var run = function () {\n" + body +
         "\n  };\n"
         "  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run, { once: true });\n"
         "  else run();\n"
         "})();";
}

// A network failure as the platform's URL error.
core::Error navigationError(const std::string& reason) {
  struct Known {
    const char* chromium;  // errorText ("net::ERR_...") or Fetch's error reason
    const char* fetch;
    int code;
    const char* description;
  };
  static const Known known[] = {
      {"net::ERR_NAME_NOT_RESOLVED", "NameNotResolved", -1003, "A server with the specified hostname could not be found."},
      {"net::ERR_CONNECTION_REFUSED", "ConnectionRefused", -1004, "Could not connect to the server."},
      {"net::ERR_CONNECTION_FAILED", "ConnectionFailed", -1004, "Could not connect to the server."},
      {"net::ERR_ADDRESS_UNREACHABLE", "AddressUnreachable", -1004, "Could not connect to the server."},
      {"net::ERR_TIMED_OUT", "TimedOut", -1001, "The request timed out."},
      {"net::ERR_INTERNET_DISCONNECTED", "InternetDisconnected", -1009,
       "The Internet connection appears to be offline."},
      {"net::ERR_CONNECTION_RESET", "ConnectionReset", -1005, "The network connection was lost."},
      {"net::ERR_CONNECTION_CLOSED", "ConnectionClosed", -1005, "The network connection was lost."},
      {"net::ERR_ABORTED", "Aborted", -999, "cancelled"},
  };
  for (const auto& k : known) {
    if (reason == k.chromium || reason == k.fetch) return {kURLErrorDomain, k.code, k.description};
  }
  return {kURLErrorDomain, -1, reason.empty() ? "The page could not be loaded." : "The page could not be loaded (" + reason + ")."};
}

// The phone's error for a load the device's network was lost under.
core::Error offlineError() { return navigationError("net::ERR_INTERNET_DISCONNECTED"); }

core::Error closedError() {
  return {kWKErrorDomain, kWKErrorWebContentProcessTerminated, "The web view was closed"};
}

core::Error terminatedError() {
  return {kWKErrorDomain, kWKErrorWebContentProcessTerminated, "The web content process terminated"};
}

// Documents pause at their request and at their response, for the view's navigation policies.
Json documentPatterns() {
  return Json::array({{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}},
                      {{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Response"}}});
}

}  // namespace

ChromiumPage::ChromiumPage(PageClient& client, const WebViewConfiguration& configuration,
                           std::shared_ptr<ChromiumConnection> connection)
    : client_(&client),
      controller_(configuration.userContentController),
      connection_(std::move(connection)),
      input_([this](const std::string& method, Json params) {
        whenReady([this, method, params = std::move(params)] { session(method, params, nullptr); });
      }),
      fullScreen_([this](bool on) {
        if (client_) client_->pageFullScreenDidChange(on);
      }) {
  if (controller_) userScripts_ = controller_->userScripts();
}

void ChromiumPage::open() {
  if (auto why = connection_->ensureStarted()) {
    unavailable_ = *why;
    return;
  }
  unavailable_.reset();
  gone_ = false;
  opening_ = true;
  // A new target shows a blank page: nothing of what it loads is drawn yet.
  drawn_ = false;
  auto weak = weak_from_this();
  connection_->send("Target.createTarget", {{"url", "about:blank"}}, {}, [weak](const Json* result, const Json*) {
    auto self = weak.lock();
    if (!self) return;
    if (!result || !result->contains("targetId")) return self->setupFailed("The web browser could not open a page");
    self->targetId_ = (*result)["targetId"].get<std::string>();
    if (!self->client_) return self->closeTarget();
    self->connection_->send("Target.attachToTarget", {{"targetId", self->targetId_}, {"flatten", true}}, {},
                            [weak](const Json* result, const Json*) {
                              auto self = weak.lock();
                              if (!self) return;
                              if (!result || !result->contains("sessionId")) {
                                return self->setupFailed("The web browser could not open a page");
                              }
                              self->attached((*result)["sessionId"].get<std::string>());
                            });
  });
}

void ChromiumPage::reopenIfGone() {
  if (!gone_ && !unavailable_) return;
  if (opening_ && !gone_) return;
  forgetTarget();
  open();
}

void ChromiumPage::load(const foundation::URLRequest& request) {
  if (!client_) return;
  lastRequest_ = request;
  reopenIfGone();
  if (unavailable_) return reportUnavailable();
  started_ = true;
  if (!ready_) beginBeforeReady();
  const int dropped = droppedLoads_;
  whenReady([this, request, dropped] {
    if (dropped == droppedLoads_) navigate(request);
  });
}

// The browser may take seconds to start: a load asked meanwhile is under way for the app at once,
// as on the phone, so its screen shows its loader and the network going fails it.
void ChromiumPage::beginBeforeReady() {
  loadInFlight_ = true;
  navigationStarted_ = false;
  navFailed_ = false;
  committed_ = false;
  if (startToldEarly_) return;
  startToldEarly_ = true;
  earlyStartPending_ = true;
  auto weak = weak_from_this();
  core::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->tellEarlyStart();
  });
}

void ChromiumPage::tellEarlyStart() {
  if (!std::exchange(earlyStartPending_, false) || !client_) return;
  client_->pageDidStartProvisionalNavigation();
}

void ChromiumPage::followPolicyWish() {
  const bool wanted = client_->pageDecidesNavigationPolicies();
  if (wanted == pausingDocuments_) return;
  pausingDocuments_ = wanted;
  // A session handles its commands in order, so the change holds for the navigation sent next.
  const std::string method = wanted ? "Fetch.enable" : "Fetch.disable";
  Json params = wanted ? Json{{"patterns", documentPatterns()}} : Json::object();
  session(method, params, nullptr);
  for (const auto& frame : frameSessions_) connection_->send(method, params, frame, nullptr);
}

void ChromiumPage::navigate(const foundation::URLRequest& request) {
  followPolicyWish();
  int generation = ++loadGeneration_;
  awaitingNavigate_ = generation;
  errorPageWaiting_ = false;
  loadInFlight_ = true;
  navigationStarted_ = false;
  auto weak = weak_from_this();
  session("Page.navigate", {{"url", request.url.absoluteString()}}, [weak, generation](const Json* result, const Json* error) {
    auto self = weak.lock();
    if (!self || !self->client_) return;
    std::string errorText = error ? error->value("message", "") : result ? result->value("errorText", "") : "";
    std::string loader = result ? result->value("loaderId", "") : "";
    const bool errorPageWaiting = self->awaitingNavigate_ == generation && self->errorPageWaiting_;
    if (self->awaitingNavigate_ == generation) self->awaitingNavigate_ = 0;
    // Stopped because the network went away: the load failed as offline, whatever the browser says.
    const bool offline = self->offlineStop_ == generation;
    if (errorText.empty()) {
      if (errorPageWaiting) self->failProvisional(offline ? offlineError() : navigationError(""));
      return;
    }
    if (!loader.empty() && loader != self->currentLoader_) return;  // a navigation already replaced
    self->failProvisional(offline ? offlineError() : navigationError(errorText));
  });
  // The request's time-out: nothing committed by then fails the load.
  if (request.timeoutInterval > 0) {
    core::DispatchQueue::main()->asyncAfter(core::seconds(request.timeoutInterval), [weak, generation] {
      auto self = weak.lock();
      if (!self || !self->client_ || self->loadGeneration_ != generation || self->committedGeneration_ == generation)
        return;
      self->session("Page.stopLoading", Json::object(), nullptr);
      self->failProvisional(navigationError("net::ERR_TIMED_OUT"));
    });
  }
}

void ChromiumPage::reload() {
  if (!client_) return;
  if (gone_ || unavailable_) {
    // A new target knows nothing to reload: the last request is loaded again.
    if (lastRequest_) load(*lastRequest_);
    return;
  }
  started_ = true;
  whenReady([this] {
    followPolicyWish();
    ++loadGeneration_;
    awaitingNavigate_ = 0;
    loadInFlight_ = true;
    navigationStarted_ = false;
    session("Page.reload", Json::object(), nullptr);
  });
}

void ChromiumPage::stopLoading() {
  if (!client_ || gone_ || unavailable_) return;
  whenReady([this] { session("Page.stopLoading", Json::object(), nullptr); });
}

void ChromiumPage::evaluate(const std::string& script, ScriptCompletion completion) {
  if (!client_) return;
  int token = ++nextToken_;
  evaluations_[token] = std::move(completion);
  if (unavailable_) return answer(token, {}, core::Error{kWKErrorDomain, kWKErrorUnknown, *unavailable_}, true);
  if (gone_) return answer(token, {}, terminatedError(), true);
  whenReady([this, script, token] {
    auto weak = weak_from_this();
    // Asked by reference first: only then does a node or a function show its subtype.
    session("Runtime.evaluate",
            {{"expression", script}, {"objectGroup", kObjectGroup}, {"userGesture", true}, {"awaitPromise", false}},
            [weak, token](const Json* result, const Json* error) {
              auto self = weak.lock();
              if (!self) return;
              if (!error && valueNeeded(result)) return self->readByValue(token, (*result)["result"]["objectId"]);
              if (result && result->contains("result") && (*result)["result"].contains("objectId")) {
                self->releaseObjects();
              }
              auto [value, failure] = mapEvaluation(result, error);
              self->answer(token, std::move(value), std::move(failure), false);
            });
  });
}

void ChromiumPage::handlersChanged() {
  if (!client_ || gone_ || unavailable_) return;
  whenReady([this] {
    installShim();
    // The documents already shown get the new names too.
    session("Runtime.evaluate", {{"expression", messageShim(handlerNames())}}, nullptr);
    for (const auto& frame : frameSessions_) {
      connection_->send("Runtime.evaluate", {{"expression", messageShim(handlerNames())}}, frame, nullptr);
    }
  });
}

void ChromiumPage::close() {
  if (!client_) return;
  client_ = nullptr;
  queued_.clear();
  auto waiting = std::move(evaluations_);
  evaluations_.clear();
  for (auto& [token, completion] : waiting) {
    if (completion) {
      core::DispatchQueue::main()->async([completion = std::move(completion)] { completion({}, closedError()); });
    }
  }
  forgetTarget();
}

void ChromiumPage::readScrollState(ui::Point at, std::function<void(std::optional<ScrollState>)> done) {
  auto later = [done](std::optional<ScrollState> state) {
    core::DispatchQueue::main()->async([done, state = std::move(state)] { done(state); });
  };
  if (!client_ || gone_ || unavailable_ || !ready_) return later(std::nullopt);
  session("Runtime.evaluate", page_motion::readParameters(at),
          [later](const Json* result, const Json* error) { later(page_motion::readAnswer(result, error)); });
}

void ChromiumPage::dispatchTouch(const PageTouch& touch) {
  if (!client_ || gone_ || unavailable_) return;
  input_.touch(touch);
}

void ChromiumPage::dispatchTap(ui::Point point) {
  if (!client_ || gone_ || unavailable_) return;
  input_.tap(point);
}

void ChromiumPage::insertText(const std::string& text) {
  if (!client_ || gone_ || unavailable_ || text.empty()) return;
  input_.insertText(text);
}

void ChromiumPage::pressKey(PageKey key) {
  if (!client_ || gone_ || unavailable_) return;
  input_.pressKey(key);
}

void ChromiumPage::dispatchWheel(ui::Point at, ui::Point delta) {
  if (!client_ || gone_ || unavailable_) return;
  input_.wheel(at, delta);
}

void ChromiumPage::exitFullScreen() {
  if (!client_ || gone_ || unavailable_ || !fullScreen_.isOn()) return;
  whenReady([this] { session("Runtime.evaluate", PageFullScreen::exitParameters(), nullptr); });
}

void ChromiumPage::refreshSnapshot(ui::Size size, double scale) {
  if (!client_ || gone_ || unavailable_ || !ready_) return;
  const int width = static_cast<int>(std::ceil(size.width)), height = static_cast<int>(std::ceil(size.height));
  if (width < 1 || height < 1 || !(scale > 0)) return;
  wantedShot_ = PictureSize{width, height, scale};
  if (!capturing_) capture();
}

// The browser's viewport takes the view's size and scale, so the page is laid out as the view
// shows it and the picture is that viewport, one pixel a screen pixel.
void ChromiumPage::capture() {
  PictureSize shot = *wantedShot_;
  wantedShot_.reset();
  capturing_ = true;
  if (!(shot == metrics_)) {
    metrics_ = shot;
    session("Emulation.setDeviceMetricsOverride", page_picture::viewportParameters(shot), nullptr);
  }
  auto weak = weak_from_this();
  const int generation = ++captureGeneration_;
  auto done = [weak, generation] {
    auto self = weak.lock();
    if (!self || self->captureGeneration_ != generation) return;
    self->capturing_ = false;
    if (self->client_ && self->wantedShot_ && self->ready_) self->capture();
  };
  // A document that goes away under a capture (a navigation) may never answer it: the next
  // picture must not wait for it for ever.
  core::DispatchQueue::main()->asyncAfter(core::seconds(kCaptureLimitSeconds), [weak, generation] {
    auto self = weak.lock();
    if (!self || self->captureGeneration_ != generation || !self->capturing_) return;
    ++self->captureGeneration_;
    self->capturing_ = false;
    if (self->client_ && self->wantedShot_ && self->ready_) self->capture();
  });
  // The viewport is where the page is scrolled to; the shot clips it at the screen's scale.
  const int document = documents_;
  session("Page.getLayoutMetrics", Json::object(), [weak, done, shot, document](const Json* metrics, const Json*) {
    auto self = weak.lock();
    if (!self) return;
    if (!self->client_) return done();
    const Json viewport = metrics ? metrics->value("cssVisualViewport", Json::object()) : Json::object();
    self->shoot(page_picture::screenshotParameters(shot, viewport.value("pageX", 0.0), viewport.value("pageY", 0.0)),
                shot.scale, document, done);
  });
}

void ChromiumPage::shoot(const Json& parameters, double scale, int document, std::function<void()> done) {
  auto weak = weak_from_this();
  // Decoding a picture takes milliseconds: it is done off the main thread, which the page's next
  // events must not wait behind.
  session("Page.captureScreenshot", parameters,
          [weak, done, scale, document](const Json* result, const Json*) {
            auto self = weak.lock();
            if (!self || !self->client_ || !result || !result->contains("data") || !(*result)["data"].is_string()) {
              return done();
            }
            // A picture asked of the committed document has drawn it.
            if (self->documents_ == document) self->drawn_ = true;
            auto data = std::make_shared<std::string>((*result)["data"].get<std::string>());
            core::DispatchQueue::global()->async([weak, done, scale, data] {
              auto pixels = page_picture::decodeScreenshot(*data);
              auto picture = pixels ? ui::Image::withPixels(std::move(*pixels), scale) : nullptr;
              core::DispatchQueue::main()->async([weak, done, picture] {
                auto self = weak.lock();
                if (self && self->client_ && picture) self->snapshot_ = picture;
                done();
              });
            });
          });
}

void ChromiumPage::session(const std::string& method, Json params, ChromiumConnection::Reply reply) {
  connection_->send(method, std::move(params), sessionId_, std::move(reply));
}

void ChromiumPage::whenReady(std::function<void()> op) {
  if (ready_) {
    op();
  } else {
    queued_.push_back(std::move(op));
  }
}

std::vector<std::string> ChromiumPage::handlerNames() const {
  return controller_ ? controller_->handlerNames() : std::vector<std::string>{};
}

void ChromiumPage::installShim() {
  if (!shimId_.empty()) session("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", shimId_}}, nullptr);
  auto weak = weak_from_this();
  session("Page.addScriptToEvaluateOnNewDocument", {{"source", messageShim(handlerNames())}},
          [weak](const Json* result, const Json*) {
            auto self = weak.lock();
            if (self && result) self->shimId_ = result->value("identifier", "");
          });
}

void ChromiumPage::attached(const std::string& sessionId) {
  sessionId_ = sessionId;
  if (!client_) return closeTarget();
  connection_->attach(sessionId_, weak_from_this());
  // The domains answer from different processes, so the page is used only once every set-up
  // command has answered: a navigation sent earlier could commit before its events are on.
  auto remaining = std::make_shared<int>(0);
  auto weak = weak_from_this();
  auto setup = [this, remaining, weak](const std::string& method, Json params) {
    ++*remaining;
    session(method, std::move(params), [weak, remaining](const Json*, const Json*) {
      auto self = weak.lock();
      if (self && --*remaining == 0) self->becomeReady();
    });
  };
  setup("Page.enable", Json::object());
  setup("Page.setLifecycleEventsEnabled", {{"enabled", true}});
  setup("Runtime.enable", Json::object());
  setup("Runtime.addBinding", {{"name", kBinding}});
  // Every view's page is focused, as each has its own window: typed text reaches its element.
  setup("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
  if (networkCutOff())
    for (auto& [method, params] : ChromiumConnection::networkCutOffCommands(true)) setup(method, params);
  installShim();
  for (const auto& script : userScripts_) {
    setup("Page.addScriptToEvaluateOnNewDocument", {{"source", wrapUserScript(script)}});
  }
  pausingDocuments_ = client_->pageDecidesNavigationPolicies();
  if (pausingDocuments_) setup("Fetch.enable", {{"patterns", documentPatterns()}});
  // Frames of other sites live in renderers of their own: each comes as a session of its own,
  // held until it has the same scripts and binding as the page.
  setup("Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
}

void ChromiumPage::frameAttached(const std::string& frameSession) {
  frameSessions_.push_back(frameSession);
  connection_->attach(frameSession, weak_from_this());
  auto send = [this, frameSession](const std::string& method, Json params) {
    connection_->send(method, std::move(params), frameSession, nullptr);
  };
  send("Page.enable", Json::object());
  send("Runtime.enable", Json::object());
  send("Runtime.addBinding", {{"name", kBinding}});
  if (networkCutOff())
    for (auto& [method, params] : ChromiumConnection::networkCutOffCommands(true)) send(method, params);
  send("Page.addScriptToEvaluateOnNewDocument", {{"source", messageShim(handlerNames())}});
  for (const auto& script : userScripts_) {
    if (!script.forMainFrameOnly) send("Page.addScriptToEvaluateOnNewDocument", {{"source", wrapUserScript(script)}});
  }
  if (pausingDocuments_) send("Fetch.enable", {{"patterns", documentPatterns()}});
  send("Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
  // Commands on one session are handled in order: the frame runs once all of the above is in.
  send("Runtime.runIfWaitingForDebugger", Json::object());
}

void ChromiumPage::becomeReady() {
  if (!client_ || ready_) return;
  ready_ = true;
  opening_ = false;
  auto queued = std::move(queued_);
  queued_.clear();
  for (auto& op : queued) op();
}

void ChromiumPage::setupFailed(const std::string& why) {
  opening_ = false;
  unavailable_ = why;
  queued_.clear();
  if (started_) reportUnavailable();
  auto waiting = std::move(evaluations_);
  evaluations_.clear();
  for (auto& [token, completion] : waiting) {
    if (completion) completion({}, core::Error{kWKErrorDomain, kWKErrorUnknown, why});
  }
}

void ChromiumPage::closeTarget() {
  if (targetId_.empty()) return;
  connection_->send("Target.closeTarget", {{"targetId", targetId_}}, {}, nullptr);
  targetId_.clear();
}

// Drops every tie to the current target (closing it when the browser still has it).
void ChromiumPage::forgetTarget() {
  if (!sessionId_.empty()) connection_->detach(sessionId_);
  for (const auto& frame : frameSessions_) connection_->detach(frame);
  frameSessions_.clear();
  closeTarget();
  sessionId_.clear();
  shimId_.clear();
  contexts_.clear();
  ready_ = false;
  opening_ = false;
  capturing_ = false;
  metrics_ = {};
  currentLoader_.clear();
}

// A load that cannot reach a browser: it starts and fails, as a load to an unreachable host would.
void ChromiumPage::reportUnavailable() {
  auto weak = weak_from_this();
  const std::string why = unavailable_.value_or(ChromiumConnection::noBrowserText());
  // A load told as started while the page opened has its start on the way already.
  if (!std::exchange(startToldEarly_, false)) {
    core::DispatchQueue::main()->async([weak] {
      auto self = weak.lock();
      if (self && self->client_) self->client_->pageDidStartProvisionalNavigation();
    });
  }
  core::DispatchQueue::main()->async([weak, why] {
    auto self = weak.lock();
    if (self && self->client_) self->client_->pageDidFailProvisionalNavigation(core::Error{kURLErrorDomain, -1, why});
  });
}

void ChromiumPage::answer(int token, ScriptValue value, core::OptionalError error, bool later) {
  auto it = evaluations_.find(token);
  if (it == evaluations_.end()) return;
  auto completion = std::move(it->second);
  evaluations_.erase(it);
  if (!completion) return;
  if (later) {
    core::DispatchQueue::main()->async(
        [completion = std::move(completion), value = std::move(value), error = std::move(error)] {
          completion(value, error);
        });
  } else {
    completion(value, error);
  }
}

void ChromiumPage::readByValue(int token, const Json& objectId) {
  auto weak = weak_from_this();
  session("Runtime.callFunctionOn",
          {{"objectId", objectId}, {"functionDeclaration", "function () { return this; }"}, {"returnByValue", true}},
          [weak, token](const Json* result, const Json* error) {
            auto self = weak.lock();
            if (!self) return;
            self->releaseObjects();
            auto [value, failure] = mapEvaluation(result, error);
            self->answer(token, std::move(value), std::move(failure), false);
          });
}

void ChromiumPage::releaseObjects() { session("Runtime.releaseObjectGroup", {{"objectGroup", kObjectGroup}}, nullptr); }

void ChromiumPage::failProvisional(const core::Error& error) {
  if (navFailed_ || !client_) return;
  navFailed_ = true;
  loadInFlight_ = false;
  startToldEarly_ = false;
  client_->pageDidFailProvisionalNavigation(error);
}

// As on the phone, a load under way fails as offline when the device's network goes: the browser's
// offline conditions (sent before this) only keep new requests from starting.
void ChromiumPage::networkLost() {
  if (!client_ || gone_ || unavailable_ || !loadInFlight_) return;
  auto keep = shared_from_this();
  if (!ready_) {
    // Nothing was sent to the browser yet: the load fails as offline now and is never sent.
    ++droppedLoads_;
    startToldEarly_ = false;
    tellEarlyStart();
    return failProvisional(offlineError());
  }
  offlineStop_ = loadGeneration_;
  session("Page.stopLoading", Json::object(), nullptr);
  // A navigation the browser has not begun yet fails by itself: the answer to its Page.navigate
  // reports it (see navigate), as offline.
  if (!navigationStarted_) return;
  if (!committed_) return failProvisional(offlineError());
  navFailed_ = true;
  loadInFlight_ = false;
  client_->pageDidFailNavigation(offlineError());
}

void ChromiumPage::browserStopped() {
  if (!client_) return;
  contentTerminated();
}

// As a terminated content process: every waiting script fails, then the navigation; the target is
// dropped and the next load or reload opens a new one.
void ChromiumPage::contentTerminated() {
  auto keep = shared_from_this();
  forgetTarget();
  gone_ = true;
  queued_.clear();
  auto waiting = std::move(evaluations_);
  evaluations_.clear();
  for (auto& [token, completion] : waiting) {
    if (completion) completion({}, terminatedError());
  }
  fullScreen_.ended();
  loadInFlight_ = false;
  if (client_) client_->pageDidFailNavigation(terminatedError());
}

void ChromiumPage::onEvent(const std::string& sessionId, const std::string& method, const Json& params) {
  if (!client_) return;
  auto keep = shared_from_this();
  const bool mainSession = sessionId == sessionId_;
  const bool isMain = mainSession && params.value("frameId", "") == targetId_;
  if (method == "Runtime.executionContextCreated") {
    const Json& context = params.value("context", Json::object());
    Json aux = context.value("auxData", Json::object());
    contexts_[{sessionId, context.value("id", 0)}] = {aux.value("frameId", ""), context.value("origin", "")};
  } else if (method == "Runtime.executionContextDestroyed") {
    contexts_.erase({sessionId, params.value("executionContextId", 0)});
  } else if (method == "Runtime.executionContextsCleared") {
    std::erase_if(contexts_, [&](const auto& entry) { return entry.first.first == sessionId; });
  } else if (method == "Target.attachedToTarget") {
    const std::string frameSession = params.value("sessionId", "");
    const Json& info = params.value("targetInfo", Json::object());
    if (frameSession.empty()) return;
    if (info.value("type", "") != "iframe") {
      // Workers and the like are not part of what a view shows; let them run.
      connection_->send("Runtime.runIfWaitingForDebugger", Json::object(), frameSession, nullptr);
      return;
    }
    frameAttached(frameSession);
  } else if (method == "Page.frameStartedNavigating") {
    std::string type = params.value("navigationType", "");
    if (!isMain || !started_ || type == "sameDocument" || type == "historySameDocument") return;
    currentLoader_ = params.value("loaderId", "");
    loadTitle_.reset();
    navFailed_ = false;
    committed_ = false;
    loadInFlight_ = true;
    navigationStarted_ = true;
    lastNetError_.clear();
    // The start of a load asked before the page was ready was told then.
    if (std::exchange(startToldEarly_, false)) return tellEarlyStart();
    client_->pageDidStartProvisionalNavigation();
  } else if (method == "Page.frameNavigated") {
    const Json& frame = params.value("frame", Json::object());
    std::string url = frame.value("url", "") + frame.value("urlFragment", "");
    connection_->noteOrigin(originOf(url));
    if (!mainSession || frame.contains("parentId") || !started_) return;
    if (url.rfind("chrome-error://", 0) == 0) {
      // Unpaused, the reason comes with the answer to Page.navigate, which may come after this.
      if (lastNetError_.empty() && awaitingNavigate_ == loadGeneration_) {
        errorPageWaiting_ = true;
        return;
      }
      failProvisional(navigationError(lastNetError_));
      return;
    }
    committed_ = true;
    drawn_ = false;
    ++documents_;
    loadTitle_.reset();
    committedGeneration_ = loadGeneration_;
    fullScreen_.ended();
    // A picture asked of the old document may never come: the new one's is asked afresh.
    if (capturing_) {
      ++captureGeneration_;
      capturing_ = false;
    }
    if (auto parsed = foundation::URL::fromString(url)) {
      client_->pageDidCommitNavigation(*parsed);
    } else {
      client_->pageURLDidChange(std::nullopt);
    }
  } else if (method == "Page.navigatedWithinDocument") {
    if (!isMain || !started_) return;
    client_->pageURLDidChange(foundation::URL::fromString(params.value("url", "")));
  } else if (method == "Page.lifecycleEvent") {
    if (isMain && started_ && params.value("name", "") == "load") finishLoad(params.value("loaderId", ""));
  } else if (method == "Runtime.bindingCalled") {
    if (params.value("name", "") != kBinding) return;
    Json payload = Json::parse(params.value("payload", ""), nullptr, false);
    if (!payload.is_object() || !payload.contains("n") || !payload["n"].is_string()) return;
    if (payload["n"] == kLoadTitle) {
      if (mainSession && payload.contains("b") && payload["b"].is_string()) loadTitle_ = payload["b"].get<std::string>();
      return;
    }
    if (payload["n"] == PageInput::clickedMessage()) return input_.clicked();
    if (payload["n"] == PageFullScreen::message()) return fullScreen_.reported(mainSession, payload.value("b", Json()));
    if (payload["n"] == kPictureStale) {
      if (ready_ && metrics_.width > 0) {
        wantedShot_ = metrics_;
        if (!capturing_) capture();
      }
      return;
    }
    auto ctx = contexts_.find({sessionId, params.value("executionContextId", 0)});
    FrameInfo frame = ctx == contexts_.end()
                          ? frameFromOrigin("", false)
                          : frameFromOrigin(ctx->second.origin, mainSession && ctx->second.frameId == targetId_);
    client_->pageDidReceiveScriptMessage({payload["n"].get<std::string>(), valueFromJson(payload.value("b", Json())),
                                          std::move(frame)});
  } else if (method == "Fetch.requestPaused") {
    pausedRequest(sessionId, params);
  } else if (method == "Page.javascriptDialogOpening") {
    if (!mainSession) return;
    auto weak = weak_from_this();
    auto respond = [weak](bool accept) {
      auto self = weak.lock();
      if (self && !self->sessionId_.empty()) self->session("Page.handleJavaScriptDialog", {{"accept", accept}}, nullptr);
    };
    if (params.value("type", "") != "alert") return respond(false);
    std::string origin = originOf(params.value("url", ""));
    auto once = std::make_shared<bool>(false);
    client_->pageRunJavaScriptAlert(params.value("message", ""), frameFromOrigin(origin, true), [respond, once] {
      if (*once) return;
      *once = true;
      respond(true);
    });
  } else if (method == "Target.detachedFromTarget") {
    const std::string detached = params.value("sessionId", "");
    if (detached != sessionId_) {
      connection_->detach(detached);
      std::erase(frameSessions_, detached);
      std::erase_if(contexts_, [&](const auto& entry) { return entry.first.first == detached; });
      return;
    }
    contentTerminated();
  } else if (method == "Inspector.targetCrashed") {
    if (mainSession) contentTerminated();
  }
}

void ChromiumPage::finishLoad(const std::string& loader) {
  if (loader != currentLoader_ || navFailed_ || !committed_) return;
  loadInFlight_ = false;
  auto weak = weak_from_this();
  auto readTitle = [weak](std::function<void()> then) {
    auto self = weak.lock();
    if (!self) return;
    self->session("Runtime.evaluate", {{"expression", "document.title"}, {"returnByValue", true}},
                  [weak, then](const Json* result, const Json* error) {
                    auto self = weak.lock();
                    if (!self || !self->client_) return;
                    auto [value, failure] = mapEvaluation(result, error);
                    if (auto title = value.asText()) self->client_->pageTitleDidChange(*title);
                    if (then) then();
                  });
  };
  // The title is known before the finish is told, so the delegate sees it: the page sent it as
  // its load event started; a load handler may still change it, so it is read again after.
  if (auto title = std::exchange(loadTitle_, std::nullopt)) {
    client_->pageTitleDidChange(*title);
    client_->pageDidFinishNavigation();
    readTitle(nullptr);
    return;
  }
  readTitle([weak, loader] {
    auto self = weak.lock();
    if (!self || !self->client_ || loader != self->currentLoader_ || self->navFailed_) return;
    self->client_->pageDidFinishNavigation();
  });
}

void ChromiumPage::pausedRequest(const std::string& sessionId, const Json& params) {
  std::string requestId = params.value("requestId", "");
  const Json& request = params.value("request", Json::object());
  std::string url = request.value("url", "");
  const bool mainFrame = sessionId == sessionId_ && params.value("frameId", "") == targetId_;
  auto weak = weak_from_this();
  auto decided = std::make_shared<bool>(false);
  auto proceed = [weak, requestId, decided, mainFrame, sessionId](bool allow) {
    auto self = weak.lock();
    if (*decided || !self || !self->client_) return;
    *decided = true;
    if (allow) {
      self->connection_->send("Fetch.continueRequest", {{"requestId", requestId}}, sessionId, nullptr);
      return;
    }
    self->connection_->send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}}, sessionId,
                            nullptr);
    if (mainFrame) {
      self->failProvisional(core::Error{kWebKitErrorDomain, kWebKitErrorFrameLoadInterruptedByPolicyChange,
                                        "Frame load interrupted"});
    }
  };
  const bool responseStage = params.contains("responseStatusCode") || params.contains("responseErrorReason");
  auto parsed = foundation::URL::fromString(url);
  if (!responseStage) {
    if (!parsed) return proceed(true);
    foundation::URLRequest urlRequest(*parsed);
    urlRequest.httpMethod = request.value("method", "GET");
    client_->pageDecidePolicyForNavigationAction(
        {urlRequest, mainFrame}, [proceed](NavigationActionPolicy p) { proceed(p == NavigationActionPolicy::Allow); });
    return;
  }
  if (params.contains("responseErrorReason")) {
    if (mainFrame) lastNetError_ = params.value("responseErrorReason", "");
    return proceed(true);
  }
  NavigationResponse response;
  response.url = parsed;
  response.isHTTP = parsed && parsed->isHTTP();
  response.statusCode = params.value("responseStatusCode", 0);
  response.isForMainFrame = mainFrame;
  for (const auto& header : params.value("responseHeaders", Json::array())) {
    if (!foundation::equalsIgnoringCase(header.value("name", ""), "content-type")) continue;
    std::string type = header.value("value", "");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    while (!type.empty() && type.front() == ' ') type.erase(0, 1);
    for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!type.empty()) response.mimeType = type;
  }
  client_->pageDecidePolicyForNavigationResponse(
      response, [proceed](NavigationResponsePolicy p) { proceed(p == NavigationResponsePolicy::Allow); });
}

}  // namespace web
