/*
 * Drives a real headless browser through the WebView API against pages served by a loopback HTTP
 * server, and checks what the app's delegates and scripts see. Recorder implements the navigation,
 * UI and script-message interfaces, logs every callback in the order it arrives, and steers policy
 * decisions through its flags. The fixture builds each view wired to that one recorder, and its
 * helpers load, evaluate and read scroll state by pumping the task environment until a callback
 * lands or a timeout passes. Tests read the recorder's logs, the server's request list, the
 * engine's processes and the environment's log after each step.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "platform/av/testing/clip_maker.h"
#include "platform/foundation/settings.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/outcome.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/web/browser_process.h"
#include "platform/web/chromium_engine.h"
#include "platform/web/full_screen_player.h"
#include "platform/web/testing/browser_test_engine.h"
#include "platform/web/web_view.h"
#include "platform/web/website_data_store.h"

namespace web {
namespace {

using namespace std::chrono_literals;

::testing::ScriptedReply html(std::string body) {
  ::testing::ScriptedReply reply;
  // Every page in these tests is served through this reply, with the given markup as its body.
  reply.body = std::move(body);
  reply.contentType = "text/html";
  return reply;
}

// One recorder stands in for all three delegates, so a single ordered event list shows how
// navigation callbacks and script messages interleave across loads.
class Recorder : public NavigationDelegate, public UIDelegate, public ScriptMessageHandler {
 public:
  // One entry per navigation callback: "start", "commit", "finish", "fail" or "provisional-fail",
  // appended in arrival order and never cleared except by a test.
  std::vector<std::string> events;
  std::vector<ScriptMessage> messages;
  std::vector<std::string> alerts;
  // Each navigation action's absolute address, appended before the decision is given.
  std::vector<std::string> askedActions;
  // Each response's MIME type ("-" when it has none), with " http" appended for HTTP responses,
  // e.g. "video/mp4 http".
  std::vector<std::string> askedMimeTypes;
  // Overwritten by every failure callback and never cleared here, so a test that checks it resets
  // it before the load it inspects.
  core::OptionalError lastError;
  bool cancelMp4Links = false;
  bool cancelVideoResponses = false;
  // Read through decidesNavigationPolicies; the tests show the view asks for policies only while
  // this is true, starting from the next load after it changes.
  bool decidesPolicies = true;

  void didStartProvisionalNavigation(WebView&) override { events.push_back("start"); }
  void didCommitNavigation(WebView&) override { events.push_back("commit"); }
  void didFinishNavigation(WebView&) override { events.push_back("finish"); }
  void didFailNavigation(WebView&, const core::Error& e) override {
    events.push_back("fail");
    lastError = e;
  }
  void didFailProvisionalNavigation(WebView&, const core::Error& e) override {
    events.push_back("provisional-fail");
    lastError = e;
  }
  bool decidesNavigationPolicies() const override { return decidesPolicies; }
  void decidePolicyForNavigationAction(WebView&, const NavigationAction& action,
                                       std::function<void(NavigationActionPolicy)> decide) override {
    std::string url = action.request.url.absoluteString();
    askedActions.push_back(url);
    // Matches only addresses whose last four characters are ".mp4": ".../movie.mp4" is cancelled
    // when cancelMp4Links is set, but ".../movie.mp4?x" is not.
    bool mp4 = url.size() > 4 && url.substr(url.size() - 4) == ".mp4";
    decide(cancelMp4Links && mp4 ? NavigationActionPolicy::Cancel : NavigationActionPolicy::Allow);
  }
  void decidePolicyForNavigationResponse(WebView&, const NavigationResponse& response,
                                         std::function<void(NavigationResponsePolicy)> decide) override {
    askedMimeTypes.push_back(response.mimeType.value_or("-") + (response.isHTTP ? " http" : ""));
    // rfind at position 0 is a prefix test, so "video/mp4" matches and a missing MIME type never
    // does.
    bool video = response.mimeType && response.mimeType->rfind("video/", 0) == 0;
    decide(cancelVideoResponses && video ? NavigationResponsePolicy::Cancel : NavigationResponsePolicy::Allow);
  }
  // The alert is recorded and done() is called at once, so the page's script resumes; the alert
  // test relies on the script's later value arriving.
  void runJavaScriptAlertPanel(WebView&, const std::string& message, const FrameInfo&,
                               std::function<void()> done) override {
    alerts.push_back(message);
    done();
  }
  void userContentControllerDidReceive(UserContentController&, const ScriptMessage& m) override {
    messages.push_back(m);
  }
  // Counts one kind of event; the waits compare these counts with values taken before a load so
  // earlier events cannot satisfy them.
  size_t count(const std::string& e) const { return std::count(events.begin(), events.end(), e); }
};

class ChromiumWebViewTest : public ::testing::Test {
 protected:
  // Handlers are added to the configuration before the view is made from it, so a page can post to
  // them from its first script; every view gets the 390x300 frame.
  std::shared_ptr<WebView> makeView(const std::vector<std::string>& handlers = {}) {
    auto config = WebViewConfiguration::make();
    for (const auto& name : handlers) config->userContentController->add(recorder, name);
    auto view = WebView::make({0, 0, 390, 300}, config);
    view->setNavigationDelegate(recorder);
    view->setUIDelegate(recorder);
    return view;
  }

  // Counts are read before the load so that only this load's events end the wait. It returns true
  // on a finish or a provisional failure alike, so a true result does not mean success; tests that
  // expect a failure check lastError.
  bool loadAndWait(WebView& view, const std::string& url) {
    size_t finishes = recorder->count("finish"), fails = recorder->count("provisional-fail");
    view.load(foundation::URLRequest(*foundation::URL::fromString(url)));
    return env.runUntil([&] {
      return recorder->count("finish") > finishes || recorder->count("provisional-fail") > fails;
    }, 30s);
  }

  struct Answer {
    ScriptValue value;
    core::OptionalError error;
  };
  // Runs the script and pumps the environment for up to 20 seconds until its callback fills the
  // outcome; a timeout is reported with the script text.
  Answer evaluate(WebView& view, const std::string& script) {
    ::testing::Outcome<Answer> answer;
    view.evaluateJavaScript(script, [answer](const ScriptValue& v, const core::OptionalError& e) { answer.set({v, e}); });
    EXPECT_TRUE(env.runUntil([&] { return answer.done(); }, 20s)) << script;
    return answer.get();
  }

  // The scroll state under `at` (view points), as the console's finger reads it.
  std::optional<ScrollState> scrollState(WebView& view, ui::Point at) {
    ::testing::Outcome<std::optional<ScrollState>> read;
    view.readScrollState(at, [read](std::optional<ScrollState> state) { read.set(std::move(state)); });
    EXPECT_TRUE(env.runUntil([&] { return read.done(); }, 20s));
    // Empty when the view did not answer within the wait.
    return read.done() ? read.get() : std::nullopt;
  }

  // A screen that shows `view` at `frame` in a window of its own; its root view.
  std::shared_ptr<ui::View> showOnScreen(const std::shared_ptr<WebView>& view, ui::Rect frame) {
    // The builder runs when the controller's view is first asked for, which places the web view
    // inside a 390x844 root at the given frame.
    auto screen = std::make_shared<ui::ViewController>();
    screen->setViewBuilder([view, frame](ui::ViewController&) {
      auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
      view->setFrame(frame);
      root->addSubview(view);
      return root;
    });
    // Kept in a fixture field so the window, and the view on it, outlives this call.
    screenWindow = ui::Window::make();
    screenWindow->setRootViewController(screen);
    screenWindow->makeKeyAndVisible();
    // Lets the window build and lay out its views before the root is handed back for hit tests.
    env.runUntilIdle();
    return screen->view();
  }

  ::testing::TaskEnvironment env;
  // Each test gets its own browser fixture, and the engine pointer is taken from it when the
  // fixture is built.
  BrowserForTest browser;
  std::shared_ptr<ChromiumEngine> engine = browser.engine();
  ::testing::LoopbackServer server;
  // Shared so the same object can be registered as navigation delegate, UI delegate and message
  // handler of every view.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<ui::Window> screenWindow;
};

TEST_F(ChromiumWebViewTest, LoadReportsStartCommitFinishWithAddressAndTitle) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/page", html("<html><head><title>Fixture page</title></head><body>hi</body></html>"));
  auto view = makeView();
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  // Exactly one of each event, in this order: no duplicate commits or extra finishes for a plain
  // load.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "commit", "finish"}));
  EXPECT_EQ(view->url()->absoluteString(), server.baseUrl() + "/page");
  EXPECT_EQ(view->title(), "Fixture page");
  EXPECT_FALSE(view->isLoading());

  // A same-document navigation moves the address without a new load.
  evaluate(*view, "history.pushState({}, '', '/page#two'); undefined");
  // pushState changes the address with no network load, so the start count must stay at one.
  EXPECT_TRUE(env.runUntil([&] { return view->url()->absoluteString() == server.baseUrl() + "/page#two"; }, 10s));
  EXPECT_EQ(recorder->count("start"), 1u);
}

TEST_F(ChromiumWebViewTest, ScriptResultsFollowThePlatformRules) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/page", html("<html><body><video></video></body></html>"));
  auto view = makeView();
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  struct Case {
    const char* script;
    ScriptValue::Type type;
    std::string description;  // or the error's description
  };
  // Covers each result kind: numbers (including -2 and NaN, described "nan"), text, Booleans,
  // undefined and null as Nothing, arrays and objects as JSON, DOM nodes and functions as
  // unsupported, and thrown or unparsable scripts as exceptions.
  const Case cases[] = {
      {"1 + 1.5", ScriptValue::Type::Number, "2.5"},
      {"'text'", ScriptValue::Type::Text, "text"},
      {"!!document.querySelector('video')", ScriptValue::Type::Boolean, "true"},
      {"undefined", ScriptValue::Type::Nothing, "nil"},
      {"null", ScriptValue::Type::Nothing, "nil"},
      {"(function () { return -2; })()", ScriptValue::Type::Number, "-2"},
      {"NaN", ScriptValue::Type::Number, "nan"},
      {"[1, 'a']", ScriptValue::Type::Structured, "[1,\"a\"]"},
      {"({ a: 1 })", ScriptValue::Type::Structured, "{\"a\":1}"},
      {"document.querySelector('video')", ScriptValue::Type::Nothing,
       "JavaScript execution returned a result of an unsupported type"},
      {"document.body.appendChild(document.createElement('div'))", ScriptValue::Type::Nothing,
       "JavaScript execution returned a result of an unsupported type"},
      {"(function () { return function () {}; })()", ScriptValue::Type::Nothing,
       "JavaScript execution returned a result of an unsupported type"},
      {"throw new Error('boom')", ScriptValue::Type::Nothing, "A JavaScript exception occurred"},
      {"this is not javascript", ScriptValue::Type::Nothing, "A JavaScript exception occurred"},
  };
  for (const auto& c : cases) {
    auto answer = evaluate(*view, c.script);
    EXPECT_EQ(answer.value.type(), c.type) << c.script;
    // When an error is returned its description is compared; otherwise the value's own
    // description, so each case names one expected string.
    EXPECT_EQ(answer.error ? answer.error->localizedDescription : answer.value.description(), c.description)
        << c.script;
  }
}

TEST_F(ChromiumWebViewTest, MessagesComeFromEveryFrameWithTheirFrameAndOrigin) {
  LUMORA_REQUIRE_BROWSER(engine);
  // The sub-frame is served from "localhost", another origin than the page's 127.0.0.1.
  std::string sub = "http://localhost:" + std::to_string(server.port()) + "/sub";
  // The main page posts a string from its script, and its iframe, from another origin, posts an
  // object.
  server.reply("GET", "/page",
               html("<html><body><iframe src='" + sub + "'></iframe><script>"
                    "window.webkit.messageHandlers.bridge.postMessage('from main');"
                    "</script></body></html>"));
  server.reply("GET", "/sub",
               html("<html><body><script>"
                    "window.webkit.messageHandlers.bridge.postMessage({ kind: 'sub', n: 2 });"
                    "</script></body></html>"));
  auto view = makeView({"bridge"});
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  // Messages from the two frames can arrive in either order, so the wait only needs both.
  ASSERT_TRUE(env.runUntil([&] { return recorder->messages.size() >= 2; }, 10s));
  std::map<bool, ScriptMessage> byFrame;
  // Keyed by whether the sender is the main frame: a second message from the same frame would
  // overwrite, so a size of two proves each frame sent one.
  for (const auto& m : recorder->messages) byFrame[m.frameInfo.isMainFrame] = m;
  ASSERT_EQ(byFrame.size(), 2u);
  EXPECT_EQ(byFrame[true].name, "bridge");
  EXPECT_EQ(byFrame[true].body.asText(), "from main");
  // The main frame's origin is the server's base address exactly, with no path.
  EXPECT_EQ(byFrame[true].frameInfo.origin, server.baseUrl());
  EXPECT_EQ(byFrame[true].frameInfo.host, "127.0.0.1");
  EXPECT_EQ(byFrame[false].body.asStructuredJSON(), R"({"kind":"sub","n":2})");
  EXPECT_EQ(byFrame[false].frameInfo.host, "localhost");
  EXPECT_EQ(byFrame[false].frameInfo.scheme, "http");

  // Numbers and Booleans keep their type; an unknown handler name does not exist in the page.
  auto answer = evaluate(*view,
                         "window.webkit.messageHandlers.bridge.postMessage(7);"
                         "window.webkit.messageHandlers.bridge.postMessage(false);"
                         "typeof window.webkit.messageHandlers.other");
  // Only names registered on the configuration appear under messageHandlers, so an unregistered
  // one reads as undefined.
  EXPECT_EQ(answer.value.asText(), "undefined");
  ASSERT_TRUE(env.runUntil([&] { return recorder->messages.size() >= 4; }, 10s));
  // Indexes 2 and 3 are the two messages posted by this script, in posting order, after the two
  // sent while the page loaded.
  EXPECT_EQ(recorder->messages[2].body.asNumber(), 7.0);
  EXPECT_EQ(recorder->messages[3].body.asBoolean(), false);
}

// The reason comes from the paused response or, with no pauses, from the navigation's answer.
TEST_F(ChromiumWebViewTest, UnreachableHostFailsProvisionallyWithoutFinish) {
  LUMORA_REQUIRE_BROWSER(engine);
  // The same failure is checked with the delegate deciding policies (documents paused for it) and
  // without.
  for (bool policies : {true, false}) {
    SCOPED_TRACE(policies ? "paused documents" : "no pauses");
    recorder->decidesPolicies = policies;
    // The recorder is shared across both passes, so its log and last error are cleared before
    // each.
    recorder->events.clear();
    recorder->lastError.reset();
    auto view = makeView();
    // unusedPort gives a port nothing listens on; loadAndWait returns true here through the
    // provisional failure.
    ASSERT_TRUE(loadAndWait(*view, "http://127.0.0.1:" + std::to_string(::testing::LoopbackServer::unusedPort()) + "/x"));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "provisional-fail"}));
    ASSERT_TRUE(recorder->lastError);
    EXPECT_EQ(recorder->lastError->localizedDescription, "Could not connect to the server.");
    // The engine's error page never reports a finish.
    env.runUntil([] { return false; }, 300ms);
    EXPECT_EQ(recorder->count("finish"), 0u);
    // Closing each view keeps the first pass's page from adding events to the second pass.
    view->close();
  }
}

TEST_F(ChromiumWebViewTest, WhileTheDevicesNetworkIsCutOffLoadsFailOfflineAndLoadAgainAfter) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/page", html("<html><head><title>Back</title></head><body>hi</body></html>"));
  auto before = makeView();  // a page open before the cut, and one opened during it
  ASSERT_TRUE(loadAndWait(*before, server.baseUrl() + "/page"));
  // One view has a page open from before the cut and the other is created during it; both must
  // fail the same way.
  setNetworkCutOff(true);
  auto during = makeView();
  for (auto* view : {before.get(), during.get()}) {
    recorder->lastError.reset();
    ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
    ASSERT_TRUE(recorder->lastError);
    // Each load fails with the same error code and description however the view came to be.
    EXPECT_EQ(recorder->lastError->code, -1009);
    EXPECT_EQ(recorder->lastError->localizedDescription, "The Internet connection appears to be offline.");
  }
  EXPECT_EQ(server.requests().size(), 1u);  // only the load before the cut reached the server

  // After the cut is lifted each view loads again and gets exactly one more finish and the page's
  // title.
  setNetworkCutOff(false);
  for (auto* view : {before.get(), during.get()}) {
    size_t finishes = recorder->count("finish");
    ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
    EXPECT_EQ(recorder->count("finish"), finishes + 1);
    EXPECT_EQ(view->title(), "Back");
  }
}

// The browser's offline conditions keep new requests from starting but let one under way go on:
// the cut itself fails the load in flight, as the phone's does, and nothing of it finishes later.
TEST_F(ChromiumWebViewTest, ACutDuringALoadFailsItOfflineAndNothingOfItFinishesLater) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/page", html("<html><head><title>Back</title></head><body>hi</body></html>"));
  for (bool policies : {true, false}) {
    SCOPED_TRACE(policies ? "paused documents" : "no pauses");
    recorder->decidesPolicies = policies;
    recorder->events.clear();
    recorder->lastError.reset();
    // Shared with the server's hold predicate: the held reply is not answered until this flag
    // turns true, keeping the load in flight across the cut.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto held = html("<html><head><title>Late</title></head><body>late</body></html>");
    held.holdUntil = [release] { return release->load(); };
    // A separate path for each pass, so each pass registers its own held reply.
    const std::string path = policies ? "/held-paused" : "/held";
    server.reply("GET", path, held);
    auto view = makeView();
    // Taken before the load so the wait below sees this load's request reach the server.
    const size_t asked = server.requestCount();
    view->load(foundation::URLRequest(*foundation::URL::fromString(server.baseUrl() + path)));
    // Both conditions together mean the request is at the server and the view has reported its
    // start, so the cut falls on a load in flight.
    ASSERT_TRUE(env.runUntil([&] { return server.requestCount() > asked && recorder->count("start") == 1; }, 30s));
    setNetworkCutOff(true);
    // On a timeout the number of events seen is printed.
    ASSERT_TRUE(env.runUntil([&] { return recorder->count("provisional-fail") == 1; }, 20s)) << recorder->events.size();
    ASSERT_TRUE(recorder->lastError);
    EXPECT_EQ(recorder->lastError->domain, kURLErrorDomain);
    EXPECT_EQ(recorder->lastError->code, -1009);
    EXPECT_EQ(recorder->lastError->localizedDescription, "The Internet connection appears to be offline.");
    EXPECT_FALSE(view->isLoading());
    *release = true;
    env.runUntil([] { return false; }, 500ms);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "provisional-fail"}));
    EXPECT_NE(view->title(), "Late");

    // A load after the cut is lifted still completes normally in the same view.
    setNetworkCutOff(false);
    ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
    EXPECT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(view->title(), "Back");
    view->close();
  }
}

// The browser takes seconds to start: a load asked meanwhile is under way for the app at once (its
// screen shows its loader), so a cut then fails it offline, and it is never sent once the browser
// is up.
TEST_F(ChromiumWebViewTest, ALoadAskedWhileTheBrowserStartsBeginsAtOnceAndACutThenFailsIt) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/page", html("<html><head><title>Back</title></head><body>hi</body></html>"));
  // This is the fixture browser's first page, so the load is asked while the browser is still
  // starting.
  auto view = makeView();  // the fixture's browser starts with this first page
  view->load(foundation::URLRequest(*foundation::URL::fromString(server.baseUrl() + "/page")));
  env.runUntilIdle();
  // After the environment goes idle the load has already reported its start and shows as loading,
  // before the browser is up.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"start"}));
  EXPECT_TRUE(view->isLoading());
  setNetworkCutOff(true);
  // Checked straight after the cut with no pumping: the cut fails the waiting load within the
  // call.
  ASSERT_EQ(recorder->events, (std::vector<std::string>{"start", "provisional-fail"}));
  ASSERT_TRUE(recorder->lastError);
  EXPECT_EQ(recorder->lastError->code, -1009);
  EXPECT_EQ(recorder->lastError->localizedDescription, "The Internet connection appears to be offline.");
  EXPECT_FALSE(view->isLoading());

  // Once the page is up nothing of that load goes on: the next load is the only one seen.
  setNetworkCutOff(false);
  // A script answer shows the browser and its page are up before the next load.
  EXPECT_EQ(evaluate(*view, "1 + 1").value.asNumber(), 2.0);
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  EXPECT_EQ(recorder->events,
            (std::vector<std::string>{"start", "provisional-fail", "start", "commit", "finish"}));
  EXPECT_EQ(view->title(), "Back");
  // Only the load after the cut reached the server; the failed one was never sent.
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(ChromiumWebViewTest, PoliciesSeeRequestsAndResponsesAndCanCancel) {
  LUMORA_REQUIRE_BROWSER(engine);
  ::testing::ScriptedReply video;
  // 64 bytes of filler under a video MIME type, enough for the response policy to see it.
  video.body = std::string(64, 'v');
  video.contentType = "video/mp4";
  server.reply("GET", "/clip", video);
  server.reply("GET", "/page", html("<html><body><a id='l' href='/movie.mp4'>m</a></body></html>"));
  server.reply("GET", "/movie.mp4", video);
  recorder->cancelMp4Links = true;
  recorder->cancelVideoResponses = true;
  auto view = makeView();
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  // Only the page's own response was asked about, with its HTTP flag.
  EXPECT_EQ(recorder->askedMimeTypes, (std::vector<std::string>{"text/html http"}));

  // A link to an .mp4 address is cancelled before any request is made.
  evaluate(*view, "document.getElementById('l').click(); undefined");
  // The first action asked was the page load; the second is the clicked link.
  ASSERT_TRUE(env.runUntil([&] { return recorder->askedActions.size() >= 2; }, 10s));
  EXPECT_EQ(recorder->askedActions.back(), server.baseUrl() + "/movie.mp4");

  // A video response is cancelled: the load fails as interrupted and the page stays.
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/clip"));
  EXPECT_EQ(recorder->askedMimeTypes.back(), "video/mp4 http");
  ASSERT_TRUE(recorder->lastError);
  EXPECT_EQ(recorder->lastError->localizedDescription, "Frame load interrupted");
  EXPECT_EQ(view->url()->absoluteString(), server.baseUrl() + "/page");
  // The cancelled link never reached the server.
  for (const auto& r : server.requests()) EXPECT_NE(r.path, "/movie.mp4");
}

// A delegate that leaves the policies alone costs no pause per document, and its view starts
// asking from the next load once the delegate decides them.
TEST_F(ChromiumWebViewTest, DocumentsWaitForThePoliciesOnlyWhileTheDelegateDecidesThem) {
  LUMORA_REQUIRE_BROWSER(engine);
  ::testing::ScriptedReply video;
  video.body = std::string(64, 'v');
  video.contentType = "video/mp4";
  server.reply("GET", "/page", html("<html><body>p</body></html>"));
  server.reply("GET", "/movie.mp4", video);
  // Policies off while cancelMp4Links is on: the later mp4 load shows the flag takes effect only
  // once the delegate decides.
  recorder->decidesPolicies = false;
  recorder->cancelMp4Links = true;
  auto view = makeView();
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  // No questions at all were asked for the first load.
  EXPECT_TRUE(recorder->askedActions.empty());
  EXPECT_TRUE(recorder->askedMimeTypes.empty());

  recorder->decidesPolicies = true;
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/movie.mp4"));
  // From the next load on the action is asked about, and the cancel makes it fail provisionally
  // with no request sent.
  EXPECT_EQ(recorder->askedActions, (std::vector<std::string>{server.baseUrl() + "/movie.mp4"}));
  EXPECT_EQ(recorder->count("provisional-fail"), 1u);
  for (const auto& r : server.requests()) EXPECT_NE(r.path, "/movie.mp4");

  recorder->decidesPolicies = false;
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page?again"));
  // Turned off again: the action list stays at its one entry and both normal loads finished (/page
  // and /page?again).
  EXPECT_EQ(recorder->askedActions.size(), 1u);
  EXPECT_TRUE(recorder->askedMimeTypes.empty());
  EXPECT_EQ(recorder->count("finish"), 2u);
}

TEST_F(ChromiumWebViewTest, AlertsReachTheUIDelegateAndThePageWaitsForThem) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/page", html("<html><body>a</body></html>"));
  auto view = makeView();
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  // The script's value "after" arrives only once the alert's done() has run, so the result proves
  // the page waited for the delegate.
  auto answer = evaluate(*view, "alert('hello'); 'after'");
  EXPECT_EQ(answer.value.asText(), "after");
  EXPECT_EQ(recorder->alerts, (std::vector<std::string>{"hello"}));
}

TEST_F(ChromiumWebViewTest, DataStoreListsAndClearsSiteData) {
  LUMORA_REQUIRE_BROWSER(engine);
  // The script saves what it finds before it sets the cookie and the stored item: the first load
  // sees "|null", later ones "k=v|1" until the data is removed.
  server.reply("GET", "/page", html("<html><body><script>window.before = document.cookie + '|' + localStorage.getItem('a');"
                                    "document.cookie = 'k=v; max-age=600'; localStorage.setItem('a', '1');"
                                    "</script></body></html>"));
  auto view = makeView();
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  auto store = WebsiteDataStore::defaultDataStore();
  std::optional<std::vector<WebsiteDataRecord>> records;
  // The callback stores the records; the wait below polls for them.
  store->fetchDataRecords(WebsiteDataStore::allWebsiteDataTypes(), [&](auto r) { records = std::move(r); });
  ASSERT_TRUE(env.runUntil([&] { return records.has_value(); }, 10s));
  ASSERT_FALSE(records->empty());
  // A second load shows the cookie and item were kept before anything is removed.
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page?kept"));
  EXPECT_EQ(evaluate(*view, "window.before").value.asText(), "k=v|1");
  bool removed = false;
  // Removes every data type for the records fetched above, then the next load finds neither.
  store->removeData(WebsiteDataStore::allWebsiteDataTypes(), *records, [&] { removed = true; });
  ASSERT_TRUE(env.runUntil([&] { return removed; }, 10s));
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page?again"));
  // What the page found as it loaded again: neither the cookie nor the stored item.
  EXPECT_EQ(evaluate(*view, "window.before").value.asText(), "|null");
}

TEST_F(ChromiumWebViewTest, AFinishedPageLeavesTheBrowsersPictureOfTheViewAtTheScreensScale) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/green", html("<html><body style='margin:0;background:rgb(20,180,60)'></body></html>"));
  auto view = makeView();
  // A view that has not loaded has no picture.
  EXPECT_EQ(view->snapshot(), nullptr);
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/green"));
  ASSERT_TRUE(env.runUntil([&] { return view->snapshot() != nullptr; }, 20s));
  auto shot = view->snapshot();
  const double scale = ui::Screen::main().scale();
  // Pixel dimensions are the view's points times the screen scale (e.g. 780x600 at scale 2), while
  // size() stays in points.
  EXPECT_EQ(shot->pixels().width, static_cast<int>(390 * scale));
  EXPECT_EQ(shot->pixels().height, static_cast<int>(300 * scale));
  EXPECT_EQ(shot->size(), ui::Size(390, 300));
  // The centre pixel must be within 2 of the page's rgb(20,180,60) background on each channel.
  const ui::Color centre = shot->pixelColor(shot->pixels().width / 2, shot->pixels().height / 2);
  EXPECT_NEAR(centre.r * 255, 20, 2);
  EXPECT_NEAR(centre.g * 255, 180, 2);
  EXPECT_NEAR(centre.b * 255, 60, 2);

  // A closed view has no picture to show.
  view->close();
  EXPECT_EQ(view->snapshot(), nullptr);
}

// The in-app page's place: under the top bar to the screen's bottom, over a tab bar. The browser
// lays the page out in the part above the bar, so the end of a long page scrolls above it.
TEST_F(ChromiumWebViewTest, ALongPageUnderATabBarScrollsItsEndAboveTheBar) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/long",
               html("<html><head><meta name=viewport content='width=device-width'></head>"
                    "<body style='margin:0'><div style='height:3000px'></div>"
                    "<div id=end style='height:50px;background:red'></div></body></html>"));
  auto view = makeView();
  auto screen = std::make_shared<ui::ViewController>();
  screen->setViewBuilder([&](ui::ViewController&) {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
    // The view starts under a 100-point top area and runs to the screen's 844-point bottom, behind
    // the tab bar.
    view->setFrame({0, 100, 390, 744});
    root->addSubview(view);
    return root;
  });
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({screen});
  auto window = ui::Window::make();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  // The top of the tab bar in window points: 844 - 83 = 761.
  const double barTop = 844 - 83;
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/long"));
  ASSERT_TRUE(env.runUntil([&] { return view->snapshot() != nullptr; }, 20s));
  // The page's viewport height is 761 - 100 = 661, the part of the view above the bar.
  EXPECT_EQ(evaluate(*view, "window.innerHeight").value.asNumber(), std::optional<double>(barTop - 100));
  evaluate(*view, "window.scrollTo(0, 100000); undefined");
  // The end block's bottom after scrolling to the end, in page viewport coordinates; -1 when the
  // script gives no number.
  const double end = evaluate(*view, "document.getElementById('end').getBoundingClientRect().bottom")
                         .value.asNumber()
                         .value_or(-1);
  // Converting that point from the view into window coordinates puts the end of the page exactly
  // at the bar's top.
  EXPECT_EQ(view->convert(ui::Point{0, view->pageViewport().minY() + end}, nullptr).y, barTop);
  // Detaching the tab controller lets the window release the screen at the end of the test.
  window->setRootViewController(nullptr);
}

// The finger on a real page, through the window's hit test: a tap follows a link, a tap on a
// field and typing with return submit its form, a swipe flicks a snapping feed on by one item
// (its address moving with it), and a full-screen request shows the view over the whole window
// until Done puts it back.
TEST_F(ChromiumWebViewTest, TapsSwipesTypingAndFullScreenReachTheRealPage) {
  LUMORA_REQUIRE_BROWSER(engine);
  // Fixed heights make the tap targets known: the link spans page y 0 to 60, a 60-point spacer
  // follows, and the field spans 120 to 160.
  const std::string style =
      "<meta name=viewport content='width=device-width'><style>body{margin:0;font:20px sans-serif}"
      "a{display:block;height:60px}input{display:block;height:40px;width:300px}</style>";
  server.reply("GET", "/start", html("<html><head>" + style + "</head><body><a href='/linked'>Linked</a>"
                                     "<div style='height:60px'></div><form action='/results'><input name=q></form>"
                                     "<div id=box style='height:100px;background:red'></div></body></html>"));
  server.reply("GET", "/linked", html("<html><head><title>Linked</title></head><body>linked</body></html>"));
  server.reply("GET", "/results", html("<html><head><title>Results</title></head><body>results</body></html>"));
  // Three snap items each one view high; after scrolling stops for 150 ms the script rounds
  // scrollTop / clientHeight to an item index and pushes /feed/N when it changed.
  server.reply("GET", "/feed", html(
      "<html><head>" + style + "<style>html,body{height:100%;overflow:hidden}#f{height:100%;overflow-y:scroll;"
      "scroll-snap-type:y mandatory}.s{height:100%;scroll-snap-align:start;scroll-snap-stop:always}</style></head>"
      "<body><div id=f><div class=s>0</div><div class=s>1</div><div class=s>2</div></div><script>"
      "var f=document.getElementById('f'),t,at=0;f.addEventListener('scroll',function(){clearTimeout(t);"
      "t=setTimeout(function(){var i=Math.round(f.scrollTop/f.clientHeight);if(i!==at){at=i;"
      "history.pushState({},'','/feed/'+i);}},150);});</script></body></html>"));

  auto view = makeView();
  auto screen = std::make_shared<ui::ViewController>();
  screen->setViewBuilder([&](ui::ViewController&) {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
    // Page y equals root y minus 100, e.g. root (40,130) is page (40,30) inside the link.
    view->setFrame({0, 100, 390, 300});
    root->addSubview(view);
    return root;
  });
  auto window = ui::Window::make();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  auto root = screen->view();
  auto addressIs = [&](const std::string& path) {
    // True once the view's address equals the base address plus the path, within 20 seconds.
    return env.runUntil([&] { return view->url() && view->url()->absoluteString() == server.baseUrl() + path; }, 20s);
  };

  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/start"));
  // The first picture lays the page out at the view's size, as the screen's drawing does.
  ASSERT_TRUE(env.runUntil([&] { return view->snapshot() != nullptr; }, 20s));
  // The link's tap starts a second navigation, so the start count becomes two.
  ui::tap(root, {40, 130});
  ASSERT_TRUE(addressIs("/linked"));
  ASSERT_TRUE(env.runUntil([&] { return !view->isLoading() && view->title() == "Linked"; }, 20s));
  EXPECT_EQ(recorder->count("start"), 2u);

  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/start"));
  // Root y 240 is page y 140, inside the field.
  ui::tap(root, {100, 240});  // the field
  EXPECT_TRUE(view->isFirstResponder());
  view->typeText("cats & dogs");
  view->pressKey(PageKey::Return);
  // The form is submitted by GET, with "cats & dogs" encoded as q=cats+%26+dogs.
  ASSERT_TRUE(addressIs("/results?q=cats+%26+dogs")) << view->url()->absoluteString() << ::testing::PrintToString(recorder->events);

  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/feed"));
  // A finger lands on what the page has drawn: the browser's paint of it is waited for.
  ASSERT_TRUE(env.runUntil([&] { return view->hasDrawnPage(); }, 20s));
  // The positions under the finger: the feed's, then the document's; they follow the swipes.
  auto positions = [&]() -> std::optional<std::string> {
    auto state = scrollState(*view, {195, 150});
    return state ? std::optional<std::string>(state->positions) : std::nullopt;
  };
  // Two x,y pairs: the feed container's scroll, then the document's.
  EXPECT_EQ(positions(), "0,0 0,0");
  for (int item = 1; item <= 2; ++item) {
    // A drag from root y 340 to 160 in 10 steps, all inside the view (root y 100 to 400); with
    // scroll-snap-stop each swipe moves one item.
    ui::drag(root, {195, 340}, {195, 160}, 10);
    ASSERT_TRUE(addressIs("/feed/" + std::to_string(item)))
        << view->url()->absoluteString() << " at " << evaluate(*view, "f.scrollTop").value.description();
  }
  // Two items of 300 points each leave the feed at 600 while the document stays at 0.
  EXPECT_EQ(positions(), "0,600 0,0");

  // Full screen: the view leaves its place for the system player's, and comes back.
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/start"));
  evaluate(*view, "document.getElementById('box').requestFullscreen(); undefined");
  // The page's request puts the view into full screen, then the system player is looked up as the
  // top-most controller.
  ASSERT_TRUE(env.runUntil([&] { return view->isFullScreen(); }, 20s));
  env.fastForwardBy(1);
  auto player = std::dynamic_pointer_cast<FullScreenPlayer>(ui::topMostViewController());
  ASSERT_TRUE(player);
  EXPECT_EQ(view->superview(), player->view());
  // In the player the view covers the whole 390x844 window.
  EXPECT_EQ(view->frame(), ui::Rect(0, 0, 390, 844));
  // Done puts the view back in its root at its old frame and the screen on top again.
  player->done();
  env.fastForwardBy(1);
  EXPECT_EQ(view->superview(), root);
  EXPECT_EQ(view->frame(), ui::Rect(0, 100, 390, 300));
  EXPECT_EQ(ui::topMostViewController(), screen);
  // The page itself leaves full screen, which it reports once fullscreenElement is null.
  EXPECT_TRUE(env.runUntil([&] { return evaluate(*view, "document.fullscreenElement === null").value.asBoolean() == true; },
                           20s));
}

// A finger right after a load starts: the fresh view's blank page is not what the app loads, so the
// finger waits (as the console's does, asking for pictures) for a picture of the document that
// came, however late its reply, and the tap reaches that document.
TEST_F(ChromiumWebViewTest, AFingerRightAfterALoadStartsLandsOnTheLoadedDocument) {
  LUMORA_REQUIRE_BROWSER(engine);
  auto late = html(
      "<html><head><meta name=viewport content='width=device-width'></head><body style='margin:0'>"
      "<button style='display:block;width:100%;height:300px' onclick='window.seen=\"button\"'>"
      "Tap</button><script>window.seen='nothing'</script></body></html>");
  late.delay = 1500ms;  // as the stand-ins' replies on a slow network
  server.reply("GET", "/late", late);
  auto view = makeView();
  // The view is on a window so the finger's hit test can reach it.
  auto root = showOnScreen(view, {0, 100, 390, 300});
  view->load(foundation::URLRequest(*foundation::URL::fromString(server.baseUrl() + "/late")));
  ASSERT_TRUE(env.runUntil(
      [&] {
        // A new picture is asked for on each poll only when none is pending, so the wait keeps
        // asking until one shows the delayed document.
        if (!view->isSnapshotPending()) view->refreshSnapshot();
        return view->hasDrawnPage();
      },
      30s));
  // Root y 250 is page y 150, inside the 300-point-high button.
  ui::tap(root, {195, 250});
  ASSERT_TRUE(env.runUntil([&] { return recorder->count("finish") > 0; }, 30s));
  // The button's handler sets window.seen, which its script had set to "nothing".
  EXPECT_TRUE(env.runUntil([&] { return evaluate(*view, "window.seen").value.asText() == "button"; }, 20s))
      << evaluate(*view, "window.seen").value.description();
}

// What a swipe leaves is read from the page: a swipe past a feed's end moves nothing and the page
// says it is at rest once it has seen the lift; a page that moves by itself after the lift (as a
// feed that decides at the lift does) is not at rest until it has stopped where it goes.
TEST_F(ChromiumWebViewTest, APageIsAtRestOnceWhatASwipeSetGoingHasStopped) {
  LUMORA_REQUIRE_BROWSER(engine);
  // Body scrolling is off, so every swipe acts on #f, a scroll container one view high.
  const std::string head =
      "<meta name=viewport "
      "content='width=device-width'><style>html,body{margin:0;height:100%;overflow:hidden}"
      "#f{height:100%;overflow-y:scroll}.s{height:100%}</style>";
  // Two snap items, with the script starting the feed on the second (scrollTop = clientHeight =
  // 300), so a swipe up has nowhere to go.
  server.reply("GET", "/end",
               html("<html><head>" + head +
                    "<style>#f{scroll-snap-type:y mandatory}"
                    ".s{scroll-snap-align:start}</style></head><body><div id=f><div class=s>0</div>"
                    "<div class=s>1</div></div><script>f.scrollTop=f.clientHeight</script></body></html>"));
  // The finger does not scroll it; at the lift it glides 900 points, 20 a frame.
  server.reply("GET", "/glide",
               html("<html><head>" + head +
                    "<style>#f{touch-action:none}</style></head><body>"
                    "<div id=f><div style='height:3000px'></div></div><script>"
                    "f.addEventListener('touchend',function(){var n=0;(function step(){"
                    "f.scrollTop+=20;if(++n<45)requestAnimationFrame(step);})();});"
                    "</script></body></html>"));
  auto view = makeView();
  auto root = showOnScreen(view, {0, 100, 390, 300});
  // Gives the positions before the swipe and those at rest after it, or a failure label naming the
  // step that did not happen.
  auto swipeUntilAtRest = [&](const std::string& path) -> std::pair<std::string, std::string> {
    if (!loadAndWait(*view, server.baseUrl() + path)) return {"not loaded", ""};
    if (!env.runUntil(
            [&] {
              if (!view->isSnapshotPending()) view->refreshSnapshot();
              return view->hasDrawnPage();
            },
            20s))
      return {"not drawn", ""};
    auto before = scrollState(*view, {195, 150});
    if (!before) return {"not told", ""};
    ui::drag(root, {195, 340}, {195, 160}, 10);
    std::optional<ScrollState> now;
    // Bounded by the page's own report; the limit only ends a failing wait.
    const bool rested = env.runUntil(
        [&] {
          now = scrollState(*view, {195, 150});
          // A touch-end count above the one before the swipe ensures the rest reported is after
          // this swipe's lift, not an earlier one.
          return now && now->atRest && now->touchesEnded > before->touchesEnded;
        },
        20s);
    return {before->positions, rested ? now->positions : "never at rest"};
  };

  auto [was, now] = swipeUntilAtRest("/end");
  // The feed is at 300 in a view 300 points high, and the swipe leaves it there.
  EXPECT_EQ(was, "0,300 0,0");
  EXPECT_EQ(now, was);
  std::tie(was, now) = swipeUntilAtRest("/glide");
  EXPECT_EQ(was, "0,0 0,0");
  // The glide runs 45 steps of 20 points: 900 in all.
  EXPECT_EQ(now, "0,900 0,0");
}

// One field of /proc/PID/status ("Uid", "Seccomp", "NoNewPrivs"): its first value.
std::string statusField(pid_t pid, const std::string& name) {
  // Returns the first whitespace-separated token after "Name:", e.g. the real UID from a "Uid:"
  // line; empty when the process has ended or the field is absent.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon in the prefix keeps "Seccomp" from matching a longer field name that starts the
    // same way.
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream fields(line.substr(name.size() + 1));
    std::string value;
    fields >> value;
    return value;
  }
  return {};
}

std::string commandLine(pid_t pid) {
  // The arguments are NUL-separated in the file; each NUL becomes a space, so the text ends with
  // one.
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

TEST_F(ChromiumWebViewTest, ThePictureOfAPagePlayingAVideoShowsTheVideosCurrentFrame) {
  LUMORA_REQUIRE_BROWSER(engine);
  // Frames are dark with bright bars along the top and a bright block at the bottom left.
  const auto clip = env.home().path() / "clip.mp4";
  ::testing::ClipSpec spec;
  spec.width = 160;
  spec.height = 120;
  spec.seconds = 4;
  // The test stops unless makeClip's result is false.
  ASSERT_FALSE(::testing::makeClip(clip, spec));
  std::ifstream in(clip, std::ios::binary);
  ::testing::ScriptedReply media;
  // The whole clip file becomes the reply body.
  media.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  media.contentType = "video/mp4";
  server.reply("GET", "/clip.mp4", media);
  server.reply("GET", "/page",
               html("<html><body style='margin:0;background:rgb(20,180,60)'>"
                    "<video id='v' muted loop playsinline style='position:absolute;left:20px;top:30px;"
                    "width:160px;height:120px'></video><script>"
                    "setTimeout(() => fetch('/clip.mp4').then(r => r.blob())"
                    "  .then(b => { v.src = URL.createObjectURL(b); v.play(); }), 500);"
                    "</script></body></html>"));
  auto view = makeView();
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  // The picture taken at the finish shows the element before its first frame; the video's start
  // brings a new one without anyone asking.
  auto bright = [](const ui::ImagePtr& shot) {
    // Counts bright samples every 2 points over the bottom-left quarter of the video element (x 20
    // to 100, y 90 to 150), each point scaled to pixels.
    int count = 0;
    const double scale = shot->scale();
    for (int y = 30 + 60; y < 30 + 120; y += 2) {
      for (int x = 20; x < 20 + 80; x += 2) {
        const ui::Color c = shot->pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
        count += c.r > 0.7 && c.g > 0.7 && c.b > 0.7;
      }
    }
    return count;
  };
  // The picture that showed the marker is the one checked: a later one may catch the loop's restart.
  ui::ImagePtr shot;
  ASSERT_TRUE(env.runUntil(
      [&] {
        shot = view->snapshot();
        // More than 20 bright samples show the frame's bottom-left block is in the picture.
        return shot && bright(shot) > 20;
      },
      20s))
      << "no bright marker of the frame in the picture";
  const double scale = shot->scale();
  auto at = [&](double x, double y) {
    return shot->pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
  };
  // Outside the element the page; inside, the frame: dark in the middle.
  EXPECT_NEAR(at(5, 5).g * 255, 180, 3);
  // The element's centre, (100, 90), lies in the frame's dark middle; a channel sum of 0.6 or more
  // means the page shows through.
  const ui::Color middle = at(20 + 80, 30 + 60);
  EXPECT_LT(middle.r + middle.g + middle.b, 0.6) << "the page shows through where the frame is";
}

TEST_F(ChromiumWebViewTest, TheBrowserRunsSandboxedWithSitesIsolatedAndNeverAsRoot) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/page", html("<html><body>p</body></html>"));
  auto view = makeView();
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  auto processes = engine->browserProcesses();
  ASSERT_FALSE(processes.empty());
  // The browser runs as the test's own user, or, when the test runs as root, as the dedicated
  // browser user.
  std::string expectedUid = std::to_string(geteuid());
  if (geteuid() == 0) {
    passwd* user = getpwnam(BrowserProcess::kBrowserUser);
    ASSERT_NE(user, nullptr) << "scripts/install-deps.sh makes the browser's user";
    expectedUid = std::to_string(user->pw_uid);
  }
  int renderers = 0;
  for (pid_t pid : processes) {
    const std::string uid = statusField(pid, "Uid");
    // An empty UID means the process ended between the listing and this read.
    if (uid.empty()) continue;  // ended meanwhile
    EXPECT_EQ(uid, expectedUid) << commandLine(pid);
    const std::string line = commandLine(pid);
    EXPECT_EQ(line.find("--no-sandbox"), std::string::npos) << line;
    // Neither flag may appear in any browser process's command line.
    EXPECT_EQ(line.find("site-per-process,"), std::string::npos) << line;
    // Only renderer processes are checked for the seccomp filter and no-new-privileges; at least
    // one must exist.
    if (line.find("--type=renderer") == std::string::npos) continue;
    ++renderers;
    // Seccomp mode 2 is a filter; the namespace sandbox also forbids gaining privileges.
    EXPECT_EQ(statusField(pid, "Seccomp"), "2") << line;
    EXPECT_EQ(statusField(pid, "NoNewPrivs"), "1") << line;
  }
  EXPECT_GE(renderers, 1);
}

TEST_F(ChromiumWebViewTest, AKilledBrowserFailsTheOpenPageSaysWhyAndTheNextLoadStartsAFreshOne) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/page", html("<html><head><title>Back</title></head><body>p</body></html>"));
  auto view = makeView();
  ASSERT_TRUE(loadAndWait(*view, server.baseUrl() + "/page"));
  // Shared so the callback can fill it; the promise never settles, so the callback runs only when
  // the page goes away.
  auto waiting = std::make_shared<std::optional<core::OptionalError>>();
  view->evaluateJavaScript("new Promise(function () {})", [waiting](const ScriptValue&, const core::OptionalError& e) {
    *waiting = e;
  });
  // The first listed process is the one killed.
  const pid_t browser = engine->browserProcesses().front();
  ASSERT_EQ(kill(browser, SIGKILL), 0);
  ASSERT_TRUE(env.runUntil([&] { return recorder->count("fail") == 1; }, 20s));
  ASSERT_TRUE(recorder->lastError);
  EXPECT_EQ(recorder->lastError->code, kWKErrorWebContentProcessTerminated);
  // The log names the signal once and does not claim the browser is missing.
  EXPECT_EQ(env.log().count("The web browser stopped (killed by signal 9)."), 1u);
  EXPECT_EQ(env.log().count("No web browser is installed"), 0u);
  EXPECT_FALSE(engine->isBrowserRunning());
  // A script already asked fails as the page does; one asked now fails at once.
  ASSERT_TRUE(env.runUntil([&] { return waiting->has_value(); }, 5s));
  // The outer optional is filled and holds an error: the pending script failed with the page.
  ASSERT_TRUE(waiting->value());
  EXPECT_EQ(evaluate(*view, "1").error->code, kWKErrorWebContentProcessTerminated);

  // Reload loads the last page again in a new browser, and the page answers scripts again.
  const size_t finishes = recorder->count("finish");
  view->reload();
  ASSERT_TRUE(env.runUntil([&] { return recorder->count("finish") > finishes; }, 30s));
  EXPECT_TRUE(engine->isBrowserRunning());
  // A new browser process is running; the log still holds only the one stop message.
  EXPECT_NE(engine->browserProcesses().front(), browser);
  EXPECT_EQ(view->title(), "Back");
  EXPECT_EQ(evaluate(*view, "6 * 7").value.asNumber(), 42.0);
  EXPECT_EQ(env.log().count("The web browser stopped"), 1u);
}

TEST_F(ChromiumWebViewTest, ClearingWithNoPageOpenRemovesStorageAndCookiesOfTheSitesSeen) {
  LUMORA_REQUIRE_BROWSER(engine);
  server.reply("GET", "/page", html("<html><body><script>window.before = document.cookie + '|' + localStorage.getItem('a');"
                                    "document.cookie = 'k=v; max-age=600'; localStorage.setItem('a', '1');"
                                    "</script></body></html>"));
  auto first = makeView();
  ASSERT_TRUE(loadAndWait(*first, server.baseUrl() + "/page"));
  // The only page is closed before clearing, so the data is removed with no page open.
  first->close();
  auto store = WebsiteDataStore::defaultDataStore();
  auto removed = std::make_shared<bool>(false);
  store->fetchDataRecords(WebsiteDataStore::allWebsiteDataTypes(), [store, removed](auto records) {
    store->removeData(WebsiteDataStore::allWebsiteDataTypes(), records, [removed] { *removed = true; });
  });
  ASSERT_TRUE(env.runUntil([&] { return *removed; }, 10s));
  auto second = makeView();
  ASSERT_TRUE(loadAndWait(*second, server.baseUrl() + "/page"));
  EXPECT_EQ(evaluate(*second, "window.before").value.asText(), "|null");
}

TEST_F(ChromiumWebViewTest, WithoutABrowserALoadFailsAndTheConsoleNamesThePackage) {
  // Runs everywhere: the browser is made unavailable through the setting.
  foundation::Settings::shared().setOverride("web_browser", "/nonexistent/browser");
  auto missing = std::make_shared<ChromiumEngine>();
  // A fresh engine made after the override is installed for the views made next.
  installEngine(missing);
  auto view = makeView();
  view->load(foundation::URLRequest(*foundation::URL::fromString("https://example.test/")));
  std::optional<Answer> answer;
  // Asked before the environment runs; it must come back with an error.
  view->evaluateJavaScript("1", [&](const ScriptValue& v, const core::OptionalError& e) { answer = Answer{v, e}; });
  env.runUntilIdle();
  // With no browser the load starts and fails provisionally within one idle run, and the failure
  // names the package.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "provisional-fail"}));
  ASSERT_TRUE(recorder->lastError);
  EXPECT_NE(recorder->lastError->localizedDescription.find("chromium-headless-shell"), std::string::npos);
  ASSERT_TRUE(answer && answer->error);
  EXPECT_EQ(env.log().count("Install the package chromium-headless-shell"), 1u);
  // The override is cleared so the setting goes back to its default.
  foundation::Settings::shared().setOverride("web_browser", std::nullopt);
}

}  // namespace
}  // namespace web
