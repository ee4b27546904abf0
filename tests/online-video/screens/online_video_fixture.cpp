/*
 * Sets up the online-video fixture: SetUp points the download service at the loopback server and
 * the search engine at a fixed address, grants photo access and installs a scripted web engine.
 * The other helpers reach into the real tab bar that showTabs installs as the window's root, and
 * each lookup returns null rather than failing when a level is missing or of another type.
 */
#include "tests/online-video/screens/online_video_fixture.h"

#include <fstream>
#include <sstream>

#include "online-video/download/download_popup.h"
#include "platform/av/testing/clip_maker.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/settings.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/storyboard.h"
#include "resources/resources.h"

namespace lumora::test {

void OnlineVideoTest::SetUp() {
  registerResources();
  auto& settings = foundation::Settings::shared();
  settings.setOverride(foundation::setting::kDownloadApiBaseUrl, server.baseUrl());
  settings.setOverride(foundation::setting::kSearchEngineBaseUrl, std::string(kSearchEngine));
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Authorized);
  webEngine = web::installScriptedEngine();
}

void OnlineVideoTest::showTabs() {
  root = ui::Storyboard::named("Main")->instantiateViewController("TabBarController");
  // ASSERT_TRUE in a void helper only leaves the helper; the calling test keeps running.
  ASSERT_TRUE(root);
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  env.runUntilIdle();
}

std::shared_ptr<ui::TabBarController> OnlineVideoTest::tabs() const {
  return std::dynamic_pointer_cast<ui::TabBarController>(root);
}

std::shared_ptr<ui::NavigationController> OnlineVideoTest::homeNavigation() const {
  auto bar = tabs();
  if (!bar || bar->viewControllers().empty()) return nullptr;
  return std::dynamic_pointer_cast<ui::NavigationController>(bar->viewControllers().front());
}

std::shared_ptr<HomeVC> OnlineVideoTest::home() const {
  auto nav = homeNavigation();
  if (!nav || nav->viewControllers().empty()) return nullptr;
  // Front is the bottom of the navigation stack, which stays the home screen while others are
  // pushed over it.
  return std::dynamic_pointer_cast<HomeVC>(nav->viewControllers().front());
}

std::shared_ptr<DownloadVC> OnlineVideoTest::sheet() const {
  return root ? std::dynamic_pointer_cast<DownloadVC>(root->presentedViewController()) : nullptr;
}

void OnlineVideoTest::settleTransition() {
  // Runs what the transition queued, moves the fake clock past its duration, then runs what its
  // end queued.
  env.runUntilIdle();
  env.fastForwardBy(ui::kTransitionDuration);
  env.runUntilIdle();
}

DownloadModel OnlineVideoTest::modelFor(const std::string& mediaURL) {
  DownloadModel model;
  model.title = "Sample clip";
  MediaItem item;
  item.url = mediaURL;
  model.medias = std::vector<MediaItem>{item};
  return model;
}

std::string OnlineVideoTest::clipBytes() {
  auto path = env.home().path() / "served.mp4";
  testing::ClipSpec spec;
  spec.seconds = 1.0;
  // A failed clip is reported but not fatal; the bytes read are then whatever the file holds,
  // possibly none.
  if (auto error = testing::makeClip(path, spec)) ADD_FAILURE() << error->localizedDescription;
  return read(path);
}

std::vector<std::filesystem::path> OnlineVideoTest::documents() {
  std::vector<std::filesystem::path> files;
  auto folder = foundation::FileManager::defaultManager().documentsDirectory().filesystemPath();
  std::error_code ec;
  // The error_code overload yields no entries instead of throwing when Documents cannot be listed;
  // entries come in directory order, not sorted.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) files.push_back(entry.path());
  return files;
}

std::vector<std::filesystem::path> OnlineVideoTest::library() { return photos::PhotoLibrary::assetFiles(); }

std::string OnlineVideoTest::read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::string> OnlineVideoTest::bannerText() {
  auto banner = DownloadPopup::shared().activeView();
  if (!banner) return std::nullopt;
  auto label = banner->lbl_alert.lock();
  // Empty when the banner has no label or no text, so a blank banner stays distinguishable from no
  // banner at all.
  return label && label->text() ? *label->text() : std::string();
}

}  // namespace lumora::test
