// Every exporting tool closed and released while its export runs: the export ends on its own
// queue, nothing reaches the photo library, no toast or alert shows and nothing touches the
// screen that is gone.
#include "editor_test_util.h"
#include "platform/core/dispatch.h"
#include "video-editing/compare_vc.h"
#include "video-editing/frame_vc.h"
#include "video-editing/mute_video_vc.h"
#include "video-editing/rotate_vc.h"
#include "video-editing/speed_vc.h"
#include "video-editing/split_video_vc.h"

namespace {

using editortest::EditorTest;
namespace fs = std::filesystem;

class ClosedMidExportTest : public EditorTest {};

TEST_F(ClosedMidExportTest, AResultForAToolThatIsGoneIsDropped) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<ui::ViewController>(const foundation::URL&)> start;
  };
  const Case cases[] = {
      {"frame size",
       [](const foundation::URL& url) {
         auto vc = std::make_shared<lumora::FrameVC>();
         vc->videoURL = url;
         vc->loadViewIfNeeded();
         vc->action_save();
         return vc;
       }},
      {"speed",
       [](const foundation::URL& url) {
         auto vc = std::make_shared<lumora::SpeedVC>();
         vc->videoURL = url;
         vc->loadViewIfNeeded();
         vc->action_save();
         return vc;
       }},
      {"compress",
       [](const foundation::URL& url) {
         auto vc = std::make_shared<lumora::CompareVC>();
         vc->videoURL = url;
         vc->loadViewIfNeeded();
         vc->action_comparse();
         return vc;
       }},
      {"rotate",
       [](const foundation::URL& url) {
         auto vc = std::make_shared<lumora::RotateVC>();
         vc->videoURL = url;
         vc->loadViewIfNeeded();
         vc->action_save();
         return vc;
       }},
      {"mute",
       [](const foundation::URL& url) {
         auto vc = std::make_shared<lumora::MuteVideoVC>();
         vc->videoURL = url;
         vc->loadViewIfNeeded();
         vc->player->setMuted(true);
         vc->action_save();
         return vc;
       }},
      {"split",
       [](const foundation::URL& url) {
         auto vc = std::make_shared<lumora::SplitVideoVC>();
         vc->videoURL = url;
         vc->loadViewIfNeeded();
         vc->action_1by3();
         return vc;
       }},
  };
  const auto movie = foundation::URL::fileURL(clip("movie.mp4", editortest::clipSettings(1, true)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::weak_ptr<ui::ViewController> gone = c.start(movie);
    EXPECT_TRUE(gone.expired());  // nothing but the screen's owner held it
    ASSERT_TRUE(waitFor([] { return core::BackgroundWork::inFlight() == 0; }));
    env.runUntilIdle();
    env.fastForwardBy(2.0);
  }
  EXPECT_TRUE(library().empty());
  EXPECT_TRUE(components::Toast::shownToasts().empty());
  EXPECT_FALSE(root_->presentedViewController());
  // The exports themselves still finished where they write their files.
  EXPECT_TRUE(fs::exists(tmp() / lumora::FrameVC::kExportFileName));
  EXPECT_TRUE(fs::exists(tmp() / lumora::SpeedVC::kExportFileName));
  EXPECT_TRUE(fs::exists(tmp() / lumora::CompareVC::kExportFileName));
  EXPECT_EQ(filesIn(tmp(), "mutedVideo_"), 1u);
  EXPECT_FALSE(env.log().contains("Saved"));
  EXPECT_FALSE(env.log().contains("saved"));
}

}  // namespace
