// Replies a hostile or broken server sends, through the real session: each one ends in a clear
// error in the log and through the completion, holding no more than the reply cap.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/json.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/url_session.h"
#include "platform/testing/hostile_replies.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/outcome.h"
#include "platform/testing/task_environment.h"

namespace foundation {
namespace {

namespace hostile = ::testing::hostile;
using ::testing::ScriptedReply;

// Keeps what the completion received. `calls` counts every call, so a test can tell a single
// completion from a repeated one, and the other fields hold the values from the most recent call.
struct HostileOutcome {
  int calls = 0;
  std::optional<Data> data;
  std::optional<HTTPURLResponse> response;
  core::OptionalError error;
};

// "[0,0,…,0]" with `count` values.
std::string zeros(size_t count) {
  // Starts with one value and adds ",0" for each value after it. For example, a count of 3 gives
  // "[0" and then two ",0", which makes "[0,0,0]".
  std::string text = "[0";
  for (size_t i = 1; i < count; ++i) text += ",0";
  return text + "]";
}

class HostileReplyTest : public ::testing::Test {
 protected:
  // Starts a GET on the shared session and records each completion in `outcome`. The task is
  // returned so a test can read countOfBytesReceived while the transfer is still running.
  std::shared_ptr<URLSessionDataTask> get(const std::string& path) {
    auto task = URLSession::shared()->dataTask(*URL::fromString(server.baseUrl() + path),
                                               [outcome = outcome](auto& data, auto& response, auto& error) {
                                                 outcome.update([&](HostileOutcome& o) {
                                                   ++o.calls;
                                                   o.data = data;
                                                   o.response = response;
                                                   o.error = error;
                                                 });
                                               });
    // A data task only runs after resume. Without this line no completion arrives, and
    // waitForCompletion's runUntil would fail.
    task->resume();
    return task;
  }

  // Waits until the first completion, then runs until idle so that any later call is counted
  // before the snapshot is taken. This is what lets tests check that `calls` is exactly 1.
  HostileOutcome waitForCompletion() {
    EXPECT_TRUE(env.runUntil([&] { return outcome.get().calls > 0; }));
    env.runUntilIdle();
    return outcome.get();
  }

  ::testing::TaskEnvironment env;
  ::testing::LoopbackServer server;
  ::testing::Outcome<HostileOutcome> outcome;
};

// The cap counts what the session holds, after decompression; what it refuses is never held.
TEST_F(HostileReplyTest, RepliesBeyondTheCapFailAndHoldNoMoreThanTheCap) {
  const std::int64_t defaultCap = kDefaultMaximumReplyBytes;
  const struct {
    const char* name;
    ScriptedReply reply;
    std::optional<std::string> capSetting;
    std::int64_t cap;
  } cases[] = {
      {"512 MB body", hostile::hugeBody(512u << 20), std::nullopt, defaultCap},
      {"gzip of 128 MB of [", hostile::gzipBomb(128u << 20), std::nullopt, defaultCap},
      {"over a lowered cap", ScriptedReply::json(std::string(2000, ' ') + "{}"), "1000", 1000},
      {"a cap that is not a number keeps the default", hostile::hugeBody(64u << 20), "lots", defaultCap},
  };
  // Each case resets the outcome and clears the log, so the checks below only see this case's
  // completion and log line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outcome.reset();
    env.log().clear();
    // When a case has no cap setting (nullopt), the override is cleared and the default cap
    // applies. When the setting is "lots", it is not a number, so maximumReplyBytes still reports
    // the default.
    Settings::shared().setOverride(setting::kMaximumReplyBytes, c.capSetting);
    EXPECT_EQ(maximumReplyBytes(), c.cap);
    server.reply("GET", "/big", c.reply);
    auto task = get("/big");
    HostileOutcome o = waitForCompletion();
    EXPECT_EQ(o.calls, 1);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code, kURLErrorDataLengthExceedsMaximum);
    EXPECT_EQ(o.error->localizedDescription, "resource exceeds maximum size");
    EXPECT_FALSE(o.data);
    // The received count never goes past the cap, which shows the session stopped reading at the
    // cap instead of draining the whole body.
    EXPECT_LE(task->countOfBytesReceived(), c.cap);
    EXPECT_TRUE(env.log().contains("URLSession: the reply from " + server.baseUrl() + "/big is larger than " +
                                   std::to_string(c.cap) + " bytes; it was stopped."));
  }
}

// Data(contentsOf:) fetches a whole body too (pictures by address): the same cap holds for it.
TEST_F(HostileReplyTest, ContentsOfAnAddressKeepToTheCap) {
  server.reply("GET", "/bomb", hostile::hugeBody(64u << 20));
  server.reply("GET", "/small", ScriptedReply::json("[1]"));
  core::Error error;
  // The oversized body gives no data, and the reason is written into `error`. The small body comes
  // back byte for byte.
  EXPECT_FALSE(dataContentsOf(*URL::fromString(server.baseUrl() + "/bomb"), &error));
  EXPECT_EQ(error.code, kURLErrorDataLengthExceedsMaximum);
  EXPECT_EQ(dataContentsOf(*URL::fromString(server.baseUrl() + "/small")), toData("[1]"));
}

TEST_F(HostileReplyTest, AReplyOfExactlyTheCapIsWhole) {
  Settings::shared().setOverride(setting::kMaximumReplyBytes, std::string("1000"));
  // 998 spaces plus "{}" make 1000 bytes, exactly the cap, so the body arrives whole. The
  // lowered-cap case above sends 2002 bytes against the same 1000 and fails.
  const std::string body = std::string(998, ' ') + "{}";
  server.reply("GET", "/exact", ScriptedReply::json(body));
  get("/exact");
  HostileOutcome o = waitForCompletion();
  EXPECT_FALSE(o.error);
  EXPECT_EQ(o.data, toData(body));
}

// A body dripped in slowly enough that the idle time-out never fires still ends: the whole reply
// has five minutes. The body outlasts the test (20 s of real dripping), so it never completes.
TEST_F(HostileReplyTest, ADrippingBodyTimesOutAfterFiveMinutesAndSaysSo) {
  // 4000 bytes at 5 ms each take 20 s of real time to send, so the body is still arriving when the
  // overall limit is reached.
  server.reply("GET", "/drip", hostile::drip(std::string(4000, ' '), std::chrono::milliseconds(5)));
  auto task = get("/drip");
  std::int64_t seen = 0;
  // Thirty seconds of app time per byte that arrives: never idle for the 60 s, never done.
  for (int step = 0; step < 9; ++step) {
    // Before each jump in app time, the test waits for a new byte. Each 30 s jump therefore
    // follows fresh data and never reaches the 60 s idle time-out. After nine steps, 270 s have
    // passed with no completion.
    ASSERT_TRUE(env.runUntil([&] { return task->countOfBytesReceived() > seen; }));
    seen = task->countOfBytesReceived();
    env.fastForwardBy(30.0);
    EXPECT_EQ(outcome.get().calls, 0) << "after " << (step + 1) * 30 << " s";
  }
  // One more byte and one more 30 s jump bring the total to 300 s, the whole-reply limit, so the
  // task ends with a time-out.
  ASSERT_TRUE(env.runUntil([&] { return task->countOfBytesReceived() > seen; }));
  env.fastForwardBy(30.0);
  HostileOutcome o = waitForCompletion();
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->code, kURLErrorTimedOut);
  EXPECT_TRUE(env.log().contains("URLSession: " + server.baseUrl() +
                                 "/drip took longer than 300 s in all; it timed out."));
}

TEST_F(HostileReplyTest, AnErrorPageIsDeliveredWithItsStatusAndReadAsAFailure) {
  server.reply("GET", "/page", hostile::htmlError(500));
  get("/page");
  HostileOutcome o = waitForCompletion();
  EXPECT_FALSE(o.error);  // the transfer itself worked
  ASSERT_TRUE(o.response);
  // Any status from 200 to 299 gives no error. Below 200, and 300 and above (including 304), count
  // as failures. A missing response is not a failure.
  auto failed = statusError(o.response);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->domain, kURLErrorDomain);
  EXPECT_EQ(failed->code, kURLErrorBadServerResponse);
  EXPECT_EQ(failed->localizedDescription, "The server replied with HTTP status 500.");
  for (int status : {200, 201, 204, 299}) {
    EXPECT_FALSE(statusError(HTTPURLResponse(o.response->url(), status, {}))) << status;
  }
  for (int status : {199, 300, 304, 404, 503}) {
    EXPECT_TRUE(statusError(HTTPURLResponse(o.response->url(), status, {}))) << status;
  }
  EXPECT_FALSE(statusError(std::nullopt));
}

// While one reply is being decoded, the session still hands over the others.
TEST_F(HostileReplyTest, DecodingOffTheDeliveryQueueHoldsNoOtherReplyUp) {
  server.reply("GET", "/slow-to-decode", ScriptedReply::json("[1]"));
  server.reply("GET", "/next", ScriptedReply::json("[2]"));
  // Shared between the test thread and the decoding worker. The mutex and condition variable hold
  // the worker until open() is called, and the atomics report its progress across threads.
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    std::atomic<bool> decoding{false};
    std::atomic<bool> onDecodingQueue{false};
    std::atomic<bool> decoded{false};
    void open() {
      {
        std::lock_guard lock(mutex);
        release = true;
      }
      changed.notify_all();
    }
  };
  // Held through a shared_ptr so the worker's lambda keeps the gate alive even if the test body
  // returns first.
  auto gate = std::make_shared<Gate>();
  // However the test ends, the decoding worker is let go rather than left waiting for ever.
  struct OpenAtEnd {
    std::shared_ptr<Gate> gate;
    ~OpenAtEnd() { gate->open(); }
  } openAtEnd{gate};
  URLSession::shared()
      ->dataTask(*URL::fromString(server.baseUrl() + "/slow-to-decode"),
                 onReplyDecodingQueue([gate](auto&, auto&, auto&) {
                   // Records whether the handler really runs on the reply-decoding queue; the
                   // final check reads this.
                   gate->onDecodingQueue = replyDecodingQueue()->isCurrent();
                   gate->decoding = true;
                   std::unique_lock lock(gate->mutex);
                   gate->changed.wait(lock, [&] { return gate->release; });
                   gate->decoded = true;
                 }))
      ->resume();
  // The test asks for /next only once the first handler is blocked. That way /next's delivery can
  // only succeed while decoding is still held up.
  ASSERT_TRUE(env.runUntil([&] { return gate->decoding.load(); }));
  get("/next");
  EXPECT_TRUE(env.runUntil([&] { return outcome.get().calls > 0; }));
  // This confirms the first handler was still waiting when /next was delivered.
  EXPECT_FALSE(gate->decoded);
  gate->open();
  EXPECT_TRUE(env.runUntil([&] { return gate->decoded.load(); }));
  EXPECT_TRUE(gate->onDecodingQueue);
}

TEST_F(HostileReplyTest, DeepOrHugeJSONIsRefusedBeforeItIsBuilt) {
  const struct {
    const char* name;
    std::string text;
    const char* problem;  // nothing: accepted
  } cases[] = {
      {"128 levels", hostile::deepNesting(128), nullptr},
      {"129 levels", hostile::deepNesting(129), "nested deeper than 128 levels"},
      {"8 MB of [", std::string(8u << 20, '['), "nested deeper than 128 levels"},
      {"objects", std::string(200, '{'), "nested deeper than 128 levels"},
      {"brackets inside a text do not count", "[\"" + std::string(1000, '[') + "\\\"\"]", nullptr},
      {"a million values", zeros(1'000'000), nullptr},
      {"more than a million values", zeros(1'000'001), "more than 1000000 values"},
      {"over 16 MiB", "\"" + std::string(16u << 20, 'a') + "\"", "larger than 16777216 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    auto parsed = parseJSON(c.text, &problem);
    if (!c.problem) {
      EXPECT_TRUE(parsed);
      EXPECT_TRUE(problem.empty()) << problem;
      continue;
    }
    EXPECT_FALSE(parsed);
    EXPECT_EQ(problem, c.problem);
    // JSONDecoder refuses the same input as dataCorrupted, and its message wraps parseJSON's
    // reason word for word.
    auto decoded = JSONDecoder().decode<JSONValue>(c.text);
    ASSERT_TRUE(decoded.error);
    EXPECT_EQ(decoded.error->kind, DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(decoded.error->debugDescription,
              std::string("The given data was not valid JSON (") + c.problem + ").");
  }
}

}  // namespace
}  // namespace foundation
