/*
 * Owns one browser process and carries DevTools JSON between it and the pages. Each command gets
 * the next id, and its reply callback waits in pending_ until a message with that id arrives. Pipe
 * messages are moved onto the main queue through a weak pointer and routed there: replies go by
 * id, events go by sessionId to the page in sessions_. A generation number is bumped on each start
 * and captured by that start's close callback, so a late callback from an earlier browser is
 * ignored. When the browser ends, browserGone fails every waiting reply and tells each page.
 */
#include "platform/web/chromium_connection.h"

#include <algorithm>

#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/file_manager.h"
#include "platform/web/chromium_page.h"

namespace web {

ChromiumConnection::~ChromiumConnection() { process_.stop(); }

std::string ChromiumConnection::noBrowserText() {
  return std::string("No web browser is installed; install the package ") + BrowserProcess::kPackage;
}

std::optional<std::string> ChromiumConnection::ensureStarted() {
  // No value means the browser can be used.
  if (process_.isRunning()) return std::nullopt;
  if (stopped_) return std::string("The web browser has been shut down");
  // A browser that was started but whose pipe has closed is cleaned up now, under the current
  // generation, before a new one starts.
  if (process_.isStarted()) browserGone(generation_);
  auto executable = BrowserProcess::findExecutable();
  if (!executable) {
    // The hint is printed once per connection, but every call still returns the text.
    if (!toldMissing_) {
      toldMissing_ = true;
      core::print(std::string("Web view: no browser found. Install the package ") + BrowserProcess::kPackage +
                  " (scripts/install-deps.sh).");
    }
    return noBrowserText();
  }
  const int generation = ++generation_;
  // Weak, so callbacks queued after the connection is destroyed do nothing.
  std::weak_ptr<ChromiumConnection> weak = weak_from_this();
  std::string error;
  bool started = process_.start(
      *executable, foundation::homeDirectory() / "Library" / "WebKit",
      [weak](std::string message) {
        core::DispatchQueue::main()->async([weak, message = std::move(message)] {
          if (auto self = weak.lock()) self->dispatch(message);
        });
      },
      [weak, generation] {
        core::DispatchQueue::main()->async([weak, generation] {
          if (auto self = weak.lock()) self->browserGone(generation);
        });
      },
      &error, options_);
  if (started) return std::nullopt;
  core::print("The web browser could not start (" + error + ").");
  return "The web browser could not start (" + error + ").";
}

void ChromiumConnection::send(const std::string& method, Json params, const std::string& sessionId, Reply reply) {
  int id = ++nextId_;
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!sessionId.empty()) message["sessionId"] = sessionId;
  // The reply is stored before sending and taken back out if the send fails.
  if (reply) pending_[id] = std::move(reply);
  // Invalid UTF-8 in strings is replaced rather than throwing from dump.
  if (process_.send(message.dump(-1, ' ', false, Json::error_handler_t::replace))) return;
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  auto r = std::move(it->second);
  pending_.erase(it);
  // Failure is reported asynchronously, so a caller never gets its reply from inside send.
  core::DispatchQueue::main()->async([r = std::move(r)] {
    Json error = {{"message", "The browser is not running"}};
    r(nullptr, &error);
  });
}

std::vector<std::pair<std::string, Json>> ChromiumConnection::networkCutOffCommands(bool cutOff) {
  Json conditions = {{"offline", cutOff}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}};
  // Cutting off enables Network before setting conditions; restoring clears the conditions before
  // disabling it.
  if (cutOff) return {{"Network.enable", Json::object()}, {"Network.emulateNetworkConditions", conditions}};
  return {{"Network.emulateNetworkConditions", conditions}, {"Network.disable", Json::object()}};
}

void ChromiumConnection::track(std::weak_ptr<ChromiumPage> page) {
  // Expired entries are pruned on each call, so the list grows only with live pages.
  std::erase_if(pages_, [](const auto& weak) { return weak.expired(); });
  pages_.push_back(std::move(page));
}

void ChromiumConnection::applyNetworkCutOff(bool cutOff) {
  if (stopped_ || !process_.isRunning()) return;
  for (const auto& [sessionId, weak] : sessions_) {
    if (weak.expired()) continue;
    for (auto& [method, params] : networkCutOffCommands(cutOff)) send(method, params, sessionId, nullptr);
  }
  if (!cutOff) return;
  // Told after the commands, and to pages still opening too (a load asked while the browser
  // starts is under way for the app); a page's client may close views, which detaches sessions.
  std::vector<std::shared_ptr<ChromiumPage>> pages;
  for (const auto& weak : pages_)
    if (auto page = weak.lock()) pages.push_back(std::move(page));
  for (const auto& page : pages) page->networkLost();
}

void ChromiumConnection::shutdown(std::chrono::steady_clock::time_point deadline) {
  // Set first, so a close callback during the stop is ignored and ensureStarted refuses a restart.
  stopped_ = true;
  process_.stop(deadline);
  // Waiting replies are dropped without being called.
  pending_.clear();
  sessions_.clear();
}

void ChromiumConnection::dispatch(const std::string& text) {
  // Parsing does not throw; malformed text is discarded.
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  if (auto id = message.find("id"); id != message.end()) {
    if (!id->is_number_integer()) return;
    auto it = pending_.find(id->get<int>());
    // Ids with no stored reply are ignored, including commands sent with a null reply.
    if (it == pending_.end()) return;
    auto reply = std::move(it->second);
    pending_.erase(it);
    if (auto error = message.find("error"); error != message.end()) {
      reply(nullptr, &*error);
    } else if (auto result = message.find("result"); result != message.end()) {
      reply(&*result, nullptr);
    } else {
      // A reply with neither result nor error gets an empty object, so the callback always has one
      // of the two.
      const Json empty = Json::object();
      reply(&empty, nullptr);
    }
    return;
  }
  std::string method = message.value("method", "");
  static const Json kNoParams = Json::object();
  auto paramsAt = message.find("params");
  const Json& params = paramsAt != message.end() ? *paramsAt : kNoParams;
  std::string sessionId = message.value("sessionId", "");
  // A page's own detachment comes on the browser's session and names the page's in its params.
  if (method == "Target.detachedFromTarget" && sessionId.empty()) sessionId = params.value("sessionId", "");
  // Browser-level events without a session reach no page.
  if (sessionId.empty()) return;
  auto it = sessions_.find(sessionId);
  if (it == sessions_.end()) return;
  if (auto page = it->second.lock()) page->onEvent(sessionId, method, params);
}

void ChromiumConnection::browserGone(int generation) {
  // Ignored for an earlier browser's generation, when no browser is started, or after shutdown.
  if (generation != generation_ || !process_.isStarted() || stopped_) return;
  const std::string cause = process_.stop(std::chrono::steady_clock::now() + std::chrono::seconds(1));
  core::print("The web browser stopped (" + cause + ").");
  // Its profile went with it: nothing of what the old browser kept is left to list or clear.
  origins_.clear();
  // Moved to locals before the callbacks run, since they may send commands that need a fresh
  // pending_ and sessions_.
  auto pending = std::move(pending_);
  pending_.clear();
  Json error = {{"message", "The browser stopped"}};
  for (auto& [id, reply] : pending) reply(nullptr, &error);
  auto sessions = std::move(sessions_);
  sessions_.clear();
  // A set, so a page with several sessions is told only once.
  std::set<std::shared_ptr<ChromiumPage>> pages;
  for (auto& [id, weak] : sessions) {
    if (auto page = weak.lock()) pages.insert(page);
  }
  for (const auto& page : pages) page->browserStopped();
}

}  // namespace web
