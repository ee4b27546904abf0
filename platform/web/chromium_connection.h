#pragma once
// The engine's link to its browser: starts the browser on first use and again after it has
// stopped, numbers the commands sent over the pipe, hands each reply to its waiter and each event
// to the page whose session it names. Main thread, except what the pipe's reader thread posts.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/browser_process.h"
#include "platform/web/devtools_values.h"

namespace web {

class ChromiumPage;

class ChromiumConnection : public std::enable_shared_from_this<ChromiumConnection> {
 public:
  using Reply = std::function<void(const Json* result, const Json* error)>;

  explicit ChromiumConnection(BrowserOptions options = {}) : options_(options) {}
  ~ChromiumConnection();

  // Starts the browser when it is not running: nothing when it runs, else why it cannot (a missing
  // browser is told once on the console). A browser that stopped by itself is first reported.
  std::optional<std::string> ensureStarted();
  bool isRunning() const { return process_.isRunning(); }
  std::vector<pid_t> processes() const { return process_.processes(); }
  size_t proportionalBytes() const { return process_.proportionalBytes(); }

  // Sends a command; the reply (or an error when the browser is gone) comes on the main queue.
  void send(const std::string& method, Json params, const std::string& sessionId, Reply reply);

  // Every page made on this link: a page whose target is still opening has no session yet, and
  // the device's network going still reaches it.
  void track(std::weak_ptr<ChromiumPage> page);

  // Events of `sessionId` go to `page`.
  void attach(const std::string& sessionId, std::weak_ptr<ChromiumPage> page) { sessions_[sessionId] = std::move(page); }
  void detach(const std::string& sessionId) { sessions_.erase(sessionId); }

  // Origins whose documents were shown since the browser started: the data store's records.
  void noteOrigin(const std::string& origin) {
    if (!origin.empty()) origins_.insert(origin);
  }
  const std::set<std::string>& origins() const { return origins_; }
  void forgetOrigin(const std::string& origin) { origins_.erase(origin); }

  // The device's network cut off or given back: sent to every page and frame session. The browser
  // applies offline conditions only to sessions whose network domain is on, so it is on while off.
  void applyNetworkCutOff(bool cutOff);
  // The commands that bring a new session to the device's network state (none while it is on).
  static std::vector<std::pair<std::string, Json>> networkCutOffCommands(bool cutOff);

  // After shutdown nothing of the app runs: replies still awaited are dropped unanswered.
  void shutdown(std::chrono::steady_clock::time_point deadline);

  static std::string noBrowserText();

 private:
  void dispatch(const std::string& text);
  // The browser's end of the pipe closed: reap it, say why in one line and fail every page.
  void browserGone(int generation);

  BrowserOptions options_;
  BrowserProcess process_;
  int generation_ = 0;
  int nextId_ = 0;
  std::map<int, Reply> pending_;
  std::map<std::string, std::weak_ptr<ChromiumPage>> sessions_;
  std::vector<std::weak_ptr<ChromiumPage>> pages_;
  std::set<std::string> origins_;
  bool toldMissing_ = false;
  bool stopped_ = false;
};

}  // namespace web
