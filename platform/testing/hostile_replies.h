#pragma once
// Replies a hostile or broken server sends, for the loopback server: each one must end in a clear
// error, bounded memory and no crash on the client's side.
#include <chrono>
#include <cstddef>
#include <string>

#include "platform/testing/loopback_server.h"

namespace testing::hostile {

// `bytes` bytes of "0,0,0,…", streamed without being held whole by the server: its size alone must
// refuse it, as the client never gets as far as decoding it.
ScriptedReply hugeBody(size_t bytes);
// `inflatedBytes` of "[" sent gzip-compressed (about a thousandth of the size on the wire).
ScriptedReply gzipBomb(size_t inflatedBytes);
// `body` sent one byte at a time, `gap` (real time) apart.
ScriptedReply drip(std::string body, std::chrono::milliseconds gap);
// `depth` arrays nested in one another, closed properly.
std::string deepNesting(size_t depth);
// An error page as a proxy or a crashed service sends it.
ScriptedReply htmlError(int status = 500);

}  // namespace testing::hostile
