/*
 * Tests a local HTTP server that stands in for the app's remote services. It serves a
 * configuration endpoint, a video-search JSON API, a link-download API, video-site and
 * search-engine HTML pages, and the media those replies point to. Each fixture test starts a fresh
 * server, reads the port it bound and talks to it through an httplib client; some tests stop it
 * and build another from changed Options. The server records the requests it saw, which tests read
 * back through requests(), and reports the environment overrides that point settings at it.
 */
#include "platform/device/stand_in_services.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/foundation/url_session.h"
#include "platform/testing/task_environment.h"

namespace device {
namespace {

using nlohmann::json;

class StandInServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Options are positional: fixtures folder, a work folder under the test home, the installed
    // version and the key; the configuration tests expect the last two back in entries 14 and 15.
    services_ = std::make_unique<StandInServices>(StandInServices::Options{
        standInFixturesDir(), env_.home().path() / "work", "1.0.0", "key-123"});
    std::string error;
    // start reports failure through the out string, so a bind or fixture error shows in the
    // message instead of as a later connection failure.
    ASSERT_TRUE(services_->start(error)) << error;
    // The client is made only after start, because the port is known only once the server listens.
    client_ = std::make_unique<httplib::Client>("127.0.0.1", services_->port());
  }

  json getJson(const std::string& path, int expectStatus = 200) {
    auto res = client_->Get(path.c_str());
    EXPECT_TRUE(res) << path;
    // An empty json when no reply arrived lets the caller go on; the EXPECT above has already
    // recorded the failure.
    if (!res) return {};
    EXPECT_EQ(res->status, expectStatus) << path;
    // Parsing with exceptions off yields a discarded value for a malformed body, so a bad body
    // fails the caller's field checks instead of throwing out of the test.
    return json::parse(res->body, nullptr, false);
  }
  json postJson(const std::string& path, const std::string& body, const httplib::Headers& headers,
                int expectStatus = 200) {
    auto res = client_->Post(path.c_str(), headers, body, "application/json");
    EXPECT_TRUE(res) << path;
    if (!res) return {};
    // The body is printed with the status so a refused request shows the server's reason.
    EXPECT_EQ(res->status, expectStatus) << path << " " << res->body;
    return json::parse(res->body, nullptr, false);
  }

  ::testing::TaskEnvironment env_;
  // Members are destroyed in reverse order: the client goes first, then the server, then the task
  // environment whose home holds the work folder.
  std::unique_ptr<StandInServices> services_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(StandInServicesTest, ConfigurationReplyHoldsSeventeenEntriesWithVersionAndKey) {
  json reply = postJson("/tarvendi/multiApp/api/app_detail", R"({"app_id":"abc123"})",
                        {{"Authorization", "Bearer token"}});
  ASSERT_TRUE(reply["data"].is_array());
  const json& data = reply["data"];
  // ASSERT_GE keeps every index up to 16 below in range; extra entries are accepted.
  ASSERT_GE(data.size(), 17u);
  for (const auto& entry : data) {
    EXPECT_TRUE(entry["status"].is_number_integer());
    EXPECT_TRUE(entry["count"].is_number_integer());
  }
  // The first four entries must all be switched on.
  for (int ad : {0, 1, 2, 3}) EXPECT_EQ(data[ad]["status"], 1) << ad;
  EXPECT_LE(data[1]["count"].get<int>(), 5);   // small counts: ads show often enough to see
  EXPECT_EQ(data[12]["status"], 1);             // the download switch
  EXPECT_EQ(data[14]["link"], "1.0.0");         // the installed version: ads on, no update prompt
  EXPECT_EQ(data[15]["link"], "key-123");

  // Without the bearer token or the app id the service refuses, as the real one does.
  postJson("/tarvendi/multiApp/api/app_detail", R"({"app_id":"abc123"})", {}, 401);
  // A body that is not JSON gets 400 even with a token, apart from the 401 for a missing token.
  postJson("/tarvendi/multiApp/api/app_detail", "not json", {{"Authorization", "Bearer t"}}, 400);
}

// The switches a session may set: the download switch off, and a native count that fills every slot.
TEST_F(StandInServicesTest, ConfigurationServesTheDownloadSwitchAndNativeCountItIsGiven) {
  // The fixture's server is stopped before its replacement starts, and the client is rebuilt since
  // the new server may bind another port.
  services_->stop();
  StandInServices::Options options{standInFixturesDir(), env_.home().path() / "work", "1.0.0", "key-123"};
  options.downloadSwitch = 0;
  options.nativeCount = 1;
  services_ = std::make_unique<StandInServices>(options);
  std::string error;
  ASSERT_TRUE(services_->start(error)) << error;
  client_ = std::make_unique<httplib::Client>("127.0.0.1", services_->port());
  json reply = postJson("/tarvendi/multiApp/api/app_detail", R"({"app_id":"abc123"})",
                        {{"Authorization", "Bearer token"}});
  ASSERT_GE(reply["data"].size(), 17u);
  EXPECT_EQ(reply["data"][12]["status"], 0);
  // The native count given in the options shows as entry 3's count, while its status stays on.
  EXPECT_EQ(reply["data"][3]["count"], 1);
  EXPECT_EQ(reply["data"][3]["status"], 1);
  EXPECT_EQ(reply["data"][15]["link"], "key-123");
}

TEST_F(StandInServicesTest, VideoSearchRepliesHaveTheListShapeAndPointBackHere) {
  // All three list endpoints must share one reply shape.
  for (const char* path : {"/trending?gl=US&duration=s,l", "/search?gl=US&duration=l&query=Popular%20Videos&type=mu,mo,n",
                           "/video/related?id=abc"}) {
    SCOPED_TRACE(path);
    json reply = getJson(path);
    ASSERT_TRUE(reply["contents"].is_array());
    ASSERT_FALSE(reply["contents"].empty());
    int withLength = 0;
    for (const auto& content : reply["contents"]) {
      const json& video = content["video"];
      EXPECT_TRUE(video["videoId"].is_string());
      if (video.contains("lengthText")) ++withLength;
      for (const auto& thumb : video["thumbnails"])
        EXPECT_EQ(thumb["url"].get<std::string>().rfind(services_->baseUrl() + "/media/", 0), 0u);
    }
    // At least one video must carry lengthText; not every one needs to.
    EXPECT_GT(withLength, 0);
  }
  // %22 decodes to a double quote; the reply must still parse and hold it unchanged.
  json channel = getJson("/channel?id=UC%22quoted");
  EXPECT_EQ(channel["channelId"], "UC\"quoted");  // echoed safely as JSON text
  ASSERT_TRUE(channel["avatar"]["thumbnails"].is_array());
  std::string avatar = channel["avatar"]["thumbnails"][0]["url"];
  // The base URL is cut off because the client is already bound to host and port and wants only
  // the path.
  auto picture = client_->Get(avatar.substr(services_->baseUrl().size()).c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  // Bytes 1 to 3 of a PNG file spell PNG, so this checks the avatar is a PNG image.
  EXPECT_EQ(picture->body.substr(1, 3), "PNG");

  // A missing channel id and a search without a query are both refused with 400.
  getJson("/channel", 400);
  getJson("/search?gl=US", 400);
  json missing = getJson("/nothing/here", 404);
  EXPECT_TRUE(missing["message"].is_string());
}

TEST_F(StandInServicesTest, LinkDownloadReplyLeadsToARealVideo) {
  // The link holds a space, quotes and a trailing space; dumping it through json escapes the
  // quotes, and the reply must echo it exactly.
  std::string link = "https://www.instagram.com/reel/Cx1 \"q\"?a=1 ";
  json reply = postJson("/v1/social/autolink", json{{"url", link}}.dump(), {});
  EXPECT_EQ(reply["url"], link);
  EXPECT_EQ(reply["error"], false);
  ASSERT_TRUE(reply["medias"].is_array());
  std::string media = reply["medias"][0]["url"];
  ASSERT_EQ(media.rfind(services_->baseUrl(), 0), 0u) << media;
  // A body without a url is refused with 400.
  postJson("/v1/social/autolink", "{}", {}, 400);

  auto res = client_->Get(media.substr(services_->baseUrl().size()).c_str());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "video/mp4");

  // The file must open as a real video with a picture and a sound track.
  auto file = env_.home().path() / "downloaded.mp4";
  // The body goes to a file because avformat_open_input opens by path.
  std::ofstream(file, std::ios::binary) << res->body;
  AVFormatContext* fmt = nullptr;
  ASSERT_EQ(avformat_open_input(&fmt, file.c_str(), nullptr, nullptr), 0);
  // Stream info is probed so codec parameters and duration are filled in before they are read.
  ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
  bool video = false, audio = false;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    // H.264, which a browser plays on the stand-in pages.
    if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      EXPECT_EQ(fmt->streams[i]->codecpar->codec_id, AV_CODEC_ID_H264);
    }
    video |= fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    audio |= fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  }
  // duration is in AV_TIME_BASE units: 6000000 gives 6.0 seconds, within the 0.2 allowed.
  double seconds = static_cast<double>(fmt->duration) / AV_TIME_BASE;
  avformat_close_input(&fmt);
  EXPECT_TRUE(video);
  EXPECT_TRUE(audio);
  EXPECT_NEAR(seconds, 6.0, 0.2);

  auto seen = services_->requests();
  ASSERT_FALSE(seen.empty());
  // The last recorded request is the media fetch just made, with its path as the client sent it.
  EXPECT_EQ(seen.back().path, "/media/sample.mp4");
}

TEST_F(StandInServicesTest, VideoSitePagesHoldTheElementsThePageScriptsUse) {
  // The id is an encoded script tag; the page must show it escaped.
  auto watch = client_->Get("/watch?v=%3Cscript%3Ex%3C%2Fscript%3E");
  ASSERT_TRUE(watch);
  EXPECT_EQ(watch->status, 200);
  EXPECT_NE(watch->body.find("<video src=\"/media/sample.mp4\""), std::string::npos);
  // The id from the request is shown as text, never as markup.
  EXPECT_NE(watch->body.find("Stand-in video &lt;script&gt;x&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(watch->body.find("<script>x"), std::string::npos);
  // A watch page without a v parameter is refused with 400.
  EXPECT_EQ(client_->Get("/watch")->status, 400);

  auto feed = client_->Get("/shorts/");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->status, 200);
  // Each string is something the page scripts look for in the feed's markup.
  for (const char* element : {"yt-shorts-video-title-view-model", "title-class-name", "comments: '1,234'",
                              "yt-core-attributed-string", "scroll-snap-type: y mandatory", "history.pushState"}) {
    EXPECT_NE(feed->body.find(element), std::string::npos) << element;
  }
  // A short's own page opens with it; an address that is no short's id is no page.
  auto shortcut = client_->Get("/shorts/r7EUawhibhJ");
  ASSERT_TRUE(shortcut);
  EXPECT_EQ(shortcut->status, 200);
  EXPECT_NE(shortcut->body.find("var first = 'r7EUawhibhJ';"), std::string::npos);
  // An id made of a quote, a parenthesis and a semicolon is no short's id, so it gets 404 instead
  // of a page that writes it into a script.
  EXPECT_EQ(client_->Get("/shorts/%27%29%3Balert(1)")->status, 404);
}

TEST_F(StandInServicesTest, TheSearchEngineAnswersAnyQueryWithAResultsPageOfLocalLinks) {
  // The query holds quotes and a tag; in the input's value they must come back as entities.
  auto page = client_->Get("/search?q=%22cats%22%20%3Cb%3E");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page->body.find("<input id=\"q\" name=\"q\" value=\"&quot;cats&quot; &lt;b&gt;\""), std::string::npos);
  // No raw tag from the query appears anywhere in the body.
  EXPECT_EQ(page->body.find("<b>"), std::string::npos);
  for (const char* link : {"/pages/videos", "/pages/guide", "/pages/news"}) {
    EXPECT_NE(page->body.find(link), std::string::npos) << link;
    auto linked = client_->Get(link);
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->status, 200) << link;
  }
  // The video-search API keeps its path.
  auto api = client_->Get("/search?query=cats");
  ASSERT_TRUE(api);
  // The same /search path answers with JSON when the parameter is query rather than q.
  EXPECT_NE(api->get_header_value("Content-Type").find("application/json"), std::string::npos);
}

// A browser sends a "?" inside the query as typed, which the HTTP library cannot read as a request
// line; the engine still answers every such search with its results page, and the app's own
// address (every "?" escaped) with the same page.
TEST_F(StandInServicesTest, TheSearchEngineAnswersAQueryHoldingAQuestionMark) {
  // With encoding off the client sends each target byte for byte, so a raw "?" and "%zz" reach the
  // server as a browser sends them.
  client_->set_url_encode(false);
  const std::pair<const char*, const char*> searches[] = {
      {"/search?q=https://vimeo.com/1?share=copy", "https://vimeo.com/1?share=copy"},
      {"/search?q=https%3A%2F%2Fvimeo.com%2F1%3Fshare%3Dcopy", "https://vimeo.com/1?share=copy"},
      {"/search?q=a+b?c%zz&x=1", "a b?c%zz"},
  };
  // Each pair is the target as sent and the query expected in the input's value; in the third, "+"
  // becomes a space, the invalid %zz stays as typed and &x=1 ends q.
  for (const auto& [target, query] : searches) {
    auto page = client_->Get(target);
    ASSERT_TRUE(page) << target;
    EXPECT_EQ(page->status, 200) << target;
    EXPECT_NE(page->body.find(std::string("<input id=\"q\" name=\"q\" value=\"") + query + "\""),
              std::string::npos)
        << target << "\n" << page->body.substr(0, 300);
    EXPECT_NE(page->body.find("/pages/videos"), std::string::npos) << target;
  }
  EXPECT_EQ(services_->requests().back().path, "/search");
  // The recorded request is split at the first "?", with "+" read as a space and the rest kept as
  // read.
  EXPECT_EQ(services_->requests().back().query, "q=a b?c%zz&x=1");
  // So does the video-search API's own search.
  auto api = client_->Get("/search?query=what?");
  ASSERT_TRUE(api);
  // A "?" inside the API's own query is answered too, with 200 and JSON.
  EXPECT_EQ(api->status, 200);
  EXPECT_NE(api->get_header_value("Content-Type").find("application/json"), std::string::npos);
  // Unreadable and no search: a page that says so, never an empty body.
  for (const char* target : {"/search?x=1?y", "/trending?a?b"}) {
    // Neither target carries a search, so the stray "?" makes them unreadable: 400 with a body
    // that says so.
    auto refused = client_->Get(target);
    ASSERT_TRUE(refused) << target;
    EXPECT_EQ(refused->status, 400) << target;
    EXPECT_NE(refused->body.find("could not be read"), std::string::npos) << target << " " << refused->body;
  }
}

TEST_F(StandInServicesTest, SettingsPointEveryServiceHere) {
  for (const auto& [name, value] : services_->settingsOverrides(env_.home().path())) {
    EXPECT_EQ(name.rfind("LUMORA_", 0), 0u);
    EXPECT_NE(value.find("127.0.0.1:" + std::to_string(services_->port())), std::string::npos) << name;
  }
}

// A video site or search engine the user names, by variable or in settings.json, is not replaced;
// the one not named still points here, and the services always do.
TEST_F(StandInServicesTest, SitesTheUserGivesAreKept) {
  const auto home = env_.home().path();
  const std::string here = services_->baseUrl();
  // Gathering into a map lets a name be looked up and an absent one checked with count.
  auto overrides = [&] {
    std::map<std::string, std::string> set;
    for (const auto& [name, value] : services_->settingsOverrides(home)) set[name] = value;
    return set;
  };
  ::setenv("LUMORA_VIDEO_SITE_BASE_URL", "https://video.example", 1);
  std::ofstream(home / "settings.json") << R"({"search_engine_base_url": "https://search.example"})";
  auto set = overrides();
  // The two sites the user named are left out of the overrides; the services are still pointed
  // here.
  EXPECT_FALSE(set.count("LUMORA_VIDEO_SITE_BASE_URL"));
  EXPECT_FALSE(set.count("LUMORA_SEARCH_ENGINE_BASE_URL"));
  EXPECT_EQ(set["LUMORA_CONFIG_BASE_URL"], here);
  EXPECT_EQ(set["LUMORA_DOWNLOAD_API_BASE_URL"], here);
  ::unsetenv("LUMORA_VIDEO_SITE_BASE_URL");
  // Rewriting settings.json with an empty value must count as naming no search engine.
  std::ofstream(home / "settings.json") << R"({"search_engine_base_url": ""})";
  set = overrides();
  EXPECT_EQ(set["LUMORA_VIDEO_SITE_BASE_URL"], here);
  EXPECT_EQ(set["LUMORA_SEARCH_ENGINE_BASE_URL"], here) << "an empty text names nothing";
}

// Real-time behaviour of real sockets: the bounds are generous, the faults they catch took 5-14 s.
TEST_F(StandInServicesTest, TwentyParallelRequestsAreAnsweredAtOnceAndStopDoesNotWaitForIdleConnections) {
  // Through the app's own HTTP client, which keeps connections alive between requests.
  auto answered = std::make_shared<std::atomic<int>>(0);
  // One timer covers the whole batch, so the bound below shows the twenty were served in parallel.
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    auto url = foundation::URL::fromString(services_->baseUrl() + "/channel?id=UC" + std::to_string(i));
    // The callback holds the shared counter by value, so the counter lives as long as any task
    // that reaches it.
    foundation::URLSession::shared()->dataTask(*url, [answered](auto&, auto& response, auto&) {
      if (response && response->statusCode() == 200) ++*answered;
    })->resume();
  }
  // runUntil drives the task environment for up to 20 seconds; the 3 second bound below is the
  // real check.
  ASSERT_TRUE(env_.runUntil([&] { return *answered == 20; }, std::chrono::seconds(20)));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));

  // The client still holds its connections; the server must not wait for them.
  const auto stopping = std::chrono::steady_clock::now();
  // Stop is timed while the shared session still holds its keep-alive connections.
  services_->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(3));
}

TEST_F(StandInServicesTest, DelayedRepliesWaitAndStopCutsThemShort) {
  services_->stop();
  services_ = std::make_unique<StandInServices>(StandInServices::Options{
      standInFixturesDir(), env_.home().path() / "work", "1.0.0", "key-123", std::chrono::milliseconds(60000)});
  std::string error;
  ASSERT_TRUE(services_->start(error)) << error;
  std::atomic<bool> answered{false};
  // The request runs on its own thread because Get blocks until the held reply comes or the
  // connection closes.
  std::thread client([&] {
    httplib::Client c("127.0.0.1", services_->port());
    auto res = c.Get("/trending");
    answered = res && res->status == 200;
  });
  // Waiting until the request is in, then stopping: the held reply must not hold the stop.
  while (services_->requests().empty()) std::this_thread::yield();
  EXPECT_FALSE(answered);
  const auto stopping = std::chrono::steady_clock::now();
  services_->stop();
  // Joining before the clock is read makes the 5 second bound cover the client's return as well.
  client.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
}

TEST(ServiceSettingsGiven, EnvOrHomeSettingsTurnTheStandInsOff) {
  ::testing::TempHome home;
  ::unsetenv("LUMORA_CONFIG_BASE_URL");
  ::unsetenv("LUMORA_SEARCH_API_BASE_URL");
  ::unsetenv("LUMORA_DOWNLOAD_API_BASE_URL");
  // The three variables are cleared first, so the result depends on settings.json alone.
  EXPECT_FALSE(serviceSettingsGiven(home.path()));

  std::ofstream(home.path() / "settings.json") << R"({"store_app_id": "1"})";
  // A settings file with an unrelated key names no service.
  EXPECT_FALSE(serviceSettingsGiven(home.path()));
  std::ofstream(home.path() / "settings.json") << R"({"search_api_base_url": "https://search.example"})";
  EXPECT_TRUE(serviceSettingsGiven(home.path()));
  std::ofstream(home.path() / "settings.json") << "{ broken";
  // A settings file that does not parse counts as naming nothing.
  EXPECT_FALSE(serviceSettingsGiven(home.path()));

  ::setenv("LUMORA_DOWNLOAD_API_BASE_URL", "https://dl.example", 1);
  // One service variable is enough, even while settings.json is broken.
  EXPECT_TRUE(serviceSettingsGiven(home.path()));
  ::unsetenv("LUMORA_DOWNLOAD_API_BASE_URL");
}

}  // namespace
}  // namespace device
