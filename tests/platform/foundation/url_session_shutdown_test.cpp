// Transfers in flight when the process shuts down: no completion or delegate call runs (not even
// a cancelled one), the temporary download file goes, the I/O thread is joined, and a new run
// (the next test) fetches again.
#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/module_state.h"
#include "platform/core/shutdown.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/url_session.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/task_environment.h"

namespace foundation {
namespace {

using ::testing::LoopbackServer;
using ::testing::ScriptedReply;

// written counts progress calls; other counts finish and completion calls, which after shutdown
// must not happen at all, not even as a cancellation.
struct ProgressDelegate : URLSessionDelegate {
  std::atomic<int> written{0};
  std::atomic<int> other{0};
  void didWriteData(URLSession&, URLSessionDownloadTask&, std::int64_t, std::int64_t, std::int64_t) override {
    ++written;
  }
  void didFinishDownloadingTo(URLSession&, URLSessionDownloadTask&, const URL&) override { ++other; }
  void didCompleteWithError(URLSession&, URLSessionTask&, const core::OptionalError&) override { ++other; }
};

// Counts files in folder with the download prefix; the error_code overload makes a missing folder
// count as zero instead of throwing.
size_t downloadFilesIn(const std::filesystem::path& folder) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind("CFNetworkDownload_", 0) == 0) ++n;
  return n;
}

TEST(URLSessionShutdown, TransfersInFlightEndWithoutAWordAndTheNextRunFetchesAgain) {
  ::testing::TaskEnvironment env;
  LoopbackServer server;
  // The POST reply waits 3 seconds, so it is still unanswered at shutdown.
  ScriptedReply slow = ScriptedReply::json(R"({"late":true})");
  slow.delay = std::chrono::milliseconds(3000);
  server.reply("POST", "/config", slow);
  ScriptedReply clip;
  // 40 pieces of 1000 bytes with 50 ms between them take about 2 seconds, keeping both downloads
  // in flight.
  clip.body = std::string(40000, 'v');
  clip.contentType = "video/mp4";
  clip.chunkSize = 1000;
  clip.chunkDelay = std::chrono::milliseconds(50);
  server.reply("GET", "/clip.mp4", clip);

  auto completions = std::make_shared<std::atomic<int>>(0);
  URLRequest post(*URL::fromString(server.baseUrl() + "/config"));
  post.httpMethod = "POST";
  URLSession::shared()->dataTask(post, [completions](auto&, auto&, auto&) { ++*completions; })->resume();
  URLSession::shared()->downloadTask(URLRequest(*URL::fromString(server.baseUrl() + "/clip.mp4")),
                                     [completions](auto&, auto&, auto&) { ++*completions; })->resume();
  auto delegate = std::make_shared<ProgressDelegate>();
  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(), delegate);
  session->downloadTask(URLRequest(*URL::fromString(server.baseUrl() + "/clip.mp4")))->resume();
  // All three requests reaching the server, plus some progress told, ensure every transfer is
  // under way and a temporary download file exists before shutdown.
  ASSERT_TRUE(server.waitForRequests(3));
  ASSERT_TRUE(env.runUntil([&] { return delegate->written > 0; }));
  ASSERT_GE(downloadFilesIn(temporaryDirectoryPath()), 1u);

  // shutdown returns true when it finished within the 20-second limit; progress is read right
  // after so any later call would show.
  ASSERT_TRUE(core::shutdown(std::chrono::seconds(20)));
  const int progressAtShutdown = delegate->written;
  // The in-flight download's temporary file is deleted by shutdown.
  EXPECT_EQ(downloadFilesIn(temporaryDirectoryPath()), 0u);

  // Nothing arrives afterwards, and a task started now never begins.
  URLSession::shared()->dataTask(*URL::fromString(server.baseUrl() + "/clip.mp4"), [completions](auto&, auto&, auto&) {
    ++*completions;
  })->resume();
  // 120 seconds on the test clock is well past the 3-second reply delay and the 60-second default
  // request timeout, so any late completion, progress or timeout would have run.
  env.fastForwardBy(core::seconds(120));
  EXPECT_EQ(*completions, 0);
  EXPECT_EQ(delegate->other, 0);
  EXPECT_EQ(delegate->written, progressAtShutdown);
  // The count stays at 3: the task started after shutdown never reached the server.
  EXPECT_EQ(server.requestCount(), 3u);

  // A new run takes transfers again on a new I/O thread.
  core::runResetHooks();
  auto status = std::make_shared<std::atomic<int>>(0);
  server.reply("GET", "/config", ScriptedReply::json("{}"));
  URLSession::shared()->dataTask(*URL::fromString(server.baseUrl() + "/config"), [status](auto&, auto& response, auto&) {
    *status = response ? response->statusCode() : -1;
  })->resume();
  EXPECT_TRUE(env.runUntil([&] { return *status != 0; }));
  EXPECT_EQ(*status, 200);
}

}  // namespace
}  // namespace foundation
