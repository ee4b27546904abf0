/*
 * Runs an httplib server on a loopback port in its own thread and sends every registered method to
 * Impl::handle. That method records the request, picks a script under the shared mutex, then
 * writes the reply whole or through a content provider that can pace, repeat or truncate it. One
 * mutex and condition variable are shared by the handlers, the test thread's setters and waits,
 * and stop(). Each recorded request and stop() notify `changed`, which wakes waitForRequests and
 * the pauses. The constructor binds first and returns only once the listening thread is running.
 */
#include "platform/testing/loopback_server.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing {
namespace {

// Lengths are compared first. tolower gets an unsigned char, so bytes above 127 are not passed as
// negative values. This makes "Content-Type" match "content-type".
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The first match in received order wins; later duplicates of the same name are not seen.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (sameName(key, name)) return value;
  return std::nullopt;
}

struct LoopbackServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool stopping = false;
  std::map<std::pair<std::string, std::string>, ScriptedReply> scripts;
  // With no replyOtherwise, an unmatched request gets 404 text/plain with an empty body.
  ScriptedReply otherwise = [] {
    ScriptedReply reply;
    reply.status = 404;
    reply.contentType = "text/plain";
    return reply;
  }();
  std::vector<RecordedRequest> requests;

  // Waits real time unless the server is stopping. Returns false when it is.
  bool pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex);
    // wait_for with a predicate returns the predicate's value, so this is false as soon as
    // `stopping` holds, including when it already did.
    return !changed.wait_for(lock, d, [this] { return stopping; });
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest record;
    record.method = req.method;
    record.path = req.path;
    // `target` is the path plus any query; the query is everything after the first '?'.
    size_t q = req.target.find('?');
    if (q != std::string::npos) record.query = req.target.substr(q + 1);
    for (const auto& [key, value] : req.headers) {
      // The server library adds these for its own bookkeeping; they were not sent.
      if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT")
        continue;
      record.headers.emplace_back(key, value);
    }
    record.body = req.body;
    ScriptedReply reply;
    {
      std::lock_guard lock(mutex);
      requests.push_back(std::move(record));
      auto it = scripts.end();
      // Lookup order is the exact target with its query, then the path alone, then a GET script
      // for a HEAD. For example, with scripts for "/a?x=1" and "/a", GET /a?x=1 uses the first and
      // GET /a?x=2 the second.
      if (q != std::string::npos) it = scripts.find({req.method, req.target});
      if (it == scripts.end()) it = scripts.find({req.method, req.path});
      if (it == scripts.end() && req.method == "HEAD") it = scripts.find({"GET", req.path});
      // The reply is copied under the lock, so a script replaced later does not change a request
      // already being answered.
      reply = it != scripts.end() ? it->second : otherwise;
    }
    // Notified after the lock is released; this wakes waitForRequests to recount.
    changed.notify_all();
    // A stop during the wait ends the request with 503 instead of the scripted reply.
    if (reply.delay.count() > 0 && !pause(reply.delay)) {
      res.status = 503;
      return;
    }
    // The predicate may call back into the server, so it is asked without the lock.
    while (reply.holdUntil && !reply.holdUntil()) {
      if (!pause(std::chrono::milliseconds(5))) {
        res.status = 503;
        return;
      }
    }
    res.status = reply.status;
    for (const auto& [key, value] : reply.headers) res.set_header(key, value);
    // A repeat of 0 is treated as 1.
    const size_t repeat = std::max<size_t>(reply.repeat, 1);
    // Without any shaping, the whole body goes out at once with its exact length.
    if (!reply.cutShortAfter && reply.chunkSize == 0 && repeat == 1 && !reply.unknownLength &&
        !reply.holdEachPieceUntil) {
      res.set_content(reply.body, reply.contentType.c_str());
      return;
    }
    // This is the size the client is told. For example, hugeBody(2000000) gives "0," × 1000000 =
    // 2000000 bytes.
    const size_t total = reply.body.size() * repeat;
    // A short body repeated goes out in pieces of about 64 KB, not one copy per write.
    auto body = std::make_shared<std::string>(reply.body);
    if (repeat > 1 && reply.chunkSize == 0 && !body->empty()) {
      // For example, "0," with repeat 1000000 gives copies = min(1000000, 32768), so one
      // 65536-byte block. It is built from whole copies, so offsets taken modulo its size still
      // follow the body's pattern.
      size_t copies = std::min(repeat, std::max<size_t>(1, (64 * 1024) / body->size()));
      std::string block;
      block.reserve(body->size() * copies);
      for (size_t i = 0; i < copies; ++i) block += reply.body;
      *body = std::move(block);
    }
    // cutShortAfter is capped at `total`; without it the whole length is sent.
    size_t limit = reply.cutShortAfter ? std::min(*reply.cutShortAfter, total) : total;
    // Without chunkSize, a piece is the whole (possibly enlarged) block.
    size_t piece = reply.chunkSize > 0 ? reply.chunkSize : body->size();
    auto delay = reply.chunkDelay;
    auto gate = reply.holdEachPieceUntil;
    if (reply.unknownLength) {
      res.set_chunked_content_provider(
          reply.contentType, [this, body, limit, piece, delay, gate](size_t offset, httplib::DataSink& sink) {
            // In chunked mode, reaching the limit ends the body normally with done(), rather than
            // dropping the connection.
            if (offset >= limit || body->empty()) {
              sink.done();
              return true;
            }
            // The first piece (offset 0) is never delayed or gated. A stop during a wait aborts
            // the transfer.
            if (offset > 0 && delay.count() > 0 && !pause(delay)) return false;
            while (offset > 0 && gate && !gate(offset))
              if (!pause(std::chrono::milliseconds(5))) return false;
            size_t at = offset % body->size();
            // A piece is bounded by chunkSize, by the bytes left before the limit, and by the end
            // of the current copy.
            return sink.write(body->data() + at, std::min({piece, limit - offset, body->size() - at}));
          });
      return;
    }
    // Content-Length is always `total`, so a smaller limit leaves the client with a short body.
    res.set_content_provider(
        total, reply.contentType,
        [this, body, limit, piece, delay, gate](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset >= limit || body->empty()) return false;  // drops the connection mid-body
          if (offset > 0 && delay.count() > 0 && !pause(delay)) return false;
          while (offset > 0 && gate && !gate(offset))
            if (!pause(std::chrono::milliseconds(5))) return false;
          // Within one copy of the body: a piece never runs past its end.
          size_t at = offset % body->size();
          // For example, with a 10-byte body, piece 4 and offset 8: at = 8, n = min(4, limit − 8,
          // 2) = 2. The next call starts at offset 10, so at = 0.
          size_t n = std::min({piece, limit - offset, body->size() - at});
          return sink.write(body->data() + at, n);
        });
  }
};

// Each method below is registered with the pattern ".*", so every path reaches handle().
LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->handle(req, res);
  };
  impl_->server.Get(".*", handler);
  impl_->server.Post(".*", handler);
  impl_->server.Put(".*", handler);
  impl_->server.Patch(".*", handler);
  impl_->server.Delete(".*", handler);
  impl_->server.Options(".*", handler);
  // One request per connection: a kept-alive idle connection would hold stop() for seconds.
  impl_->server.set_keep_alive_max_count(1);
  // On a failed bind port_ stays ≤ 0, no thread starts, and stop() later finds nothing to join.
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return;
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() only reaches a server that is running; the socket already queues connections.
  while (!impl_->server.is_running()) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() { stop(); }

// `stopping` is set under the lock before notifying, so every pending pause returns false and its
// handler gives up. The destructor calls this again; the second join is skipped because the thread
// is no longer joinable.
void LoopbackServer::stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string LoopbackServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::reply(std::string method, std::string path, ScriptedReply reply) {
  std::lock_guard lock(impl_->mutex);
  // The key is the exact method and path text, so a new script for the same pair replaces the old
  // one.
  impl_->scripts[{std::move(method), std::move(path)}] = std::move(reply);
}

void LoopbackServer::replyOtherwise(ScriptedReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->otherwise = std::move(reply);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy taken under the lock, safe to read while requests keep arriving.
  return impl_->requests;
}

size_t LoopbackServer::requestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

bool LoopbackServer::waitForRequests(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  // Each handled request notifies `changed`, so the count is rechecked as requests arrive. Returns
  // false if `limit` passes first.
  return impl_->changed.wait_for(lock, limit, [&] { return impl_->requests.size() >= count; });
}

// Binding to port 0 lets the system pick a free loopback port, which getsockname then reads back.
// If creating or binding the socket fails, the fixed fallback port 9 is returned.
int LoopbackServer::unusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 9;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof(addr);
  int port = 9;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  // Bound but never listening: a connect is refused, and closing frees the port for reuse.
  ::close(fd);
  return port;
}

}  // namespace testing
