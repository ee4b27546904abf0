#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_renderer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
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

// A page under a navigation bar and over a tab bar (the in-app page's place): it is laid out in
// the part between them, touches reach it in its own coordinates, its picture shows there, and a
// finger brings the end of a long document above the tab bar.
TEST_F(ScriptedWebViewTest, APageUnderTheBarsIsLaidOutBetweenThemAndItsEndScrollsAboveTheTabBar) {
  auto screen = std::make_shared<ui::ViewController>();
  std::shared_ptr<WebView> view;
  screen->setViewBuilder([&](ui::ViewController&) {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
    view = WebView::make({0, 0, 390, 844}, WebViewConfiguration::make());
    root->addSubview(view);
    return root;
  });
  auto nav = std::make_shared<ui::NavigationController>(screen);
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({nav});
  auto window = ui::Window::make();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  const double top = 47 + 44, bottom = 844 - 83;  // the navigation bar's end, the tab bar's top
  EXPECT_EQ(view->pageViewport(), ui::Rect(0, top, 390, bottom - top));

  auto url = *foundation::URL::fromString("https://example.test/long");
  view->load(foundation::URLRequest(url));
  auto page = engine->lastPage();
  page->setDocumentHeight(3000);
  page->completeLoad(url);
  env.runUntilIdle();  // a finished load asks for a picture at the page's size
  ASSERT_TRUE(page->viewport());
  EXPECT_EQ(*page->viewport(), ui::Size(390, bottom - top));

  // A tap just under the navigation bar is at the page's top.
  ui::tap(window, {100, top + 5});
  ASSERT_FALSE(page->input().empty());
  EXPECT_EQ(page->input().back(), "tap 100,5");
  // Finger moves up the page until the document can go no further: its end meets the tab bar.
  for (int i = 0; i < 10; ++i) ui::drag(window, {200, 700}, {200, 150}, 10);
  EXPECT_EQ(page->scrollY(), 3000 - (bottom - top));
  EXPECT_EQ(view->convert(ui::Point{0, page->viewport()->height + view->pageViewport().minY()}, nullptr).y,
            bottom);

  // The picture lies between the bars; under them the view is blank.
  ui::GraphicsImageRendererFormat format;
  format.opaque = true;
  page->setPicture(ui::GraphicsImageRenderer(*page->viewport(), format).image([](ui::GraphicsContext& g) {
    g.fill(ui::Rect(0, 0, 390, 1000), ui::Color::black());
  }));
  auto shot = view->snapshot();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->size(), ui::Size(390, 844));
  auto light = [&](double y) { return shot->pixelColor(200, static_cast<int>(y)).r > 0.5; };
  EXPECT_TRUE(light(top - 1));
  EXPECT_FALSE(light(top + 1));
  EXPECT_FALSE(light(bottom - 1));
  EXPECT_TRUE(light(bottom + 1));

  // Told not to adjust, the page takes the whole view again; outside a window nothing covers it.
  view->scrollView()->contentInsetAdjustmentBehavior = ui::ScrollView::ContentInsetAdjustmentBehavior::Never;
  EXPECT_EQ(view->pageViewport(), ui::Rect(0, 0, 390, 844));
  view->scrollView()->contentInsetAdjustmentBehavior =
      ui::ScrollView::ContentInsetAdjustmentBehavior::Automatic;
  view->removeFromSuperview();
  EXPECT_EQ(view->pageViewport(), ui::Rect(0, 0, 390, 844));
}

}  // namespace
}  // namespace web
