#pragma once
// URLSession on libcurl: one I/O thread drives every transfer (multi interface). Completions and
// delegate calls run on the session's callback queue (a serial background queue, never the main
// queue). Only http and https URLs are requested; TLS peers are verified.
// At process shutdown (platform/core/shutdown.h) every transfer is dropped without a completion or
// delegate call, cancelled ones included, and the I/O thread is joined.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/dispatch.h"
#include "platform/core/error.h"
#include "platform/foundation/data.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_error.h"
#include "platform/foundation/url_request.h"

namespace foundation {

class HTTPURLResponse {
 public:
  HTTPURLResponse(URL url, int statusCode, std::vector<HTTPHeaderField> headers)
      : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headers)) {}

  const URL& url() const { return url_; }
  int statusCode() const { return statusCode_; }
  const std::vector<HTTPHeaderField>& allHeaderFields() const { return headers_; }
  // Case-insensitive lookup.
  std::optional<std::string> value(std::string_view field) const;
  // Content-Length, or -1 when unknown.
  std::int64_t expectedContentLength() const;

 private:
  URL url_;
  int statusCode_;
  std::vector<HTTPHeaderField> headers_;
};

using URLResponse = HTTPURLResponse;

class URLSessionConfiguration {
 public:
  static URLSessionConfiguration defaultConfiguration() { return {}; }
  // Seconds without new bytes; a request whose own timeoutInterval differs from the default uses
  // its own.
  double timeoutIntervalForRequest = 60.0;
  // Seconds for the whole transfer.
  double timeoutIntervalForResource = 7 * 24 * 3600.0;
  // Seconds for the whole transfer of a data task, when shorter than the above: its reply is held
  // in memory, so a body dripped in a byte at a time must not keep it open for days.
  double timeoutIntervalForReply = 5 * 60.0;
  // Added to every request unless the request sets the field itself.
  std::vector<HTTPHeaderField> httpAdditionalHeaders;
};

class URLSession;
class URLSessionTask;
class URLSessionDownloadTask;

// Delegate of a session. The session holds it until the session has been invalidated (after
// didBecomeInvalidWithError), then lets it go; a session that is dropped without invalidation
// releases it with itself.
class URLSessionDelegate {
 public:
  virtual ~URLSessionDelegate() = default;
  // Called only when bytes arrived. totalBytesExpectedToWrite is <= 0 when the size is unknown.
  virtual void didWriteData(URLSession& /*session*/, URLSessionDownloadTask& /*task*/,
                            std::int64_t /*bytesWritten*/, std::int64_t /*totalBytesWritten*/,
                            std::int64_t /*totalBytesExpectedToWrite*/) {}
  // The file lives in the private temporary folder and is removed when this call returns:
  // move or copy it here. Also called for HTTP error statuses (the body is the file).
  virtual void didFinishDownloadingTo(URLSession& /*session*/, URLSessionDownloadTask& /*task*/,
                                      const URL& /*location*/) {}
  // Last call for every task: nothing on success, the error otherwise (cancelled too).
  virtual void didCompleteWithError(URLSession& /*session*/, URLSessionTask& /*task*/,
                                    const core::OptionalError& /*error*/) {}
  // The session finished invalidating; no call follows.
  virtual void didBecomeInvalidWithError(URLSession& /*session*/,
                                         const core::OptionalError& /*error*/) {}
};

class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
 public:
  enum class State { running, suspended, canceling, completed };

  virtual ~URLSessionTask();
  URLSessionTask(const URLSessionTask&) = delete;
  URLSessionTask& operator=(const URLSessionTask&) = delete;

  // Starts a suspended task; no effect otherwise.
  void resume();
  // The task completes once with the cancelled error (unless it already completed), then never
  // calls again. After shutdown has begun it does not complete at all.
  void cancel();
  State state() const;
  std::uint64_t taskIdentifier() const { return identifier_; }
  const URLRequest& originalRequest() const { return request_; }
  std::optional<HTTPURLResponse> response() const;
  std::optional<core::Error> error() const;
  std::int64_t countOfBytesReceived() const;
  std::int64_t countOfBytesExpectedToReceive() const;

 protected:
  URLSessionTask(std::weak_ptr<URLSession> session, URLRequest request, std::uint64_t identifier);

 private:
  friend class URLSession;
  friend class URLSessionEngine;
  struct Shared;
  std::weak_ptr<URLSession> session_;
  URLRequest request_;
  std::uint64_t identifier_;
  std::shared_ptr<Shared> shared_;
};

class URLSessionDataTask : public URLSessionTask {
 public:
  using URLSessionTask::URLSessionTask;
};

class URLSessionDownloadTask : public URLSessionTask {
 public:
  using URLSessionTask::URLSessionTask;
};

using DataTaskCompletion = std::function<void(const std::optional<Data>& data,
                                              const std::optional<HTTPURLResponse>& response,
                                              const core::OptionalError& error)>;
// The file is removed when the completion returns.
using DownloadTaskCompletion = std::function<void(const std::optional<URL>& location,
                                                  const std::optional<HTTPURLResponse>& response,
                                                  const core::OptionalError& error)>;

// The most a data task holds for one reply (after decompression): the maximum_reply_bytes setting,
// else 16 MiB. A longer reply fails with kURLErrorDataLengthExceedsMaximum.
inline constexpr std::int64_t kDefaultMaximumReplyBytes = 16 * 1024 * 1024;
std::int64_t maximumReplyBytes();

// A reply whose status is not 2xx is a failure: its error (bad server response, naming the status),
// or nothing for a 2xx reply or when there is no response to look at.
core::OptionalError statusError(const std::optional<HTTPURLResponse>& response);

// The serial queue where clients decode replies, so a big reply never holds up the session's
// delivery queue and only one reply is decoded at a time.
std::shared_ptr<core::DispatchQueue> replyDecodingQueue();
// The same completion, run on replyDecodingQueue() with its own copy of the outcome.
DataTaskCompletion onReplyDecodingQueue(DataTaskCompletion completion);

// The device without a network (the console's `network off`): while cut off, every transfer in
// flight fails with kURLErrorNotConnectedToInternet and a task resumed meanwhile fails the same way
// at once, without a connection. Thread-safe; a test reset gives the network back.
void setNetworkCutOff(bool cutOff);
bool networkCutOff();

class URLSession : public std::enable_shared_from_this<URLSession> {
 public:
  // The shared session: default configuration, no delegate, its own serial callback queue.
  static std::shared_ptr<URLSession> shared();
  // A session with a delegate and the queue its calls run on (a new serial queue when none).
  static std::shared_ptr<URLSession> make(
      URLSessionConfiguration configuration = URLSessionConfiguration::defaultConfiguration(),
      std::shared_ptr<URLSessionDelegate> delegate = nullptr,
      std::shared_ptr<core::DispatchQueue> delegateQueue = nullptr);

  ~URLSession();
  URLSession(const URLSession&) = delete;
  URLSession& operator=(const URLSession&) = delete;

  // Tasks start suspended; call resume().
  std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, DataTaskCompletion completion);
  std::shared_ptr<URLSessionDataTask> dataTask(const URL& url, DataTaskCompletion completion);
  // Without a completion, outcome and progress go to the delegate.
  std::shared_ptr<URLSessionDownloadTask> downloadTask(URLRequest request,
                                                       DownloadTaskCompletion completion = nullptr);

  // Cancels every task; after this no completion or delegate call is made, other than the
  // final didBecomeInvalidWithError. Later tasks never start. The shared session ignores it.
  void invalidateAndCancel();
  // Lets started tasks finish, then didBecomeInvalidWithError; later tasks never start.
  void finishTasksAndInvalidate();

  const URLSessionConfiguration& configuration() const { return configuration_; }
  const std::shared_ptr<core::DispatchQueue>& delegateQueue() const { return queue_; }
  std::shared_ptr<URLSessionDelegate> delegate() const { return delegate_.lock(); }

 private:
  URLSession(URLSessionConfiguration configuration, std::weak_ptr<URLSessionDelegate> delegate,
             std::shared_ptr<core::DispatchQueue> queue, bool isShared);
  friend class URLSessionTask;
  friend class URLSessionEngine;
  struct Inner;
  void releaseDelegate();

  URLSessionConfiguration configuration_;
  std::weak_ptr<URLSessionDelegate> delegate_;
  bool hasDelegate_;
  std::shared_ptr<core::DispatchQueue> queue_;
  bool isShared_;
  std::shared_ptr<Inner> inner_;
};

}  // namespace foundation
