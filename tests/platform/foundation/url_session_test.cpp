/*
 * Tests URLSession against a LoopbackServer whose ScriptedReply values set status, headers, body,
 * pacing, cut-offs and holds per method and path. The fixture's start helper begins a data task
 * whose completion records into a ::testing::Outcome, and waitForCompletion drives the
 * TaskEnvironment until that record shows a call; download tests instead pass a RecordingDelegate
 * whose callbacks fill a guarded Record. Together they check where completions run, what a
 * response carries, how transport failures, timeouts, cancels, invalidation and a cut-off network
 * end a task, how progress is paced, and that temporary download files are removed.
 */
#include "platform/foundation/url_session.h"

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "platform/core/module_state.h"
#include "platform/core/run_loop.h"
#include "platform/foundation/file_manager.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/outcome.h"
#include "platform/testing/task_environment.h"

namespace foundation {
namespace {

using ::testing::LoopbackServer;
using ::testing::ScriptedReply;

// calls counts completions so duplicates show; onMain starts true and onSessionQueue false, so
// each reads as expected only if a completion actually set it.
struct Outcome {
  int calls = 0;
  std::optional<Data> data;
  std::optional<HTTPURLResponse> response;
  core::OptionalError error;
  bool onMain = true;
  bool onSessionQueue = false;
};

class URLSessionTest : public ::testing::Test {
 protected:
  // Dereferences fromString unchecked, so path must form a valid URL with the server's base.
  URL url(const std::string& path) const { return *URL::fromString(server.baseUrl() + path); }

  // Starts a data task on `session` whose completion records into `outcome`.
  std::shared_ptr<URLSessionDataTask> start(URLRequest request,
                                            std::shared_ptr<URLSession> session = URLSession::shared()) {
    // The session is captured so the completion can test whether it runs on that session's
    // delegate queue.
    auto task = session->dataTask(std::move(request), [outcome = outcome, session](auto& data, auto& response,
                                                                                   auto& error) {
      outcome.update([&](Outcome& o) {
        ++o.calls;
        o.data = data;
        o.response = response;
        o.error = error;
        o.onMain = core::isMainThread();
        o.onSessionQueue = session->delegateQueue()->isCurrent();
      });
    });
    task->resume();
    return task;
  }

  Outcome waitForCompletion() {
    // EXPECT rather than ASSERT, so a timed-out wait still returns the current record for later
    // checks to report on.
    EXPECT_TRUE(env.runUntil([&] { return outcome.get().calls > 0; }));
    return outcome.get();
  }

  ::testing::TaskEnvironment env;
  LoopbackServer server;
  ::testing::Outcome<Outcome> outcome;
};

TEST_F(URLSessionTest, DataTaskDeliversStatusHeadersAndBodyOffTheMainThread) {
  ScriptedReply reply = ScriptedReply::json(R"({"ok":true})", 201);
  reply.headers = {{"X-Reply", "yes"}};
  server.reply("GET", "/config", reply);

  auto task = start(URLRequest(url("/config?x=1")));
  Outcome o = waitForCompletion();
  ASSERT_FALSE(o.error) << o.error->localizedDescription;
  ASSERT_TRUE(o.data);
  EXPECT_EQ(toString(*o.data), R"({"ok":true})");
  ASSERT_TRUE(o.response);
  EXPECT_EQ(o.response->statusCode(), 201);
  // The header was sent as "X-Reply" and is read as "x-reply", so lookup ignores case.
  EXPECT_EQ(o.response->value("x-reply"), "yes");
  // The response URL keeps the query, which the server saw as a separate query string.
  EXPECT_EQ(o.response->url(), url("/config?x=1"));
  EXPECT_FALSE(o.onMain);
  EXPECT_TRUE(o.onSessionQueue);
  EXPECT_EQ(task->state(), URLSessionTask::State::completed);
  EXPECT_EQ(server.requests().at(0).query, "x=1");
}

TEST_F(URLSessionTest, HTTPErrorStatusStillDeliversTheBody) {
  server.reply("GET", "/missing", ScriptedReply::json(R"({"message":"nope"})", 404));
  start(URLRequest(url("/missing")));
  Outcome o = waitForCompletion();
  // A 404 is a normal response, not a transport error: the error stays empty and the body is still
  // delivered.
  EXPECT_FALSE(o.error);
  EXPECT_EQ(o.response->statusCode(), 404);
  EXPECT_EQ(toString(*o.data), R"({"message":"nope"})");
}

TEST_F(URLSessionTest, PostSendsBodyAndHeadersAsSet) {
  server.reply("POST", "/api/app_detail", ScriptedReply::json("{}"));
  URLRequest request(url("/api/app_detail"));
  request.httpMethod = "POST";
  request.addValue("application/json", "Content-Type");
  request.addValue("Bearer abc", "Authorization");
  // A value with a line break would smuggle in another header: it is not sent.
  request.setValue(std::string("a\r\nX-Injected: 1"), "X-Note");
  request.httpBody = toData(R"({"app_id":"a1b2c3"})");
  start(request);
  waitForCompletion();

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, R"({"app_id":"a1b2c3"})");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer abc");
  // The whole X-Note header is dropped, so neither it nor the injected line reaches the server.
  EXPECT_FALSE(seen[0].header("X-Note"));
  EXPECT_FALSE(seen[0].header("X-Injected"));
}

TEST_F(URLSessionTest, RequestHeadersKeepOrderAndReplaceCaseInsensitively) {
  URLRequest request(*URL::fromString("https://example.com"));
  EXPECT_EQ(request.timeoutInterval, 60.0);
  EXPECT_EQ(request.cachePolicy, CachePolicy::useProtocolCachePolicy);
  EXPECT_EQ(request.httpMethod, "GET");
  request.addValue("application/json", "Accept");
  request.addValue("key", "X-RapidAPI-Key");
  request.setValue(std::string("text/html"), "accept");
  request.addValue("gzip", "Accept");
  // "accept" replaced the value of the existing Accept entry in place, keeping its first spelling
  // and position, and the later addValue appended with a comma.
  EXPECT_EQ(request.allHTTPHeaderFields(),
            (std::vector<HTTPHeaderField>{{"Accept", "text/html,gzip"}, {"X-RapidAPI-Key", "key"}}));
  // Removal also matches case-insensitively, and a nullopt value removes the header.
  request.setValue(std::nullopt, "ACCEPT");
  EXPECT_FALSE(request.value("Accept"));
}

TEST_F(URLSessionTest, TransportFailuresCarryThePlatformErrors) {
  ScriptedReply cut = ScriptedReply::json(std::string(1000, 'x'));
  cut.cutShortAfter = 100;
  server.reply("GET", "/cut", cut);
  server.reply("GET", "/redirect", [] {
    ScriptedReply r;
    r.status = 302;
    // A redirect to a file URL, which the task must refuse rather than follow.
    r.headers = {{"Location", "file:///etc/passwd"}};
    return r;
  }());

  struct Case {
    std::string url;
    int code;
    const char* text;
  };
  // Each row gives a URL and the expected error code and text: a port with no listener, a body cut
  // after 100 of 1000 bytes, non-HTTP schemes, a relative path, and the redirect above.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(LoopbackServer::unusedPort()) + "/", kURLErrorCannotConnectToHost,
       "Could not connect to the server."},
      {server.baseUrl() + "/cut", kURLErrorNetworkConnectionLost, "The network connection was lost."},
      {"ftp://127.0.0.1/file", kURLErrorUnsupportedURL, "unsupported URL"},
      {"file:///etc/passwd", kURLErrorUnsupportedURL, "unsupported URL"},
      {"relative/path", kURLErrorUnsupportedURL, "unsupported URL"},
      {server.baseUrl() + "/redirect", kURLErrorUnsupportedURL, "unsupported URL"},
  };
  for (const auto& c : cases) {
    // Clears the record so the wait below sees this row's completion, not the previous row's.
    outcome.reset();
    start(URLRequest(*URL::fromString(c.url)));
    Outcome o = waitForCompletion();
    ASSERT_TRUE(o.error) << c.url;
    EXPECT_EQ(o.error->domain, "NSURLErrorDomain");
    EXPECT_EQ(o.error->code, c.code) << c.url;
    EXPECT_EQ(o.error->localizedDescription, c.text) << c.url;
    EXPECT_FALSE(o.data) << c.url;
    EXPECT_FALSE(o.onMain);
  }
}

TEST_F(URLSessionTest, IdleRequestTimesOutOnTheAppClock) {
  ScriptedReply slow = ScriptedReply::json("{}");
  slow.delay = std::chrono::seconds(5);
  server.reply("GET", "/slow", slow);
  // A 2-second timeout while the server delays 5 seconds.
  start(URLRequest(url("/slow"), CachePolicy::useProtocolCachePolicy, 2.0));
  ASSERT_TRUE(server.waitForRequests(1));
  // After 1 second on the test clock nothing has completed; another 1.5 makes 2.5 seconds, past
  // the limit, so the timeout fires on the test clock before the delayed reply.
  env.fastForwardBy(1.0);
  EXPECT_EQ(outcome.get().calls, 0);
  env.fastForwardBy(1.5);
  Outcome o = waitForCompletion();
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->code, kURLErrorTimedOut);
  EXPECT_EQ(o.error->localizedDescription, "The request timed out.");
}

TEST_F(URLSessionTest, CancelCompletesExactlyOnceWithCancelled) {
  // The reply waits for the cancel, however late a busy machine lets the test give it.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  ScriptedReply slow = ScriptedReply::json("{}");
  // holdUntil keeps the reply back until the flag is set, so the reply cannot beat the cancel.
  slow.holdUntil = [cancelled] { return cancelled->load(); };
  server.reply("GET", "/slow", slow);
  auto task = start(URLRequest(url("/slow")));
  ASSERT_TRUE(server.waitForRequests(1));
  task->cancel();
  // A second cancel adds nothing; the checks below allow exactly one completion.
  task->cancel();
  *cancelled = true;
  Outcome o = waitForCompletion();
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->code, kURLErrorCancelled);
  EXPECT_EQ(o.error->localizedDescription, "cancelled");
  // The held reply goes out now: nothing more may be delivered.
  server.stop();
  env.runUntilIdle();
  EXPECT_EQ(outcome.get().calls, 1);
  EXPECT_EQ(task->state(), URLSessionTask::State::completed);

  // A task cancelled before it starts never reaches the server.
  outcome.reset();
  auto unstarted = URLSession::shared()->dataTask(URLRequest(url("/never")), [outcome = outcome](auto&, auto&, auto& error) {
    outcome.update([&](Outcome& o) {
      ++o.calls;
      o.error = error;
    });
  });
  // Cancelled before resume: resume then completes it with cancelled without sending, so the
  // request count stays at the one /slow request.
  unstarted->cancel();
  unstarted->resume();
  EXPECT_EQ(waitForCompletion().error->code, kURLErrorCancelled);
  env.runUntilIdle();
  EXPECT_EQ(outcome.get().calls, 1);
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(URLSessionTest, CancelRacingCompletionStillCompletesOnce) {
  server.reply("GET", "/fast", ScriptedReply::json("{}"));
  auto calls = std::make_shared<std::atomic<int>>(0);
  std::vector<std::shared_ptr<URLSessionDataTask>> tasks;
  // Twenty tasks are resumed and then all cancelled, so some reach the reply first and some the
  // cancel; each must complete exactly once either way.
  for (int i = 0; i < 20; ++i) {
    auto task = URLSession::shared()->dataTask(URLRequest(url("/fast")),
                                               [calls](auto&, auto&, auto&) { ++*calls; });
    task->resume();
    tasks.push_back(task);
  }
  for (auto& task : tasks) task->cancel();
  EXPECT_TRUE(env.runUntil([&] { return calls->load() == 20; }));
  // Keeps running after the count reaches 20 so that any second completion would push it past.
  env.runUntilIdle();
  EXPECT_EQ(calls->load(), 20);
}

class RecordingDelegate : public URLSessionDelegate {
 public:
  // Filled from delegate callbacks; fields start at values no callback leaves, such as -1 and
  // onMain true, so tests can tell whether a call happened.
  struct Record {
    std::vector<std::int64_t> written;
    std::vector<std::int64_t> expected;
    std::optional<std::string> fileText;
    std::optional<std::string> location;
    int finished = 0;
    std::int64_t totalWhenFinished = -1;  // the bytes told by the time the file was handed over
    int completed = 0;
    int invalid = 0;
    core::OptionalError error;
    bool onMain = true;
  };
  void didWriteData(URLSession&, URLSessionDownloadTask&, std::int64_t bytes, std::int64_t,
                    std::int64_t expected) override {
    record.update([&](Record& r) {
      r.written.push_back(bytes);
      r.expected.push_back(expected);
      r.onMain = core::isMainThread();
    });
  }
  void didFinishDownloadingTo(URLSession&, URLSessionDownloadTask&, const URL& location) override {
    // The file is read inside the callback because it is removed once the callback returns.
    auto data = dataContentsOf(location);
    record.update([&](Record& r) {
      ++r.finished;
      r.totalWhenFinished = 0;
      // Sums the progress told before handover; a sum equal to the body size means all progress
      // preceded the file.
      for (auto b : r.written) r.totalWhenFinished += b;
      r.location = location.path();
      if (data) r.fileText = toString(*data);
    });
  }
  void didCompleteWithError(URLSession&, URLSessionTask&, const core::OptionalError& error) override {
    record.update([&](Record& r) {
      ++r.completed;
      r.error = error;
    });
  }
  void didBecomeInvalidWithError(URLSession&, const core::OptionalError&) override {
    record.update([](Record& r) { ++r.invalid; });
  }
  // Guarded, since callbacks run on the session's queue while the test thread reads it.
  core::Guarded<Record> record;
};

// Small reads are told together, at most once per whole percent, and everything before the file.
TEST_F(URLSessionTest, ManySmallReadsAreToldOncePerPercentAndInFullBeforeTheFile) {
  ScriptedReply file;
  file.body = std::string(400000, 'v');
  file.contentType = "video/mp4";
  // 400000 bytes in 2000-byte pieces is 200 reads of half a percent each; telling at most once per
  // whole percent gives at most 100 reports, plus one, hence the bound of 101.
  file.chunkSize = 2000;  // half a percent each
  file.chunkDelay = std::chrono::milliseconds(1);
  server.reply("GET", "/long.mp4", file);

  auto delegate = std::make_shared<RecordingDelegate>();
  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), delegate);
  session->downloadTask(URLRequest(url("/long.mp4")))->resume();
  ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().completed > 0; }));
  auto r = delegate->record.get();
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.finished, 1);
  EXPECT_GE(r.written.size(), 2u);
  EXPECT_LE(r.written.size(), 101u);
  std::int64_t sum = 0;
  for (auto b : r.written) sum += b;
  EXPECT_EQ(sum, 400000);
  // All 400000 bytes were told before didFinishDownloadingTo ran.
  EXPECT_EQ(r.totalWhenFinished, 400000);
}

TEST_F(URLSessionTest, DownloadReportsProgressPerChunkAndHandsOverATemporaryFile) {
  auto delegate = std::make_shared<RecordingDelegate>();
  ScriptedReply file;
  file.body = std::string(4000, 'v');
  file.contentType = "video/mp4";
  file.chunkSize = 1000;
  // Each piece follows once the last one was told: a busy session queue would tell them together.
  file.nextPieceWhen = [delegate](size_t sent) {
    std::int64_t told = 0;
    for (auto b : delegate->record.get().written) told += b;
    return told >= static_cast<std::int64_t>(sent);
  };
  server.reply("GET", "/clip.mp4", file);

  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), delegate);
  auto task = session->downloadTask(URLRequest(url("/clip.mp4")));
  task->resume();
  ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().completed > 0; }));
  auto r = delegate->record.get();
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.finished, 1);
  EXPECT_EQ(r.fileText, file.body);
  ASSERT_TRUE(r.location);
  // The file comes from the temporary folder and is deleted after the callback returns.
  EXPECT_EQ(std::filesystem::path(*r.location).parent_path(), temporaryDirectoryPath());
  EXPECT_FALSE(std::filesystem::exists(*r.location));  // gone once the call returned
  std::int64_t sum = 0;
  for (auto b : r.written) {
    EXPECT_GT(b, 0);
    sum += b;
  }
  EXPECT_EQ(sum, 4000);
  EXPECT_GE(r.written.size(), 4u);
  // expected is the reply's content length, 4000, on every call.
  for (auto e : r.expected) EXPECT_EQ(e, 4000);
  EXPECT_FALSE(r.onMain);
  // finishTasksAndInvalidate lets the finished task stand and then calls didBecomeInvalidWithError
  // once.
  session->finishTasksAndInvalidate();
  ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().invalid == 1; }));
}

TEST_F(URLSessionTest, InvalidatedDownloadSessionCallsNothingMore) {
  ScriptedReply file;
  file.body = std::string(4000, 'v');
  file.chunkSize = 500;
  file.chunkDelay = std::chrono::milliseconds(50);
  server.reply("GET", "/clip.mp4", file);

  auto delegate = std::make_shared<RecordingDelegate>();
  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), delegate);
  auto task = session->downloadTask(URLRequest(url("/clip.mp4")));
  task->resume();
  ASSERT_TRUE(env.runUntil([&] { return !delegate->record.get().written.empty(); }));
  // invalidateAndCancel mid-download: only didBecomeInvalidWithError follows, with no finish and
  // no completion for the cancelled task.
  session->invalidateAndCancel();
  ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().invalid == 1; }));
  size_t progressAtInvalidation = delegate->record.get().written.size();
  // Stops the server and drains pending work so any late callback would be recorded.
  server.stop();
  env.runUntilIdle();
  auto r = delegate->record.get();
  EXPECT_EQ(r.written.size(), progressAtInvalidation);
  EXPECT_EQ(r.finished, 0);
  EXPECT_EQ(r.completed, 0);
  EXPECT_EQ(r.invalid, 1);
  // A task made after invalidation never starts.
  auto late = session->downloadTask(URLRequest(url("/clip.mp4")));
  late->resume();
  env.runUntilIdle();
  EXPECT_EQ(delegate->record.get().completed, 0);
}

// Transfers that do not complete end with an error and never hand over a file; the partial body
// is gone from the temporary folder.
TEST_F(URLSessionTest, DownloadThatDoesNotCompleteEndsWithAnErrorAndNoFile) {
  ScriptedReply cut;
  cut.body = std::string(4000, 'v');
  // The connection closes after 1500 of the 4000 bytes.
  cut.cutShortAfter = 1500;
  server.reply("GET", "/cut.mp4", cut);
  ScriptedReply stalled;
  stalled.body = std::string(4000, 'v');
  stalled.chunkSize = 1000;
  // 30 seconds between pieces, against the 5-second request timeout set below.
  stalled.chunkDelay = std::chrono::seconds(30);
  server.reply("GET", "/stalled.mp4", stalled);
  // Held until the task is cancelled: a reply that came first would end it before the cancel.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  ScriptedReply held;
  held.body = std::string(4000, 'v');
  held.holdUntil = [cancelled] { return cancelled->load(); };
  server.reply("GET", "/cancelled.mp4", held);

  for (const char* path : {"/cut.mp4", "/stalled.mp4", "/cancelled.mp4"}) {
    SCOPED_TRACE(path);
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), delegate);
    URLRequest request(url(path));
    request.timeoutInterval = 5;
    auto task = session->downloadTask(request);
    task->resume();
    if (std::string(path) == "/stalled.mp4") {
      ASSERT_TRUE(env.runUntil([&] { return !delegate->record.get().written.empty(); }));
      // After the first piece, 6 test-clock seconds pass, beyond the 5-second timeout.
      env.fastForwardBy(6.0);
    } else if (std::string(path) == "/cancelled.mp4") {
      // Requests are counted across loop turns, so the third is this one and the cancel lands
      // after it reached the server.
      ASSERT_TRUE(server.waitForRequests(3));
      task->cancel();
      *cancelled = true;
    }
    ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().completed > 0; }));
    auto r = delegate->record.get();
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.finished, 0);
    EXPECT_EQ(r.completed, 1);
    // Each turn uses a fresh delegate and session and invalidates it before the next, so each
    // Record covers one path only.
    session->invalidateAndCancel();
    ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().invalid == 1; }));
  }
  env.runUntilIdle();
  // After all three, no partial file is left in the temporary folder.
  EXPECT_TRUE(std::filesystem::is_empty(temporaryDirectoryPath()));
}

// An error status is the server's answer, not a failed transfer: as on the phone, its body is
// handed over with the status for the delegate to judge (the download screen refuses it), and no
// file is left behind.
TEST_F(URLSessionTest, DownloadOfAnErrorStatusHandsOverItsBodyAndLeavesNoFile) {
  server.reply("GET", "/missing.mp4", ScriptedReply::json("not here", 404));
  auto delegate = std::make_shared<RecordingDelegate>();
  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), delegate);
  auto task = session->downloadTask(URLRequest(url("/missing.mp4")));
  task->resume();
  ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().completed > 0; }));
  auto r = delegate->record.get();
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.finished, 1);
  // The 404 body is handed over as a file with no transport error; statusError on the task's
  // response is what flags the status.
  EXPECT_EQ(r.fileText, "not here");
  ASSERT_TRUE(task->response());
  EXPECT_EQ(task->response()->statusCode(), 404);
  EXPECT_TRUE(statusError(task->response()));
  session->invalidateAndCancel();
  ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().invalid == 1; }));
  env.runUntilIdle();
  // The handed-over file is removed as well.
  EXPECT_TRUE(std::filesystem::is_empty(temporaryDirectoryPath()));
}

// The device's network switched off: what is under way fails offline and leaves no file, what
// starts meanwhile fails at once without reaching the server, and switching it on restores both.
TEST_F(URLSessionTest, ACutOffNetworkFailsTransfersInFlightAndNewOnesAtOnceUntilItIsBack) {
  ScriptedReply slow;
  slow.body = std::string(4000, 'v');
  slow.chunkSize = 1000;
  slow.chunkDelay = std::chrono::seconds(30);
  server.reply("GET", "/slow.mp4", slow);
  server.reply("GET", "/config", ScriptedReply::json(R"({"ok":true})"));

  auto delegate = std::make_shared<RecordingDelegate>();
  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), delegate);
  session->downloadTask(URLRequest(url("/slow.mp4")))->resume();
  ASSERT_TRUE(env.runUntil([&] { return !delegate->record.get().written.empty(); }));
  // Cutting off the network fails the in-flight download with the offline error and hands over no
  // file.
  setNetworkCutOff(true);
  ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().completed > 0; }));
  auto r = delegate->record.get();
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->domain, kURLErrorDomain);
  EXPECT_EQ(r.error->code, kURLErrorNotConnectedToInternet);
  EXPECT_EQ(r.error->localizedDescription, "The Internet connection appears to be offline.");
  EXPECT_EQ(r.finished, 0);

  // A task started while cut off fails at once; the server still saw only the download's request.
  start(URLRequest(url("/config")));
  Outcome o = waitForCompletion();
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->code, kURLErrorNotConnectedToInternet);
  EXPECT_FALSE(o.response);
  EXPECT_EQ(server.requests().size(), 1u);  // the download alone

  // A plain read of an address is cut off the same way.
  core::Error readError;
  // dataContentsOf on an http URL goes through the same cut-off check.
  EXPECT_FALSE(dataContentsOf(url("/config"), &readError));
  EXPECT_EQ(readError.code, kURLErrorNotConnectedToInternet);
  EXPECT_EQ(server.requests().size(), 1u);

  setNetworkCutOff(false);
  // Clears the record of the failed attempt before trying again.
  outcome.set({});
  start(URLRequest(url("/config")));
  o = waitForCompletion();
  EXPECT_FALSE(o.error);
  EXPECT_EQ(server.requests().size(), 2u);
  session->invalidateAndCancel();
  env.runUntilIdle();
  EXPECT_TRUE(std::filesystem::is_empty(temporaryDirectoryPath()));
}

TEST_F(URLSessionTest, DownloadOfUnknownSizeReportsTheTotalAsUnknown) {
  ScriptedReply file;
  file.body = std::string(3000, 'v');
  file.chunkSize = 1000;
  file.chunkDelay = std::chrono::milliseconds(10);
  file.unknownLength = true;
  server.reply("GET", "/live.mp4", file);
  auto delegate = std::make_shared<RecordingDelegate>();
  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), delegate);
  session->downloadTask(URLRequest(url("/live.mp4")))->resume();
  ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().completed > 0; }));
  auto r = delegate->record.get();
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.fileText, file.body);
  ASSERT_FALSE(r.expected.empty());
  // With no length known, expected is reported as zero or less on every progress call.
  for (auto e : r.expected) EXPECT_LE(e, 0);
  session->finishTasksAndInvalidate();
  ASSERT_TRUE(env.runUntil([&] { return delegate->record.get().invalid == 1; }));
}

// The session keeps its delegate while it works, so a download outlives the screen that began it,
// and lets it go once invalidated.
TEST_F(URLSessionTest, SessionHoldsItsDelegateUntilInvalidated) {
  server.reply("GET", "/clip.mp4", ScriptedReply::json(std::string(2000, 'v')));
  auto delegate = std::make_shared<RecordingDelegate>();
  std::weak_ptr<RecordingDelegate> weak = delegate;
  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), delegate);
  // Dropping the test's reference leaves the session as the delegate's only owner.
  delegate.reset();
  session->downloadTask(URLRequest(url("/clip.mp4")))->resume();
  ASSERT_TRUE(env.runUntil([&] {
    auto d = weak.lock();
    return d && d->record.get().completed > 0;
  }));
  EXPECT_EQ(weak.lock()->record.get().finished, 1);
  session->invalidateAndCancel();
  // Invalidation releases the delegate, so the weak pointer expires.
  ASSERT_TRUE(env.runUntil([&] { return weak.expired(); }));
}

TEST_F(URLSessionTest, DownloadWithCompletionGetsFileAndHTTPStatus) {
  server.reply("GET", "/gone", ScriptedReply::json("missing", 410));
  struct Got {
    std::string text;
    int status = 0;
  };
  ::testing::Outcome<Got> got;
  auto task = URLSession::shared()->downloadTask(
      URLRequest(url("/gone")), [got](auto& location, auto& response, auto& error) {
        Got g;
        // The file is read inside the completion, where it still exists; the 410 body arrives as a
        // file with the status on the response.
        if (location && !error) g.text = toString(dataContentsOf(*location).value_or(Data{}));
        if (response) g.status = response->statusCode();
        got.set(g);
      });
  task->resume();
  ASSERT_TRUE(env.runUntil([&] { return got.done(); }));
  EXPECT_EQ(got.get().text, "missing");
  EXPECT_EQ(got.get().status, 410);
}

}  // namespace
}  // namespace foundation

namespace foundation {
namespace {

TEST_F(URLSessionTest, DataContentsOfFetchesHTTPAndRefusesOtherSchemes) {
  server.reply("GET", "/thumb.jpg", ScriptedReply::json("jpeg-bytes"));
  server.reply("GET", "/broken.jpg", ScriptedReply::json("", 500));
  EXPECT_EQ(dataContentsOf(url("/thumb.jpg")), toData("jpeg-bytes"));
  core::Error error;
  // A 500 makes dataContentsOf fail, unlike a data task, which reports the status with its body.
  EXPECT_FALSE(dataContentsOf(url("/broken.jpg"), &error));
  EXPECT_FALSE(dataContentsOf(*URL::fromString("ftp://127.0.0.1/x"), &error));
  // error holds the ftp call's result, since the second call overwrote the first.
  EXPECT_EQ(error.code, kURLErrorUnsupportedURL);
}

}  // namespace
}  // namespace foundation
