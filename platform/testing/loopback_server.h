#pragma once
// A real HTTP server on 127.0.0.1 (a free port) whose replies a test scripts per method and path.
// It records every request it gets. Stops in its destructor, also while a delayed reply waits.
#include <chrono>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing {

struct ScriptedReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string contentType = "application/json";
  // Real time the server waits before it answers (keep it small).
  std::chrono::milliseconds delay{0};
  // Sends only this many bytes of the body, with the full Content-Length, then drops the connection.
  std::optional<size_t> cutShortAfter;
  // Sends the body in pieces of this size, one at a time (progress tests); 0 = all at once.
  size_t chunkSize = 0;
  // Real time between pieces.
  std::chrono::milliseconds chunkDelay{0};
  // Sends the body with chunked transfer encoding, without a Content-Length.
  bool unknownLength = false;
  // Sends the body this many times over as one body, without holding the whole (huge replies).
  size_t repeat = 1;
  // Holds the reply until this returns true (asked again whenever the server's state changes, and
  // every few milliseconds), so a test can order replies by events instead of by delays.
  std::function<bool()> holdUntil;
  // Holds each piece of the body after the first until this returns true for the bytes sent so
  // far (asked every few milliseconds), so a test can pace a body by what its client has seen.
  std::function<bool(size_t sent)> holdEachPieceUntil;

  static ScriptedReply json(std::string body, int status = 200) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
  }
};

struct RecordedRequest {
  std::string method;
  std::string path;
  // The raw query text (no "?"), empty when none.
  std::string query;
  // In the order the server received them.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Case-insensitive; nothing when absent.
  std::optional<std::string> header(std::string_view name) const;
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;
  int port() const { return port_; }

  // Replies to method + path (path without query). Later scripts replace earlier ones. A script
  // for "path?query" (the query exactly as sent) wins over one for the path alone.
  void reply(std::string method, std::string path, ScriptedReply reply);
  // For requests that match no script (default: 404 with an empty body).
  void replyOtherwise(ScriptedReply reply);

  std::vector<RecordedRequest> requests() const;
  size_t requestCount() const;
  // Waits (real time) until `count` requests arrived. Returns whether they did.
  bool waitForRequests(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  void stop();

  // A port on 127.0.0.1 that nothing listens on (for "connection refused").
  static int unusedPort();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace testing
