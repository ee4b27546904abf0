/*
 * Tests for the home screen's search field and its neighbours: entered text either does nothing,
 * opens a web search page, or posts the link to the autolink service and opens the download sheet
 * from the reply. The route depends on the device model, a due update (isShowPopup) and the
 * objisDownload status in the stored config entries, all set before showTabs builds the screen.
 * Each test then drives the screen directly and advances the virtual clock with runUntil,
 * fastForwardBy or settleTransition until the awaited state appears. Further tests cover query
 * escaping, link-request failures shown in an alert, tracking-prompt timing, paste, sheet height
 * by screen profile, and the website grid and shorts strip.
 */
#include <gtest/gtest.h>

#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "app-shell/config/constant_lists.h"
#include "online-video/web_vc.h"
#include "platform/foundation/settings.h"
#include "platform/notifications/permission_prompt.h"
#include "platform/testing/loopback_server.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/screen.h"
#include "platform/ui/sheet_presentation_controller.h"
#include "tests/online-video/screens/online_video_fixture.h"

namespace lumora::test {
namespace {

// Its query holds "=" and "&", so the expected search addresses show both escaped as %3D and %26.
constexpr const char* kLink = "https://www.youtube.com/watch?v=abc&t=1";

enum class Route { Nothing, WebSearch, Download };

// One row of the routing table; the test function reads every field, and each row in the table
// below sets all of them.
struct RoutingCase {
  const char* name;
  std::string text;
  // Copied into isShowPopup, which makes an update prompt appear over the tabs.
  bool updateDue = false;
  const char* model = "iPhone";
  // Stored as entries.objisDownload.status; 0 sends a supported link to a web search instead of a
  // download.
  int downloadSwitch = 1;
  // When true, the text is submitted by pressing return in the field instead of calling
  // action_search.
  bool viaReturn = false;
  Route route = Route::Nothing;
  // The web page's address, after the engine's origin.
  std::string address;
  // Expected value of screen->downloadURL afterwards; nullopt where the link is never stored.
  std::optional<std::string> downloadURL;
};

class HomeRoutingTest : public OnlineVideoTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(HomeRoutingTest, RoutesTheEnteredText) {
  const RoutingCase& c = GetParam();
  ui::Device::current().setModel(c.model);
  isShowPopup = c.updateDue;
  ConfigEntries entries;
  entries.objisDownload.status = c.downloadSwitch;
  storeConfigEntries(entries);
  // The reply is set for every case, so the Nothing and WebSearch branches can assert a request
  // count of 0 and catch any stray call.
  server.reply("POST", "/v1/social/autolink",
               testing::ScriptedReply::json(R"({"title":"Clip","medias":[{"url":")" + url("/clip.mp4") + R"("}]})"));
  showTabs();
  auto screen = home();
  ASSERT_TRUE(screen);
  // The update prompt of a due update sits over the tabs; it does not stop the routing.
  if (auto prompt = root->presentedViewController()) {
    prompt->dismiss(false);
    env.runUntilIdle();
  }
  auto field = screen->tf_search.lock();
  ASSERT_TRUE(field);
  field->setText(c.text);
  if (c.viaReturn) {
    field->becomeFirstResponder();
    field->pressReturn();
    // Pressing return also ends editing, so the keyboard does not stay up over the pushed page.
    EXPECT_FALSE(field->isEditing());
  } else {
    screen->action_search();
  }
  settleTransition();

  auto top = homeNavigation()->topViewController();
  auto page = std::dynamic_pointer_cast<WebVC>(top);
  auto loader = screen->view_loader.lock();
  // Nothing leaves the text in place, WebSearch pushes a page and clears the field, Download stays
  // on home, clears the field and waits for the sheet.
  switch (c.route) {
    case Route::Nothing:
      EXPECT_EQ(top, screen);
      EXPECT_EQ(field->text(), c.text);
      EXPECT_EQ(server.requestCount(), 0u);
      break;
    case Route::WebSearch: {
      ASSERT_TRUE(page);
      // urlString and the web view's first request must match, so the page loads exactly the
      // address it shows.
      EXPECT_EQ(page->urlString, std::string(kSearchEngine) + c.address);
      auto web = page->webView.lock();
      ASSERT_TRUE(web && web->lastRequest());
      EXPECT_EQ(web->lastRequest()->url.absoluteString(), std::string(kSearchEngine) + c.address);
      EXPECT_EQ(web->lastRequest()->timeoutInterval, 60);
      EXPECT_EQ(field->text(), "");
      EXPECT_EQ(server.requestCount(), 0u);
      break;
    }
    case Route::Download: {
      EXPECT_EQ(top, screen);
      EXPECT_EQ(field->text(), "");
      // The sheet only comes after the asynchronous reply, so the clock runs until it appears
      // rather than checking once.
      ASSERT_TRUE(env.runUntil([&] { return sheet() != nullptr; }));
      ASSERT_EQ(server.requestCount(), 1u);
      // The link travels unescaped inside the JSON body, unlike the percent-escaped search query.
      EXPECT_EQ(server.requests()[0].body, std::string(R"({"url":")") + kLink + "\"}");
      EXPECT_TRUE(loader->isHidden());
      settleTransition();
      EXPECT_EQ(sheet()->video->title, "Clip");
      break;
    }
  }
  EXPECT_EQ(screen->downloadURL, c.downloadURL);
}

// Comparing UpdateDue with IPad and DownloadSwitchOff shows the order: a due update searches with
// downloadURL still empty, while the other two store the link first and then search.
INSTANTIATE_TEST_SUITE_P(
    Table, HomeRoutingTest,
    ::testing::Values(
        RoutingCase{"EmptyFieldDoesNothing", "", false, "iPhone", 1, false, Route::Nothing, "", std::nullopt},
        RoutingCase{"BlanksSearchTheWeb", "   ", false, "iPhone", 1, false, Route::WebSearch, "/search?q=%20%20%20",
                    std::nullopt},
        RoutingCase{"TextKeepsItsShapeInTheQuery", "cats & dogs #1", false, "iPhone", 1, true, Route::WebSearch,
                    "/search?q=cats%20%26%20dogs%20%231", std::nullopt},
        RoutingCase{"UpdateDueSearchesBeforeStoringTheLink", kLink, true, "iPhone", 1, false, Route::WebSearch,
                    "/search?q=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3Dabc%26t%3D1", std::nullopt},
        RoutingCase{"IPadSearchesAfterStoringTheLink", kLink, false, "iPad", 1, false, Route::WebSearch,
                    "/search?q=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3Dabc%26t%3D1", std::string(kLink)},
        RoutingCase{"DownloadSwitchOffSearchesAfterStoringTheLink", kLink, false, "iPhone", 0, false,
                    Route::WebSearch, "/search?q=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3Dabc%26t%3D1",
                    std::string(kLink)},
        RoutingCase{"SupportedLinkDownloads", kLink, false, "iPhone", 1, true, Route::Download, "",
                    std::string(kLink)}),
    [](const ::testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

using HomeTest = OnlineVideoTest;

// Whatever the text holds, the address carries it whole as the one value of "q": no raw "?",
// "&", "#", "=", "+", "/" or blank is left for a server to split the address on.
TEST_F(HomeTest, TheSearchAddressCarriesTheWholeTextAsTheValueOfQ) {
  // Text and its expected "q" value; "+" becomes %2B so it cannot be read as a blank, and each
  // byte of a multi-byte character is escaped on its own.
  const std::pair<std::string, std::string> cases[] = {
      {"https://vimeo.com/123?share=copy", "https%3A%2F%2Fvimeo.com%2F123%3Fshare%3Dcopy"},
      {"a+b=c?d#e&f", "a%2Bb%3Dc%3Fd%23e%26f"},
      {"what is 1/2?", "what%20is%201%2F2%3F"},
      {"caf\xC3\xA9 ~100%", "caf%C3%A9%20%7E100%25"},
  };
  for (const auto& [text, query] : cases) {
    auto address = HomeVC::webSearchURL(text);
    ASSERT_TRUE(address) << text;
    EXPECT_EQ(address->absoluteString(), std::string(kSearchEngine) + "/search?q=" + query);
    // Decoding the query must give back the exact text, so nothing is lost or doubled by the
    // escaping.
    EXPECT_EQ(foundation::percentDecode(query), text);
  }
}

struct LinkFailureCase {
  const char* name;
  // With no reply, the service base URL is pointed at an unused loopback port so the connection is
  // refused.
  std::optional<testing::ScriptedReply> reply;  // nothing: the service's port is closed
  double stallSeconds;                          // virtual time the request is left to wait
  const char* message;                          // the start of what the log and the alert say
};

testing::ScriptedReply linkReply(const std::string& body, int status, std::chrono::seconds delay = {}) {
  testing::ScriptedReply reply = testing::ScriptedReply::json(body, status);
  reply.delay = delay;  // the server's wait, cut short when the test ends
  return reply;
}

class HomeLinkFailureTest : public OnlineVideoTest, public ::testing::WithParamInterface<LinkFailureCase> {};

// A link request that brings no sheet stops the loader and says why in the kit's error alert,
// within the request's time-out; the field is already empty and the screen stays usable.
TEST_P(HomeLinkFailureTest, StopsTheLoaderAndTellsTheUser) {
  const LinkFailureCase& c = GetParam();
  if (c.reply) {
    server.reply("POST", "/v1/social/autolink", *c.reply);
  } else {
    foundation::Settings::shared().setOverride(
        foundation::setting::kDownloadApiBaseUrl,
        "http://127.0.0.1:" + std::to_string(testing::LoopbackServer::unusedPort()));
  }
  showTabs();
  auto screen = home();
  screen->tf_search.lock()->setText(kLink);
  screen->action_search();
  auto loader = screen->view_loader.lock();
  // The loader shows at once on the tap, before any reply has come back.
  EXPECT_FALSE(loader->isHidden());
  if (c.stallSeconds > 0) {
    // The request must reach the server before the clock moves, otherwise its time-out would start
    // after the jump.
    ASSERT_TRUE(env.runUntil([&] { return server.requestCount() > 0; }));
    env.fastForwardBy(c.stallSeconds);
  }
  // The log lines are printed on failure, so a wrong message is visible in the test output.
  ASSERT_TRUE(env.runUntil([&] { return env.log().contains(std::string("Error ") + c.message); }))
      << ::testing::PrintToString(env.log().lines());
  settleTransition();
  EXPECT_TRUE(loader->isHidden());
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Error");
  // rfind with position 0 returns 0 only when the message begins with c.message; for example
  // "Failed to parse response: " matches whatever decoder detail follows it.
  EXPECT_EQ(alert->message().value_or("").rfind(c.message, 0), 0u) << alert->message().value_or("");
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0]->title(), "OK");
  EXPECT_EQ(sheet(), nullptr);
  // The field was emptied when the search was tapped, whatever the request did later.
  EXPECT_EQ(screen->tf_search.lock()->text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HomeLinkFailureTest,
    ::testing::Values(
        LinkFailureCase{"HttpError", linkReply("<html>busy</html>", 503), 0, "The server replied with HTTP status 503."},
        LinkFailureCase{"MistypedReply", linkReply(R"({"title": 7})", 200), 0, "Failed to parse response: "},
        LinkFailureCase{"ClosedPort", std::nullopt, 0, "Could not connect to the server."},
        LinkFailureCase{"TimeOut", linkReply("{}", 200, std::chrono::seconds(120)), 61, "The request timed out."}),
    [](const ::testing::TestParamInfo<LinkFailureCase>& info) { return std::string(info.param.name); });

// A decoded reply that also reports an error opens its sheet; the failure is only logged.
TEST_F(HomeTest, AReplyWithItsErrorFlagOpensTheSheetAndNoAlert) {
  server.reply("POST", "/v1/social/autolink", testing::ScriptedReply::json(R"({"error":true,"medias":[]})"));
  showTabs();
  auto screen = home();
  screen->tf_search.lock()->setText(kLink);
  screen->action_search();
  // The logged text comes from the screen, not from the reply, which only carries the error flag.
  ASSERT_TRUE(env.runUntil([&] { return env.log().contains("Error Looks like account is not private."); }));
  settleTransition();
  EXPECT_TRUE(sheet());
  EXPECT_TRUE(screen->view_loader.lock()->isHidden());
  // The failure shows no alert over the opened sheet.
  EXPECT_FALSE(std::dynamic_pointer_cast<ui::AlertController>(sheet()->presentedViewController()));
}

TEST_F(HomeTest, AsksForTrackingOneSecondAfterLoading) {
  showTabs();
  ASSERT_TRUE(home());
  auto asked = [] {
    size_t n = 0;
    for (const auto& prompt : notifications::promptsShown())
      if (prompt.kind == notifications::PromptKind::tracking) ++n;
    return n;
  };
  // At 0.9 s no prompt has been shown; after 1.1 s in total exactly one tracking prompt has been.
  env.fastForwardBy(0.9);
  EXPECT_EQ(asked(), 0u);
  env.fastForwardBy(0.2);
  env.runUntilIdle();
  EXPECT_EQ(asked(), 1u);
}

TEST_F(HomeTest, PasteOnlyFillsTheField) {
  showTabs();
  auto screen = home();
  auto field = screen->tf_search.lock();
  field->setText("kept");
  // An empty pasteboard leaves the existing text untouched.
  ui::Pasteboard::general().setString(std::nullopt);
  screen->action_paste();
  EXPECT_EQ(field->text(), "kept");
  ui::Pasteboard::general().setString(std::string(kLink));
  screen->action_paste();
  settleTransition();
  EXPECT_EQ(field->text(), kLink);
  // Paste must not start a request or push a page; routing only happens on search or return.
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(homeNavigation()->topViewController(), screen);
}

struct SheetCase {
  bool notch;
  double height;
};

class SheetHeightTest : public OnlineVideoTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SheetHeightTest, SheetHeightFollowsTheNotch) {
  // The notched profile expects 844 / 1.7 ≈ 496.47 pt and the other 667 / 1.5 ≈ 444.67 pt, within
  // 0.01.
  ui::Screen::main().setProfile(GetParam().notch ? ui::ScreenProfile::notched() : ui::ScreenProfile::noNotch());
  showTabs();
  home()->presentDownloadSheet(DownloadModel{});
  settleTransition();
  auto presented = sheet();
  ASSERT_TRUE(presented);
  auto controller = presented->sheetPresentationController();
  ASSERT_TRUE(controller);
  EXPECT_TRUE(controller->prefersGrabberVisible());
  EXPECT_NEAR(presented->view()->frame().size.height, GetParam().height, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Table, SheetHeightTest,
                         ::testing::Values(SheetCase{true, 844 / 1.7}, SheetCase{false, 667 / 1.5}));

TEST_F(HomeTest, GridAndStripOpenTheirPagesAndSeeMoreSelectsTheSecondTab) {
  showTabs();
  auto screen = home();
  auto grid = screen->collection_website.lock();
  auto strip = screen->collection_shorts.lock();
  ASSERT_TRUE(grid && strip);
  // Layout is forced so the grid's bounds are real before the height constraint is checked.
  root->view()->layoutIfNeeded();
  EXPECT_EQ(grid->numberOfItems(0), 14);
  EXPECT_EQ(strip->numberOfItems(0), 32);
  // Four shortcuts a row, and the grid as tall as its rows.
  EXPECT_DOUBLE_EQ(screen->height_of_collection.lock()->constant, 4 * grid->bounds().size.width * 0.25 + 3 * 10);
  // Item 4 must open a WebVC at websiteList()[4].address, and action_back must return to home.
  grid->tapItem(ui::IndexPath::forItem(4, 0));
  settleTransition();
  auto page = std::dynamic_pointer_cast<WebVC>(homeNavigation()->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->urlString, websiteList()[4].address);
  page->action_back();
  settleTransition();
  EXPECT_EQ(homeNavigation()->topViewController(), screen);
  // See more switches the tab bar to index 1 instead of pushing a page.
  screen->action_seeMore();
  EXPECT_EQ(tabs()->selectedIndex(), 1);
}

}  // namespace
}  // namespace lumora::test
