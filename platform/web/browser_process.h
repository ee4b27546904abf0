#pragma once
// One headless Chromium driven over the DevTools pipe: the browser reads commands on its fd 3 and
// writes replies and events on its fd 4, each message a JSON text ended by a NUL byte. Never a
// debugging port, which any local process could take over. Messages are read on one reader thread
// and handed, whole, to the receiver given at start (which must not block). Sending is
// thread-safe. stop() closes the browser, joins the reader and reaps the process.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace web {

class BrowserProcess {
 public:
  using Receiver = std::function<void(std::string message)>;
  // Called once on the reader thread when the pipe ends (the browser quit or was stopped).
  using Closed = std::function<void()>;

  BrowserProcess() = default;
  ~BrowserProcess();
  BrowserProcess(const BrowserProcess&) = delete;
  BrowserProcess& operator=(const BrowserProcess&) = delete;

  // The browser to run: the "web_browser" setting when given, else the first of
  // chromium-headless-shell, chromium, chromium-browser found on PATH. Nothing when none is.
  static std::optional<std::filesystem::path> findExecutable();
  // The package that brings the browser.
  static constexpr const char* kPackage = "chromium-headless-shell";

  // Starts the browser with a fresh private profile folder under `profileParent`. The sandbox
  // stays on unless the program runs as root. False (with `error` set) when it cannot start.
  bool start(const std::filesystem::path& executable, const std::filesystem::path& profileParent, Receiver receiver,
             Closed closed, std::string* error);
  bool isRunning() const { return running_.load(); }
  // Sends one message; false when the pipe is gone.
  bool send(const std::string& message);
  // Asks the browser to close, waits a short while (never past `deadline`), then ends its process
  // group; joins the reader and removes the profile folder. Safe to call twice.
  void stop(std::chrono::steady_clock::time_point deadline);
  void stop() { stop(std::chrono::steady_clock::now() + std::chrono::seconds(3)); }
  pid_t pid() const { return pid_; }
  // Resident memory of the browser and its helpers, in bytes (0 when unknown).
  size_t residentBytes() const;

 private:
  void readLoop(Receiver receiver, Closed closed);

  pid_t pid_ = -1;
  int writeFd_ = -1;
  int readFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::mutex writeMutex_;
  std::thread reader_;
  std::atomic<bool> running_{false};
  // Set by stop(): the reader hands nothing more on.
  std::atomic<bool> stopping_{false};
  std::filesystem::path profile_;
};

}  // namespace web
