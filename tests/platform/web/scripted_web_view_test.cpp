#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/web/scripted_engine.h"
#include "platform/web/web_view.h"
#include "platform/web/website_data_store.h"

namespace web {
namespace {

class RecordingDelegate : public NavigationDelegate, public ScriptMessageHandler {
 public:
  std::vector<std::string> events;
  std::vector<ScriptMessage> messages;
  void didStartProvisionalNavigation(WebView&) override { events.push_back("start"); }
  void didCommitNavigation(WebView& v) override { events.push_back("commit " + v.url()->absoluteString()); }
  void didFinishNavigation(WebView&) override { events.push_back("finish"); }
  void didFailNavigation(WebView&, const core::Error& e) override { events.push_back("fail " + e.localizedDescription); }
  void didFailProvisionalNavigation(WebView&, const core::Error& e) override {
    events.push_back("provisional " + e.localizedDescription);
  }
  void userContentControllerDidReceive(UserContentController&, const ScriptMessage& m) override {
    messages.push_back(m);
  }
};

class ScriptedWebViewTest : public ::testing::Test {
 protected:
  ::testing::TaskEnvironment env;
  std::shared_ptr<ScriptedEngine> engine = installScriptedEngine();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ScriptedWebViewTest, RecordsLoadsAndRaisesNavigationEventsOnTheMainQueue) {
  auto config = WebViewConfiguration::make();
  config->userContentController->add(delegate, "events");
  auto view = WebView::make({0, 0, 100, 100}, config);
  view->setNavigationDelegate(delegate);
  auto url = *foundation::URL::fromString("https://example.test/watch?v=abc");
  view->load(foundation::URLRequest(url));
  auto page = engine->lastPage();
  ASSERT_TRUE(page);
  ASSERT_EQ(page->loads().size(), 1u);
  EXPECT_EQ(page->loads()[0].timeoutInterval, 60.0);
  EXPECT_TRUE(view->isLoading());

  page->completeLoad(url);
  page->postMessage("events", ScriptValue::text("hi"), {false, "https://ads.test", "https", "ads.test"});
  page->postMessage("unknown", ScriptValue::text("dropped"));
  EXPECT_TRUE(delegate->events.empty());  // nothing arrives inside the call
  env.runUntilIdle();
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "commit https://example.test/watch?v=abc", "finish"}));
  EXPECT_FALSE(view->isLoading());
  ASSERT_EQ(delegate->messages.size(), 1u);
  EXPECT_EQ(delegate->messages[0].body.asText(), "hi");
  EXPECT_FALSE(delegate->messages[0].frameInfo.isMainFrame);
  EXPECT_EQ(delegate->messages[0].frameInfo.host, "ads.test");
}

// A terminated content process leaves a system log line whatever the screen does with the failure
// (some screens have no handler for it); other failures are the screen's to tell.
TEST_F(ScriptedWebViewTest, ATerminatedContentProcessLeavesALogLine) {
  auto view = WebView::make({0, 0, 100, 100}, WebViewConfiguration::make());
  auto url = *foundation::URL::fromString("https://example.test/shorts");
  view->load(foundation::URLRequest(url));
  auto page = engine->lastPage();
  ASSERT_TRUE(page);
  page->completeLoad(url);
  env.runUntilIdle();
  const core::Error terminated{kWKErrorDomain, kWKErrorWebContentProcessTerminated,
                               "The web content process terminated"};
  page->fail(core::Error{"NSURLErrorDomain", -1009, "The Internet connection appears to be offline."});
  page->fail(terminated);
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("WebView: the web content process of https://example.test/shorts terminated"));
  EXPECT_EQ(env.log().lines().size(), 1u);
}

TEST_F(ScriptedWebViewTest, ScriptsAreAnsweredByTheTestAndClosingAnswersTheRestWithAnError) {
  auto view = WebView::make({}, WebViewConfiguration::make());
  std::vector<std::string> answers;
  auto record = [&](const ScriptValue& v, const core::OptionalError& e) {
    answers.push_back(e ? "error: " + e->localizedDescription : v.description());
  };
  view->evaluateJavaScript("1 + 1", record);
  view->evaluateJavaScript("document.title", record);
  view->evaluateJavaScript("never", record);
  auto page = engine->lastPage();
  EXPECT_EQ(page->pendingScripts().size(), 3u);
  page->answer(0, ScriptValue::number(2));
  EXPECT_TRUE(page->answerFirstPending("title", ScriptValue::text("Hello")));
  env.runUntilIdle();
  view->close();
  EXPECT_TRUE(page->isClosed());
  env.runUntilIdle();
  EXPECT_EQ(answers, (std::vector<std::string>{"2", "Hello", "error: The web view was closed"}));
  // Nothing reaches the view after it closed.
  page->finish();
  env.runUntilIdle();
  EXPECT_TRUE(delegate->events.empty());
}

TEST_F(ScriptedWebViewTest, HandlersAreHeldWeaklySoAGoneReceiverHearsNothing) {
  auto config = WebViewConfiguration::make();
  auto receiver = std::make_shared<RecordingDelegate>();
  std::weak_ptr<RecordingDelegate> weak = receiver;
  config->userContentController->add(receiver, "m");
  auto view = WebView::make({}, config);
  view->load(foundation::URLRequest(*foundation::URL::fromString("https://a.test/")));
  receiver.reset();
  EXPECT_TRUE(weak.expired());
  engine->lastPage()->postMessage("m", ScriptValue::number(1));
  env.runUntilIdle();
}

TEST_F(ScriptedWebViewTest, DataStoreFetchesAndRemovesRecordsWithCompletionsOnMain) {
  engine->records() = {{"a.test", {"WKWebsiteDataTypeCookies"}}, {"b.test", {"WKWebsiteDataTypeDiskCache"}}};
  auto store = WebsiteDataStore::defaultDataStore();
  bool removed = false;
  store->fetchDataRecords(WebsiteDataStore::allWebsiteDataTypes(), [&](std::vector<WebsiteDataRecord> records) {
    EXPECT_EQ(records.size(), 2u);
    store->removeData(WebsiteDataStore::allWebsiteDataTypes(), records, [&] { removed = true; });
  });
  EXPECT_FALSE(removed);
  env.runUntilIdle();
  EXPECT_TRUE(removed);
  EXPECT_TRUE(engine->records().empty());
}

}  // namespace
}  // namespace web
