// The web editor host on the scripted web view: its load, the hiding and the interceptor after each
// page, the navigation and response decisions, the page messages it accepts, the names downloaded
// files take, and real downloads from the loopback server into the documents folder and the library;
// last, the host's own scripts on the real browser.
#include "video-editing/edit_web_vc.h"

#include <fstream>

#include "app-shell/network_manager.h"
#include "editor_test_util.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/url_error.h"
#include "platform/network/test_path_control.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/outcome.h"
#include "platform/ui/alert_controller.h"
#include "platform/web/scripted_engine.h"
#include "platform/web/testing/browser_test_engine.h"

namespace {

using editortest::EditorTest;
using lumora::EditWebVC;
namespace fs = std::filesystem;

// Download names are taken from the last path part of the address after percent-decoding, and they
// never contain a slash. A name with no extension gets ".mp4" added. A last part that decodes to
// nothing usable, to a dot, to two dots or to text with a backslash falls back to a 36-character
// UUID plus ".mp4".
TEST(EditWebNameTest, DownloadedFilesStayInTheDocumentsFolder) {
  struct Case {
    const char* address;
    std::optional<std::string> name;  // nothing: a fresh UUID name with ".mp4"
  };
  // Worked cases: "My%20Clip.MOV" decodes to "My Clip.MOV" and keeps its extension. "video"
  // becomes "video.mp4". "..%2Fsecret.mp4" decodes to "../secret.mp4", and only "secret.mp4"
  // remains.
  for (const Case& c : {Case{"https://h.test/a/b/clip.mp4", "clip.mp4"}, Case{"https://h.test/x/My%20Clip.MOV", "My Clip.MOV"},
                        Case{"https://h.test/video", "video.mp4"}, Case{"https://h.test/x/%2E%2E", std::nullopt},
                        Case{"https://h.test/x/..%2Fsecret.mp4", "secret.mp4"}, Case{"https://h.test/x/a%5Cb.mp4", std::nullopt},
                        Case{"https://h.test/x/.", std::nullopt}, Case{"https://h.test/", std::nullopt}}) {
    SCOPED_TRACE(c.address);
    auto url = foundation::URL::fromString(c.address);
    ASSERT_TRUE(url);
    const std::string name = EditWebVC::documentsFileName(*url);
    if (c.name) {
      EXPECT_EQ(name, *c.name);
    } else {
      // 36 characters for the UUID plus 4 for ".mp4", so the name is 40 characters long.
      EXPECT_EQ(name.size(), 36u + 4u) << name;
      EXPECT_EQ(name.substr(36), ".mp4");
    }
    EXPECT_EQ(name.find('/'), std::string::npos);
  }
  // Only http and https addresses count as downloadable, and the scheme is matched without regard
  // to case. blob, file, ftp and data addresses are refused.
  for (const auto& [address, ok] : std::vector<std::pair<const char*, bool>>{
           {"https://h.test/a.mp4", true}, {"HTTP://h.test/a.mp4", true}, {"blob:https://h.test/1", false},
           {"file:///etc/passwd", false}, {"ftp://h.test/a.mp4", false}, {"data:video/mp4,AAAA", false}}) {
    EXPECT_EQ(EditWebVC::isDownloadable(*foundation::URL::fromString(address)), ok) << address;
  }
}

class EditWebVCTest : public EditorTest {
 protected:
  // Each call first dismisses any screen still presented, so that a loop can open a fresh host
  // every time.
  std::shared_ptr<EditWebVC> open(std::optional<std::string> address, bool crop = false, bool boost = false) {
    if (root_->presentedViewController()) {
      root_->dismiss(false);
      env.runUntilIdle();
    }
    auto vc = std::make_shared<EditWebVC>();
    vc->urlString = std::move(address);
    vc->isCrop = crop;
    vc->isBoost = boost;
    presentTool(vc, false);
    return vc;
  }
  std::shared_ptr<ui::AlertController> alert(EditWebVC& vc) {
    return std::dynamic_pointer_cast<ui::AlertController>(vc.presentedViewController());
  }
  void closeAlert(EditWebVC& vc) {
    alert(vc)->tapAction("OK");
    env.fastForwardBy(ui::kTransitionDuration);
  }
  // An editor page address. The scripted engine never fetches it; the tests finish its load by
  // hand.
  std::string page() const { return "https://editor.example.org/change-video-speed"; }
  // Installs the scripted web engine, so that the host's web view is driven by these tests through
  // lastPage().
  std::shared_ptr<web::ScriptedEngine> engine = web::installScriptedEngine();
  testing::LoopbackServer server;
};

TEST_F(EditWebVCTest, LoadsOnlyAValidAddressAndDressesEveryFinishedPage) {
  // A missing address or one that does not parse leaves the host with no web view.
  EXPECT_FALSE(open(std::nullopt)->webView);
  EXPECT_FALSE(open(std::string("not an address"))->webView);

  struct Case {
    bool crop, boost;
    std::string hiding;
  };
  // The hiding script depends on the flags. The default hides ".sticky-wrapper", crop hides
  // ".header", and boost uses its own script, which takes priority when crop is also set.
  for (const Case& c : {Case{false, false, EditWebVC::hidingScript(".sticky-wrapper")},
                        Case{true, false, EditWebVC::hidingScript(".header")},
                        Case{true, true, EditWebVC::boostHidingScript()}}) {
    SCOPED_TRACE(c.hiding);
    env.log().clear();
    auto vc = open(page(), c.crop, c.boost);
    ASSERT_TRUE(vc->webView);
    EXPECT_EQ(vc->webView->superview(), vc->view_web.lock());
    // Only one page-message handler, downloadHandler, is registered on the web view.
    EXPECT_EQ(vc->webView->configuration().userContentController->handlerNames(), std::vector<std::string>{"downloadHandler"});
    auto scripted = engine->lastPage();
    ASSERT_EQ(scripted->loads().size(), 1u);
    EXPECT_EQ(scripted->loads()[0].url.absoluteString(), page());
    // The page is loaded once with a 60-second timeout, and the loader stays up until that load
    // completes.
    EXPECT_EQ(scripted->loads()[0].timeoutInterval, 60);
    EXPECT_FALSE(vc->view_loadaer.lock()->isHidden());
    scripted->completeLoad(*foundation::URL::fromString(page()));
    env.runUntilIdle();
    EXPECT_TRUE(vc->view_loadaer.lock()->isHidden());
    // After each finished load, the hiding script runs first and the click interceptor second, in
    // that order.
    ASSERT_EQ(scripted->evaluatedScripts(), (std::vector<std::string>{c.hiding, EditWebVC::clickInterceptor()}));
    // A script error is only logged, not shown to the user, and the interceptor's success is
    // logged separately.
    scripted->answerWithError(0, core::Error{web::kWKErrorDomain, web::kWKErrorJavaScriptExceptionOccurred, "boom"});
    scripted->answer(1, web::ScriptValue());
    env.runUntilIdle();
    EXPECT_TRUE(env.log().contains("Error hiding element: boom"));
    EXPECT_TRUE(env.log().contains("✅ JS injected successfully"));
  }
  // The boost script hides three elements, one statement per line, each with display set to none
  // and marked important.
  EXPECT_EQ(EditWebVC::boostHidingScript(),
            "document.querySelector('#header')?.style.setProperty('display','none','important');\n"
            "document.querySelector('.header')?.style.setProperty('display','none','important');\n"
            "document.querySelector('.ad.top')?.style.setProperty('display','none','important');");
}

// Navigation actions are cancelled only for addresses ending in ".mp4", matched without regard to
// case. "clip.mp4.html" is followed. A cancelled one goes to the download step, which refuses ftp
// and shows the failure alert.
TEST_F(EditWebVCTest, NavigationAndResponseDecisions) {
  auto vc = open(page());
  auto scripted = engine->lastPage();
  struct Action {
    std::string address;
    web::NavigationActionPolicy policy;
  };
  // Cancelled navigations go to the download, which refuses anything but http and https here.
  for (const Action& a : {Action{"https://editor.example.org/next", web::NavigationActionPolicy::Allow},
                          Action{"https://editor.example.org/clip.mp4.html", web::NavigationActionPolicy::Allow},
                          Action{"ftp://files.example.org/CLIP.MP4", web::NavigationActionPolicy::Cancel}}) {
    SCOPED_TRACE(a.address);
    std::optional<web::NavigationActionPolicy> decided;
    scripted->askNavigationAction({foundation::URLRequest(*foundation::URL::fromString(a.address))},
                                  [&](web::NavigationActionPolicy p) { decided = p; });
    env.runUntilIdle();
    EXPECT_EQ(decided, a.policy);
  }
  // The refused ftp download leaves a "Download Failed" alert open, and it must be closed before
  // the response cases run.
  ASSERT_TRUE(alert(*vc));
  EXPECT_EQ(alert(*vc)->title(), std::optional<std::string>("Download Failed"));
  closeAlert(*vc);

  struct Response {
    web::NavigationResponse response;
    web::NavigationResponsePolicy policy;
  };
  auto url = foundation::URL::fromString("ftp://files.example.org/stream");
  // A response is cancelled, and so handed to the download, only when it is the main frame, has an
  // address, a content type of exactly "video/mp4" and status 200. "Video/mp4", a missing type, a
  // missing address, or a response that is not the main frame with status 0 is allowed through.
  for (const Response& r : {Response{{url, std::string("text/html"), true, 200, true}, web::NavigationResponsePolicy::Allow},
                            Response{{url, std::string("Video/mp4"), true, 200, true}, web::NavigationResponsePolicy::Allow},
                            Response{{url, std::string("video/mp4"), false, 0, true}, web::NavigationResponsePolicy::Allow},
                            Response{{url, std::nullopt, true, 200, true}, web::NavigationResponsePolicy::Allow},
                            Response{{std::nullopt, std::string("video/mp4"), true, 200, true}, web::NavigationResponsePolicy::Allow},
                            Response{{url, std::string("video/mp4"), true, 200, true}, web::NavigationResponsePolicy::Cancel}}) {
    std::optional<web::NavigationResponsePolicy> decided;
    scripted->askNavigationResponse(r.response, [&](web::NavigationResponsePolicy p) { decided = p; });
    env.runUntilIdle();
    EXPECT_EQ(decided, r.policy) << r.response.mimeType.value_or("none");
  }
  bool dismissed = false;
  // A JavaScript alert from the page gets its completion called, so the page is not left waiting.
  scripted->runAlert("hello", {}, [&] { dismissed = true; });
  env.runUntilIdle();
  EXPECT_TRUE(dismissed);
}

TEST_F(EditWebVCTest, AVideoLinkFromThePageIsDownloadedIntoDocumentsAndTheLibrary) {
  const auto movie = clip("clip.mp4");
  std::ifstream in(movie, std::ios::binary);
  testing::ScriptedReply video;
  video.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  video.contentType = "video/mp4";
  // The path has no extension, so the saved file is expected to be named "My Clip.mp4".
  server.reply("GET", "/v/My Clip", video);
  // An empty reply, used below to check that an empty download is refused.
  server.reply("GET", "/v/empty.mp4", testing::ScriptedReply{});

  auto vc = open(page());
  auto scripted = engine->lastPage();
  // A main-frame sender on the page's own origin, the only kind of sender whose text message is
  // taken.
  const web::FrameInfo mainFrame{true, "https://editor.example.org", "https", "editor.example.org"};
  const std::string link = server.baseUrl() + "/v/My%20Clip";
  // Messages from an embedded frame, another site or with a body that is no text are not taken.
  scripted->postMessage("downloadHandler", web::ScriptValue::text(link), {false, mainFrame.origin, "https", mainFrame.host});
  scripted->postMessage("downloadHandler", web::ScriptValue::text(link), {true, "https://ads.example", "https", "ads.example"});
  scripted->postMessage("downloadHandler", web::ScriptValue::number(7), mainFrame);
  env.runUntilIdle();
  EXPECT_FALSE(env.log().contains("Download URL: "));

  // A valid message downloads the file into Documents, adds it to the library, and ends with a
  // "Success" alert.
  scripted->postMessage("downloadHandler", web::ScriptValue::text(link), mainFrame);
  ASSERT_TRUE(waitFor([&] { return alert(*vc) != nullptr; }));
  EXPECT_EQ(alert(*vc)->title(), std::optional<std::string>("Success"));
  EXPECT_EQ(alert(*vc)->message(), std::optional<std::string>("Video saved to Photos."));
  EXPECT_TRUE(env.log().contains("Download URL: " + link));
  const fs::path documents = foundation::FileManager::defaultManager().documentsDirectory().filesystemPath();
  EXPECT_TRUE(fs::exists(documents / "My Clip.mp4"));
  EXPECT_EQ(library().size(), 1u);
  closeAlert(*vc);

  // An empty file is not added.
  scripted->postMessage("downloadHandler", web::ScriptValue::text(server.baseUrl() + "/v/empty.mp4"), mainFrame);
  ASSERT_TRUE(waitFor([&] { return alert(*vc) != nullptr; }));
  EXPECT_EQ(alert(*vc)->message(), std::optional<std::string>("Downloaded file is empty."));
  closeAlert(*vc);

  // A folder under the file's name is never replaced: the move fails.
  fs::remove(documents / "My Clip.mp4");
  // A folder with the target's name and a file inside it makes the move fail, and the folder's
  // contents survive.
  fs::create_directories(documents / "My Clip.mp4" / "keep");
  scripted->postMessage("downloadHandler", web::ScriptValue::text(link), mainFrame);
  ASSERT_TRUE(waitFor([&] { return alert(*vc) != nullptr; }));
  EXPECT_EQ(alert(*vc)->title(), std::optional<std::string>("Error"));
  EXPECT_EQ(alert(*vc)->message().value_or("").rfind("Unable to move file: ", 0), 0u);
  EXPECT_TRUE(fs::exists(documents / "My Clip.mp4" / "keep"));
  closeAlert(*vc);

  // Refused access to the library.
  fs::remove_all(documents / "My Clip.mp4");
  // With access denied, the download still runs, but nothing is added to the library, which stays
  // at its one earlier video.
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  scripted->postMessage("downloadHandler", web::ScriptValue::text(link), mainFrame);
  ASSERT_TRUE(waitFor([&] { return alert(*vc) != nullptr; }));
  EXPECT_EQ(alert(*vc)->title(), std::optional<std::string>("Permission Denied"));
  EXPECT_EQ(library().size(), 1u);
}

// A video response is cancelled and downloaded, its name taken from the address with ".mp4" added.
// A navigation to a closed port is cancelled too, and its download shows "Download Failed".
TEST_F(EditWebVCTest, AResponseThatIsAVideoIsDownloadedAndAFailedDownloadSaysSo) {
  const auto movie = clip("clip.mp4");
  std::ifstream in(movie, std::ios::binary);
  testing::ScriptedReply video;
  video.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  video.contentType = "video/mp4";
  server.reply("GET", "/stream", video);
  auto vc = open(page());
  auto scripted = engine->lastPage();
  // Outcome collects the policy decision made inside the callback, which the lambda captures by
  // value.
  testing::Outcome<std::optional<web::NavigationResponsePolicy>> decided;
  scripted->askNavigationResponse({foundation::URL::fromString(server.baseUrl() + "/stream"), std::string("video/mp4"), true, 200, true},
                                  [decided](web::NavigationResponsePolicy p) { decided.set(p); });
  ASSERT_TRUE(waitFor([&] { return alert(*vc) != nullptr; }));
  EXPECT_EQ(decided.get(), web::NavigationResponsePolicy::Cancel);
  EXPECT_EQ(alert(*vc)->title(), std::optional<std::string>("Success"));
  EXPECT_TRUE(fs::exists(foundation::FileManager::defaultManager().documentsDirectory().filesystemPath() / "stream.mp4"));
  closeAlert(*vc);

  // Nothing listens on this port any more: the download fails.
  std::string gone;
  {
    // The server is destroyed when this block ends, so its address now points to a port where
    // nothing is listening.
    testing::LoopbackServer closed;
    gone = closed.baseUrl() + "/a.mp4";
  }
  testing::Outcome<std::optional<web::NavigationActionPolicy>> action;
  scripted->askNavigationAction({foundation::URLRequest(*foundation::URL::fromString(gone))},
                                [action](web::NavigationActionPolicy p) { action.set(p); });
  ASSERT_TRUE(waitFor([&] { return alert(*vc) != nullptr; }));
  EXPECT_EQ(action.get(), web::NavigationActionPolicy::Cancel);
  EXPECT_EQ(alert(*vc)->title(), std::optional<std::string>("Download Failed"));
}

// With the connectivity monitor under test control: an editor page whose load failed for want of
// a network loads again when the network returns, once; one refused by its server stays as it is,
// and a host that was closed loads nothing.
class EditWebNetworkTest : public EditWebVCTest {
 protected:
  // Starts the connectivity monitor after the fixture setup, then lets its first report arrive
  // before any test step.
  void SetUp() override {
    EditWebVCTest::SetUp();
    lumora::NetworkManager::shared()->startMonitoring();
    env.runUntilIdle();
  }
  // Changes the reported network state, then runs queued work, waits one transition and runs
  // queued work again, so that any reload it causes has finished.
  void setNetwork(bool on) {
    if (on) {
      control.setSatisfied();
    } else {
      control.setUnsatisfied();
    }
    env.runUntilIdle();
    env.fastForwardBy(ui::kTransitionDuration);
    env.runUntilIdle();
  }
  // Counts both fresh loads and reloads, so that a retry made either way is noticed.
  static size_t loadsOf(const web::ScriptedPage& page) { return page.loads().size() + page.reloadCount(); }

  // The test's handle on the network path the monitor observes.
  network::TestPathControl control;
};

TEST_F(EditWebNetworkTest, APageThatFailedOfflineLoadsAgainWhenTheNetworkReturns) {
  const std::string loadedAgain = "🔄 Network is back: loading the page again";
  const core::Error offline = foundation::urlError(foundation::kURLErrorNotConnectedToInternet);
  auto vc = open(page());
  auto scripted = engine->lastPage();
  // The navigation starts while online, and the network drops before it fails with the
  // not-connected error. The loader stays up while the page waits for the network to return.
  scripted->startProvisionalNavigation();
  env.runUntilIdle();
  setNetwork(false);
  scripted->failProvisional(offline);
  env.runUntilIdle();
  EXPECT_FALSE(vc->view_loadaer.lock()->isHidden());
  setNetwork(true);
  // When the network returns, the same page is loaded once more, and one line is logged for it.
  ASSERT_EQ(scripted->loads().size(), 2u);
  EXPECT_EQ(scripted->loads()[1].url.absoluteString(), page());
  EXPECT_EQ(env.log().count(loadedAgain), 1u);
  scripted->completeLoad(*foundation::URL::fromString(page()));
  env.runUntilIdle();
  EXPECT_TRUE(vc->view_loadaer.lock()->isHidden());

  // Refused by its server while the network is there: nothing waits for the network.
  scripted->startProvisionalNavigation();
  // A cannot-connect-to-host failure does not wait for the network, so turning the network off and
  // on again adds no load.
  scripted->failProvisional(foundation::urlError(foundation::kURLErrorCannotConnectToHost));
  env.runUntilIdle();
  setNetwork(false);
  setNetwork(true);
  EXPECT_EQ(loadsOf(*scripted), 2u);

  // Failed offline, then the host goes: the return finds nothing to load for.
  scripted->startProvisionalNavigation();
  scripted->failProvisional(offline);
  env.runUntilIdle();
  // The host is dismissed and released, and the weak pointer confirms it is gone before the
  // network comes back.
  std::weak_ptr<EditWebVC> weak = vc;
  root_->dismiss(false);
  vc.reset();
  env.runUntilIdle();
  EXPECT_TRUE(weak.expired());
  setNetwork(false);
  setNetwork(true);
  // With no host left, the network's return loads nothing and logs no second reload line.
  EXPECT_EQ(loadsOf(*scripted), 2u);
  EXPECT_EQ(env.log().count(loadedAgain), 1u);
}

// The host on the real headless browser against a local editor page: taps on its links, relative,
// with spaces and inside a frame of the page's own origin, download into Documents.
class EditWebRealBrowserTest : public EditorTest {
 protected:
  web::BrowserForTest browser;
  testing::LoopbackServer server;
};

TEST_F(EditWebRealBrowserTest, TappedRelativeSpacedAndFramedLinksDownloadTheirResolvedAddress) {
  // Skips the test when no headless browser engine is available.
  LUMORA_REQUIRE_BROWSER(browser.engine());
  auto movie = clip("clip.mp4");
  std::ifstream in(movie, std::ios::binary);
  testing::ScriptedReply video;
  video.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  video.contentType = "video/mp4";
  for (const char* path : {"/dl/clip.mp4", "/dl/my clip.mp4", "/editor/inner.mp4"}) server.reply("GET", path, video);
  auto html = [](std::string body) {
    testing::ScriptedReply reply;
    reply.contentType = "text/html";
    reply.body = "<!doctype html><html><body>" + body + "</body></html>";
    return reply;
  };
  // The page holds a relative link, a link whose path contains a space, and a same-origin frame
  // whose link wraps a span.
  server.reply("GET", "/editor/page",
               html("<a id='relative' href='../dl/clip.mp4'>a</a><a id='spaced' href='/dl/my clip.mp4'>b</a>"
                    "<iframe id='frame' src='/editor/frame'></iframe>"));
  server.reply("GET", "/editor/frame", html("<a id='inner' href='inner.mp4'><span id='label'>c</span></a>"));

  auto vc = std::make_shared<EditWebVC>();
  vc->urlString = server.baseUrl() + "/editor/page";
  presentTool(vc, false);
  ASSERT_TRUE(vc->webView);
  // Waits up to 30 s for the real page to load and for the host's scripts to be injected.
  ASSERT_TRUE(waitFor([&] { return env.log().contains("✅ JS injected successfully"); }, 30));
  const fs::path documents = foundation::FileManager::defaultManager().documentsDirectory().filesystemPath();
  struct Case {
    const char* tap;
    std::string address;
    const char* file;
  };
  // Each click must be caught and resolved to a full address. The space is logged as %20 while the
  // file name keeps the space, and a click on the span inside the frame's link still reaches that
  // link.
  const Case cases[] = {
      {"document.getElementById('relative').click()", server.baseUrl() + "/dl/clip.mp4", "clip.mp4"},
      {"document.getElementById('spaced').click()", server.baseUrl() + "/dl/my%20clip.mp4", "my clip.mp4"},
      {"document.getElementById('frame').contentDocument.getElementById('label').click()",
       server.baseUrl() + "/editor/inner.mp4", "inner.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tap);
    vc->webView->evaluateJavaScript(c.tap, nullptr);
    // A download on the real browser can take up to 60 s, and each case ends when its result alert
    // appears.
    ASSERT_TRUE(waitFor([&] { return vc->presentedViewController() != nullptr; }, 60));
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(vc->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>("Success"));
    EXPECT_TRUE(env.log().contains("Download URL: " + c.address));
    EXPECT_TRUE(fs::exists(documents / c.file));
    alert->tapAction("OK");
    env.fastForwardBy(ui::kTransitionDuration);
    // The alert has to be fully gone before the next tap, or the next wait would find this alert
    // and pass too early.
    ASSERT_TRUE(waitFor([&] { return vc->presentedViewController() == nullptr; }, 10));
  }
  // The page stayed: each tap was caught, none was followed.
  EXPECT_EQ(vc->webView->url()->absoluteString(), server.baseUrl() + "/editor/page");
  // Each of the three downloads added one video to the library.
  EXPECT_EQ(library().size(), 3u);
}

}  // namespace
