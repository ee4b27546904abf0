#pragma once
// Internal: the engine under URLSession. One I/O thread drives every transfer through a curl multi
// handle fed by a command list; it applies the idle, whole-transfer and size limits and hands each
// outcome and progress report to the session's callback queue. Only url_session*.cpp include this.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "platform/core/clock.h"
#include "platform/core/shutdown.h"
#include "platform/foundation/url_session.h"

namespace foundation {

struct URLSessionTask::Shared {
  std::mutex mutex;
  State state = State::suspended;
  bool isDownload = false;
  bool cancelled = false;
  bool finishing = false;  // the outcome is on its way to the callback queue
  bool delivered = false;
  bool counted = false;  // counted among the session's open tasks
  std::optional<HTTPURLResponse> response;
  std::optional<core::Error> error;
  std::int64_t received = 0;
  std::int64_t expected = -1;
  DataTaskCompletion dataCompletion;
  DownloadTaskCompletion downloadCompletion;
};

struct URLSession::Inner {
  std::mutex mutex;
  bool invalidated = false;  // invalidateAndCancel: nothing more is delivered
  bool refusingTasks = false;
  bool invalidationSent = false;
  size_t openTasks = 0;  // resumed and not yet delivered
  std::map<std::uint64_t, std::weak_ptr<URLSessionTask>> tasks;
  // The session keeps its delegate until it has been invalidated, as the platform does, so a
  // download outlives the screen that started it.
  std::shared_ptr<URLSessionDelegate> retainedDelegate;
};

// One I/O thread for every session: a curl multi handle fed through a command list.
class URLSessionEngine {
 public:
  // What the I/O thread hands back for one finished transfer.
  struct Outcome {
    std::optional<Data> data;
    std::optional<std::filesystem::path> file;
    std::optional<HTTPURLResponse> response;
    core::OptionalError error;
  };
  // Bytes written to a download's file and not yet reported. One report at a time waits on the
  // callback queue; bytes that arrive meanwhile join it. A report goes when the whole percentage
  // changes (every MiB when the length is unknown) and once more at the end: a report per read
  // woke the delegate's queue hundreds of times a second on a fast link, a quarter of the
  // throughput.
  struct ProgressMeter {
    std::mutex mutex;
    std::int64_t unreported = 0;
    std::int64_t total = 0;
    std::int64_t expected = -1;
    std::int64_t told = -1;  // the total when progress was last told; -1: never
    bool posted = false;
    bool worthTelling() const {
      if (told < 0) return true;
      if (expected > 0) return total * 100 / expected != told * 100 / expected;
      return total - told >= (std::int64_t{1} << 20);
    }
  };
  struct Transfer {
    std::shared_ptr<URLSession> session;
    std::shared_ptr<URLSessionTask> task;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    std::string body;
    Data data;
    std::FILE* file = nullptr;
    std::filesystem::path filePath;
    // Why writing the download's file failed (errno), 0 while it has not.
    int writeErrno = 0;
    std::shared_ptr<ProgressMeter> progress = std::make_shared<ProgressMeter>();
    std::vector<HTTPHeaderField> responseHeaders;
    core::Duration started{};
    core::Duration lastActivity{};
    core::Duration idleTimeout{};
    core::Duration resourceTimeout{};
    // A data task's cap on the bytes it holds; -1 for downloads, which go to a file.
    std::int64_t maximumBytes = -1;
    bool overCap = false;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
  };

  static URLSessionEngine& instance();
  // After shutdown has begun a new transfer is dropped: it never starts and never completes.
  void start(std::shared_ptr<Transfer> transfer);
  void cancel(std::uint64_t identifier);
  // The shutdown step: every transfer is dropped without a completion (their queues take no work
  // by now), temporary files are removed, the I/O thread is joined and the connections it kept
  // alive are closed, so local servers see them go before they stop.
  bool stopForShutdown(core::ShutdownDeadline deadline);
  // The device's network cut off: transfers in flight end with the offline error, new ones fail.
  void setCutOff(bool cutOff);
  bool isCutOff() const { return cutOff_; }

  static void finish(const std::shared_ptr<URLSession>& session,
                     const std::shared_ptr<URLSessionTask>& task, Outcome outcome);
  static void deliverOutcome(const std::shared_ptr<URLSession>& session,
                             const std::shared_ptr<URLSessionTask>& task, Outcome outcome);
  static void postProgress(const std::shared_ptr<URLSession>& session,
                           const std::shared_ptr<URLSessionTask>& task,
                           const std::shared_ptr<ProgressMeter>& meter, std::int64_t written,
                           std::int64_t total, std::int64_t expected, bool atEnd = false);
  static void taskClosed(const std::shared_ptr<URLSession>& session);

  // Drops every transfer without a word and waits until the I/O thread has let go of them, so a
  // new run (a new test) starts with no transfer reading the old one's clock or files.
  // After a shutdown, a new run starts taking transfers again.
  void dropAll();

 private:
  URLSessionEngine();

  void run();
  // Takes every active transfer off the I/O thread without a completion; removes their files.
  std::vector<std::shared_ptr<Transfer>> dropActive();
  bool begin(const std::shared_ptr<Transfer>& t);
  void end(CURL* easy, Outcome outcome);
  static void release(Transfer& t);

  static size_t onWrite(char* ptr, size_t size, size_t count, void* user);
  static size_t onHeader(char* ptr, size_t size, size_t count, void* user);
  static int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                        curl_off_t ulnow);

  std::mutex mutex_;
  std::vector<std::shared_ptr<Transfer>> adds_;
  std::vector<std::uint64_t> cancels_;
  std::uint64_t dropRequested_ = 0;
  std::uint64_t dropDone_ = 0;
  std::condition_variable dropped_;
  CURLM* multi_ = nullptr;  // replaced only while the I/O thread is not running
  std::thread io_;
  bool running_ = false;
  bool stopRequested_ = false;
  bool closed_ = false;  // shutdown: no transfer starts
  std::condition_variable stoppedCv_;
  std::atomic<bool> cutOff_{false};
  std::vector<std::shared_ptr<Transfer>> leftovers_;  // dropped at shutdown, released by the step
  std::map<CURL*, std::shared_ptr<Transfer>> active_;  // I/O thread only
};

}  // namespace foundation
