/*
 * Tests the ClearityVC screen, which shows a picked movie and saves it to the photo library.
 * Opening it with a movie puts a playing player in its player view, scaled to fill. Tapping save
 * shows the loader, then copies the file unchanged into the library, shows a toast at the top,
 * hides the loader and closes the screen. Refused library access keeps the screen open and
 * retitles the button. A save that fails is logged, shown in a toast, and still closes the screen.
 * With no movie there is no player, and save does nothing.
 */
#include "video-editing/clearity_vc.h"

#include "editor_test_util.h"
#include "video-editing/editor_services.h"

namespace {

using editortest::EditorTest;
using lumora::ClearityVC;
namespace fs = std::filesystem;

class ClearityVCTest : public EditorTest {
 protected:
  // Sets videoURL only when a movie is given, so passing nullopt tests the screen with no movie
  // before it is presented.
  std::shared_ptr<ClearityVC> open(std::optional<fs::path> movie) {
    auto vc = std::make_shared<ClearityVC>();
    if (movie) vc->videoURL = foundation::URL::fileURL(*movie);
    presentTool(vc, true);
    return vc;
  }
  // Triggers the save button's touch-up-inside actions, the same path a finger tap takes.
  static void save(ClearityVC& vc) { vc.btn_save.lock()->sendActions(ui::ControlEvent::kTouchUpInside); }
  static bool loaderHidden(ClearityVC& vc) { return vc.view_loader.lock()->isHidden(); }
  static std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(ClearityVCTest, SavesThePickedFileUnchangedThenToastsAndCloses) {
  auto movie = clip("picked.mov", editortest::clipSettings(1, true, {}, "mov"));
  auto vc = open(movie);
  EXPECT_TRUE(loaderHidden(*vc));
  auto host = vc->view_player.lock();
  EXPECT_EQ(lumora::playerLayerIn(*host), vc->playerLayer);
  EXPECT_EQ(vc->playerLayer->videoGravity, av::VideoGravity::ResizeAspectFill);
  EXPECT_EQ(vc->player->timeControlStatus().get(), av::TimeControlStatus::Playing);

  save(*vc);
  EXPECT_FALSE(loaderHidden(*vc));
  // The save finishes asynchronously, so the test waits for the first toast before it checks the
  // loader, the dismissal and the library.
  ASSERT_TRUE(waitFor([&] { return !components::Toast::shownToasts().empty(); }));
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"Video saved successfully!"});
  EXPECT_EQ(components::Toast::current()->position(), components::ToastPosition::Top);
  EXPECT_TRUE(loaderHidden(*vc));
  EXPECT_FALSE(vc->isPresented());
  ASSERT_EQ(library().size(), 1u);
  // The library copy is compared byte for byte with the picked file.
  EXPECT_EQ(readAll(library()[0]), readAll(movie));
  // The toast outlives the screen for its 1.2 s.
  env.fastForwardBy(ui::kTransitionDuration);
  // Once the dismissal transition has run, the screen has disappeared and its player is paused,
  // while the toast stays current until its 1.2 s are up.
  EXPECT_EQ(vc->appearanceState(), ui::ViewController::AppearanceState::Disappeared);
  EXPECT_EQ(vc->player->timeControlStatus().get(), av::TimeControlStatus::Paused);
  EXPECT_TRUE(components::Toast::current());
  env.fastForwardBy(1.2);
  EXPECT_FALSE(components::Toast::current());
}

TEST_F(ClearityVCTest, RefusedAccessKeepsTheScreenAndRenamesTheButton) {
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  auto vc = open(clip("picked.mp4"));
  // Saving twice checks that a refused save can be retried: each tap ends with the loader hidden
  // and the same button title.
  for (int tap = 0; tap < 2; ++tap) {
    save(*vc);
    ASSERT_TRUE(waitFor([&] { return loaderHidden(*vc); }));
    EXPECT_EQ(vc->btn_save.lock()->title(ui::ControlStates::kNormal), "Permission Denied");
  }
  EXPECT_TRUE(vc->isPresented());
  EXPECT_TRUE(components::Toast::shownToasts().empty());
  EXPECT_TRUE(library().empty());
}

TEST_F(ClearityVCTest, AFailedChangeIsLoggedToastedAndStillCloses) {
  auto vc = open(junk("notes.mp4"));
  // The file is not a real movie, so its player item reports a duration that is not numeric, and
  // its save is expected to fail.
  EXPECT_FALSE(vc->player->currentItem()->duration().isNumeric());
  save(*vc);
  ASSERT_TRUE(waitFor([&] { return !components::Toast::shownToasts().empty(); }));
  EXPECT_EQ(toastTitles(), std::vector<std::string>{"Failed to save video"});
  EXPECT_EQ(env.log().count("❌ Save failed: "), 1u);
  // Exactly one failure line is logged, and its text matches the toast's subtitle rather than the
  // generic "Unknown error" text.
  EXPECT_TRUE(env.log().contains("❌ Save failed: " + components::Toast::shownToasts().back()->subtitle()));
  EXPECT_FALSE(env.log().contains("❌ Save failed: Unknown error"));
  EXPECT_FALSE(vc->isPresented());
  EXPECT_TRUE(library().empty());
}

TEST_F(ClearityVCTest, WithoutAMovieThereIsNoPreviewAndSaveDoesNothing) {
  auto vc = open(std::nullopt);
  EXPECT_FALSE(vc->player);
  save(*vc);
  env.runUntilIdle();
  EXPECT_TRUE(loaderHidden(*vc));
  EXPECT_TRUE(vc->isPresented());
  // Nothing was logged, so the tap started no work.
  EXPECT_TRUE(env.log().lines().empty());
  // The test closes the screen itself, because save did not.
  vc->dismiss(false);
  env.runUntilIdle();
}

}  // namespace
