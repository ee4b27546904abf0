/*
 * Drives the download client end to end against a local loopback server, checking the request it
 * sends, how replies and failures reach the registered receiver, and what gets logged. The fixture
 * points the client's base URL and host settings at the server, stores a key in the config entries
 * and registers a Receiver. Each test scripts the server's reply for the client's path and uses
 * fetch, which calls fetchMedia and runs the task environment until the receiver has heard enough
 * events. Receiver calls arrive on a background queue, so the Receiver guards all its state with a
 * mutex.
 */
#include "online-video/api/download_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app-shell/config/config_entries.h"
#include "platform/core/run_loop.h"
#include "platform/foundation/settings.h"
#include "platform/testing/hostile_replies.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/task_environment.h"

namespace lumora {
namespace {

using foundation::Settings;
using testing::ScriptedReply;

// Records what the client tells it, from whichever thread it is told on.
class Receiver : public DownloadApiManagerDelegate {
 public:
  // Each call appends a tag to events_ so tests can compare the ordered list of outcomes; models
  // are kept apart for field checks.
  void didFetchDownloadModel(const DownloadModel& model) override {
    std::lock_guard lock(mutex_);
    events_.push_back("success");
    models_.push_back(model);
    // Sticky flag: it becomes true if any callback ran on the main thread and is never reset.
    onMain_ = onMain_ || core::isMainThread();
  }
  void didFailFetchingDownload(const std::string& message) override {
    std::lock_guard lock(mutex_);
    events_.push_back("failure: " + message);
    onMain_ = onMain_ || core::isMainThread();
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<DownloadModel> models() const {
    std::lock_guard lock(mutex_);
    return models_;
  }
  // Goes through events() so the count is read under the lock.
  size_t count() const { return events().size(); }
  bool calledOnMain() const {
    std::lock_guard lock(mutex_);
    return onMain_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<DownloadModel> models_;
  bool onMain_ = false;
};

class DownloadAPITest : public ::testing::Test {
 protected:
  DownloadAPITest() {
    // Points the client at the loopback server and fixes the host header value; tests override
    // these settings again to vary them.
    Settings::shared().setOverride(foundation::setting::kDownloadApiBaseUrl, server.baseUrl());
    Settings::shared().setOverride(foundation::setting::kDownloadApiHost, std::string("download.example.test"));
    setToken("MARKETKEY-0123456789");
    DownloadAPI::setDelegate(receiver);
  }

  // Writes the key through the stored config entries; nullopt and an empty string both stand for a
  // key that has not arrived.
  static void setToken(std::optional<std::string> token) {
    ConfigEntries entries = configEntries();
    entries.downloadTokenConfig.link = std::move(token);
    storeConfigEntries(entries);
  }

  void replyWith(const std::string& body, int status = 200) {
    server.reply("POST", DownloadAPI::kPath, ScriptedReply::json(body, status));
  }

  // Fetches and waits until the receiver heard `events` calls.
  std::vector<std::string> fetch(const std::string& link, size_t events = 1) {
    const size_t before = receiver->count();
    DownloadAPI::fetchMedia(link);
    EXPECT_TRUE(env.runUntil([&] { return receiver->count() >= before + events; }));
    // Draining after the wait lets any extra, unexpected events land, so the comparison in the
    // test catches them.
    env.runUntilIdle();
    auto all = receiver->events();
    // Returns only the events from this fetch, dropping those heard during earlier fetches.
    return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
  }

  testing::TaskEnvironment env;
  testing::LoopbackServer server;
  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

TEST_F(DownloadAPITest, PostsTheLinkExactlyAsGivenWithTheMarketplaceHeaders) {
  replyWith("{}");
  // The trailing space and the query string must reach the body unchanged: the link is neither
  // trimmed nor re-encoded.
  const std::string link = "https://youtu.be/abc?si=x&t=1 ";
  EXPECT_EQ(fetch(link), (std::vector<std::string>{"success"}));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/v1/social/autolink");
  // The request carries no query; the link travels only in the JSON body.
  EXPECT_EQ(r.query, "");
  EXPECT_EQ(r.body, R"({"url":"https://youtu.be/abc?si=x&t=1 "})");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.header("x-rapidapi-host"), "download.example.test");
  EXPECT_EQ(r.header("x-rapidapi-key"), "MARKETKEY-0123456789");
  // Replies are delivered off the main thread.
  EXPECT_FALSE(receiver->calledOnMain());
}

TEST_F(DownloadAPITest, WithoutAHostSettingTheHostHeaderIsTheAddressHost) {
  Settings::shared().setOverride(foundation::setting::kDownloadApiHost, std::string());
  replyWith("{}");
  fetch("https://x.com/a");
  // With an empty host setting the header falls back to the host of the base address, here the
  // loopback 127.0.0.1.
  EXPECT_EQ(server.requests().at(0).header("x-rapidapi-host"), "127.0.0.1");
}

TEST_F(DownloadAPITest, RepliesReachTheReceiverAsThePartsOfTheModelAllow) {
  // A 2xx object with its listed keys absent or well typed decodes; an error flag of true yields
  // the model first and then a separate failure.
  const struct {
    const char* name;
    std::string body;
    int status;
    std::vector<std::string> events;
  } cases[] = {
      {"empty object", "{}", 200, {"success"}},
      {"no listed keys", R"({"message":"Quota left"})", 200, {"success"}},
      {"empty media list", R"({"title":"t","medias":[]})", 200, {"success"}},
      {"error flag, null medias", R"({"error":true,"medias":null})", 200,
       {"success", "failure: Looks like account is not private."}},
      {"error flag false", R"({"error":false})", 200, {"success"}},
      // A reply that is not 2xx is a failure, whatever its body holds.
      {"not subscribed", R"({"message":"You are not subscribed to this API."})", 403,
       {"failure: The server replied with HTTP status 403."}},
      {"http error with an object", R"({"title":"not read"})", 500,
       {"failure: The server replied with HTTP status 500."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    replyWith(c.body, c.status);
    EXPECT_EQ(fetch("https://youtu.be/a", c.events.size()), c.events);
  }
  auto models = receiver->models();
  // Five successes across the table, since the two non-2xx replies give no model; model 3 is the
  // error-flag reply, whose null medias decodes as absent.
  ASSERT_EQ(models.size(), 5u);
  EXPECT_EQ(models[0], DownloadModel());
  EXPECT_TRUE(models[2].medias && models[2].medias->empty());
  EXPECT_EQ(models[3].error, true);
  EXPECT_FALSE(models[3].medias.has_value());
  // Each of the two non-2xx replies logs exactly one line.
  EXPECT_EQ(env.log().count("Error: 🔴 The server replied with HTTP status "), 2u);
}

TEST_F(DownloadAPITest, AReplyThatDoesNotDecodeIsLoggedAndReported) {
  // Each body fails to decode as the model, and every one must give a single failure event.
  for (const char* body : {R"({"status":"ok"})", R"({"error":1})", "<html>Bad gateway</html>"}) {
    SCOPED_TRACE(body);
    env.log().clear();
    replyWith(body);
    auto events = fetch("https://youtu.be/a");
    ASSERT_EQ(events.size(), 1u);
    // rfind at position 0 checks that the message starts with the prefix.
    EXPECT_EQ(events[0].rfind("failure: Failed to parse response: ", 0), 0u) << events[0];
    // The same text goes to the log.
    ASSERT_EQ(env.log().lines().size(), 1u);
    EXPECT_EQ("failure: " + env.log().lines()[0], events[0]);
  }
}

// A hostile or broken service: the receiver hears one failure that says what went wrong, and the
// log says it too.
TEST_F(DownloadAPITest, HostileRepliesReachTheReceiverAsOneClearFailure) {
  namespace hostile = testing::hostile;
  // Bodies over 16777216 bytes, raw or after gzip decoding, fail as too large; JSON nested past
  // 128 levels is rejected by the parser.
  const struct {
    const char* name;
    ScriptedReply reply;
    std::string failure;
    std::string logged;
  } cases[] = {
      {"64 MB body", hostile::hugeBody(64u << 20), "resource exceeds maximum size", "is larger than 16777216 bytes"},
      {"gzip bomb", hostile::gzipBomb(64u << 20), "resource exceeds maximum size", "is larger than 16777216 bytes"},
      {"500 with HTML", hostile::htmlError(500), "The server replied with HTTP status 500.",
       "Error: 🔴 The server replied with HTTP status 500."},
      {"deep nesting", ScriptedReply::json(hostile::deepNesting(50000)),
       "Failed to parse response: dataCorrupted at \"\": The given data was not valid JSON (nested deeper than 128 "
       "levels).",
       "nested deeper than 128 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.log().clear();
    server.reply("POST", DownloadAPI::kPath, c.reply);
    EXPECT_EQ(fetch("https://youtu.be/a"), (std::vector<std::string>{"failure: " + c.failure}));
    EXPECT_TRUE(env.log().contains(c.logged)) << testing::PrintToString(env.log().lines());
  }
  // None of the hostile replies produced a model.
  EXPECT_TRUE(receiver->models().empty());
}

TEST_F(DownloadAPITest, WithNoReceiverOnlyTheParseFailureIsLogged) {
  // With the receiver cleared the reply is still fetched and its parse failure logged, while the
  // fixture's old receiver hears nothing.
  DownloadAPI::setDelegate({});
  replyWith(R"({"error":"yes"})");
  DownloadAPI::fetchMedia("https://youtu.be/a");
  ASSERT_TRUE(env.runUntil([&] { return env.log().contains("Failed to parse response: "); }));
  env.runUntilIdle();
  EXPECT_EQ(receiver->count(), 0u);
}

TEST_F(DownloadAPITest, AReceiverThatWentAwayHearsNothing) {
  replyWith("{}", 200);
  auto shortLived = std::make_shared<Receiver>();
  DownloadAPI::setDelegate(shortLived);
  // The client holds the receiver weakly: once the only owner resets it, delegate() returns null
  // and nothing revives it when the reply lands.
  std::weak_ptr<Receiver> weak = shortLived;
  shortLived.reset();
  EXPECT_EQ(DownloadAPI::delegate(), nullptr);
  DownloadAPI::fetchMedia("https://youtu.be/a");
  ASSERT_TRUE(server.waitForRequests(1));
  env.runUntilIdle();
  EXPECT_TRUE(weak.expired());
}

TEST_F(DownloadAPITest, TransportAndAddressFailuresAreReported) {
  // A port nobody listens on gives a connection failure.
  Settings::shared().setOverride(foundation::setting::kDownloadApiBaseUrl,
                                 "http://127.0.0.1:" + std::to_string(testing::LoopbackServer::unusedPort()));
  EXPECT_EQ(fetch("https://youtu.be/a"), (std::vector<std::string>{"failure: Could not connect to the server."}));

  // Empty text, a non-http scheme and a host containing a space each fail as an invalid endpoint.
  for (const char* base : {"", "ftp://127.0.0.1", "http://bad host"}) {
    SCOPED_TRACE(base);
    Settings::shared().setOverride(foundation::setting::kDownloadApiBaseUrl, std::string(base));
    EXPECT_EQ(fetch("https://youtu.be/a"), (std::vector<std::string>{"failure: Invalid endpoint URL"}));
  }

  // A link that is not valid UTF-8 cannot be written as JSON: nothing is sent.
  Settings::shared().setOverride(foundation::setting::kDownloadApiBaseUrl, server.baseUrl());
  EXPECT_EQ(fetch("https://youtu.be/\xff\xfe"), (std::vector<std::string>{"failure: Failed to encode request body"}));
  // None of the earlier fetches in this test reached this server, so zero shows the link that is
  // not valid UTF-8 was not sent either.
  EXPECT_EQ(server.requestCount(), 0u);

  // Calling the handler directly with no data, response or error reports missing data to the
  // receiver.
  DownloadAPI::handleResponse(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(receiver->events().back(), "failure: No data received");
}

// A request made before the configuration arrived sends an empty key, but does not fix it: the
// key is read again until a non-empty one has been read, and that one is kept for the run.
TEST_F(DownloadAPITest, AnEmptyKeyIsNotKeptForTheRun) {
  replyWith("{}");
  // Absent and empty keys both send an empty header and are not cached.
  for (const auto& token : {std::optional<std::string>(), std::optional<std::string>("")}) {
    setToken(token);
    fetch("https://youtu.be/a");
  }
  setToken("FIRST-KEY");
  fetch("https://youtu.be/a");
  setToken("SECOND-KEY");
  fetch("https://youtu.be/a");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].header("x-rapidapi-key").value_or(""), "");
  EXPECT_EQ(requests[1].header("x-rapidapi-key").value_or(""), "");
  EXPECT_EQ(requests[2].header("x-rapidapi-key"), "FIRST-KEY");
  // The second key is ignored: the first non-empty key read is kept for the rest of the run.
  EXPECT_EQ(requests[3].header("x-rapidapi-key"), "FIRST-KEY");
  EXPECT_EQ(DownloadAPI::apiToken(), "FIRST-KEY");
}

// The home screen sets itself as receiver on main while earlier replies read it on the callback
// queue.
TEST_F(DownloadAPITest, TheReceiverCanBeReplacedWhileRepliesArrive) {
  replyWith("{}");
  auto other = std::make_shared<Receiver>();
  constexpr int kRequests = 12;
  // Alternates the receiver between the two while all twelve fetches are in flight.
  for (int i = 0; i < kRequests; ++i) {
    DownloadAPI::setDelegate(i % 2 ? std::static_pointer_cast<DownloadApiManagerDelegate>(other)
                                   : std::static_pointer_cast<DownloadApiManagerDelegate>(receiver));
    DownloadAPI::fetchMedia("https://youtu.be/a");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Keeps swapping receivers from this thread while replies arrive, until all twelve are heard or
  // 20 seconds pass.
  for (int i = 0; receiver->count() + other->count() < kRequests && std::chrono::steady_clock::now() < deadline;
       ++i) {
    DownloadAPI::setDelegate(i % 2 ? std::static_pointer_cast<DownloadApiManagerDelegate>(other)
                                   : std::static_pointer_cast<DownloadApiManagerDelegate>(receiver));
    // A predicate that is never true makes runUntil pump the task environment for 5 ms.
    env.runUntil([] { return false; }, std::chrono::milliseconds(5));
  }
  // Every reply reached exactly one of the two receivers: none was lost or delivered twice.
  EXPECT_EQ(receiver->count() + other->count(), static_cast<size_t>(kRequests));
}

}  // namespace
}  // namespace lumora
