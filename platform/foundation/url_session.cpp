/*
 * Runs data and download tasks on sessions. A task resumes by registering in its session's shared
 * state and handing a Transfer to the engine, and outcomes reach the session's queue through the
 * engine. A task's state lives in a mutex-guarded Shared block and the session's bookkeeping in
 * Inner: open-task count, task map and invalidation flags. Where both mutexes are held, the
 * session mutex is always taken first. Invalidation either cancels the registered tasks or waits
 * for open ones, and these paths notify the delegate at most once before releasing it.
 */
#include "platform/foundation/url_session.h"

#include <atomic>
#include <cstdlib>

#include "platform/foundation/settings.h"
#include "platform/foundation/url_session_engine.h"

namespace foundation {

std::optional<std::string> HTTPURLResponse::value(std::string_view field) const {
  for (const auto& h : headers_)
    if (equalsIgnoringCase(h.name, field)) return h.value;
  return std::nullopt;
}

// -1 means unknown: the header is missing, empty, has trailing text ("12abc") or is negative.
std::int64_t HTTPURLResponse::expectedContentLength() const {
  auto length = value("Content-Length");
  if (!length || length->empty()) return -1;
  char* end = nullptr;
  long long v = std::strtoll(length->c_str(), &end, 10);
  return (end && *end == '\0' && v >= 0) ? v : -1;
}

namespace {

// Starts at 1 and increments atomically, so tasks made on any thread get distinct identifiers.
std::atomic<std::uint64_t> nextTaskIdentifier{1};

}  // namespace

// For example, "1048576" is used as is, while "0", "-5", "1e6" or "" fall back to the default.
std::int64_t maximumReplyBytes() {
  auto text = Settings::shared().find(setting::kMaximumReplyBytes);
  if (!text || text->empty()) return kDefaultMaximumReplyBytes;
  char* end = nullptr;
  long long value = std::strtoll(text->c_str(), &end, 10);
  // A value that is not a positive whole number keeps the default rather than lifting the cap.
  if (!end || *end != '\0' || value <= 0) return kDefaultMaximumReplyBytes;
  return static_cast<std::int64_t>(value);
}

// No response means no error. A 204 passes, while a 304 or 404 gives bad-server-response with the
// status in the text, such as "...status 404.".
core::OptionalError statusError(const std::optional<HTTPURLResponse>& response) {
  if (!response) return std::nullopt;
  int status = response->statusCode();
  if (status >= 200 && status < 300) return std::nullopt;
  return core::Error{kURLErrorDomain, kURLErrorBadServerResponse,
                     "The server replied with HTTP status " + std::to_string(status) + "."};
}

std::shared_ptr<core::DispatchQueue> replyDecodingQueue() {
  // Lives for the process: a reply may still be handed over while the program exits.
  static auto* queue = new std::shared_ptr<core::DispatchQueue>(
      core::DispatchQueue::makeSerial("lumora.reply-decoding"));
  return *queue;
}

// The queued block copies data, response and error, since the references passed in need not
// outlive the call.
DataTaskCompletion onReplyDecodingQueue(DataTaskCompletion completion) {
  return [completion = std::move(completion)](const std::optional<Data>& data,
                                              const std::optional<HTTPURLResponse>& response,
                                              const core::OptionalError& error) {
    replyDecodingQueue()->async([completion, data, response, error] { completion(data, response, error); });
  };
}

URLSessionTask::URLSessionTask(std::weak_ptr<URLSession> session, URLRequest request,
                               std::uint64_t identifier)
    : session_(std::move(session)),
      request_(std::move(request)),
      identifier_(identifier),
      shared_(std::make_shared<Shared>()) {}

URLSessionTask::~URLSessionTask() = default;

void URLSessionTask::resume() {
  auto session = session_.lock();
  if (!session) return;
  {
    std::lock_guard lock(shared_->mutex);
    // Only a suspended task that is not cancelled starts, so a second resume does nothing.
    if (shared_->state != State::suspended || shared_->cancelled) return;
    shared_->state = State::running;
  }
  {
    std::lock_guard lock(session->inner_->mutex);
    // A session that is invalidated or winding down takes no new task. The task is marked
    // completed and delivered, so a later cancel returns at once, and resume calls no completion.
    if (session->inner_->invalidated || session->inner_->refusingTasks) {
      std::lock_guard taskLock(shared_->mutex);
      shared_->state = State::completed;
      shared_->delivered = true;
      return;
    }
    // The task is counted and mapped under the session mutex. counted tells cancel the count is
    // already taken.
    ++session->inner_->openTasks;
    session->inner_->tasks[identifier_] = weak_from_this();
    std::lock_guard taskLock(shared_->mutex);
    shared_->counted = true;
  }
  auto self = shared_from_this();
  // Only http and https are ever fetched; anything else fails before a socket is opened.
  if (!request_.url.isHTTP() || request_.url.host().empty()) {
    URLSessionEngine::finish(session, self,
                             URLSessionEngine::Outcome{{}, {}, {}, urlError(kURLErrorUnsupportedURL)});
    return;
  }
  // No network: it fails at once, and no server hears of it.
  if (networkCutOff()) {
    URLSessionEngine::finish(session, self,
                             URLSessionEngine::Outcome{{}, {}, {}, urlError(kURLErrorNotConnectedToInternet)});
    return;
  }
  auto transfer = std::make_shared<URLSessionEngine::Transfer>();
  transfer->session = session;
  transfer->task = self;
  // Only data tasks get the reply cap, read fresh from the settings on each resume.
  if (!shared_->isDownload) transfer->maximumBytes = maximumReplyBytes();
  URLSessionEngine::instance().start(std::move(transfer));
}

void URLSessionTask::cancel() {
  bool send = false;
  {
    std::lock_guard lock(shared_->mutex);
    // A task that is already delivered or cancelled ignores further cancels.
    if (shared_->delivered || shared_->cancelled) return;
    shared_->cancelled = true;
    shared_->state = State::canceling;
    // When the outcome is already queued, its delivery turns into the cancelled error.
    send = !shared_->finishing;
    shared_->finishing = true;
  }
  auto session = session_.lock();
  if (!session) return;
  URLSessionEngine::instance().cancel(identifier_);
  if (send) {
    auto self = shared_from_this();
    {
      std::lock_guard lock(session->inner_->mutex);
      std::lock_guard taskLock(shared_->mutex);
      // A task cancelled before resume was never counted, so it is counted here and stays open
      // while its cancelled outcome is queued.
      if (!shared_->counted) {
        shared_->counted = true;
        ++session->inner_->openTasks;
      }
    }
    // The cancelled outcome goes through the session queue, like any other delivery.
    session->queue_->async([session, self] {
      URLSessionEngine::deliverOutcome(session, self,
                                       URLSessionEngine::Outcome{{}, {}, {}, urlError(kURLErrorCancelled)});
    });
  }
}

URLSessionTask::State URLSessionTask::state() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state;
}

std::optional<HTTPURLResponse> URLSessionTask::response() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->response;
}

std::optional<core::Error> URLSessionTask::error() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->error;
}

std::int64_t URLSessionTask::countOfBytesReceived() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->received;
}

std::int64_t URLSessionTask::countOfBytesExpectedToReceive() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->expected;
}

URLSession::URLSession(URLSessionConfiguration configuration,
                       std::weak_ptr<URLSessionDelegate> delegate,
                       std::shared_ptr<core::DispatchQueue> queue, bool isShared)
    : configuration_(std::move(configuration)),
      delegate_(std::move(delegate)),
      hasDelegate_(!delegate_.expired()),
      queue_(std::move(queue)),
      isShared_(isShared),
      inner_(std::make_shared<Inner>()) {}

URLSession::~URLSession() = default;

std::shared_ptr<URLSession> URLSession::shared() {
  // Never destroyed: a reply being decoded while the program exits may still start a request.
  static auto* session = new std::shared_ptr<URLSession>(
      new URLSession(URLSessionConfiguration::defaultConfiguration(), {},
                     core::DispatchQueue::makeSerial("lumora.urlsession.shared"), true));
  return *session;
}

std::shared_ptr<URLSession> URLSession::make(URLSessionConfiguration configuration,
                                             std::shared_ptr<URLSessionDelegate> delegate,
                                             std::shared_ptr<core::DispatchQueue> delegateQueue) {
  // A session made without a queue gets its own serial queue.
  if (!delegateQueue) delegateQueue = core::DispatchQueue::makeSerial("lumora.urlsession.delegate");
  auto session = std::shared_ptr<URLSession>(
      new URLSession(std::move(configuration), delegate, std::move(delegateQueue), false));
  // delegate_ is only weak, so the session holds a strong copy here until releaseDelegate drops it
  // at invalidation.
  session->inner_->retainedDelegate = std::move(delegate);
  return session;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request,
                                                         DataTaskCompletion completion) {
  auto task = std::shared_ptr<URLSessionDataTask>(
      new URLSessionDataTask(weak_from_this(), std::move(request), nextTaskIdentifier++));
  task->shared_->dataCompletion = std::move(completion);
  return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URL& url,
                                                         DataTaskCompletion completion) {
  return dataTask(URLRequest(url), std::move(completion));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTask(URLRequest request,
                                                                 DownloadTaskCompletion completion) {
  auto task = std::shared_ptr<URLSessionDownloadTask>(
      new URLSessionDownloadTask(weak_from_this(), std::move(request), nextTaskIdentifier++));
  // resume reads this flag and then applies no reply cap.
  task->shared_->isDownload = true;
  task->shared_->downloadCompletion = std::move(completion);
  return task;
}

void URLSession::invalidateAndCancel() {
  // The shared session cannot be invalidated, and this call does nothing for it.
  if (isShared_) return;
  std::vector<std::shared_ptr<URLSessionTask>> tasks;
  {
    std::lock_guard lock(inner_->mutex);
    if (inner_->invalidated) return;
    inner_->invalidated = true;
    inner_->refusingTasks = true;
    // Tasks are collected under the lock and cancelled after it is released, because cancel locks
    // the session mutex itself.
    for (auto& [id, weak] : inner_->tasks)
      if (auto task = weak.lock()) tasks.push_back(task);
    inner_->tasks.clear();
  }
  for (auto& task : tasks) task->cancel();
  auto self = shared_from_this();
  queue_->async([self] {
    {
      std::lock_guard lock(self->inner_->mutex);
      // invalidationSent makes the delegate call happen once across both invalidation paths.
      if (self->inner_->invalidationSent) return;
      self->inner_->invalidationSent = true;
    }
    if (auto delegate = self->delegate_.lock()) delegate->didBecomeInvalidWithError(*self, std::nullopt);
    self->releaseDelegate();
  });
}

// Moves the delegate out under the lock; the local copy is dropped on return, so the delegate is
// destroyed without the mutex held.
void URLSession::releaseDelegate() {
  std::shared_ptr<URLSessionDelegate> released;
  {
    std::lock_guard lock(inner_->mutex);
    released = std::move(inner_->retainedDelegate);
  }
}

void URLSession::finishTasksAndInvalidate() {
  if (isShared_) return;
  {
    std::lock_guard lock(inner_->mutex);
    // invalidateAndCancel sets refusingTasks too, so any call after the first, by either path,
    // returns here.
    if (inner_->refusingTasks) return;
    inner_->refusingTasks = true;
  }
  // Checks once on the queue in case nothing is open; otherwise the last task sends it.
  auto self = shared_from_this();
  queue_->async([self] {
    {
      std::lock_guard lock(self->inner_->mutex);
      // While tasks are still open, or invalidation has already begun, no notice goes out from
      // here.
      if (self->inner_->openTasks > 0 || self->inner_->invalidationSent || self->inner_->invalidated) {
        return;
      }
      self->inner_->invalidationSent = true;
    }
    if (auto delegate = self->delegate_.lock()) delegate->didBecomeInvalidWithError(*self, std::nullopt);
    self->releaseDelegate();
  });
}

}  // namespace foundation
