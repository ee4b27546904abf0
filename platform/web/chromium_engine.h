#pragma once
// The host engine: every web view is a page (a target) in one headless Chromium, started on first
// use and driven over the DevTools pipe (browser_process.h). Replies and events are read on the
// pipe's reader thread and handled on the main queue. When no browser is installed, loads fail
// through the navigation delegate and one console line names the package to install.
//
// Files: the pipe (devtools_pipe.h), the browser process (browser_process.h), the link with its
// replies and sessions (chromium_connection.h), a page (chromium_page.h), its picture
// (page_picture.h) and the meaning of the browser's answers (devtools_values.h).
//
// Mapping: load = Page.navigate, start = Page.frameStartedNavigating (or the load itself while the
// browser starts or the page opens), commit = Page.frameNavigated, finish = the main frame's
// "load" lifecycle event (never for the engine's error page), address =
// frameNavigated / navigatedWithinDocument, evaluate = Runtime.evaluate by value with a user
// gesture, page messages = a binding plus a document-start shim defining
// window.webkit.messageHandlers in every frame, policies = Fetch on document requests and
// responses while the delegate decides them (otherwise a failed load's reason comes with the
// answer to Page.navigate, and a failed reload's is not known), alerts =
// Page.javascriptDialogOpening, data = Storage.clearDataForOrigin per origin seen, frames of other
// sites = auto-attached sessions of their own, a stopped browser = a terminated content process.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/web/browser_process.h"
#include "platform/web/engine.h"

namespace web {

class ChromiumConnection;

class ChromiumEngine : public Engine {
 public:
  ChromiumEngine();
  // Benchmarks compare the browser with its sandbox off; the app never asks for that.
  explicit ChromiumEngine(BrowserOptions options);
  ~ChromiumEngine() override;

  std::unique_ptr<Page> makePage(PageClient& client, const WebViewConfiguration& configuration) override;
  void fetchDataRecords(const std::set<std::string>& dataTypes,
                        std::function<void(std::vector<WebsiteDataRecord>)> completion) override;
  void removeData(const std::set<std::string>& dataTypes, const std::vector<WebsiteDataRecord>& records,
                  std::function<void()> completion) override;
  // Closes the browser, joins its reader thread and reaps the process. Main thread.
  void shutdown() override;
  // The same within a deadline (the platform's shutdown order): a browser that has not closed by
  // then is killed.
  void shutdown(std::chrono::steady_clock::time_point deadline);
  void networkCutOffChanged(bool cutOff) override;

  // Whether a browser could be found (nothing is started by asking).
  static bool browserAvailable();
  bool isBrowserRunning() const;
  // The browser's processes (none when not running).
  std::vector<pid_t> browserProcesses() const;
  // Proportional set size of the browser's processes in bytes (0 when not running).
  size_t browserProportionalBytes() const;

 private:
  std::shared_ptr<ChromiumConnection> connection_;
};

}  // namespace web
