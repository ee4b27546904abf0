/*
 * Tests ApiManager's configuration fetch against a loopback server whose replies each test
 * scripts. The fixture points the base URL, bearer token and app id settings at that server and
 * installs a request-failed hook. Each test calls fetchAdsConfig, waits until the completion or
 * the hook has counted, then checks the stored ConfigEntries, the show-ads and show-popup flags
 * and the log lines. A reply body that is handled runs the completion on the reply decoding queue,
 * even when it fails to decode. Transport errors, statuses that are not 2xx, oversized bodies and
 * addresses that are not http end through the hook instead.
 */
#include "app-shell/config/api_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "config_reply.h"
#include "platform/core/run_loop.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/settings.h"
#include "platform/testing/hostile_replies.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/task_environment.h"

namespace lumora {
namespace {

using test::configReply;
using test::entry;

// The Authorization header must carry this exact text after "Bearer ".
constexpr const char* kToken = "Bearer0Token1Of2Thirty3Chars45";

class ApiManagerTest : public ::testing::Test {
 protected:
  ApiManagerTest() {
    foundation::Settings::shared().setOverride(foundation::setting::kConfigBaseUrl, server.baseUrl());
    foundation::Settings::shared().setOverride(foundation::setting::kConfigBearerToken, std::string(kToken));
    foundation::Settings::shared().setOverride(foundation::setting::kConfigAppId, std::string("a1b2c3"));
    // The installed version appears in the log as "Current version" next to the reply's version.
    setInstalledVersion("1.0");
    // The hook captures the shared counts by value, so a late request still has somewhere to
    // count.
    ApiManager::setRequestFailedHook([counts = counts] { ++counts->failures; });
  }
  // Cleared so a later test's failures do not reach this fixture's counts.
  ~ApiManagerTest() override { ApiManager::setRequestFailedHook(nullptr); }

  static void setInstalledVersion(const std::string& version) {
    foundation::Bundle::main().setInfoDictionaryForTesting(
        foundation::JSONValue{{"CFBundleShortVersionString", version}});
  }

  void replyWith(const std::string& body, int status = 200) {
    // Every POST to kPath gets this body; the status defaults to 200.
    server.reply("POST", ApiManager::kPath, testing::ScriptedReply::json(body, status));
  }

  // Fetches and waits until the completion ran (or the limit passed). Returns whether it ran.
  bool fetch() {
    // Reset so the wait below is for this fetch's completion and not an earlier one.
    completions = 0;
    ApiManager::shared().fetchAdsConfig([counts = counts] {
      counts->onMainThread = core::isMainThread();
      ++counts->completions;
    });
    // Returns false if 10 s pass with no completion, as when the request ends through the failure
    // hook.
    return env.runUntil([this] { return completions.load() > 0; }, std::chrono::seconds(10));
  }

  testing::TaskEnvironment env;
  testing::LoopbackServer server;
  // What the completions and the failure hook count, shared with them: a request still in flight
  // when the test ends writes here, not into the gone fixture.
  struct Counts {
    std::atomic<int> completions{0};
    std::atomic<int> failures{0};  // requests that ended with no reply to handle
    std::atomic<bool> onMainThread{true};
  };
  std::shared_ptr<Counts> counts = std::make_shared<Counts>();
  // References let tests read and write the counters by name while the storage stays in the shared
  // Counts.
  std::atomic<int>& completions = counts->completions;
  std::atomic<int>& failures = counts->failures;
  std::atomic<bool>& onMainThread = counts->onMainThread;
};

TEST_F(ApiManagerTest, PostsTheAppIdWithTheBearerToken) {
  replyWith(configReply().dump());
  ASSERT_TRUE(fetch());

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/tarvendi/multiApp/api/app_detail");
  // The body is exactly the app id as compact JSON.
  EXPECT_EQ(request.body, R"({"app_id":"a1b2c3"})");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kToken);
}

// Entries are taken by position: 0 to 3 are the ad kinds, 12 to 15 the download, index, version
// and token entries; the 17th is not read.
TEST_F(ApiManagerTest, StoresAReplyOfSeventeenEntriesAndLogsEachEntry) {
  replyWith(configReply("1.1", "SECRETKEY-0123456789abcdefghijklmnop").dump());
  ASSERT_TRUE(fetch());
  // Lets the work queued after the completion, such as logging, finish before the checks.
  env.runUntilIdle();
  EXPECT_EQ(failures, 0);

  EXPECT_EQ(completions, 1);
  // The completion runs off the main thread.
  EXPECT_FALSE(onMainThread);
  ConfigEntries entries = configEntries();
  EXPECT_EQ(entries.openAds, (Ads{1, 0, "open-unit"}));
  EXPECT_EQ(entries.interstitialAds, (Ads{1, 3, "interstitial-unit"}));
  EXPECT_EQ(entries.bannerAds, (Ads{0, 2, "banner-unit"}));
  EXPECT_EQ(entries.nativeAds, (Ads{1, 4, "native-unit"}));
  EXPECT_EQ(entries.objisDownload, (Ads{1, 0, ""}));
  EXPECT_EQ(entries.downloadIndexConfig, (Ads{1, 0, "0"}));
  EXPECT_EQ(entries.appVersionConfig, (Ads{1, 0, "1.1"}));
  EXPECT_EQ(entries.downloadTokenConfig, (Ads{1, 0, "SECRETKEY-0123456789abcdefghijklmnop"}));
  // With a version link present both flags are set, and each is announced in an Alert line.
  EXPECT_TRUE(isShowAds);
  EXPECT_TRUE(isShowPopup);

  const std::vector<std::string> expected = {
      "Message: 🟢 Google Ads API Called Successfully",
      R"(Open::  Ads(status: 1, count: 0, link: Optional("open-unit")))",
      R"(Interstitial::  Ads(status: 1, count: 3, link: Optional("interstitial-unit")))",
      R"(Banner::  Ads(status: 0, count: 2, link: Optional("banner-unit")))",
      R"(Native::  Ads(status: 1, count: 4, link: Optional("native-unit")))",
      "objisDownload::  1",
      R"(Index for Download::  Ads(status: 1, count: 0, link: Optional("0")))",
      R"(App Version::  Ads(status: 1, count: 0, link: Optional("1.1")))",
      "DownloadAPI Token::  Ads(status: 1, count: 0, link: Optional(" +
          foundation::mask("SECRETKEY-0123456789abcdefghijklmnop") + "))",
      "Alert: 💡 Show ads true",
      "Alert: 💡 Show popup true",
      "App version 1.1",
      "Current version 1.0",
  };
  // Lines must match exactly and in order, the token only in masked form.
  EXPECT_EQ(env.log().lines(), expected);
  // The key itself never reaches the log.
  EXPECT_FALSE(env.log().contains("SECRETKEY"));
}

TEST_F(ApiManagerTest, ExtraKeysDoNotMatter) {
  auto reply = configReply("2.0");
  for (auto& e : reply["data"]) e["name"] = "extra";
  reply["more"] = {{"nested", 1}};
  // Status 201 counts as success, so any 2xx reply is used.
  replyWith(reply.dump(), 201);
  ASSERT_TRUE(fetch());
  EXPECT_EQ(appVersionConfig().link, "2.0");
  EXPECT_TRUE(isShowPopup);
}

// Even a well-formed configuration is not taken from an error reply: the request failed.
TEST_F(ApiManagerTest, AReplyThatIsNot2xxIsAFailedRequest) {
  // Status 302 fails like 404 and 500.
  for (int status : {500, 404, 302}) {
    SCOPED_TRACE(status);
    env.log().clear();
    failures = 0;
    replyWith(configReply("2.0").dump(), status);
    ApiManager::shared().fetchAdsConfig([counts = counts] { ++counts->completions; });
    // The completion never runs here, so the wait is on the hook.
    ASSERT_TRUE(env.runUntil([&] { return failures.load() > 0; }));
    env.runUntilIdle();
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(configEntries(), ConfigEntries());
    // The status is the only console line.
    EXPECT_EQ(env.log().consoleLines(), (std::vector<std::string>{"Error: 🔴 The server replied with HTTP status " +
                                                                   std::to_string(status) + "."}));
  }
}

// What a hostile or broken server sends ends in one clear line, stores nothing and never crashes;
// escaped control characters are ordinary text and are kept exactly.
TEST_F(ApiManagerTest, HostileRepliesEndInAClearErrorAndStoreNothing) {
  namespace hostile = testing::hostile;
  auto withLink = [](const std::string& link) {
    auto reply = configReply();
    // Replaces the open entry, index 0, with one whose link is the given text.
    reply["data"][0] = entry(1, 0, link);
    return testing::ScriptedReply::json(reply.dump());
  };
  // The explicit length keeps the characters after the embedded NUL, which a plain char*
  // constructor would drop.
  const std::string controls = std::string("\x1b[2J\r\0\x07unit", 10);
  const struct {
    const char* name;
    testing::ScriptedReply reply;
    bool failed;       // ended as a failed request rather than through the completion
    std::string line;  // the line that says what happened
  } cases[] = {
      {"64 MB body", hostile::hugeBody(64u << 20), true, "Error: 🔴 resource exceeds maximum size"},
      {"gzip bomb", hostile::gzipBomb(64u << 20), true, "Error: 🔴 resource exceeds maximum size"},
      {"500 with HTML", hostile::htmlError(500), true, "Error: 🔴 The server replied with HTTP status 500."},
      {"deep nesting", testing::ScriptedReply::json(hostile::deepNesting(100000)), false,
       "Configuration reply: dataCorrupted at \"\": The given data was not valid JSON (nested deeper than "
       "128 levels)."},
      {"raw control characters", testing::ScriptedReply::json("{\"data\":[\"\x1b[2J\"]}"), false,
       "🔴🔴🔴 The data couldn’t be read because it isn’t in the correct format."},
      {"escaped control characters", withLink(controls), false, "Open::  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.log().clear();
    failures = 0;
    completions = 0;
    // Cleared first so each row sees only what its own reply stores.
    storeConfigEntries(ConfigEntries());
    server.reply("POST", ApiManager::kPath, c.reply);
    // Shared so the completion can report its queue even if it runs late.
    auto onDecodingQueue = std::make_shared<std::atomic<bool>>(false);
    ApiManager::shared().fetchAdsConfig([counts = counts, onDecodingQueue] {
      *onDecodingQueue = foundation::replyDecodingQueue()->isCurrent();
      ++counts->completions;
    });
    // Waits for either way of ending.
    ASSERT_TRUE(env.runUntil([&] { return failures.load() + completions.load() > 0; }));
    env.runUntilIdle();
    // Exactly one of the two ways is taken per row.
    EXPECT_EQ(failures.load(), c.failed ? 1 : 0);
    EXPECT_EQ(completions.load(), c.failed ? 0 : 1);
    if (!c.failed) {
      EXPECT_TRUE(*onDecodingQueue);
    }
    EXPECT_TRUE(env.log().contains(c.line)) << testing::PrintToString(env.log().lines());
    // Only this row stores; the link must equal the string byte for byte.
    if (std::string(c.name) == "escaped control characters") {
      EXPECT_EQ(openAds().link, controls);
    } else {
      EXPECT_EQ(configEntries(), ConfigEntries());
      // The success line appears for every reply that reached decoding, even one that then fails
      // to decode, and never for a failed request.
      EXPECT_NE(env.log().contains("Google Ads API Called Successfully"), c.failed);
    }
  }
}

TEST_F(ApiManagerTest, AnAbsentVersionLinkStoresEntriesButKeepsTheFlags) {
  using Json = nlohmann::ordered_json;
  // A discarded value makes entry() leave out the link key, so both null and a missing link are
  // covered.
  for (const Json& link : {Json(nullptr), Json(Json::value_t::discarded)}) {
    SCOPED_TRACE(link.dump());
    isShowAds = true;
    isShowPopup = true;
    env.log().clear();
    auto reply = configReply();
    // Index 14 is the app version entry.
    reply["data"][14] = entry(1, 7, link);
    replyWith(reply.dump());
    ASSERT_TRUE(fetch());
    EXPECT_EQ(appVersionConfig(), (Ads{1, 7, std::nullopt}));
    EXPECT_EQ(openAds().link, "open-unit");
    EXPECT_TRUE(isShowAds);
    EXPECT_TRUE(isShowPopup);
    EXPECT_TRUE(env.log().contains("App Version::  Ads(status: 1, count: 7, link: nil)"));
    // No Alert line: the flag step is skipped, and the flags were set true beforehand so that
    // keeping them shows.
    EXPECT_FALSE(env.log().contains("Alert: 💡"));
  }
}

// Every reply the client cannot use: the "🔴🔴🔴" line, nothing stored, flags kept, completion run.
TEST_F(ApiManagerTest, RepliesThatDoNotDecodeChangeNothing) {
  // Puts one entry into a reply whose version is 9.0.
  auto with = [](size_t index, nlohmann::ordered_json e) {
    auto reply = configReply("9.0");
    reply["data"][index] = std::move(e);
    return reply.dump();
  };
  auto withoutKey = [&](const char* key) {
    auto e = entry(1, 0, "x");
    e.erase(key);
    return with(3, e);
  };
  auto shortReply = configReply("9.0");
  // Drops the 17th entry; the case below shows sixteen entries do not decode, so all 17 must be
  // present.
  shortReply["data"].erase(16);

  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"missing status", withoutKey("status")},
      {"missing count", withoutKey("count")},
      {"null status", with(0, {{"status", nullptr}, {"count", 0}})},
      {"fractional count", with(1, {{"status", 1}, {"count", 1.5}})},
      {"text status", with(2, {{"status", "1"}, {"count", 0}})},
      {"boolean status", with(2, {{"status", true}, {"count", 0}})},
      {"link not text", with(15, entry(1, 0, 42))},
      {"entry not an object", with(5, "oops")},
      {"missing data", R"({"status":false,"message":"App not found"})"},
      {"data not an array", R"({"data":{}})"},
      {"error page", "<html><body>502 Bad Gateway</body></html>"},
      {"empty body", ""},
      {"sixteen entries", shortReply.dump()},
      {"empty data", R"({"data":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.log().clear();
    // Set true to show that a reply that fails to decode leaves it alone.
    isShowAds = true;
    replyWith(c.body);
    ASSERT_TRUE(fetch());
    env.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(configEntries(), ConfigEntries());
    EXPECT_TRUE(isShowAds);
    // Not set beforehand: it starts false and no failed reply turns it on.
    EXPECT_FALSE(isShowPopup);
    // Exactly one error line per reply, and no entry is logged.
    EXPECT_EQ(env.log().count("🔴🔴🔴 The data couldn’t be read because it"), 1u);
    EXPECT_FALSE(env.log().contains("Open::"));
  }
}

TEST_F(ApiManagerTest, ATransportFailureIsLoggedAndNeverCompletes) {
  foundation::Settings::shared().setOverride(
      foundation::setting::kConfigBaseUrl,
      "http://127.0.0.1:" + std::to_string(testing::LoopbackServer::unusedPort()));
  ApiManager::shared().fetchAdsConfig([counts = counts] { ++counts->completions; });
  ASSERT_TRUE(env.runUntil([&] { return env.log().contains("Error: 🔴 "); }));
  env.runUntilIdle();
  EXPECT_EQ(completions, 0);
  // The hook counts the failure once, and the completion never runs.
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(env.log().contains("Error: 🔴 Could not connect to the server."));
  EXPECT_FALSE(env.log().contains("Google Ads API Called Successfully"));
}

TEST_F(ApiManagerTest, AnAddressThatIsNotHttpSendsNothing) {
  // Each address is rejected before sending: nothing reaches the server or the log, and the hook
  // counts all four.
  for (const char* base : {"", "not a url", "ftp://127.0.0.1", "file:///tmp"}) {
    SCOPED_TRACE(base);
    foundation::Settings::shared().setOverride(foundation::setting::kConfigBaseUrl, std::string(base));
    bool called = false;
    ApiManager::shared().fetchAdsConfig([&] { called = true; });
    env.runUntilIdle();
    EXPECT_FALSE(called);
  }
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(failures, 4);
  EXPECT_TRUE(env.log().lines().empty());
}

TEST_F(ApiManagerTest, NoDataEndsQuietly) {
  bool called = false;
  // With no data, response or error, only the hook runs, with no log line.
  ApiManager::shared().handleAdsConfigResponse(std::nullopt, std::nullopt, std::nullopt, [&] { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(env.log().lines().empty());
}

// Screens read the entries on main while replies are stored on the callback queue: every read
// must be one whole reply, never a mix.
TEST_F(ApiManagerTest, MainThreadReadsSeeWholeReplies) {
  std::atomic<bool> mixed{false};
  std::atomic<int> reads{0};
  // Reads run on the main thread between the fetches.
  auto readOnce = [&] {
    ConfigEntries e = configEntries();
    if (e.openAds.count != e.nativeAds.count) mixed = true;
    (void)isShowAds.load();
    ++reads;
  };
  // Each round sets the open and native counts to the round number, so a read that sees them
  // differ has caught a mix of two replies.
  for (int round = 1; round <= 20; ++round) {
    auto reply = configReply();
    reply["data"][0]["count"] = round;
    reply["data"][3]["count"] = round;
    replyWith(reply.dump());
    completions = 0;
    ApiManager::shared().fetchAdsConfig([counts = counts] { ++counts->completions; });
    while (completions.load() == 0) {
      readOnce();
      // A predicate that is never true makes runUntil pump the loop for 1 ms, so the reply can be
      // stored while reads go on.
      env.runUntil([] { return false; }, std::chrono::milliseconds(1));
    }
  }
  EXPECT_FALSE(mixed);
  EXPECT_GT(reads.load(), 0);
  // The last round, 20, is what remains stored.
  EXPECT_EQ(openAds().count, 20);
}

}  // namespace
}  // namespace lumora
