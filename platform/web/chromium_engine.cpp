/*
 * Gives the platform's engine interface one shared browser connection, so every view's page is a
 * target in the same browser and the data store talks to it over the same link. makePage builds a
 * ChromiumPage, registers it with the connection, opens it and hands back a handle that forwards
 * each call. fetchDataRecords joins the hosts of origins the connection has noted with the cookie
 * domains the browser reports. removeData opens a throwaway target, clears each matching origin
 * and the HTTP cache there, then closes it. The shutdown, process and memory queries pass straight
 * to the connection.
 */
#include "platform/web/chromium_engine.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/dispatch.h"
#include "platform/web/chromium_connection.h"
#include "platform/web/chromium_page.h"

namespace web {
namespace {

// Owns the page, so destroying the handle closes it even when the view never called close; a
// second close is a no-op because the page returns early once its client is cleared.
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
  bool isSnapshotPending() const override { return page_->isSnapshotPending(); }
  bool hasDrawn() const override { return page_->hasDrawn(); }
  void readScrollState(ui::Point at, std::function<void(std::optional<ScrollState>)> done) override {
    page_->readScrollState(at, std::move(done));
  }
  void dispatchTouch(const PageTouch& touch) override { page_->dispatchTouch(touch); }
  void dispatchTap(ui::Point point) override { page_->dispatchTap(point); }
  void insertText(const std::string& text) override { page_->insertText(text); }
  void pressKey(PageKey key) override { page_->pressKey(key); }
  void dispatchWheel(ui::Point at, ui::Point delta) override { page_->dispatchWheel(at, delta); }
  bool isFullScreen() const override { return page_->isFullScreen(); }
  void exitFullScreen() override { page_->exitFullScreen(); }

 private:
  std::shared_ptr<ChromiumPage> page_;
};

// Defers the completion to the main queue so it never runs inside the caller's own call; an empty
// completion is skipped.
void completeLater(std::function<void()> completion) {
  core::DispatchQueue::main()->async([completion = std::move(completion)] {
    if (completion) completion();
  });
}

}  // namespace

ChromiumEngine::ChromiumEngine() : connection_(std::make_shared<ChromiumConnection>()) {}

ChromiumEngine::ChromiumEngine(BrowserOptions options) : connection_(std::make_shared<ChromiumConnection>(options)) {}

ChromiumEngine::~ChromiumEngine() { shutdown(); }

std::unique_ptr<Page> ChromiumEngine::makePage(PageClient& client, const WebViewConfiguration& configuration) {
  auto page = std::make_shared<ChromiumPage>(client, configuration, connection_);
  // Tracked before opening, so a page whose target is still opening hears network changes before
  // it has a session.
  connection_->track(page);
  page->open();
  return std::make_unique<ChromiumPageHandle>(std::move(page));
}

void ChromiumEngine::fetchDataRecords(const std::set<std::string>& dataTypes,
                                      std::function<void(std::vector<WebsiteDataRecord>)> completion) {
  (void)dataTypes;
  // Each record lists every data type whatever dataTypes asked for, because data is only known per
  // host, not per type.
  auto finish = [completion](std::set<std::string> hosts) {
    std::vector<WebsiteDataRecord> records;
    for (const auto& host : hosts) records.push_back({host, WebsiteDataStore::allWebsiteDataTypes()});
    if (completion) completion(std::move(records));
  };
  std::set<std::string> hosts;
  // The set merges origins that share a host into one record.
  for (const auto& origin : connection_->origins()) hosts.insert(frameFromOrigin(origin, true).host);
  // A stopped browser is not asked for cookies, but the answer still comes later on the main
  // queue.
  if (!connection_->isRunning()) {
    core::DispatchQueue::main()->async([finish, hosts] { finish(hosts); });
    return;
  }
  // Asked on the browser session (empty id); a failed reply leaves only the noted hosts.
  connection_->send("Storage.getCookies", Json::object(), {}, [finish, hosts](const Json* result, const Json*) mutable {
    if (result) {
      for (const auto& cookie : result->value("cookies", Json::array())) {
        std::string domain = cookie.value("domain", "");
        // A cookie domain such as ".example.com" becomes "example.com", the same form as the hosts
        // above.
        if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
        if (!domain.empty()) hosts.insert(domain);
      }
    }
    finish(std::move(hosts));
  });
}

// Every kind of data the records' origins hold (cookies, storage of every kind, caches) is cleared
// through a short-lived page of its own, whether or not a view is open: the browser's own session
// refuses per-origin clearing. The completion runs once the browser has answered every command.
void ChromiumEngine::removeData(const std::set<std::string>& dataTypes, const std::vector<WebsiteDataRecord>& records,
                                std::function<void()> completion) {
  (void)dataTypes;
  // A browser that is not running has no data: each start has a fresh profile.
  if (!connection_->isRunning() || records.empty()) return completeLater(std::move(completion));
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
  // Forgotten before clearing, so the next fetch omits them even if a clearing command fails.
  for (const auto& origin : targets) connection_->forgetOrigin(origin);
  // The callbacks hold the connection weakly, so a pending clearing does not keep it alive.
  std::weak_ptr<ChromiumConnection> weak = connection_;
  connection_->send("Target.createTarget", {{"url", "about:blank"}}, {}, [weak, targets, completion](const Json* result,
                                                                                                    const Json*) {
    auto connection = weak.lock();
    // Without a target nothing needs closing: the completion runs at once.
    if (!connection || !result || !result->contains("targetId")) return completion ? completion() : void();
    const std::string targetId = (*result)["targetId"].get<std::string>();
    connection->send(
        "Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {},
        [weak, targets, completion, targetId](const Json* result, const Json*) {
          auto connection = weak.lock();
          if (!connection) return;
          auto close = [weak, targetId, completion] {
            // The close is sent without waiting for its reply; the completion runs right after.
            if (auto connection = weak.lock()) connection->send("Target.closeTarget", {{"targetId", targetId}}, {}, nullptr);
            if (completion) completion();
          };
          if (!result || !result->contains("sessionId")) return close();
          const std::string session = (*result)["sessionId"].get<std::string>();
          // One count per origin plus one for the cache: two origins start it at 3, and the third
          // reply closes the target whether or not any command failed.
          auto remaining = std::make_shared<size_t>(targets.size() + 1);
          auto done = [remaining, close](const Json*, const Json*) {
            if (--*remaining == 0) close();
          };
          for (const auto& origin : targets) {
            connection->send("Storage.clearDataForOrigin", {{"origin", origin}, {"storageTypes", "all"}}, session, done);
          }
          // The HTTP cache is not kept per origin.
          connection->send("Network.clearBrowserCache", Json::object(), session, done);
        });
  });
}

void ChromiumEngine::networkCutOffChanged(bool cutOff) { connection_->applyNetworkCutOff(cutOff); }

// The default deadline gives the browser three seconds to close before it is killed.
void ChromiumEngine::shutdown() { shutdown(std::chrono::steady_clock::now() + std::chrono::seconds(3)); }

void ChromiumEngine::shutdown(std::chrono::steady_clock::time_point deadline) { connection_->shutdown(deadline); }

bool ChromiumEngine::browserAvailable() { return BrowserProcess::findExecutable().has_value(); }

bool ChromiumEngine::isBrowserRunning() const { return connection_->isRunning(); }

std::vector<pid_t> ChromiumEngine::browserProcesses() const { return connection_->processes(); }

size_t ChromiumEngine::browserProportionalBytes() const { return connection_->proportionalBytes(); }

}  // namespace web
