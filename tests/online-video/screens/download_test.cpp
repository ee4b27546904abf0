#include <gtest/gtest.h>

#include <fstream>

#include "online-video/download/download_popup.h"
#include "platform/av/testing/clip_maker.h"
#include "platform/foundation/file_manager.h"
#include "platform/photos/photo_library.h"
#include "platform/testing/small_disk.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/haptics.h"
#include "platform/ui/image.h"
#include "platform/ui/window.h"
#include "tests/online-video/screens/online_video_fixture.h"

namespace lumora::test {
namespace {

class DownloadTest : public OnlineVideoTest {
 protected:
  // The sheet for `model`, presented over the tabs.
  std::shared_ptr<DownloadVC> openSheet(const DownloadModel& model) {
    showTabs();
    home()->presentDownloadSheet(model);
    settleTransition();
    auto presented = sheet();
    EXPECT_TRUE(presented);
    return presented;
  }

  // Taps download and waits (real time) until the download has ended with a closed sheet, then
  // lets the close and the banner's body run. Returns the banner's text.
  std::optional<std::string> downloadAndWait(const std::shared_ptr<DownloadVC>& screen, double stallSeconds = 0) {
    screen->action_download();
    if (stallSeconds > 0) {
      // The idle time runs on the virtual clock from the last bytes the session saw: let the first
      // piece arrive (its percentage shows) before time moves on, or a late piece restarts the count.
      EXPECT_TRUE(env.runUntil([&] { return server.requestCount() > 0 && !body(screen).empty(); }));
      env.fastForwardBy(stallSeconds);
    }
    EXPECT_TRUE(env.runUntil([&] { return !screen->isPresented(); }));
    settleTransition();
    return bannerText();
  }

  // Serves `video` at /clip.mp4 in `pieces` parts, `gap` apart, so progress can be seen.
  void serveInPieces(const std::string& video, size_t pieces, std::chrono::milliseconds gap) {
    testing::ScriptedReply reply;
    reply.body = video;
    reply.contentType = "video/mp4";
    reply.chunkSize = video.size() / pieces + 1;
    reply.chunkDelay = gap;
    server.reply("GET", "/clip.mp4", reply);
  }

  static std::string body(const std::shared_ptr<DownloadVC>& screen) {
    auto label = screen->lbl_count.lock();
    return label && label->text() ? *label->text() : std::string();
  }
};

TEST_F(DownloadTest, DownloadLandsInDocumentsAndTheLibraryByteForByte) {
  const std::string video = clipBytes();
  // Pieces far enough apart that a loaded machine still tells them apart: reports that come
  // while one is waiting for the session's queue are told together.
  serveInPieces(video, 4, std::chrono::milliseconds(60));
  auto screen = openSheet(modelFor(url("/clip.mp4")));
  EXPECT_TRUE(screen->lbl_count.lock()->isHidden());

  EXPECT_EQ(downloadAndWait(screen), "Saved successfully!");
  EXPECT_EQ(body(screen), "100%");
  ASSERT_EQ(documents().size(), 1u);
  const auto name = documents()[0].filename().string();
  EXPECT_EQ(name.size(), 36u + 4u);
  EXPECT_EQ(name.substr(36), ".mp4");
  EXPECT_EQ(read(documents()[0]), video);
  ASSERT_EQ(library().size(), 1u);
  EXPECT_EQ(read(library()[0]), video);
  // A soft tick per progress report, then medium for the save and light for the banner.
  EXPECT_GE(ui::haptics::count(ui::HapticEvent::Kind::Impact, "soft"), 2u);
  EXPECT_EQ(ui::haptics::count(ui::HapticEvent::Kind::Impact, "medium"), 1u);
  EXPECT_EQ(ui::haptics::count(ui::HapticEvent::Kind::Impact, "light"), 1u);
  auto banner = DownloadPopup::shared().activeView();
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->view_alert.lock()->backgroundColor(), ui::Color::systemGreen());
  // The banner slides away 0.8 s after the hide and is gone 0.5 s later.
  env.fastForwardBy(1.3);
  EXPECT_FALSE(DownloadPopup::shared().activeView());
  EXPECT_FALSE(banner->superview());
}

struct FailureCase {
  const char* name;
  testing::ScriptedReply reply;
  // The one log line that names the cause.
  const char* logged;
  double stallSeconds = 0;
};

testing::ScriptedReply cutShort() {
  testing::ScriptedReply r;
  r.body = std::string(50000, 'v');
  r.contentType = "video/mp4";
  r.cutShortAfter = 20000;
  return r;
}

testing::ScriptedReply notFound() {
  testing::ScriptedReply r;
  r.status = 404;
  r.body = "no such clip";
  r.contentType = "text/plain";
  return r;
}

testing::ScriptedReply htmlAsVideo() {
  testing::ScriptedReply r;
  r.body = "<html><body>Sign in to continue</body></html>";
  r.contentType = "video/mp4";
  return r;
}

testing::ScriptedReply stalled() {
  testing::ScriptedReply r;
  r.body = std::string(50000, 'v');
  r.contentType = "video/mp4";
  r.chunkSize = 10000;
  r.chunkDelay = std::chrono::seconds(30);
  return r;
}

testing::ScriptedReply redirectToFile() {
  testing::ScriptedReply r;
  r.status = 302;
  r.headers = {{"Location", "file:///etc/passwd"}};
  return r;
}

class DownloadFailureTest : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailureTest, EndsWithTheRedBannerAndNothingSaved) {
  testing::ScriptedReply reply = GetParam().reply;
  // An error status fails the download even when its body is a real video.
  if (reply.status == 404) reply.body = clipBytes();
  server.reply("GET", "/clip.mp4", reply);
  auto screen = openSheet(modelFor(url("/clip.mp4")));
  EXPECT_EQ(downloadAndWait(screen, GetParam().stallSeconds), "Saving failed! Try again.");
  EXPECT_EQ(DownloadPopup::shared().activeView()->view_alert.lock()->backgroundColor(), ui::Color::systemRed());
  EXPECT_TRUE(documents().empty());
  EXPECT_TRUE(library().empty());
  EXPECT_EQ(env.log().count("Download failed: "), 1u);
  EXPECT_EQ(env.log().count(GetParam().logged), 1u);
  env.fastForwardBy(1.3);
  EXPECT_FALSE(DownloadPopup::shared().activeView());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFailureTest,
    ::testing::Values(FailureCase{"CutBody", cutShort(), "Download failed: The network connection was lost."},
                      FailureCase{"NotFound", notFound(), "Download failed: HTTP 404"},
                      FailureCase{"HtmlServedAsVideo", htmlAsVideo(),
                                  "Download failed: the file is not a video (video/mp4, 45 bytes)"},
                      FailureCase{"StalledServer", stalled(), "Download failed: The request timed out.", 61},
                      FailureCase{"RedirectToAFile", redirectToFile(), "Download failed: unsupported URL"}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Documents on a disk too small for the clip: a tiny tmpfs where the test may mount one, else a
// Documents that cannot take files at all.
class FullDocuments {
 public:
  explicit FullDocuments(const std::filesystem::path& folder) : disk_(folder) {
    if (disk_.mounted()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::ofstream(folder) << "not a folder";
  }
  bool mounted() const { return disk_.mounted(); }

 private:
  testing::SmallDisk disk_;
};

TEST_F(DownloadTest, AFailedCopyIntoDocumentsEndsWithTheRedBannerAndNothingSaved) {
  // A clip larger than the 4 KiB disk.
  const auto clip = env.home().path() / "large.mp4";
  ASSERT_FALSE(testing::makeClip(clip, testing::largeClipSpec()));
  const std::string video = read(clip);
  ASSERT_GT(video.size(), 4096u);
  serveInPieces(video, 1, std::chrono::milliseconds(0));
  FullDocuments full(foundation::FileManager::defaultManager().documentsDirectory().filesystemPath());
  auto screen = openSheet(modelFor(url("/clip.mp4")));

  EXPECT_EQ(downloadAndWait(screen), "Saving failed! Try again.");
  auto banner = DownloadPopup::shared().activeView();
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->view_alert.lock()->backgroundColor(), ui::Color::systemRed());
  EXPECT_TRUE(env.log().contains("Failed to copy file to documents directory: ")) << (full.mounted() ? "tmpfs" : "file");
  // The full disk is named as the failed write said, not as a short copy.
  if (full.mounted()) {
    EXPECT_TRUE(env.log().contains("Failed to copy file to documents directory: No space left on device"));
  }
  EXPECT_TRUE(documents().empty());
  EXPECT_TRUE(library().empty());
}

// A full disk under the download's temporary file or under the photo library: the red banner, and
// the log names the cause as the editing tools do.
TEST_F(DownloadTest, AFullTemporaryFolderOrPhotoLibraryLogsItsCause) {
  if (!testing::SmallDisk::available()) GTEST_SKIP() << "no small disk can be mounted here";
  const auto clip = env.home().path() / "large.mp4";
  ASSERT_FALSE(testing::makeClip(clip, testing::largeClipSpec()));
  serveInPieces(read(clip), 1, std::chrono::milliseconds(0));
  struct Case {
    const char* name;
    std::filesystem::path folder;
    const char* line;
  } cases[] = {
      {"temporary folder", foundation::FileManager::defaultManager().temporaryDirectory().filesystemPath(),
       "Download failed: No space left on device"},
      {"photo library", photos::PhotoLibrary::folder(),
       "Failed to save video to Photos: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SmallDisk full(c.folder);
    ASSERT_TRUE(full.mounted());
    env.log().clear();
    auto screen = openSheet(modelFor(url("/clip.mp4")));
    EXPECT_EQ(downloadAndWait(screen), "Saving failed! Try again.");
    EXPECT_EQ(env.log().count(c.line), 1u);
    EXPECT_TRUE(library().empty());
    env.fastForwardBy(1.3);
  }
}

// The photo library refuses the downloaded video (it cannot take files): the banner is up before
// the sheet has finished closing and ends red; the copy in Documents stays, nothing is added and
// no success tick plays.
TEST_F(DownloadTest, ARefusedPhotoLibrarySaveEndsWithTheRedBannerAndKeepsTheCopy) {
  const std::string video = clipBytes();
  serveInPieces(video, 1, std::chrono::milliseconds(0));
  const auto folder = photos::PhotoLibrary::folder();
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  auto screen = openSheet(modelFor(url("/clip.mp4")));
  screen->action_download();
  ASSERT_TRUE(env.runUntil([&] { return DownloadPopup::shared().activeView() != nullptr; }));
  // Shown before the sheet has finished closing: the banner's tick and text come after that.
  EXPECT_EQ(ui::haptics::count(ui::HapticEvent::Kind::Impact, "light"), 0u);
  settleTransition();
  EXPECT_FALSE(sheet());
  EXPECT_EQ(ui::haptics::count(ui::HapticEvent::Kind::Impact, "light"), 1u);
  EXPECT_EQ(bannerText(), "Saving failed! Try again.");
  EXPECT_EQ(DownloadPopup::shared().activeView()->view_alert.lock()->backgroundColor(), ui::Color::systemRed());
  ASSERT_EQ(documents().size(), 1u);
  EXPECT_EQ(read(documents()[0]), video);
  EXPECT_EQ(ui::haptics::count(ui::HapticEvent::Kind::Impact, "medium"), 0u);
  std::filesystem::remove(folder);
  EXPECT_TRUE(library().empty());
}

TEST_F(DownloadTest, MediaAddressesThatAreNotWebAddressesAreNeverFetched) {
  for (const char* address : {"file:///etc/passwd", "not an address", "ftp://127.0.0.1/clip.mp4"}) {
    SCOPED_TRACE(address);
    auto screen = openSheet(modelFor(address));
    screen->action_download();
    env.runUntilIdle();
    EXPECT_TRUE(screen->isPresented());
    EXPECT_TRUE(screen->lbl_count.lock()->isHidden());
    EXPECT_FALSE(env.log().contains("Invalid video URL"));
    screen->dismiss(false);
    env.runUntilIdle();
  }
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(documents().empty());
}

TEST_F(DownloadTest, AModelWithoutMediaLogsAndDownloadsNothing) {
  auto screen = openSheet(DownloadModel{});
  screen->action_download();
  env.runUntilIdle();
  EXPECT_TRUE(env.log().contains("❌ Invalid video URL"));
  EXPECT_TRUE(screen->isPresented());
}

TEST_F(DownloadTest, TheBannerRunsAtOnceWhenTheSheetIsAlreadyGone) {
  const std::string video = clipBytes();
  serveInPieces(video, 2, std::chrono::milliseconds(100));
  std::weak_ptr<DownloadVC> weak;
  {
    auto screen = openSheet(modelFor(url("/clip.mp4")));
    weak = screen;
    screen->action_download();
    // The user swipes the sheet away while the transfer runs.
    screen->dismiss(true);
    settleTransition();
  }
  ASSERT_TRUE(env.runUntil([&] { return library().size() == 1; }));
  ASSERT_TRUE(env.runUntil([&] { return bannerText() == std::optional<std::string>("Saved successfully!"); }));
  env.fastForwardBy(1.3);
  EXPECT_FALSE(DownloadPopup::shared().activeView());
  // Once its transfer is over, nothing keeps the closed sheet.
  EXPECT_TRUE(env.runUntil([&] { return weak.expired(); }));
}

TEST_F(DownloadTest, QualityRowsMoveTheHighlightButTheFirstFileIsAlwaysTaken) {
  auto screen = openSheet(DownloadModel{});
  ASSERT_EQ(screen->view_select.size(), 3u);
  auto highlighted = [&] {
    std::vector<int> rows;
    for (size_t i = 0; i < screen->view_select.size(); ++i)
      if (screen->view_select[i].lock()->layer()->borderWidth() > 0) rows.push_back(static_cast<int>(i));
    return rows;
  };
  EXPECT_EQ(highlighted(), std::vector<int>{0});
  EXPECT_TRUE(ui::sameImage(screen->img_selectCircle[0].lock()->image(), ui::Image::named("circle_selected")));
  screen->selectQuality(2);
  EXPECT_EQ(highlighted(), std::vector<int>{2});
  EXPECT_FALSE(ui::sameImage(screen->img_selectCircle[0].lock()->image(), ui::Image::named("circle_selected")));
}

TEST_F(DownloadTest, ASecondTapCancelsTheRunningDownloadAndStartsAgain) {
  const std::string video = clipBytes();
  serveInPieces(video, 8, std::chrono::milliseconds(40));
  auto screen = openSheet(modelFor(url("/clip.mp4")));
  screen->action_download();
  ASSERT_TRUE(env.runUntil([&] { return !body(screen).empty(); }));
  screen->action_download();
  EXPECT_TRUE(env.runUntil([&] { return !screen->isPresented(); }));
  settleTransition();
  EXPECT_EQ(bannerText(), "Saved successfully!");
  EXPECT_EQ(server.requestCount(), 2u);
  ASSERT_EQ(documents().size(), 1u);
  EXPECT_EQ(read(documents()[0]), video);
  EXPECT_EQ(library().size(), 1u);
}

TEST_F(DownloadTest, DeniedPhotoAccessShowsTheGalleryAlertAndDownloadsNothing) {
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  auto screen = openSheet(modelFor(url("/clip.mp4")));
  screen->action_download();
  settleTransition();
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Gallery Access Needed");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[1]->title(), "Open Settings");
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(screen->lbl_count.lock()->isHidden());
}

TEST_F(DownloadTest, TitleAndThumbnailFillTheSheet) {
  auto picture = ui::Image::filled(ui::Color::systemRed(), {8, 8})->pngData();
  ASSERT_TRUE(picture);
  testing::ScriptedReply png;
  png.body.assign(picture->begin(), picture->end());
  png.contentType = "image/png";
  server.reply("GET", "/thumb.png", png);
  DownloadModel model = modelFor(url("/clip.mp4"));
  model.thumbnail = url("/thumb.png");
  auto screen = openSheet(model);
  EXPECT_EQ(screen->lbl_videoTitle.lock()->text(), "Sample clip");
  ASSERT_TRUE(env.runUntil([&] { return screen->img_videoThumb.lock()->image() != nullptr; }));
  EXPECT_EQ(screen->img_videoThumb.lock()->image()->size().width, 8);
}

TEST_F(DownloadTest, BannerGeometryTimingAndOneAtATime) {
  showTabs();
  auto& popup = DownloadPopup::shared();
  popup.show();
  auto banner = popup.activeView();
  ASSERT_TRUE(banner);
  popup.show();
  EXPECT_EQ(popup.activeView(), banner);
  size_t banners = 0;
  for (const auto& sub : window->subviews())
    if (std::dynamic_pointer_cast<DownloadView>(sub)) ++banners;
  EXPECT_EQ(banners, 1u);
  EXPECT_DOUBLE_EQ(banner->frame().origin.x, 30);
  EXPECT_DOUBLE_EQ(banner->frame().size.width, window->bounds().size.width - 60);
  EXPECT_DOUBLE_EQ(banner->center().y, 80);
  popup.hide(false);
  EXPECT_FALSE(bannerText().value_or("").size());
  env.runUntilIdle();
  EXPECT_EQ(bannerText(), "Saving failed! Try again.");
  env.fastForwardBy(0.8);
  // Sliding out: still the active banner, so a show does nothing.
  popup.show();
  EXPECT_EQ(popup.activeView(), banner);
  env.fastForwardBy(0.5);
  EXPECT_FALSE(popup.activeView());
  popup.show();
  EXPECT_TRUE(popup.activeView());
  EXPECT_NE(popup.activeView(), banner);
  // A hide with no banner changes nothing.
  popup.activeView()->removeFromSuperview();
  popup.hide(true);
  env.fastForwardBy(1.3);
  EXPECT_FALSE(popup.activeView());
}

}  // namespace
}  // namespace lumora::test
