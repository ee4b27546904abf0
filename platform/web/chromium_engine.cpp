#include "platform/web/chromium_engine.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/file_manager.h"
#include "platform/ui/image_codec.h"
#include "platform/web/browser_process.h"

namespace web {

using Json = nlohmann::json;

namespace {

constexpr const char* kBinding = "__lumoraPostMessage";
constexpr const char* kObjectGroup = "lumora-evaluate";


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

// Scheme and host of an origin text ("http://127.0.0.1:8080").
FrameInfo frameFromOrigin(const std::string& origin, bool isMainFrame) {
  FrameInfo info;
  info.isMainFrame = isMainFrame;
  info.origin = origin;
  auto sep = origin.find("://");
  if (sep != std::string::npos && sep > 0) {
    info.scheme = origin.substr(0, sep);
    std::string rest = origin.substr(sep + 3);
    if (!rest.empty() && rest.front() == '[') {
      info.host = rest.substr(0, rest.find(']') + 1);
    } else {
      info.host = rest.substr(0, rest.find(':'));
    }
  }
  if (info.scheme.empty()) info.origin = "null";
  return info;
}

std::string originOf(const std::string& url) {
  auto parsed = foundation::URL::fromString(url);
  if (!parsed || !parsed->isHTTP() || parsed->host().empty()) return {};
  std::string origin = parsed->scheme() + "://" + parsed->host();
  if (parsed->port()) origin += ":" + std::to_string(*parsed->port());
  return origin;
}

ScriptValue valueFromJson(const Json& j) {
  if (j.is_null()) return {};
  if (j.is_boolean()) return ScriptValue::boolean(j.get<bool>());
  if (j.is_number()) return ScriptValue::number(j.get<double>());
  if (j.is_string()) return ScriptValue::text(j.get<std::string>());
  return ScriptValue::structured(j.dump());
}

// Runtime.evaluate's answer under the platform's rules: numbers, texts, Booleans and nothing
// arrive as values, arrays and plain objects as their JSON; a thrown exception, or a value with
// no such form (a node, a function, a promise...), as an error. A node asked by value comes back
// as an empty object, so the remote object's type and subtype decide, never the value.
std::pair<ScriptValue, core::OptionalError> mapEvaluation(const Json* result, const Json* protocolError) {
  auto unsupported = core::Error{kWKErrorDomain, kWKErrorJavaScriptResultTypeIsUnsupported,
                                 "JavaScript execution returned a result of an unsupported type"};
  if (protocolError || !result) {
    return {{}, core::Error{kWKErrorDomain, kWKErrorUnknown, "An unknown error occurred"}};
  }
  if (result->contains("exceptionDetails")) {
    return {{}, core::Error{kWKErrorDomain, kWKErrorJavaScriptExceptionOccurred, "A JavaScript exception occurred"}};
  }
  const Json& remote = result->value("result", Json::object());
  std::string type = remote.value("type", "");
  std::string subtype = remote.value("subtype", "");
  if (type == "undefined") return {{}, std::nullopt};
  if (type == "boolean") return {ScriptValue::boolean(remote.value("value", false)), std::nullopt};
  if (type == "string") return {ScriptValue::text(remote.value("value", "")), std::nullopt};
  if (type == "number") {
    if (remote.contains("unserializableValue")) {
      std::string u = remote["unserializableValue"].get<std::string>();
      double v = u == "NaN"         ? std::numeric_limits<double>::quiet_NaN()
                 : u == "Infinity"  ? std::numeric_limits<double>::infinity()
                 : u == "-Infinity" ? -std::numeric_limits<double>::infinity()
                                    : -0.0;
      return {ScriptValue::number(v), std::nullopt};
    }
    return {ScriptValue::number(remote.value("value", 0.0)), std::nullopt};
  }
  if (type == "object") {
    if (subtype == "null") return {{}, std::nullopt};
    // Arrays and plain objects are read by value in a second step (valueNeeded).
    if (remote.contains("value")) return {ScriptValue::structured(remote["value"].dump()), std::nullopt};
  }
  return {{}, unsupported};
}

// An object result that has a form of its own (an array or a plain object): read it by value.
bool valueNeeded(const Json* result) {
  if (!result || result->contains("exceptionDetails")) return false;
  const Json& remote = result->value("result", Json::object());
  if (remote.value("type", "") != "object" || !remote.contains("objectId")) return false;
  std::string subtype = remote.value("subtype", "");
  return subtype == "array" || (subtype.empty() && remote.value("className", "") == "Object");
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

// Page.captureScreenshot's data.
std::optional<ui::Bytes> decodeBase64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  ui::Bytes out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    int v = value(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>((bits >> count) & 0xFF));
    }
  }
  return out;
}

core::Error closedError() {
  return {kWKErrorDomain, kWKErrorWebContentProcessTerminated, "The web view was closed"};
}

std::string noBrowserText() {
  return std::string("No web browser is installed; install the package ") + BrowserProcess::kPackage;
}

}  // namespace

class ChromiumPage;

// The pipe to the browser, its pending replies and the pages by session. Main thread, except
// receive() and closed(), which run on the reader thread and only post to the main queue.
class ChromiumConnection : public std::enable_shared_from_this<ChromiumConnection> {
 public:
  using Reply = std::function<void(const Json* result, const Json* error)>;

  ~ChromiumConnection() { process_.stop(); }

  // Starts the browser when it is not running. False when there is none (told once on the console).
  bool ensureStarted() {
    if (process_.isRunning()) return true;
    if (stopped_) return false;
    process_.stop();  // reaps a browser that quit by itself
    auto executable = BrowserProcess::findExecutable();
    if (!executable) {
      if (!toldMissing_) {
        toldMissing_ = true;
        core::print(std::string("Web view: no browser found. Install the package ") + BrowserProcess::kPackage +
                    " (scripts/install-deps.sh).");
      }
      return false;
    }
    std::weak_ptr<ChromiumConnection> weak = weak_from_this();
    std::string error;
    bool started = process_.start(
        *executable, foundation::homeDirectory() / "Library" / "WebKit",
        [weak](std::string message) {
          core::DispatchQueue::main()->async([weak, message = std::move(message)] {
            if (auto self = weak.lock()) self->dispatch(message);
          });
        },
        [weak] {
          core::DispatchQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->browserGone();
          });
        },
        &error);
    if (!started) core::systemLog("Web view: " + error);
    return started;
  }

  bool isRunning() const { return process_.isRunning(); }
  size_t residentBytes() const { return process_.residentBytes(); }

  void send(const std::string& method, Json params, const std::string& sessionId, Reply reply) {
    int id = ++nextId_;
    Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    if (reply) pending_[id] = std::move(reply);
    if (!process_.send(message.dump(-1, ' ', false, Json::error_handler_t::replace))) {
      auto it = pending_.find(id);
      if (it != pending_.end()) {
        auto r = std::move(it->second);
        pending_.erase(it);
        Json error = {{"message", "The browser is not running"}};
        core::DispatchQueue::main()->async([r = std::move(r), error] { r(nullptr, &error); });
      }
    }
  }

  void attach(const std::string& sessionId, std::weak_ptr<ChromiumPage> page) { sessions_[sessionId] = std::move(page); }
  void detach(const std::string& sessionId) { sessions_.erase(sessionId); }
  std::string anySession() const { return sessions_.empty() ? std::string() : sessions_.begin()->first; }

  void noteOrigin(const std::string& origin) {
    if (!origin.empty()) origins_.insert(origin);
  }
  const std::set<std::string>& origins() const { return origins_; }
  void forgetOrigin(const std::string& origin) { origins_.erase(origin); }

  // After shutdown nothing of the app runs: replies still awaited are dropped unanswered.
  void shutdown(std::chrono::steady_clock::time_point deadline) {
    stopped_ = true;
    process_.stop(deadline);
    pending_.clear();
    sessions_.clear();
  }

 private:
  void dispatch(const std::string& text);
  void browserGone();
  void failPending() {
    auto pending = std::move(pending_);
    pending_.clear();
    Json error = {{"message", "The browser closed"}};
    for (auto& [id, reply] : pending) reply(nullptr, &error);
  }

  BrowserProcess process_;
  int nextId_ = 0;
  std::map<int, Reply> pending_;
  std::map<std::string, std::weak_ptr<ChromiumPage>> sessions_;
  std::set<std::string> origins_;
  bool toldMissing_ = false;
  bool stopped_ = false;
};

class ChromiumPage : public std::enable_shared_from_this<ChromiumPage> {
 public:
  ChromiumPage(PageClient& client, const WebViewConfiguration& configuration,
               std::shared_ptr<ChromiumConnection> connection)
      : client_(&client), controller_(configuration.userContentController), connection_(std::move(connection)) {
    if (controller_) userScripts_ = controller_->userScripts();
  }

  void open() {
    if (!connection_->ensureStarted()) {
      unavailable_ = true;
      return;
    }
    auto weak = weak_from_this();
    connection_->send("Target.createTarget", {{"url", "about:blank"}}, {}, [weak](const Json* result, const Json*) {
      auto self = weak.lock();
      if (!self) return;
      if (!result || !result->contains("targetId")) return self->setupFailed();
      self->targetId_ = (*result)["targetId"].get<std::string>();
      if (!self->client_) return self->closeTarget();
      self->connection_->send("Target.attachToTarget", {{"targetId", self->targetId_}, {"flatten", true}}, {},
                              [weak](const Json* result, const Json*) {
                                auto self = weak.lock();
                                if (!self) return;
                                if (!result || !result->contains("sessionId")) return self->setupFailed();
                                self->attached((*result)["sessionId"].get<std::string>());
                              });
    });
  }

  void load(const foundation::URLRequest& request) {
    if (!client_) return;
    if (unavailable_) return reportUnavailable();
    started_ = true;
    whenReady([this, request] {
      int generation = ++loadGeneration_;
      auto weak = weak_from_this();
      session("Page.navigate", {{"url", request.url.absoluteString()}}, [weak](const Json* result, const Json* error) {
        auto self = weak.lock();
        if (!self || !self->client_) return;
        std::string errorText = error ? error->value("message", "") : result ? result->value("errorText", "") : "";
        std::string loader = result ? result->value("loaderId", "") : "";
        if (errorText.empty()) return;
        if (!loader.empty() && loader != self->currentLoader_) return;  // a navigation already replaced
        self->failProvisional(navigationError(errorText));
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
    });
  }

  void reload() {
    if (!client_ || unavailable_) return;
    started_ = true;
    whenReady([this] {
      ++loadGeneration_;
      session("Page.reload", Json::object(), nullptr);
    });
  }

  void stopLoading() {
    if (!client_ || unavailable_) return;
    whenReady([this] { session("Page.stopLoading", Json::object(), nullptr); });
  }

  void evaluate(const std::string& script, ScriptCompletion completion) {
    if (!client_) return;
    int token = ++nextToken_;
    evaluations_[token] = std::move(completion);
    if (unavailable_) {
      return answer(token, {}, core::Error{kWKErrorDomain, kWKErrorUnknown, noBrowserText()}, true);
    }
    whenReady([this, script, token] {
      auto weak = weak_from_this();
      // Asked by reference first: only then does a node or a function show its subtype.
      session("Runtime.evaluate",
              {{"expression", script}, {"objectGroup", kObjectGroup}, {"userGesture", true}, {"awaitPromise", false}},
              [weak, token](const Json* result, const Json* error) {
                auto self = weak.lock();
                if (!self) return;
                if (!error && valueNeeded(result)) return self->readByValue(token, (*result)["result"]["objectId"]);
                if (result && (*result)["result"].contains("objectId")) self->releaseObjects();
                auto [value, failure] = mapEvaluation(result, error);
                self->answer(token, std::move(value), std::move(failure), false);
              });
    });
  }

  void handlersChanged() {
    if (!client_ || unavailable_) return;
    whenReady([this] {
      installShim();
      // The document already shown gets the new names too.
      session("Runtime.evaluate", {{"expression", messageShim(handlerNames())}}, nullptr);
    });
  }

  void close() {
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
    if (!sessionId_.empty()) connection_->detach(sessionId_);
    closeTarget();
  }

  void onEvent(const std::string& method, const Json& params);

  const ui::ImagePtr& snapshot() const { return snapshot_; }

  void refreshSnapshot(ui::Size size, double scale) {
    if (!client_ || unavailable_ || !ready_) return;
    const int width = static_cast<int>(std::ceil(size.width)), height = static_cast<int>(std::ceil(size.height));
    if (width < 1 || height < 1 || !(scale > 0)) return;
    wantedShot_ = Shot{width, height, scale};
    if (!capturing_) capture();
  }

 private:
  struct Shot {
    int width = 0;
    int height = 0;
    double scale = 0;
    bool operator==(const Shot&) const = default;
  };

  // The browser's viewport takes the view's size and scale, so the page is laid out as the view
  // shows it and the picture is that viewport, one pixel a screen pixel.
  void capture() {
    Shot shot = *wantedShot_;
    wantedShot_.reset();
    capturing_ = true;
    if (!(shot == metrics_)) {
      metrics_ = shot;
      session("Emulation.setDeviceMetricsOverride",
              {{"width", shot.width}, {"height", shot.height}, {"deviceScaleFactor", shot.scale}, {"mobile", false}},
              nullptr);
    }
    auto weak = weak_from_this();
    session("Page.captureScreenshot", {{"format", "png"}}, [weak](const Json* result, const Json*) {
      auto self = weak.lock();
      if (!self) return;
      self->capturing_ = false;
      if (!self->client_) return;
      if (result && result->contains("data") && (*result)["data"].is_string()) {
        if (auto png = decodeBase64((*result)["data"].get<std::string>())) {
          if (auto pixels = ui::ImageCodec::decodePng(*png)) {
            const double scale = self->metrics_.scale;
            self->snapshot_ = ui::Image::withPixels(std::move(*pixels), scale);
          }
        }
      }
      if (self->wantedShot_ && self->ready_) self->capture();
    });
  }

  void session(const std::string& method, Json params, ChromiumConnection::Reply reply) {
    connection_->send(method, std::move(params), sessionId_, std::move(reply));
  }

  void whenReady(std::function<void()> op) {
    if (ready_) {
      op();
    } else {
      queued_.push_back(std::move(op));
    }
  }

  std::vector<std::string> handlerNames() const {
    return controller_ ? controller_->handlerNames() : std::vector<std::string>{};
  }

  void installShim() {
    if (!shimId_.empty()) session("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", shimId_}}, nullptr);
    auto weak = weak_from_this();
    session("Page.addScriptToEvaluateOnNewDocument", {{"source", messageShim(handlerNames())}},
            [weak](const Json* result, const Json*) {
              auto self = weak.lock();
              if (self && result) self->shimId_ = result->value("identifier", "");
            });
  }

  void attached(const std::string& sessionId) {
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
    installShim();
    for (const auto& script : userScripts_) {
      setup("Page.addScriptToEvaluateOnNewDocument", {{"source", wrapUserScript(script)}});
    }
    Json patterns = Json::array({{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}},
                                 {{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Response"}}});
    setup("Fetch.enable", {{"patterns", patterns}});
  }

  void becomeReady() {
    if (!client_ || ready_) return;
    ready_ = true;
    auto queued = std::move(queued_);
    queued_.clear();
    for (auto& op : queued) op();
  }

  void setupFailed() {
    unavailable_ = true;
    auto queued = std::move(queued_);
    queued_.clear();
    if (started_) reportUnavailable();
    auto waiting = std::move(evaluations_);
    evaluations_.clear();
    for (auto& [token, completion] : waiting) {
      if (completion) completion({}, core::Error{kWKErrorDomain, kWKErrorUnknown, noBrowserText()});
    }
  }

  void closeTarget() {
    if (targetId_.empty()) return;
    connection_->send("Target.closeTarget", {{"targetId", targetId_}}, {}, nullptr);
    targetId_.clear();
  }

  // A load without a browser: it starts and fails, as a load to an unreachable host would.
  void reportUnavailable() {
    auto weak = weak_from_this();
    core::DispatchQueue::main()->async([weak] {
      auto self = weak.lock();
      if (self && self->client_) self->client_->pageDidStartProvisionalNavigation();
    });
    core::DispatchQueue::main()->async([weak] {
      auto self = weak.lock();
      if (self && self->client_) {
        self->client_->pageDidFailProvisionalNavigation(core::Error{kURLErrorDomain, -1, noBrowserText()});
      }
    });
  }

  void answer(int token, ScriptValue value, core::OptionalError error, bool later) {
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

  void readByValue(int token, const Json& objectId) {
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

  void releaseObjects() { session("Runtime.releaseObjectGroup", {{"objectGroup", kObjectGroup}}, nullptr); }

  void failProvisional(const core::Error& error) {
    if (navFailed_ || !client_) return;
    navFailed_ = true;
    client_->pageDidFailProvisionalNavigation(error);
  }

  void finishLoad(const std::string& loader);
  void pausedRequest(const Json& params);

  PageClient* client_;
  std::shared_ptr<UserContentController> controller_;
  std::vector<UserScript> userScripts_;
  std::shared_ptr<ChromiumConnection> connection_;
  std::string targetId_;
  std::string sessionId_;
  std::string shimId_;
  bool ready_ = false;
  bool unavailable_ = false;
  bool started_ = false;  // the app asked for a load: navigation events count from then on
  std::vector<std::function<void()>> queued_;
  std::map<int, ScriptCompletion> evaluations_;
  int nextToken_ = 0;
  struct Context {
    std::string frameId;
    std::string origin;
  };
  std::map<int, Context> contexts_;
  std::string currentLoader_;
  bool navFailed_ = false;
  bool committed_ = false;
  std::string lastNetError_;
  int loadGeneration_ = 0;
  int committedGeneration_ = 0;
  ui::ImagePtr snapshot_;
  std::optional<Shot> wantedShot_;
  Shot metrics_;
  bool capturing_ = false;
};

void ChromiumConnection::dispatch(const std::string& text) {
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  if (message.contains("id")) {
    if (!message["id"].is_number_integer()) return;
    auto it = pending_.find(message["id"].get<int>());
    if (it == pending_.end()) return;
    auto reply = std::move(it->second);
    pending_.erase(it);
    if (message.contains("error")) {
      reply(nullptr, &message["error"]);
    } else {
      Json result = message.value("result", Json::object());
      reply(&result, nullptr);
    }
    return;
  }
  std::string method = message.value("method", "");
  Json params = message.value("params", Json::object());
  std::string sessionId = message.value("sessionId", "");
  if (method == "Target.detachedFromTarget") sessionId = params.value("sessionId", "");
  if (sessionId.empty()) return;
  auto it = sessions_.find(sessionId);
  if (it == sessions_.end()) return;
  if (auto page = it->second.lock()) page->onEvent(method, params);
}

void ChromiumConnection::browserGone() {
  if (process_.isRunning()) return;
  failPending();
  auto sessions = std::move(sessions_);
  sessions_.clear();
  for (auto& [id, weak] : sessions) {
    if (auto page = weak.lock()) page->onEvent("Inspector.targetCrashed", Json::object());
  }
}

void ChromiumPage::onEvent(const std::string& method, const Json& params) {
  if (!client_) return;
  auto keep = shared_from_this();
  const bool isMain = params.value("frameId", "") == targetId_;
  if (method == "Runtime.executionContextCreated") {
    const Json& context = params.value("context", Json::object());
    Json aux = context.value("auxData", Json::object());
    contexts_[context.value("id", 0)] = {aux.value("frameId", ""), context.value("origin", "")};
  } else if (method == "Runtime.executionContextDestroyed") {
    contexts_.erase(params.value("executionContextId", 0));
  } else if (method == "Runtime.executionContextsCleared") {
    contexts_.clear();
  } else if (method == "Page.frameStartedNavigating") {
    std::string type = params.value("navigationType", "");
    if (!isMain || !started_ || type == "sameDocument" || type == "historySameDocument") return;
    currentLoader_ = params.value("loaderId", "");
    navFailed_ = false;
    committed_ = false;
    lastNetError_.clear();
    client_->pageDidStartProvisionalNavigation();
  } else if (method == "Page.frameNavigated") {
    const Json& frame = params.value("frame", Json::object());
    std::string url = frame.value("url", "") + frame.value("urlFragment", "");
    connection_->noteOrigin(originOf(url));
    if (frame.contains("parentId") || !started_) return;
    if (url.rfind("chrome-error://", 0) == 0) {
      failProvisional(navigationError(lastNetError_));
      return;
    }
    committed_ = true;
    committedGeneration_ = loadGeneration_;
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
    auto ctx = contexts_.find(params.value("executionContextId", 0));
    FrameInfo frame = ctx == contexts_.end() ? frameFromOrigin("", false)
                                             : frameFromOrigin(ctx->second.origin, ctx->second.frameId == targetId_);
    client_->pageDidReceiveScriptMessage({payload["n"].get<std::string>(), valueFromJson(payload.value("b", Json())),
                                          std::move(frame)});
  } else if (method == "Fetch.requestPaused") {
    pausedRequest(params);
  } else if (method == "Page.javascriptDialogOpening") {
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
  } else if (method == "Inspector.targetCrashed" || method == "Target.detachedFromTarget") {
    ready_ = false;
    unavailable_ = true;
    auto waiting = std::move(evaluations_);
    evaluations_.clear();
    for (auto& [token, completion] : waiting) {
      if (completion) completion({}, core::Error{kWKErrorDomain, kWKErrorWebContentProcessTerminated,
                                                 "The web content process terminated"});
    }
    client_->pageDidFailNavigation(
        core::Error{kWKErrorDomain, kWKErrorWebContentProcessTerminated, "The web content process terminated"});
  }
}

void ChromiumPage::finishLoad(const std::string& loader) {
  if (loader != currentLoader_ || navFailed_ || !committed_) return;
  // The title is read before the finish is told, so the delegate sees it.
  auto weak = weak_from_this();
  session("Runtime.evaluate", {{"expression", "document.title"}, {"returnByValue", true}},
          [weak, loader](const Json* result, const Json* error) {
            auto self = weak.lock();
            if (!self || !self->client_) return;
            auto [value, failure] = mapEvaluation(result, error);
            if (auto title = value.asText()) self->client_->pageTitleDidChange(*title);
            if (loader != self->currentLoader_ || self->navFailed_) return;
            self->client_->pageDidFinishNavigation();
          });
}

void ChromiumPage::pausedRequest(const Json& params) {
  std::string requestId = params.value("requestId", "");
  const Json& request = params.value("request", Json::object());
  std::string url = request.value("url", "");
  const bool mainFrame = params.value("frameId", "") == targetId_;
  auto weak = weak_from_this();
  auto decided = std::make_shared<bool>(false);
  auto proceed = [weak, requestId, decided, mainFrame](bool allow) {
    auto self = weak.lock();
    if (*decided || !self || !self->client_) return;
    *decided = true;
    if (allow) {
      self->session("Fetch.continueRequest", {{"requestId", requestId}}, nullptr);
      return;
    }
    self->session("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}}, nullptr);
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

namespace {

class ChromiumPageHandle : public Page {
 public:
  explicit ChromiumPageHandle(std::shared_ptr<ChromiumPage> page) : page_(std::move(page)) {}
  ~ChromiumPageHandle() override { page_->close(); }
  void load(const foundation::URLRequest& request) override { page_->load(request); }
  void reload() override { page_->reload(); }
  void stopLoading() override { page_->stopLoading(); }
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override {
    page_->evaluate(script, std::move(completion));
  }
  void scriptMessageHandlersChanged() override { page_->handlersChanged(); }
  void close() override { page_->close(); }
  ui::ImagePtr snapshot() const override { return page_->snapshot(); }
  void refreshSnapshot(ui::Size size, double scale) override { page_->refreshSnapshot(size, scale); }

 private:
  std::shared_ptr<ChromiumPage> page_;
};

}  // namespace

ChromiumEngine::ChromiumEngine() : connection_(std::make_shared<ChromiumConnection>()) {}

ChromiumEngine::~ChromiumEngine() { shutdown(); }

std::unique_ptr<Page> ChromiumEngine::makePage(PageClient& client, const WebViewConfiguration& configuration) {
  auto page = std::make_shared<ChromiumPage>(client, configuration, connection_);
  page->open();
  return std::make_unique<ChromiumPageHandle>(std::move(page));
}

void ChromiumEngine::fetchDataRecords(const std::set<std::string>& dataTypes,
                                      std::function<void(std::vector<WebsiteDataRecord>)> completion) {
  (void)dataTypes;
  auto finish = [completion](std::set<std::string> hosts) {
    std::vector<WebsiteDataRecord> records;
    for (const auto& host : hosts) records.push_back({host, WebsiteDataStore::allWebsiteDataTypes()});
    if (completion) completion(std::move(records));
  };
  std::set<std::string> hosts;
  for (const auto& origin : connection_->origins()) hosts.insert(frameFromOrigin(origin, true).host);
  if (!connection_->isRunning()) {
    core::DispatchQueue::main()->async([finish, hosts] { finish(hosts); });
    return;
  }
  connection_->send("Storage.getCookies", Json::object(), {}, [finish, hosts](const Json* result, const Json*) mutable {
    if (result) {
      for (const auto& cookie : result->value("cookies", Json::array())) {
        std::string domain = cookie.value("domain", "");
        if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
        if (!domain.empty()) hosts.insert(domain);
      }
    }
    finish(std::move(hosts));
  });
}

void ChromiumEngine::removeData(const std::set<std::string>& dataTypes, const std::vector<WebsiteDataRecord>& records,
                                std::function<void()> completion) {
  (void)dataTypes;
  if (!connection_->isRunning() || records.empty()) {
    core::DispatchQueue::main()->async([completion] {
      if (completion) completion();
    });
    return;
  }
  std::set<std::string> targets;
  for (const auto& record : records) {
    bool known = false;
    for (const auto& origin : connection_->origins()) {
      if (frameFromOrigin(origin, true).host == record.displayName) {
        targets.insert(origin);
        known = true;
      }
    }
    if (!known) {
      targets.insert("https://" + record.displayName);
      targets.insert("http://" + record.displayName);
    }
  }
  auto remaining = std::make_shared<int>(1);
  auto done = [remaining, completion](const Json*, const Json*) {
    if (--*remaining == 0 && completion) completion();
  };
  // Site data is cleared through a page's session (the browser target refuses it); with no page
  // open, only cookies can be reached, from the browser target.
  std::string session = connection_->anySession();
  for (const auto& origin : targets) {
    connection_->forgetOrigin(origin);
    if (session.empty()) continue;
    ++*remaining;
    connection_->send("Storage.clearDataForOrigin", {{"origin", origin}, {"storageTypes", "all"}}, session, done);
  }
  if (session.empty()) {
    connection_->send("Storage.clearCookies", Json::object(), {}, done);
  } else {
    // The HTTP cache is not kept per origin.
    connection_->send("Network.clearBrowserCache", Json::object(), session, done);
  }
}

void ChromiumEngine::shutdown() { shutdown(std::chrono::steady_clock::now() + std::chrono::seconds(3)); }

void ChromiumEngine::shutdown(std::chrono::steady_clock::time_point deadline) { connection_->shutdown(deadline); }

bool ChromiumEngine::browserAvailable() { return BrowserProcess::findExecutable().has_value(); }

bool ChromiumEngine::isBrowserRunning() const { return connection_->isRunning(); }

size_t ChromiumEngine::browserResidentBytes() const { return connection_->residentBytes(); }

}  // namespace web
