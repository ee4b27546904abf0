/*
 * The engine behind URLSession: one process-wide object owns a libcurl multi handle and a single
 * I/O thread that begins, cancels, times out and ends transfers. Callers on any thread queue work
 * under mutex_ (adds_, cancels_, drop and stop requests, the cut-off flag) and wake the thread
 * with curl_multi_wakeup; run() takes that work in one locked swap per turn, then drives curl. The
 * callbacks onWrite, onHeader and onProgress fill the Transfer and the task's shared counters.
 * end() turns a finished handle into an Outcome, finish() posts it once to the session's queue,
 * and there deliverOutcome() calls the completion or delegate, after which taskClosed() may send
 * the final invalidation; download progress is coalesced through a ProgressMeter by
 * postProgress().
 */
#include "platform/foundation/url_session_engine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/foundation/file_manager.h"

namespace foundation {

namespace {

// Codes not listed fall to kURLErrorUnknown; for example CURLE_HTTP2_STREAM becomes
// kURLErrorNetworkConnectionLost, so a reset stream reads the same as a dropped connection.
int mapCurlError(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
      return kURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
      return kURLErrorTimedOut;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return kURLErrorNetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS:
      return kURLErrorHTTPTooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kURLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
      return kURLErrorBadURL;
    case CURLE_PEER_FAILED_VERIFICATION:
      return kURLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_USE_SSL_FAILED:
      return kURLErrorSecureConnectionFailed;
    case CURLE_WRITE_ERROR:
      return kURLErrorCannotWriteToFile;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return kURLErrorBadServerResponse;
    default:
      return kURLErrorUnknown;
  }
}

// Checked on header names and values before they are joined into a raw header line.
bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// Where a request went, for the log: no query, which may carry what the user typed.
std::string logAddress(const URL& url) {
  std::string text = url.scheme() + "://" + url.host();
  if (url.port()) text += ":" + std::to_string(*url.port());
  return text + url.path();
}

// A download's file that could not be made or written: a full disk is named in the system's own
// words, so the user learns what to free; any other failure keeps the platform's text.
core::Error fileError(int code, int err) {
  core::Error error = urlError(code);
  // EDQUOT gets the ENOSPC text too, so a quota limit is shown to the user as a full disk.
  if (err == ENOSPC || err == EDQUOT) error.localizedDescription = std::generic_category().message(ENOSPC);
  return error;
}

std::string secondsText(core::Duration d) {
  // duration_cast truncates, so 90.7 s prints as "90 s".
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  return std::to_string(whole) + " s";
}

}  // namespace

// Both calls forward to the engine singleton, creating it on first use.
void setNetworkCutOff(bool cutOff) { URLSessionEngine::instance().setCutOff(cutOff); }

bool networkCutOff() { return URLSessionEngine::instance().isCutOff(); }

URLSessionEngine& URLSessionEngine::instance() {
  // Never destroyed: sessions held by statics may still call in while the process exits. The
  // I/O thread itself is stopped and joined by the shutdown step.
  static URLSessionEngine* engine = [] {
    auto* made = new URLSessionEngine();
    // The test reset drops queued and active transfers without completions, reopens the engine and
    // clears the cut-off.
    core::registerResetHook([made] { made->dropAll(); });
    core::addShutdownStep("url session", [made](core::ShutdownDeadline deadline) {
      // The step reports false when the I/O thread did not stop before the deadline.
      return made->stopForShutdown(deadline);
    });
    return made;
  }();
  return *engine;
}

URLSessionEngine::URLSessionEngine() {
  // The engine is built once, so global init runs once; the multi handle lasts until
  // stopForShutdown replaces it.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

void URLSessionEngine::start(std::shared_ptr<Transfer> transfer) {
  std::lock_guard lock(mutex_);
  // Once shutdown has closed the engine, a new transfer is dropped here and its completion is
  // never called.
  if (closed_) return;
  adds_.push_back(std::move(transfer));
  if (!running_) {
    running_ = true;
    // The I/O thread starts with the first transfer, so a process that makes no request never has
    // one.
    io_ = std::thread([this] { run(); });
  }
  // Wakes curl_multi_poll, so the transfer begins this turn rather than after the poll's timeout
  // (up to 1000 ms when idle).
  curl_multi_wakeup(multi_);
}

// Only queues the identifier; run() removes the matching active transfer. A transfer still waiting
// in adds_ is skipped by begin() through the task's cancelled flag instead.
void URLSessionEngine::cancel(std::uint64_t identifier) {
  std::lock_guard lock(mutex_);
  if (closed_ || !running_) return;
  cancels_.push_back(identifier);
  curl_multi_wakeup(multi_);
}

// Closes the engine to new work, asks run() to stop and waits until the deadline. On false nothing
// is joined or cleaned up; on success every transfer the thread held or never began is collected,
// the thread is joined and the multi handle is replaced.
bool URLSessionEngine::stopForShutdown(core::ShutdownDeadline deadline) {
  std::unique_lock lock(mutex_);
  closed_ = true;
  if (running_) {
    stopRequested_ = true;
    curl_multi_wakeup(multi_);
    if (!stoppedCv_.wait_until(lock, deadline, [&] { return !running_; })) return false;
  }
  std::vector<std::shared_ptr<Transfer>> leftovers;
  leftovers.swap(leftovers_);
  // adds_ can still hold transfers queued after run()'s last swap but before closed_ was set.
  leftovers.insert(leftovers.end(), adds_.begin(), adds_.end());
  adds_.clear();
  cancels_.clear();
  stopRequested_ = false;
  if (io_.joinable()) io_.join();
  curl_multi_cleanup(multi_);
  // dropAll() clears closed_, so the engine can start again later on this new handle.
  multi_ = curl_multi_init();
  lock.unlock();
  // The tasks' completions and their captures go here, on the thread that shuts down.
  leftovers.clear();
  return true;
}

void URLSessionEngine::setCutOff(bool cutOff) {
  std::lock_guard lock(mutex_);
  cutOff_ = cutOff;
  // Wakes run() so it fails the active transfers this turn instead of after the poll timeout.
  if (running_) curl_multi_wakeup(multi_);
}

// Test reset: empties the queue, reopens the engine and restores the network; with the I/O thread
// running it waits up to 5 s for run() to drop every active transfer without completions.
void URLSessionEngine::dropAll() {
  std::unique_lock lock(mutex_);
  adds_.clear();
  closed_ = false;
  cutOff_ = false;
  if (!running_) return;
  // Tickets only grow and run() stores the highest one it has handled in dropDone_, so each reset
  // waits for a drop that began after its own request.
  std::uint64_t ticket = ++dropRequested_;
  curl_multi_wakeup(multi_);
  dropped_.wait_for(lock, std::chrono::seconds(5), [&] { return dropDone_ >= ticket; });
}

// libcurl's body callback; returning anything but bytes makes curl end the transfer with a write
// error. A negative maximumBytes means no cap.
size_t URLSessionEngine::onWrite(char* ptr, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  // A data task holds its reply in memory. Counted after decompression, as a small compressed
  // reply may inflate without bound; what is refused is not counted as received.
  if (t->maximumBytes >= 0 && static_cast<std::int64_t>(t->data.size() + bytes) > t->maximumBytes) {
    // Example: with a 16 MiB cap and 10 bytes short of it already held, a 4096-byte chunk is
    // refused and run() reports kURLErrorDataLengthExceedsMaximum rather than the write error.
    t->overCap = true;
    return 0;
  }
  t->lastActivity = core::clock().now();
  // The bytes counted so far were this activity: the progress callback that follows for them must
  // not take its own, later time for it (that would restart the idle count).
  curl_easy_getinfo(t->easy, CURLINFO_SIZE_DOWNLOAD_T, &t->lastDown);
  std::int64_t total = 0;
  std::int64_t expected = -1;
  {
    // received and expected are read by the task's accessors on other threads, hence the lock; the
    // curl query is made before taking it.
    auto& shared = *t->task->shared_;
    curl_off_t length = -1;
    curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::lock_guard lock(shared.mutex);
    shared.received += static_cast<std::int64_t>(bytes);
    // -1 when the reply has no Content-Length.
    shared.expected = length >= 0 ? static_cast<std::int64_t>(length) : -1;
    total = shared.received;
    expected = shared.expected;
  }
  if (t->file) {
    if (std::fwrite(ptr, 1, bytes, t->file) != bytes) {
      // A zero errno becomes EIO, so a nonzero writeErrno marks the failed write for end(), which
      // reports kURLErrorCannotWriteToFile.
      t->writeErrno = errno ? errno : EIO;
      return 0;
    }
    // Progress only for bytes that really arrived.
    if (bytes > 0) {
      // Only downloads post progress; a data task's bytes just accumulate in memory.
      postProgress(t->session, t->task, t->progress, static_cast<std::int64_t>(bytes), total, expected);
    }
  } else {
    t->data.insert(t->data.end(), reinterpret_cast<std::uint8_t*>(ptr),
                   reinterpret_cast<std::uint8_t*>(ptr) + bytes);
  }
  return bytes;
}

// libcurl calls this once per header line, status line included, with its line ending attached;
// each line also counts as activity for the idle time-out.
size_t URLSessionEngine::onHeader(char* ptr, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  t->lastActivity = core::clock().now();
  std::string_view line(ptr, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after a redirect or 100 Continue) starts a new header set.
    t->responseHeaders.clear();
    return bytes;
  }
  // Example: "Content-Type: text/html\r\n" gives name "Content-Type" and value "text/html"; a line
  // without a colon, such as the blank line ending the headers, is skipped.
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  t->responseHeaders.push_back({std::string(line.substr(0, colon)), std::string(value)});
  return bytes;
}

// Enabled by CURLOPT_NOPROGRESS 0, libcurl calls this periodically even when nothing moved, so
// activity is recorded only when a byte count changed; returning 0 lets the transfer go on.
int URLSessionEngine::onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t,
                                 curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  // Sending a body counts as activity for the idle time-out, as receiving does.
  if (dlnow != t->lastDown || ulnow != t->lastUp) {
    t->lastDown = dlnow;
    t->lastUp = ulnow;
    t->lastActivity = core::clock().now();
  }
  return 0;
}

// Runs on the I/O thread for each queued transfer: sets up an easy handle and adds it to the multi
// handle and active_. On false the transfer did not start; apart from a cancelled task, each such
// case completes the task through finish() first.
bool URLSessionEngine::begin(const std::shared_ptr<Transfer>& t) {
  {
    std::lock_guard lock(t->task->shared_->mutex);
    if (t->task->shared_->cancelled) return false;
  }
  // Cut off between its resume and this turn: it fails as one resumed offline does.
  if (cutOff_) {
    finish(t->session, t->task, Outcome{{}, {}, {}, urlError(kURLErrorNotConnectedToInternet)});
    return false;
  }
  const URLRequest& request = t->task->request_;
  const URLSessionConfiguration& config = t->session->configuration_;
  t->easy = curl_easy_init();
  if (!t->easy) {
    finish(t->session, t->task, Outcome{{}, {}, {}, urlError(kURLErrorUnknown)});
    return false;
  }
  if (t->task->shared_->isDownload) {
    std::string name = (temporaryDirectoryPath() / "CFNetworkDownload_XXXXXX.tmp").string();
    // mkstemps replaces the six X characters with a unique name and creates the file; the 4 keeps
    // the four-character suffix unchanged.
    int fd = ::mkstemps(name.data(), 4);
    if (fd >= 0) t->file = ::fdopen(fd, "wb");
    if (!t->file) {
      // errno is saved before close() can change it.
      const int err = errno;
      if (fd >= 0) ::close(fd);
      curl_easy_cleanup(t->easy);
      t->easy = nullptr;
      finish(t->session, t->task, Outcome{{}, {}, {}, fileError(kURLErrorCannotCreateFile, err)});
      return false;
    }
    t->filePath = name;
    // Larger reads for bodies that go to disk: fewer callbacks per megabyte.
    curl_easy_setopt(t->easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  }
  CURL* e = t->easy;
  t->url = request.url.absoluteString();
  curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
  // The same two schemes bind redirects, so a Location header cannot move the transfer to another
  // protocol.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  // A 17th redirect ends the transfer with CURLE_TOO_MANY_REDIRECTS, reported as
  // kURLErrorHTTPTooManyRedirects.
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 16L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Stops libcurl from using signals, which a process with several threads cannot share with it.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // An empty string accepts every encoding libcurl can decode, so onWrite sees decompressed bytes.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Lumora");
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());

  // An empty method means GET.
  const std::string& method = request.httpMethod.empty() ? std::string("GET") : request.httpMethod;
  if (method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    // NOBODY makes curl send HEAD and not wait for a body.
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    // CURLOPT_POSTFIELDS does not copy its data, so the body lives in the Transfer until
    // release().
    if (request.httpBody) t->body.assign(request.httpBody->begin(), request.httpBody->end());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
    // Any other verb keeps the POST body handling under its own name: a DELETE without httpBody is
    // sent as DELETE with a zero-length body.
    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  std::vector<HTTPHeaderField> headers = request.allHTTPHeaderFields();
  for (const auto& extra : config.httpAdditionalHeaders) {
    // The request's own field wins; an additional header is added only when request.value finds
    // none by that name.
    if (!request.value(extra.name)) headers.push_back(extra);
  }
  for (const auto& h : headers) {
    // A line break would let a value start another header or request: such a field is not sent.
    if (h.name.empty() || hasLineBreak(h.name) || hasLineBreak(h.value)) continue;
    // curl's "Name;" form sends a header with an empty value, where "Name:" would remove the
    // header instead.
    std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    t->headers = curl_slist_append(t->headers, line.c_str());
  }
  // An empty Expect removes curl's default Expect: 100-continue, so a body is sent without waiting
  // for a 100 reply.
  t->headers = curl_slist_append(t->headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

  // Example: with a 30 s configuration, a request left at the default idles out after 30 s and one
  // set to 10 s after 10 s; a non-positive result falls back to the default interval.
  double idle = request.timeoutInterval != URLRequest::kDefaultTimeoutInterval
                    ? request.timeoutInterval
                    : config.timeoutIntervalForRequest;
  t->idleTimeout = core::seconds(idle > 0 ? idle : URLRequest::kDefaultTimeoutInterval);
  // Example: a data task with the default configuration gets min(604800, 300) = 300 s in all,
  // while a download keeps 604800 s.
  double resource = config.timeoutIntervalForResource > 0 ? config.timeoutIntervalForResource
                                                          : 7 * 24 * 3600.0;
  if (!t->task->shared_->isDownload && config.timeoutIntervalForReply > 0) {
    resource = std::min(resource, config.timeoutIntervalForReply);
  }
  t->resourceTimeout = core::seconds(resource);
  t->started = t->lastActivity = core::clock().now();
  curl_multi_add_handle(multi_, e);
  // active_ keeps the transfer alive while curl holds its raw pointer as callback data.
  active_[e] = t;
  return true;
}

// Frees curl and file resources but leaves the file on disk for the caller; each pointer is
// nulled, so a second call does nothing.
void URLSessionEngine::release(Transfer& t) {
  if (t.file) {
    std::fclose(t.file);
    t.file = nullptr;
  }
  if (t.headers) curl_slist_free_all(t.headers);
  t.headers = nullptr;
  if (t.easy) curl_easy_cleanup(t.easy);
  t.easy = nullptr;
}

// Ends an active transfer once: a handle no longer in active_ (already ended, cancelled or
// dropped) is ignored. An HTTP error status is no error here: a 404 gives a response with
// statusCode 404 and its body.
void URLSessionEngine::end(CURL* easy, Outcome outcome) {
  auto it = active_.find(easy);
  if (it == active_.end()) return;
  std::shared_ptr<Transfer> t = it->second;
  active_.erase(it);
  curl_multi_remove_handle(multi_, easy);
  if (t->file) {
    // The last buffered bytes go to disk now: a file cut short by a full disk is no finished download.
    if (!outcome.error && std::fflush(t->file) != 0) t->writeErrno = errno ? errno : EIO;
    if (t->writeErrno) outcome.error = fileError(kURLErrorCannotWriteToFile, t->writeErrno);
  }
  if (!outcome.error) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    // The effective URL is the one after redirects; when it does not parse, the request's URL
    // stands in.
    auto url = effective ? URL::fromString(effective) : std::nullopt;
    outcome.response = HTTPURLResponse(url.value_or(t->task->request_.url), static_cast<int>(status),
                                       std::move(t->responseHeaders));
    if (t->file) {
      outcome.file = t->filePath;
      // What is not told yet goes ahead of the outcome on the same queue.
      std::int64_t total = 0, expected = -1;
      {
        std::lock_guard lock(t->progress->mutex);
        total = t->progress->total;
        expected = t->progress->expected;
      }
      // atEnd posts any unreported bytes even when worthTelling() declines, so the last
      // didWriteData is queued ahead of the outcome.
      postProgress(t->session, t->task, t->progress, 0, total, expected, true);
    } else {
      outcome.data = std::move(t->data);
    }
  }
  // Read before release() nulls the file pointer.
  bool hadFile = t->file != nullptr;
  release(*t);
  // The file is kept only when handed to the outcome; a failed download's partial file is deleted.
  if (hadFile && !outcome.file) {
    std::error_code ec;
    std::filesystem::remove(t->filePath, ec);
  }
  finish(t->session, t->task, std::move(outcome));
}

// Removes every active transfer with no completion, deleting temporary files. Returning the
// transfers lets the caller pick the thread where they, and the completions they capture, are
// destroyed.
std::vector<std::shared_ptr<URLSessionEngine::Transfer>> URLSessionEngine::dropActive() {
  std::vector<std::shared_ptr<Transfer>> dropped;
  for (auto& [easy, t] : active_) {
    curl_multi_remove_handle(multi_, easy);
    release(*t);
    if (!t->filePath.empty()) {
      std::error_code ec;
      std::filesystem::remove(t->filePath, ec);
    }
    dropped.push_back(t);
  }
  active_.clear();
  return dropped;
}

// Each turn keeps one order: take queued work, stop or drop if asked, fail everything when cut
// off, begin new transfers, apply cancels, let curl work, end finished transfers, check time-outs,
// then poll.
void URLSessionEngine::run() {
  for (;;) {
    std::vector<std::shared_ptr<Transfer>> adds;
    std::vector<std::uint64_t> cancels;
    std::uint64_t drop = 0;
    bool stop = false;
    {
      std::lock_guard lock(mutex_);
      adds.swap(adds_);
      cancels.swap(cancels_);
      drop = dropRequested_;
      stop = stopRequested_;
    }
    if (stop) {
      // The leftovers go to stopForShutdown under the lock; the thread returns without touching
      // curl again.
      std::vector<std::shared_ptr<Transfer>> leftovers = dropActive();
      leftovers.insert(leftovers.end(), adds.begin(), adds.end());
      std::lock_guard lock(mutex_);
      leftovers_ = std::move(leftovers);
      running_ = false;
      stoppedCv_.notify_all();
      return;
    }
    // Dropped transfers are destroyed here on the I/O thread, with no completion.
    if (drop > dropDone_) {
      dropActive();
      {
        std::lock_guard lock(mutex_);
        dropDone_ = drop;
      }
      dropped_.notify_all();
    }
    // The network gone: what is under way fails, its partial files removed.
    if (cutOff_ && !active_.empty()) {
      std::vector<CURL*> cut;
      // Handles are collected first because end() erases from active_, which would break a loop
      // over it.
      for (auto& [easy, t] : active_) cut.push_back(easy);
      for (CURL* easy : cut) end(easy, Outcome{{}, {}, {}, urlError(kURLErrorNotConnectedToInternet)});
    }
    // Cancels come after begin, so an identifier queued in the same turn as its transfer still
    // finds it in active_.
    for (auto& t : adds) begin(t);
    for (std::uint64_t id : cancels) {
      // An identifier matching no active transfer (already ended or never begun) is ignored.
      for (auto it = active_.begin(); it != active_.end(); ++it) {
        if (it->second->task->identifier_ != id) continue;
        std::shared_ptr<Transfer> t = it->second;
        active_.erase(it);
        curl_multi_remove_handle(multi_, t->easy);
        release(*t);
        if (!t->filePath.empty()) {
          std::error_code ec;
          std::filesystem::remove(t->filePath, ec);
        }
        // The cancelled completion was already sent by cancel(); this only lets the session go.
        finish(t->session, t->task, Outcome{{}, {}, {}, urlError(kURLErrorCancelled)});
        break;
      }
    }
    int running = 0;
    // Transfers advance here, and the write, header and progress callbacks run on this thread
    // inside the call.
    curl_multi_perform(multi_, &running);
    while (true) {
      int left = 0;
      CURLMsg* msg = curl_multi_info_read(multi_, &left);
      if (!msg) break;
      if (msg->msg != CURLMSG_DONE) continue;
      CURLcode code = msg->data.result;
      Outcome outcome;
      if (code != CURLE_OK) outcome.error = urlError(mapCurlError(code));
      auto found = active_.find(msg->easy_handle);
      // The cap's refusal shows up as a curl write error; overCap replaces it with the length
      // error.
      if (found != active_.end() && found->second->overCap) {
        const Transfer& t = *found->second;
        core::systemLog("URLSession: the reply from " + logAddress(t.task->request_.url) +
                        " is larger than " + std::to_string(t.maximumBytes) + " bytes; it was stopped.");
        outcome.error = urlError(kURLErrorDataLengthExceedsMaximum);
      }
      end(msg->easy_handle, std::move(outcome));
    }
    // Time-outs are measured on the app's clock, so tests drive them with the virtual clock.
    if (!active_.empty()) {
      core::Duration now = core::clock().now();
      std::vector<CURL*> expired;
      for (auto& [easy, t] : active_) {
        // The whole-transfer limit is checked first: a data task still receiving after 300 s with
        // defaults logs the resource time-out, not the idle one.
        if (now - t->started >= t->resourceTimeout) {
          core::systemLog("URLSession: " + logAddress(t->task->request_.url) + " took longer than " +
                          secondsText(t->resourceTimeout) + " in all; it timed out.");
          expired.push_back(easy);
        } else if (now - t->lastActivity >= t->idleTimeout) {
          core::systemLog("URLSession: nothing came from " + logAddress(t->task->request_.url) +
                          " for " + secondsText(t->idleTimeout) + "; it timed out.");
          expired.push_back(easy);
        }
      }
      // Collected first for the same reason: end() erases from active_.
      for (CURL* easy : expired) end(easy, Outcome{{}, {}, {}, urlError(kURLErrorTimedOut)});
    }
    // Waits for socket activity, a wakeup or the timeout: 20 ms while transfers run so time-outs
    // on the app clock are checked often, 1 s when idle.
    curl_multi_poll(multi_, nullptr, 0, active_.empty() ? 1000 : 20, nullptr);
  }
}

// Called on the I/O thread to hand one outcome to the session queue. Once the task is cancelled,
// finishing or delivered, a later outcome is discarded and its file removed; the queued call holds
// session and task alive until delivery.
void URLSessionEngine::finish(const std::shared_ptr<URLSession>& session,
                              const std::shared_ptr<URLSessionTask>& task, Outcome outcome) {
  auto& shared = *task->shared_;
  {
    std::lock_guard lock(shared.mutex);
    if (shared.cancelled || shared.finishing || shared.delivered) {
      // cancel() already sent the one completion; nothing else may follow it.
      if (outcome.file) {
        std::error_code ec;
        std::filesystem::remove(*outcome.file, ec);
      }
      return;
    }
    shared.finishing = true;
  }
  auto deliveredOutcome = std::make_shared<Outcome>(std::move(outcome));
  session->queue_->async([session, task, deliveredOutcome] {
    deliverOutcome(session, task, std::move(*deliveredOutcome));
  });
}

// Counts one task done; when refusingTasks is set, the session is not invalidated and this was the
// last open task, it sends didBecomeInvalidWithError once, outside the lock, then lets the
// delegate go.
void URLSessionEngine::taskClosed(const std::shared_ptr<URLSession>& session) {
  bool sendInvalid = false;
  {
    std::lock_guard lock(session->inner_->mutex);
    if (session->inner_->openTasks > 0) --session->inner_->openTasks;
    if (session->inner_->refusingTasks && !session->inner_->invalidated &&
        session->inner_->openTasks == 0 && !session->inner_->invalidationSent) {
      session->inner_->invalidationSent = true;
      sendInvalid = true;
    }
  }
  if (sendInvalid) {
    if (auto delegate = session->delegate_.lock()) {
      delegate->didBecomeInvalidWithError(*session, std::nullopt);
    }
    session->releaseDelegate();
  }
}

// Runs on the session's queue: hands the outcome (or the cancelled error) over exactly once.
void URLSessionEngine::deliverOutcome(const std::shared_ptr<URLSession>& session,
                                      const std::shared_ptr<URLSessionTask>& task,
                                      Outcome outcome) {
  auto& shared = *task->shared_;
  bool invalidated = false;
  {
    std::lock_guard lock(session->inner_->mutex);
    invalidated = session->inner_->invalidated;
    // The task leaves the session's table first, whatever happens below.
    session->inner_->tasks.erase(task->identifier_);
  }
  DataTaskCompletion dataCompletion;
  DownloadTaskCompletion downloadCompletion;
  {
    std::lock_guard lock(shared.mutex);
    if (shared.delivered) return;
    shared.delivered = true;
    shared.state = URLSessionTask::State::completed;
    // Cancelled after finish() posted: the real outcome is replaced by the cancelled error and its
    // file removed.
    if (shared.cancelled) {
      if (outcome.file) {
        std::error_code ec;
        std::filesystem::remove(*outcome.file, ec);
      }
      outcome = Outcome{{}, {}, {}, urlError(kURLErrorCancelled)};
    }
    shared.response = outcome.response;
    shared.error = outcome.error;
    // The completions are moved out under the lock, so they run without it and the task drops
    // their captures.
    dataCompletion = std::move(shared.dataCompletion);
    downloadCompletion = std::move(shared.downloadCompletion);
  }
  auto removeFile = [&] {
    if (outcome.file) {
      std::error_code ec;
      std::filesystem::remove(*outcome.file, ec);
    }
  };
  // An invalidated session makes no completion or delegate call; only the file is cleaned up.
  if (invalidated) {
    removeFile();
    return;
  }
  bool hasHandler = shared.isDownload ? static_cast<bool>(downloadCompletion)
                                      : static_cast<bool>(dataCompletion);
  // The delegate hears of a task only when it has no completion.
  auto delegate = hasHandler ? nullptr : session->delegate_.lock();
  if (shared.isDownload) {
    std::optional<URL> location;
    if (outcome.file) location = URL::fileURL(*outcome.file);
    if (downloadCompletion) {
      downloadCompletion(location, outcome.response, outcome.error);
    } else if (delegate && location) {
      delegate->didFinishDownloadingTo(*session, static_cast<URLSessionDownloadTask&>(*task),
                                       *location);
    }
    // Removed after the completion or delegate returns, which is as long as the file lives.
    removeFile();
  } else if (dataCompletion) {
    dataCompletion(outcome.data, outcome.response, outcome.error);
  }
  if (delegate) delegate->didCompleteWithError(*session, *task, outcome.error);
  // Runs after the last call for this task, so didBecomeInvalidWithError follows every
  // didCompleteWithError.
  taskClosed(session);
}

// Adds written bytes to the meter and keeps at most one callback queued (posted): bytes arriving
// while one waits are folded into it. Example: 16 KiB, 16 KiB and 32 KiB arriving before the queue
// runs give one didWriteData with 65536 bytes.
void URLSessionEngine::postProgress(const std::shared_ptr<URLSession>& session,
                                    const std::shared_ptr<URLSessionTask>& task,
                                    const std::shared_ptr<ProgressMeter>& meter, std::int64_t written,
                                    std::int64_t total, std::int64_t expected, bool atEnd) {
  {
    std::lock_guard lock(meter->mutex);
    meter->unreported += written;
    meter->total = total;
    meter->expected = expected;
    if (meter->posted || meter->unreported <= 0 || !(atEnd || meter->worthTelling())) return;
    meter->posted = true;
  }
  session->queue_->async([session, task, meter] {
    std::int64_t bytes = 0;
    std::int64_t total = 0;
    std::int64_t expected = -1;
    {
      std::lock_guard lock(meter->mutex);
      bytes = meter->unreported;
      total = meter->total;
      expected = meter->expected;
      meter->told = total;
      meter->unreported = 0;
      meter->posted = false;
    }
    // Zero when an earlier queued call already took the bytes.
    if (bytes <= 0) return;
    {
      std::lock_guard lock(session->inner_->mutex);
      if (session->inner_->invalidated) return;
    }
    {
      std::lock_guard lock(task->shared_->mutex);
      // No progress once the task is cancelled or delivered, or when it has a completion, since
      // progress goes only to the delegate.
      if (task->shared_->cancelled || task->shared_->delivered ||
          task->shared_->downloadCompletion) {
        return;
      }
    }
    if (auto delegate = session->delegate_.lock()) {
      delegate->didWriteData(*session, static_cast<URLSessionDownloadTask&>(*task), bytes, total,
                             expected);
    }
  });
}

}  // namespace foundation
