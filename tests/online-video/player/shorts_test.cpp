/*
 * Tests the shorts tab (ShortsVC) and the pushed feed (DefultShortsVC) by driving the scripted
 * page that the fixture's page() returns. Loads are completed by hand, messages are posted as if
 * the page sent them, and the scripts the screen evaluated are compared, in order, with the
 * bundled script texts. Every post pumps the environment until idle, so the assertions after it
 * see the screen after its handlers ran. Messages come from kSiteFrame unless a test passes
 * another frame to check how messages from elsewhere are filtered.
 */
#include <gtest/gtest.h>

#include "online-video/shorts/defult_shorts_vc.h"
#include "online-video/shorts/shorts_vc.h"
#include "tests/online-video/player/player_fixture.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "platform/web/bundled_script.h"

namespace lumora::test {
namespace {

using web::ScriptValue;
namespace shorts = shorts_script;

// The default sender of posted messages: a main frame (first field true) of kSite over https on
// video.test, the frame whose messages the screens act on.
const web::FrameInfo kSiteFrame{true, kSite, "https", "video.test"};

class ShortsTest : public ScreenTest {
 protected:
  std::shared_ptr<ShortsVC> showTab() {
    auto screen = std::dynamic_pointer_cast<ShortsVC>(
        ui::Storyboard::named("Main")->instantiateViewController(ShortsVC::kStoryboardIdentifier));
    show(screen);
    return screen;
  }

  // A pushed feed screen over a root screen in a navigation controller.
  std::shared_ptr<DefultShortsVC> pushFeed(std::optional<std::string> address) {
    auto root = std::make_shared<ui::ViewController>();
    nav = std::make_shared<ui::NavigationController>(root);
    show(nav);
    auto screen = std::dynamic_pointer_cast<DefultShortsVC>(
        ui::Storyboard::named("Main")->instantiateViewController(DefultShortsVC::kStoryboardIdentifier));
    screen->urlString = std::move(address);
    nav->pushViewController(screen, true);
    settleTransition();
    return screen;
  }

  // Runs the screen's message handlers before returning, so label and log checks need no extra
  // wait.
  void post(const std::string& name, ScriptValue body, web::FrameInfo frame = kSiteFrame) {
    page()->postMessage(name, std::move(body), std::move(frame));
    env.runUntilIdle();
  }

  // from must not exceed the current evaluation count; callers take it from evaluationCount()
  // right before the step they check.
  std::vector<std::string> scriptsSince(size_t from) const {
    auto all = page()->evaluatedScripts();
    return {all.begin() + static_cast<long>(from), all.end()};
  }
  // Turns bundled script names into their texts, in the given order, for comparing with what the
  // page evaluated.
  static std::vector<std::string> texts(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(web::bundledScript(n));
    return out;
  }

  std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(ShortsTest, TheTabLoadsTheShortsPageWithFourHandlersPinnedIntoItsContainer) {
  auto tab = showTab();
  ASSERT_TRUE(tab && tab->webView);
  // The first load of the tab's page is the shorts root, with a 60 second timeout.
  EXPECT_EQ(page()->loads().at(0).url.absoluteString(), "https://video.test/shorts/");
  EXPECT_EQ(page()->loads().at(0).timeoutInterval, 60);
  const auto& config = page()->configuration();
  EXPECT_EQ(config.userContentController->handlerNames(),
            (std::vector<std::string>{"newShortDetected", "videoUnmuted", "likesDetected", "commentsDetected"}));
  EXPECT_TRUE(config.playbackNeedsUserAction());
  EXPECT_TRUE(config.allowsInlineMediaPlayback);
  auto container = tab->view_player.lock();
  EXPECT_EQ(tab->webView->superview(), container);
  EXPECT_FALSE(tab->webView->translatesAutoresizingMaskIntoConstraints());
  // Four constraints pin the web view to its container, which is why the view's autoresizing-mask
  // translation is off.
  EXPECT_EQ(tab->webView->constraintsAffecting().size(), 4u);
  EXPECT_EQ(tab->bottom_of_playerView.lock()->constant, -50);  // the reference screen has a notch
}

// Unlike the tab, the pushed feed lets media play without a user action.
TEST_F(ShortsTest, AFeedWithoutAnAddressShowsTheShortsPageAndPlaysWithoutAUserAction) {
  auto feed = pushFeed(std::nullopt);
  EXPECT_EQ(page()->loads().at(0).url.absoluteString(), "https://video.test/shorts/");
  EXPECT_FALSE(page()->configuration().playbackNeedsUserAction());
  // page() now refers to the second feed's page, so its first load is the given address.
  auto other = pushFeed("https://video.test/shorts/xyz");
  EXPECT_EQ(page()->loads().at(0).url.absoluteString(), "https://video.test/shorts/xyz");
}

TEST_F(ShortsTest, EveryFinishInjectsTheScriptsInOrderAndOnlyTheFirstHidesTheLoader) {
  auto tab = showTab();
  auto loader = tab->view_loader.lock();
  loader->setHidden(false);
  size_t from = page()->evaluationCount();
  page()->completeLoad(*foundation::URL::fromString("https://video.test/shorts/a1"));
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("Loaded URL: https://video.test/shorts/a1"));
  // A finished load runs these six scripts in this exact order and marks the tab as having
  // reloaded.
  EXPECT_EQ(scriptsSince(from),
            texts({shorts::kHideWithTitle, shorts::kChangeObserver, shorts::kUnmuteReportOnce, shorts::kTitle,
                   shorts::kLikeCount, shorts::kCommentCount}));
  EXPECT_TRUE(tab->hasReloaded);
  EXPECT_TRUE(loader->isHidden());
  // Each script's answer, success or error, is reported by its own log line.
  answer(shorts::kHideWithTitle, {});
  answer(shorts::kChangeObserver, {});
  answer(shorts::kUnmuteReportOnce, {});
  answerError(shorts::kTitle, "boom");
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("CSS injected successfully to hide elements while keeping title visible"));
  EXPECT_TRUE(env.log().contains("MutationObserver started successfully"));
  EXPECT_TRUE(env.log().contains("JavaScript executed successfully to unmute and autoplay video"));
  EXPECT_TRUE(env.log().contains("Error fetching title: boom"));

  // After a reload the next finish still runs all six scripts, but only the first finish hides the
  // loader; this one leaves it shown.
  loader->setHidden(false);
  tab->action_reload();
  EXPECT_EQ(page()->reloadCount(), 1);
  from = page()->evaluationCount();
  page()->finish();
  env.runUntilIdle();
  EXPECT_EQ(scriptsSince(from).size(), 6u);
  EXPECT_FALSE(loader->isHidden());
}

TEST_F(ShortsTest, CaptionTextsSplitIntoTitleAndHashtags) {
  struct Case {
    const char* text;
    const char* title;
    const char* hashtags;
  };
  // Each #word leaves the title and joins the hashtags, and the spaces around it stay ("Day 1  at
  // the beach" keeps two). A lone # stays in the title. Newlines, spaces and a trailing no-break
  // space are trimmed, and accented letters count as part of a tag.
  const Case cases[] = {
      {"Cute puppy #dogs #cute", "Cute puppy", "#dogs #cute"},
      {"No tags here", "No tags here", ""},
      {"#only #tags", "", "#only #tags"},
      {"Day 1 #vlog at the beach", "Day 1  at the beach", "#vlog"},
      {"A lone # here", "A lone # here", ""},
      {"\n  Café #été\u00a0", "Café", "#été"},
  };
  auto tab = showTab();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    post("newShortDetected", ScriptValue::text(c.text));
    EXPECT_EQ(tab->lbl_title.lock()->text(), c.title);
    EXPECT_EQ(tab->lbl_subtitle.lock()->text(), c.hashtags);
    // The subtitle is hidden exactly when there are no hashtags.
    EXPECT_EQ(tab->lbl_subtitle.lock()->isHidden(), std::string(c.hashtags).empty());
  }
}

TEST_F(ShortsTest, MessagesFillTheCaptionAndAChangeReadsItAgain) {
  auto tab = showTab();
  post("likesDetected", ScriptValue::text("12K"));
  post("commentsDetected", ScriptValue::text("1,234"));
  EXPECT_EQ(tab->lbl_like.lock()->text(), "12K");
  EXPECT_EQ(tab->lbl_comments.lock()->text(), "1,234");
  EXPECT_TRUE(env.log().contains("Likes: 12K"));
  EXPECT_TRUE(env.log().contains("Comments: 1,234"));
  // Bodies of another type are ignored.
  post("likesDetected", ScriptValue::number(5));
  post("newShortDetected", ScriptValue::boolean(true));
  EXPECT_EQ(tab->lbl_like.lock()->text(), "12K");

  // Every change message refreshes once; repeated ones are not merged.
  size_t from = page()->evaluationCount();
  post("newShortDetected", ScriptValue::text("ShortChanged"));
  post("newShortDetected", ScriptValue::text("ShortChanged"));
  auto refresh =
      texts({shorts::kTitle, shorts::kLikeCount, shorts::kCommentCount, shorts::kUnmuteReportOnce});
  auto twice = refresh;
  twice.insert(twice.end(), refresh.begin(), refresh.end());
  EXPECT_EQ(scriptsSince(from), twice);
}

// Three rejected senders: a sub-frame of the site, a main frame of another origin, and the site's
// host over http instead of https.
TEST_F(ShortsTest, MessagesFromOutsideTheSitesMainFrameAreIgnoredWithALogLine) {
  auto tab = showTab();
  post("likesDetected", ScriptValue::text("1"), {false, kSite, "https", "video.test"});
  post("likesDetected", ScriptValue::text("2"), {true, "https://evil.test", "https", "evil.test"});
  post("likesDetected", ScriptValue::text("3"), {true, "http://video.test", "http", "video.test"});
  EXPECT_FALSE(tab->lbl_like.lock()->text());
  EXPECT_EQ(env.log().count("Ignored page message \"likesDetected\""), 3u);
}

// Ignored messages are grouped by origin, not by name: the 50 likes and the one unmute from the
// sub-frame give one logged line and a count of 50 more. The count is only logged when the screen
// closes, and an origin with a single ignored message gets no summary line.
TEST_F(ShortsTest, IgnoredMessagesLogTheFirstPerOriginAndCountTheRest) {
  auto tab = showTab();
  const web::FrameInfo subFrame{false, kSite, "https", "video.test"};
  const web::FrameInfo other{true, "https://evil.test", "https", "evil.test"};
  for (int i = 0; i < 50; ++i) post("likesDetected", ScriptValue::text("1"), subFrame);
  post("videoUnmuted", ScriptValue::text("x"), subFrame);
  post("likesDetected", ScriptValue::text("2"), other);
  EXPECT_EQ(env.log().count("Ignored page message"), 2u);
  EXPECT_TRUE(env.log().contains("Ignored page message \"likesDetected\" from a sub-frame of " + std::string(kSite)));
  EXPECT_TRUE(env.log().contains("Ignored page message \"likesDetected\" from https://evil.test"));
  tab->close();
  EXPECT_TRUE(env.log().contains("Ignored 50 more page messages from a sub-frame of " + std::string(kSite)));
  EXPECT_FALSE(env.log().contains("more page messages from https://evil.test"));
}

// On the tab the unmute message hides the loader; on the feed it only logs, and the loader stays
// shown.
TEST_F(ShortsTest, UnmutedHidesTheTabsLoaderButTheFeedOnlyLogs) {
  auto tab = showTab();
  tab->view_loader.lock()->setHidden(false);
  post("videoUnmuted", ScriptValue::text("Video Unmuted"));
  EXPECT_TRUE(tab->view_loader.lock()->isHidden());
  EXPECT_TRUE(env.log().contains("Video unmuted successfully"));

  auto feed = pushFeed("https://video.test/shorts/x");
  feed->view_loader.lock()->setHidden(false);
  post("videoUnmuted", ScriptValue::text("Video Unmuted"));
  EXPECT_FALSE(feed->view_loader.lock()->isHidden());
  // The feed runs its own unmute variant on appearing, and logs only its failures.
  EXPECT_EQ(evaluations(shorts::kUnmuteAndPlay), 1u);
  answerError(shorts::kUnmuteAndPlay, "blocked");
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("Error unmuting video: blocked"));
}

// Repost first asks with a destructive Yes and a cancel No; No keeps the same web view.
TEST_F(ShortsTest, RepostAsksFirstThenRebuildsThePageKeepingTheCaptionUntilTheNewPageReports) {
  auto tab = showTab();
  page()->completeLoad(*foundation::URL::fromString("https://video.test/shorts/a1"));
  post("likesDetected", ScriptValue::text("12K"));
  auto firstPage = page();
  auto firstView = tab->webView;

  tab->action_reloadFeed();
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(tab->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Repost Content");
  EXPECT_EQ(alert->message(), "Are you sure you want to repost this content?");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->style(), ui::AlertAction::Style::Destructive);
  EXPECT_EQ(alert->actions()[1]->style(), ui::AlertAction::Style::Cancel);
  alert->tapAction("No");
  settleTransition();
  EXPECT_EQ(tab->webView, firstView);

  // Yes closes the old page and builds a new one, leaving exactly one web view in the container
  // and keeping the like count from the old page.
  tab->action_reloadFeed();
  std::dynamic_pointer_cast<ui::AlertController>(tab->presentedViewController())->tapAction("Yes");
  settleTransition();
  EXPECT_FALSE(tab->view_loader.lock()->isHidden());
  EXPECT_TRUE(firstPage->isClosed());
  EXPECT_NE(page(), firstPage);
  size_t webViews = 0;
  for (const auto& sub : tab->view_player.lock()->subviews()) webViews += sub->className() == "WKWebView";
  EXPECT_EQ(webViews, 1u);
  EXPECT_EQ(tab->lbl_like.lock()->text(), "12K");

  // On the new page a finished load leaves the loader shown; only the unmute message hides it.
  page()->completeLoad(*foundation::URL::fromString("https://video.test/shorts/b2"));
  env.runUntilIdle();
  EXPECT_FALSE(tab->view_loader.lock()->isHidden());
  post("videoUnmuted", ScriptValue::text("Video Unmuted"));
  EXPECT_TRUE(tab->view_loader.lock()->isHidden());
}

// Without any loaded URL, sharing logs an error and presents nothing.
TEST_F(ShortsTest, ShareSendsTheCurrentAddressOrLogsWithoutOne) {
  auto tab = showTab();
  auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, 40, 30});
  tab->action_share(*button);
  EXPECT_TRUE(env.log().contains("Error: No URL loaded in WebView"));
  EXPECT_FALSE(tab->presentedViewController());

  page()->completeLoad(*foundation::URL::fromString("https://video.test/shorts/a1"));
  // The shared address is the page's current one after the in-document move to b2, not the address
  // of the completed load, and the popover is anchored to the tapped button.
  page()->navigateWithinDocument(*foundation::URL::fromString("https://video.test/shorts/b2"));
  env.runUntilIdle();
  tab->action_share(*button);
  auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(tab->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->itemTexts(), (std::vector<std::string>{"https://video.test/shorts/b2"}));
  EXPECT_EQ(sheet->popoverPresentationController().sourceView.lock(), button);
}

TEST_F(ShortsTest, BackClosesTheFeedForGood) {
  std::weak_ptr<DefultShortsVC> weak;
  std::shared_ptr<web::ScriptedPage> feedPage;
  {
    auto feed = pushFeed("https://video.test/shorts/x");
    weak = feed;
    feedPage = page();
    feed->action_back();
  }
  settleTransition();
  // Going back closes the page, removes every message handler, pops down to the root and frees the
  // feed screen.
  EXPECT_TRUE(feedPage->isClosed());
  EXPECT_TRUE(feedPage->configuration().userContentController->handlerNames().empty());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace lumora::test
