/*
 * Builds ScriptedReply values that imitate broken or hostile servers. The builders only fill
 * fields; the loopback server does the sending, repeating and pacing. The gzip bomb is the one
 * reply built from real compressed bytes, made through zlib and cached per size.
 */
#include "platform/testing/hostile_replies.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace testing::hostile {
namespace {

// Feeds the same 1 MiB block of `fill` to deflate again and again. Memory stays at one block plus
// the compressed output, however large `inflatedBytes` is. The last block goes in with Z_FINISH to
// close the gzip stream.
std::string gzip(size_t inflatedBytes, char fill) {
  z_stream stream{};
  // 15 + 16: a gzip wrapper rather than a bare zlib stream.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  const std::string block(1 << 20, fill);
  std::string out;
  char buffer[1 << 16];
  size_t left = inflatedBytes;
  // With `inflatedBytes` 0 the loop still runs once with n = 0 and Z_FINISH, giving a complete
  // empty gzip stream.
  do {
    size_t n = std::min(left, block.size());
    left -= n;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    stream.avail_in = static_cast<uInt>(n);
    int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (left > 0);
  deflateEnd(&stream);
  return out;
}

}  // namespace

ScriptedReply hugeBody(size_t bytes) {
  ScriptedReply reply;
  reply.body = "0,";
  // Rounds down to whole "0," pairs and never below one. For example, 10 or 11 bytes give 5
  // repeats (10 bytes), and 1 byte gives 1 repeat (2 bytes).
  reply.repeat = std::max<size_t>(bytes / reply.body.size(), 1);
  return reply;
}

ScriptedReply gzipBomb(size_t inflatedBytes) {
  // Compressing takes a moment: each size is made once per test program.
  static std::mutex mutex;
  static std::map<size_t, std::string> made;
  std::lock_guard lock(mutex);
  auto it = made.find(inflatedBytes);
  // The lock is held while compressing, so two callers asking for the same size compress it only
  // once.
  if (it == made.end()) it = made.emplace(inflatedBytes, gzip(inflatedBytes, '[')).first;
  ScriptedReply reply;
  reply.body = it->second;
  reply.headers = {{"Content-Encoding", "gzip"}};
  return reply;
}

ScriptedReply drip(std::string body, std::chrono::milliseconds gap) {
  ScriptedReply reply;
  reply.body = std::move(body);
  reply.chunkSize = 1;
  reply.chunkDelay = gap;
  return reply;
}

// For example, depth 3 gives "[[[]]]".
std::string deepNesting(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

ScriptedReply htmlError(int status) {
  ScriptedReply reply;
  reply.status = status;
  reply.contentType = "text/html";
  reply.body = "<html><head><title>" + std::to_string(status) +
               " Internal Server Error</title></head><body><h1>Internal Server Error</h1></body></html>";
  return reply;
}

}  // namespace testing::hostile
