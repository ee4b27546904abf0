#pragma once
// One headless Chromium driven over the DevTools pipe (devtools_pipe.h): the browser reads commands
// on its fd 3 and writes replies and events on its fd 4. Never a debugging port, which any local
// process could take over. The sandbox and site isolation are on. A program running as root
// starts the browser as the unprivileged system user kBrowserUser, whose private profile folder is
// made for it and removed at stop(); one left behind by a program that crashed is removed by the
// next start.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/devtools_pipe.h"

namespace web {

// How the browser runs. The sandbox is on everywhere the app runs; only benchmarks measure it off.
struct BrowserOptions {
  bool sandbox = true;
};

class BrowserProcess {
 public:
  using Receiver = DevToolsPipe::Receiver;
  using Closed = DevToolsPipe::Closed;

  BrowserProcess() = default;
  ~BrowserProcess();
  BrowserProcess(const BrowserProcess&) = delete;
  BrowserProcess& operator=(const BrowserProcess&) = delete;

  // The browser to run: the "web_browser" setting when given, else the first of
  // chromium-headless-shell, chromium, chromium-browser found on PATH. Nothing when none is.
  static std::optional<std::filesystem::path> findExecutable();
  // The program a distribution's one-line wrapper script runs (`/usr/lib/x/browser "$@"`, with
  // or without exec), so the process watched is the browser itself and its end reads as the
  // browser's own (a wrapper that waits would turn "killed by signal 9" into "exited with status
  // 137"). Anything else is returned unchanged.
  static std::filesystem::path resolveWrapper(const std::filesystem::path& executable);
  // Removes the profile folders under `parent` that browsers of programs no longer running left
  // behind (a crash leaves cookies and history there): only folders owned by `owner` and named
  // for a process that has ended.
  static void removeStaleProfiles(const std::filesystem::path& parent, uid_t owner);
  // The package that brings the browser.
  static constexpr const char* kPackage = "chromium-headless-shell";
  // The system user the browser runs as when the program runs as root (scripts/install-deps.sh).
  static constexpr const char* kBrowserUser = "lumora-browser";

  // Starts the browser with a fresh private profile folder (under `profileParent`, or under the
  // system's temporary folder when it runs as kBrowserUser). False (with `error` set) when it
  // cannot start. `closed` runs on the reader thread when the browser's end of the pipe closes.
  bool start(const std::filesystem::path& executable, const std::filesystem::path& profileParent, Receiver receiver,
             Closed closed, std::string* error, BrowserOptions options = {});
  bool isRunning() const { return pid_ > 0 && pipe_.isOpen(); }
  // Whether a browser was started and not yet stopped.
  bool isStarted() const { return pid_ > 0; }
  // Sends one message; false when the pipe is gone.
  bool send(const std::string& message) { return pipe_.send(message); }
  // Asks the browser to close, waits a short while (never past `deadline`), then ends its process
  // group; joins the reader, reaps the process and removes the profile folder. Safe to call twice.
  // Returns how the browser ended ("exited with status 0", "killed by signal 9"), empty when no
  // browser was running.
  std::string stop(std::chrono::steady_clock::time_point deadline);
  std::string stop() { return stop(std::chrono::steady_clock::now() + std::chrono::seconds(3)); }
  pid_t pid() const { return pid_; }
  // The browser and its helpers (zygotes, renderers, utilities), by process id.
  std::vector<pid_t> processes() const;
  // Proportional set size of those processes in bytes, so shared pages count once (0 when unknown).
  size_t proportionalBytes() const;

 private:
  pid_t pid_ = -1;
  DevToolsPipe pipe_;
  std::filesystem::path profile_;
};

}  // namespace web
