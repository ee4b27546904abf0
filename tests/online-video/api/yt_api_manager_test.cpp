/*
 * Drives YTApiManager against a loopback server whose base address and key come from Settings
 * overrides. It checks the request each fetch sends, how listed videos are paired with their
 * channels' avatars, and that every fetch calls its completion exactly once. A listing first
 * fetches the list, then sends one channel request per eligible video, and joins those through a
 * DispatchGroup before rows reach main. Failures answer with nullopt: off main for transport and
 * decoding errors, and at once on the caller's queue when no address can be formed. runResetHooks
 * starts a new run, which makes a new shared client that reads the locale afresh.
 */
#include "online-video/api/yt_api_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/core/module_state.h"
#include "platform/core/run_loop.h"
#include "platform/foundation/settings.h"
#include "platform/testing/hostile_replies.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/outcome.h"
#include "platform/testing/task_environment.h"

namespace lumora {
namespace {

using foundation::Settings;
using testing::ScriptedReply;

// Each request must carry this value unchanged in its key header.
const std::string kKey = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmn";

// Sets locale variables for one test and puts the old ones back.
class LocaleScope {
 public:
  // Saves and then unsets all three variables, so a value left in the outer environment cannot
  // decide the region; a nullptr argument leaves all three unset.
  explicit LocaleScope(const char* lcAll) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    if (lcAll) setenv("LC_ALL", lcAll, 1);
  }
  // Restores each saved value and unsets the ones that were absent, so later tests see the
  // environment as it was.
  ~LocaleScope() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A channel id makes the manager look up that channel's avatar. withLength false leaves out
// lengthText, which makes the manager drop the video from listings.
std::string video(const std::string& id, const std::optional<std::string>& channel, bool withLength = true) {
  std::string v = R"({"videoId":")" + id + R"(","title":"Title )" + id + '"';
  if (channel) v += R"(,"channelId":")" + *channel + '"';
  if (withLength) v += R"(,"lengthText":"3:12")";
  return v + "}";
}

std::string listReply(const std::vector<std::string>& videos) {
  std::string body = R"({"contents":[)";
  // Each video is wrapped in its own video key, with commas only between entries, so an empty
  // vector gives an empty contents array.
  for (size_t i = 0; i < videos.size(); ++i) body += (i ? "," : "") + std::string(R"({"video":)") + videos[i] + "}";
  return body + "]}";
}

std::string channelReply(const std::string& picture) {
  return R"({"avatar":{"thumbnails":[{"url":")" + picture + R"("}]}})";
}

class YTApiManagerTest : public ::testing::Test {
 protected:
  // Every test talks to its own loopback server through these overrides, set before any fetch
  // makes a request.
  YTApiManagerTest() {
    Settings::shared().setOverride(foundation::setting::kSearchApiBaseUrl, server.baseUrl());
    Settings::shared().setOverride(foundation::setting::kSearchApiKey, kKey);
  }

  // called and onMain record the completion's call and the thread it ran on; rows stays nullopt
  // for a failed fetch.
  struct ListResult {
    bool called = false;
    bool onMain = false;
    std::optional<std::vector<VideoWithChannel>> rows;
  };

  ListResult fetch(YTEndpoint endpoint, const YTSearchQuery& query, YTResultType type, YTDuration duration) {
    testing::Outcome<ListResult> result;
    YTApiManager::shared()->fetchVideos(endpoint, query, type, duration,
                                        [result](std::optional<std::vector<VideoWithChannel>> rows) {
                                          result.set({true, core::isMainThread(), std::move(rows)});
                                        });
    // Runs until the completion fires, then runs the remaining work to idle, so a second call
    // would be counted before the check for exactly one.
    EXPECT_TRUE(env.runUntil([&] { return result.done(); }));
    env.runUntilIdle();
    EXPECT_EQ(result.count(), 1);
    return result.get();
  }

  ListResult fetchTrending() {
    return fetch(YTEndpoint::trending, YTSearchQuery::none(), YTResultType::mixed, YTDuration::any);
  }

  std::vector<testing::RecordedRequest> requestsTo(const std::string& path) const {
    std::vector<testing::RecordedRequest> out;
    for (auto& r : server.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

  // Declared before env and server, so the locale is set before either is made and, with members
  // destroyed in reverse, is restored last.
  LocaleScope locale{"en_GB.UTF-8"};
  testing::TaskEnvironment env;
  testing::LoopbackServer server;
};

TEST_F(YTApiManagerTest, TheLaunchRequestsCarryTheirQueryItemsInOrder) {
  server.reply("GET", "/search", ScriptedReply::json(listReply({video("p1", std::nullopt)})));
  server.reply("GET", "/trending", ScriptedReply::json(listReply({})));

  auto popular = fetch(YTEndpoint::search, YTSearchQuery::popularVideos(), YTResultType::mixed,
                       YTDuration::longVideos);
  auto trending = fetchTrending();
  ASSERT_TRUE(popular.rows);
  EXPECT_EQ(popular.rows->size(), 1u);
  ASSERT_TRUE(trending.rows);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/search");
  // Query items come in a fixed order: gl from the locale region, then duration, then query and
  // type, which go only on /search. longVideos writes l, mixed writes mu,mo,n, and spaces are
  // encoded as %20.
  EXPECT_EQ(requests[0].query, "gl=GB&duration=l&query=Popular%20Videos&type=mu,mo,n");
  EXPECT_EQ(requests[1].path, "/trending");
  EXPECT_EQ(requests[1].query, "gl=GB&duration=s,l");  // no query or type on other paths
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("X-RapidAPI-Key"), kKey);
    EXPECT_EQ(r.body, "");
  }
  // Each list reply that arrives logs this line once, so two fetches give two lines.
  EXPECT_EQ(env.log().count("Message: 🎉 Data get successfully."), 2u);
}

TEST_F(YTApiManagerTest, QueryTextsAreEncodedAsValues) {
  server.reply("GET", "/search", ScriptedReply::json(listReply({})));
  fetch(YTEndpoint::search, YTSearchQuery::none(), YTResultType::video, YTDuration::shortVideos);
  fetch(YTEndpoint::search, YTSearchQuery::custom("rock & roll=1 #2+"), YTResultType::channel, YTDuration::any);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].query, "gl=GB&duration=s&query&type=v");  // `none` is the bare name
  // The characters & = # and + are percent-encoded, so the text stays one value. Duration any
  // writes s,l, and result type channel writes c.
  EXPECT_EQ(requests[1].query, "gl=GB&duration=s,l&query=rock%20%26%20roll%3D1%20%232%2B&type=c");
}

TEST_F(YTApiManagerTest, TheRegionComesFromTheLocaleWhenTheClientIsMade) {
  const struct {
    const char* locale;
    const char* region;
  } cases[] = {{"en_GB.UTF-8", "GB"}, {"de_DE", "DE"}, {"C", "US"}, {"POSIX", "US"}, {"en", "US"}, {nullptr, "US"}};
  // The region is the country part of the locale, as in en_GB giving GB; C, POSIX, a bare language
  // and no locale at all fall back to US.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale ? c.locale : "<unset>");
    LocaleScope scope(c.locale);
    core::runResetHooks();  // a new run makes a new client
    EXPECT_EQ(YTApiManager::shared()->currentRegion(), c.region);
  }
  // Fixed for the run: a later change of locale does not reach the client.
  auto client = YTApiManager::shared();
  LocaleScope later("fr_FR.UTF-8");
  // shared() keeps returning the same client until the next reset, so its region stays the US from
  // the last case above.
  EXPECT_EQ(YTApiManager::shared(), client);
  EXPECT_EQ(client->currentRegion(), "US");
}

TEST_F(YTApiManagerTest, VideosArePairedWithTheirChannelsAvatars) {
  // Five videos cover each path: no length (dropped), no channel (kept without an avatar, no
  // request), a channel that decodes, a channel answering 500 with HTML, and a channel reply that
  // lacks an avatar.
  server.reply("GET", "/trending",
               ScriptedReply::json(listReply({
                   video("dropped", std::string("c-dropped"), /*withLength=*/false),
                   video("lonely", std::nullopt),
                   video("paired", std::string("c1")),
                   video("failed", std::string("c/2 x")),
                   video("garbled", std::string("c3")),
               })));
  server.reply("GET", "/channel?id=c1", ScriptedReply::json(channelReply("https://img/c1.png")));
  // The channel id is percent-encoded in the query, so c/2 x is requested as c%2F2%20x.
  server.reply("GET", "/channel?id=c%2F2%20x", ScriptedReply::json("<html>oops</html>", 500));
  server.reply("GET", "/channel?id=c3", ScriptedReply::json(R"({"title":"no avatar"})"));

  auto result = fetchTrending();
  ASSERT_TRUE(result.rows);
  EXPECT_TRUE(result.onMain);
  std::map<std::string, std::optional<Avatar>> byId;
  for (const auto& row : *result.rows) byId[row.video.videoId] = row.avatar;
  // Four rows remain: every video except the one without a length, whether or not its avatar
  // lookup succeeded.
  ASSERT_EQ(byId.size(), 4u);
  EXPECT_EQ(byId.count("dropped"), 0u);
  EXPECT_EQ(result.rows->front().video.videoId, "lonely");  // added as the list is walked
  EXPECT_FALSE(byId["lonely"].has_value());
  ASSERT_TRUE(byId["paired"].has_value());
  EXPECT_EQ(byId["paired"]->thumbnails->at(0).url, "https://img/c1.png");
  EXPECT_FALSE(byId["failed"].has_value());
  EXPECT_FALSE(byId["garbled"].has_value());

  // One channel request per video with a channel and a length, with both headers.
  auto channels = requestsTo("/channel");
  // Three requests go out, for paired, failed and garbled; the dropped and lonely videos send
  // none.
  ASSERT_EQ(channels.size(), 3u);
  for (const auto& r : channels) {
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("X-RapidAPI-Key"), kKey);
    EXPECT_EQ(r.query.rfind("id=", 0), 0u);
  }
  // Only the garbled reply fails to decode and logs the Error line; the 500 logs the HTTP status
  // line instead.
  EXPECT_EQ(env.log().count("Error: 🔴 "), 1u);
  EXPECT_EQ(env.log().count("Error fetching channel: The server replied with HTTP status "), 1u);
}

TEST_F(YTApiManagerTest, RowsComeInTheOrderTheChannelRequestsEnd) {
  server.reply("GET", "/trending",
               ScriptedReply::json(listReply({video("slow", std::string("slow")), video("fast", std::string("fast"))})));
  // The fast channel's reply does not decode, so the client logs the moment it has handled it;
  // only then does the slow reply leave the server.
  auto slow = ScriptedReply::json(channelReply("s"));
  // holdUntil keeps the slow reply back until the fast reply's decode error is logged, which fixes
  // the order in which the requests end without relying on timing.
  slow.holdUntil = [this] { return env.log().contains("Error: 🔴"); };
  server.reply("GET", "/channel?id=slow", slow);
  server.reply("GET", "/channel?id=fast", ScriptedReply::json("{"));

  auto result = fetchTrending();
  ASSERT_TRUE(result.rows);
  ASSERT_EQ(result.rows->size(), 2u);
  // fast ends first, so its row is appended first, with no avatar because a lone { does not
  // decode.
  EXPECT_EQ((*result.rows)[0].video.videoId, "fast");
  EXPECT_FALSE((*result.rows)[0].avatar);
  EXPECT_EQ((*result.rows)[1].video.videoId, "slow");
  EXPECT_TRUE((*result.rows)[1].avatar);
}

TEST_F(YTApiManagerTest, AnEmptyOrFullyDroppedListArrivesEmptyOnMain) {
  // Both an empty list and a list whose only video is dropped must still reach main as an empty
  // vector, not a missing one.
  for (const auto& body : {listReply({}), listReply({video("a", std::nullopt, false)})}) {
    server.reply("GET", "/trending", ScriptedReply::json(body));
    auto result = fetchTrending();
    ASSERT_TRUE(result.rows);
    EXPECT_TRUE(result.rows->empty());
    EXPECT_TRUE(result.onMain);
  }
  // No video in either list had a channel id, so no channel request went out.
  EXPECT_EQ(requestsTo("/channel").size(), 0u);
}

TEST_F(YTApiManagerTest, AListThatFailsGivesNothing) {
  server.reply("GET", "/trending",
               ScriptedReply::json(R"({"contents":[{"video":{"videoId":"a"}},{"video":{"title":"no id"}}]})"));
  auto undecodable = fetchTrending();
  EXPECT_TRUE(undecodable.called);
  // One entry without videoId fails the whole list, so the completion gets nullopt off main, and
  // no channel is asked for.
  EXPECT_FALSE(undecodable.rows);
  EXPECT_FALSE(undecodable.onMain);
  // The arrival line is logged before decoding, so it appears even though decoding then fails with
  // keyNotFound.
  EXPECT_TRUE(env.log().contains("Message: 🎉 Data get successfully."));
  EXPECT_TRUE(env.log().contains("Error: 🔴 keyNotFound"));
  EXPECT_EQ(requestsTo("/channel").size(), 0u);

  Settings::shared().setOverride(foundation::setting::kSearchApiBaseUrl,
                                 "http://127.0.0.1:" + std::to_string(testing::LoopbackServer::unusedPort()));
  core::runResetHooks();
  Settings::shared().setOverride(foundation::setting::kSearchApiBaseUrl,
                                 "http://127.0.0.1:" + std::to_string(testing::LoopbackServer::unusedPort()));
  // Nothing answers on the chosen port, so the connection fails, as the log line below checks.
  auto unreachable = fetchTrending();
  EXPECT_FALSE(unreachable.rows);
  // Transport failures answer off main, like decoding failures.
  EXPECT_FALSE(unreachable.onMain);
  EXPECT_TRUE(env.log().contains("Error fetching videos: Could not connect to the server."));
}

TEST_F(YTApiManagerTest, AnAddressThatCannotBeFormedAnswersAtOnceOnTheCallersQueue) {
  const struct {
    const char* base;
    const char* line;
  } cases[] = {{"http://bad host", "Invalid URL"}, {"", "Invalid URL Components"},
               {"ftp://127.0.0.1", "Invalid URL Components"}};
  // A base with a space fails to parse and logs Invalid URL. An empty base or an ftp scheme logs
  // Invalid URL Components instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    core::runResetHooks();
    Settings::shared().setOverride(foundation::setting::kSearchApiBaseUrl, std::string(c.base));
    env.log().clear();
    bool called = false;
    YTApiManager::shared()->fetchVideos(YTEndpoint::trending, YTSearchQuery::none(), YTResultType::mixed,
                                        YTDuration::any, [&](auto rows) {
                                          called = true;
                                          EXPECT_FALSE(rows);
                                        });
    EXPECT_TRUE(called);  // before the call returned
    EXPECT_EQ(env.log().lines(), std::vector<std::string>{c.line});
  }
  // None of the cases reached the server.
  EXPECT_EQ(server.requestCount(), 0u);
}

class RelatedVideosTest : public YTApiManagerTest {
 protected:
  // The fields are atomic because the completion may run off main while the test thread polls
  // calls.
  struct RelatedResult {
    std::atomic<int> calls{0};
    std::atomic<bool> onMain{false};
    std::optional<std::vector<Video>> videos;
  };

  std::shared_ptr<RelatedResult> related(const std::string& id) {
    // Held in a shared_ptr so the completion's copy can outlive this call; like fetch, this helper
    // insists on exactly one call.
    auto result = std::make_shared<RelatedResult>();
    YTApiManager::shared()->fetchRelatedVideos(id, [result](std::optional<std::vector<Video>> videos) {
      result->videos = std::move(videos);
      result->onMain = core::isMainThread();
      ++result->calls;
    });
    EXPECT_TRUE(env.runUntil([&] { return result->calls.load() > 0; }));
    env.runUntilIdle();
    EXPECT_EQ(result->calls.load(), 1);
    return result;
  }
};

TEST_F(RelatedVideosTest, ReturnsTheVideosUnpairedOnMain) {
  server.reply("GET", "/video/related",
               ScriptedReply::json(listReply({video("r1", std::string("c1")), video("r2", std::nullopt, false)})));
  auto result = related("a b&c=d");
  ASSERT_TRUE(result->videos);
  ASSERT_EQ(result->videos->size(), 2u);  // neither filtered nor paired
  EXPECT_EQ((*result->videos)[1].videoId, "r2");
  EXPECT_TRUE(result->onMain);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The identifier is one query value, whatever it holds.
  EXPECT_EQ(requests[0].query, "id=a%20b%26c%3Dd");
  EXPECT_EQ(requests[0].header("X-RapidAPI-Key"), kKey);
  // Related fetches do not log the arrival line that listings log.
  EXPECT_FALSE(env.log().contains("Data get successfully"));
}

// The player waits for this answer: whatever a hostile service sends, it comes, with a clear line.
TEST_F(RelatedVideosTest, HostileRepliesStillAnswerWithAClearLine) {
  namespace hostile = testing::hostile;
  const struct {
    const char* name;
    ScriptedReply reply;
    std::string line;
  } cases[] = {
      {"gzip bomb", hostile::gzipBomb(64u << 20), "Error fetching videos: resource exceeds maximum size"},
      {"500 with HTML", hostile::htmlError(500), "Error fetching videos: The server replied with HTTP status 500."},
      {"deep nesting", ScriptedReply::json(hostile::deepNesting(4096)),
       "Error: 🔴 dataCorrupted at \"\": The given data was not valid JSON (nested deeper than 128 levels)."},
  };
  // Each reply must still end in a nullopt answer. The gzip body expands to 64u << 20 = 67108864
  // bytes (64 MiB) and hits the size cap, the 500 gives the status line, and 4096 levels of
  // nesting exceed the decoder's 128-level limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.log().clear();
    server.reply("GET", "/video/related", c.reply);
    auto result = related("x");
    EXPECT_FALSE(result->videos);
    EXPECT_TRUE(env.log().contains(c.line)) << testing::PrintToString(env.log().lines());
  }
}

TEST_F(RelatedVideosTest, EveryFailureStillAnswers) {
  server.reply("GET", "/video/related", ScriptedReply::json(R"({"contents":[{"video":{"videoId":5}}]})"));
  auto undecodable = related("x");
  EXPECT_FALSE(undecodable->videos);
  // A numeric videoId logs typeMismatch, unlike the keyNotFound logged for a missing key.
  EXPECT_TRUE(env.log().contains("Error: 🔴 typeMismatch"));

  core::runResetHooks();
  Settings::shared().setOverride(foundation::setting::kSearchApiBaseUrl,
                                 "http://127.0.0.1:" + std::to_string(testing::LoopbackServer::unusedPort()));
  auto unreachable = related("x");
  EXPECT_FALSE(unreachable->videos);
  EXPECT_FALSE(unreachable->onMain);
  EXPECT_TRUE(env.log().contains("Error fetching videos: Could not connect to the server."));

  // The player waits for this answer, so an address that cannot be formed answers too.
  core::runResetHooks();
  Settings::shared().setOverride(foundation::setting::kSearchApiBaseUrl, std::string("http://bad host"));
  env.log().clear();
  auto invalid = related("x");
  EXPECT_FALSE(invalid->videos);
  // The unformable address logs only Invalid URL and still calls back, so the player's wait ends.
  EXPECT_EQ(env.log().lines(), std::vector<std::string>{"Invalid URL"});
}

TEST_F(YTApiManagerTest, AChannelAddressThatCannotBeFormedStillAddsItsRow) {
  core::runResetHooks();
  Settings::shared().setOverride(foundation::setting::kSearchApiBaseUrl, std::string("http://bad host"));
  auto rows = std::make_shared<VideoRows>();
  core::DispatchGroup group;
  // The caller enters the group once per channel lookup, and fetchChannelAvatar must leave it even
  // when the address fails; otherwise the notify below would not run.
  group.enter();
  Video v;
  v.videoId = "v";
  YTApiManager::shared()->fetchChannelAvatar("c", v, rows, group);
  bool done = false;
  group.notify(core::DispatchQueue::main(), [&] { done = true; });
  env.runUntilIdle();
  EXPECT_TRUE(done);
  // The row is still appended without an avatar, so a failed lookup does not lose its video.
  ASSERT_EQ(rows->get().size(), 1u);
  EXPECT_FALSE(rows->get()[0].avatar.has_value());
  EXPECT_TRUE(env.log().contains("Invalid URL"));
}

TEST_F(YTApiManagerTest, NothingInGivesNothingOut) {
  bool called = false;
  // A nullopt list answers nullopt at once, before the call returns, without any request.
  YTApiManager::shared()->attachChannelAvatars(std::nullopt, [&](auto rows) {
    called = true;
    EXPECT_FALSE(rows);
  });
  EXPECT_TRUE(called);
}

}  // namespace
}  // namespace lumora
