// Every tool closed by its ✕ while it works, as a finger closes it: the ✕ takes the touch whatever
// shows the work (the busy overlay lets it through). Closed while exporting, the export is
// cancelled and nothing reaches the library; closed while the library is adding the copy, the save
// goes on without a word. Either way no toast or alert shows and nothing stays in the temporary
// folder.
#include <mutex>

#include "editor_test_util.h"
#include "platform/core/dispatch.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/storyboard.h"
#include "video-editing/clearity_vc.h"
#include "video-editing/compare_vc.h"
#include "video-editing/frame_vc.h"
#include "video-editing/mute_video_vc.h"
#include "video-editing/repeat_vc.h"
#include "video-editing/rotate_vc.h"
#include "video-editing/speed_vc.h"
#include "video-editing/split_video_vc.h"
#include "video-editing/trim_vc.h"

namespace {

using editortest::EditorTest;
namespace fs = std::filesystem;
using Screen = std::shared_ptr<ui::ViewController>;

// A tool: how it is made, how its work starts (the export a save makes, and a save the library is
// then asked about), what closes it, whether its busy overlay shows meanwhile, and how many files
// a finished save adds.
struct Tool {
  const char* name;
  const char* close;
  std::function<Screen()> make;
  // Starts the export (nothing for a tool that only saves).
  std::function<void(ui::ViewController&)> exportWork;
  // Brings the tool to a save the library is asked about; `waitFor` waits for a step of its own.
  std::function<void(ui::ViewController&, const std::function<bool(const std::function<bool()>&)>&)> saveWork;
  bool overlayWhileExporting;
  bool overlayWhileSaving;
  size_t savedFiles;
};

template <class T>
T& as(ui::ViewController& vc) {
  return dynamic_cast<T&>(vc);
}

void tapSave(ui::ViewController& vc) {
  std::dynamic_pointer_cast<ui::Button>(vc.view()->viewWithOutletName("btn_save"))
      ->sendActions(ui::ControlEvent::kTouchUpInside);
}

class ClosedMidWorkTest : public EditorTest {
 protected:
  std::vector<Tool> tools(const foundation::URL& movie) {
    auto made = [movie](auto vc) {
      vc->videoURL = movie;
      return Screen(vc);
    };
    auto tapped = [](void (*step)(ui::ViewController&)) {
      return [step](ui::ViewController& vc, const auto&) { step(vc); };
    };
    return {
        {"trim", "btn_dismiss",
         [movie] {
           auto vc = std::dynamic_pointer_cast<lumora::TrimVC>(
               ui::Storyboard::named("Main")->instantiateViewController(
                   lumora::TrimVC::kStoryboardIdentifier));
           vc->videoURL = movie;
           return Screen(vc);
         },
         [](ui::ViewController& vc) { tapSave(vc); }, tapped([](ui::ViewController& vc) { tapSave(vc); }),
         false, false, 1},
        {"split", "btn_dismiss", [made] { return made(std::make_shared<lumora::SplitVideoVC>()); },
         [](ui::ViewController& vc) { as<lumora::SplitVideoVC>(vc).action_1by3(); },
         tapped([](ui::ViewController& vc) {
           as<lumora::SplitVideoVC>(vc).action_1by3();
           as<lumora::SplitVideoVC>(vc).action_save();  // waits for the parts, then saves them
         }),
         true, false, 3},
        {"re-save", "btn_dismiss", [made] { return made(std::make_shared<lumora::ClearityVC>()); }, nullptr,
         tapped([](ui::ViewController& vc) { tapSave(vc); }), false, true, 1},
        {"reverse", "btn_back", [made] { return made(std::make_shared<lumora::RepeatVC>()); },
         [](ui::ViewController& vc) { tapSave(vc); },
         [](ui::ViewController& vc, const auto& waitFor) {
           tapSave(vc);
           ASSERT_TRUE(waitFor([&] { return as<lumora::RepeatVC>(vc).reversVideoURL.has_value(); }));
           tapSave(vc);
         },
         true, true, 1},
        {"mute", "btn_dismiss", [made] { return made(std::make_shared<lumora::MuteVideoVC>()); },
         [](ui::ViewController& vc) {
           as<lumora::MuteVideoVC>(vc).player->setMuted(true);
           as<lumora::MuteVideoVC>(vc).saveMutedVideo();
         },
         tapped([](ui::ViewController& vc) {
           as<lumora::MuteVideoVC>(vc).player->setMuted(true);
           as<lumora::MuteVideoVC>(vc).saveMutedVideo();
         }),
         false, false, 1},
        {"rotate", "btn_dismiss", [made] { return made(std::make_shared<lumora::RotateVC>()); },
         [](ui::ViewController& vc) { as<lumora::RotateVC>(vc).action_save(); },
         tapped([](ui::ViewController& vc) { as<lumora::RotateVC>(vc).action_save(); }), false, false, 1},
        {"frame size", "btn_dismiss", [made] { return made(std::make_shared<lumora::FrameVC>()); },
         [](ui::ViewController& vc) { as<lumora::FrameVC>(vc).action_save(); },
         tapped([](ui::ViewController& vc) { as<lumora::FrameVC>(vc).action_save(); }), false, false, 1},
        {"speed", "btn_dismiss", [made] { return made(std::make_shared<lumora::SpeedVC>()); },
         [](ui::ViewController& vc) { as<lumora::SpeedVC>(vc).action_save(); },
         tapped([](ui::ViewController& vc) { as<lumora::SpeedVC>(vc).action_save(); }), false, false, 1},
        {"compress", "btn_dismiss", [made] { return made(std::make_shared<lumora::CompareVC>()); },
         [](ui::ViewController& vc) { as<lumora::CompareVC>(vc).action_comparse(); },
         tapped([](ui::ViewController& vc) { as<lumora::CompareVC>(vc).action_comparse(); }), false, false,
         1},
    };
  }

  // Whether a finger on the ✕ meets it, over whatever shows the work. `overlay` tells whether the
  // busy overlay was up then.
  static std::shared_ptr<ui::View> closeButtonAnswers(const Screen& vc, const char* close, bool& overlay) {
    auto button = vc->view()->viewWithOutletName(close);
    EXPECT_TRUE(button);
    if (!button) return nullptr;
    auto loader = vc->view()->viewWithOutletName("view_loader");
    overlay = loader && !loader->isHidden();
    auto window = vc->view()->window();
    const ui::Point centre =
        button->convert(ui::Point{button->bounds().midX(), button->bounds().midY()}, window.get());
    auto hit = window->hitTest(centre);
    EXPECT_EQ(hit, button) << "the ✕ is covered by " << (hit ? hit->outletName() : "nothing");
    return button;
  }

  void expectNothingLeft() {
    ASSERT_TRUE(waitFor([] { return core::BackgroundWork::inFlight() == 0; }));
    env.runUntilIdle();
    env.fastForwardBy(2.0);
    EXPECT_TRUE(components::Toast::shownToasts().empty()) << toastTitles().front();
    EXPECT_FALSE(root_->presentedViewController());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp())) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
  }
};

TEST_F(ClosedMidWorkTest, TheCloseButtonAnswersWhileAToolWorksAndNothingOfItsWorkStays) {
  // Closed while exporting: a picture this large takes its exports far longer than the tap.
  testing::ClipSpec large = testing::largeClipSpec(4);
  large.width = 1280;
  large.height = 720;
  large.audio = true;
  const auto largeMovie = foundation::URL::fileURL(clip("large.mp4", large));
  for (const Tool& tool : tools(largeMovie)) {
    if (!tool.exportWork) continue;
    SCOPED_TRACE(std::string(tool.name) + " closed while exporting");
    std::weak_ptr<ui::ViewController> gone;
    {
      auto vc = tool.make();
      presentTool(vc, true);
      tool.exportWork(*vc);
      bool overlay = false;
      closeButtonAnswers(vc, tool.close, overlay);
      EXPECT_EQ(overlay, tool.overlayWhileExporting);
      // Closed as the ✕ closes it, without the slide: the virtual clock waits for no export.
      vc->dismiss(false);
      gone = vc;
    }
    ASSERT_TRUE(env.runUntil([&] { return gone.expired(); }));
    expectNothingLeft();
    EXPECT_TRUE(library().empty());
  }

  // Closed while the library is asked to add the copy: the question stays up until the screen is
  // gone, then the user allows.
  struct Question {
    std::mutex mutex;
    std::function<void(photos::AuthorizationStatus)> answer;
  };
  auto question = std::make_shared<Question>();
  photos::PhotoLibrary::setAuthorizationPrompt(
      [question](std::function<void(photos::AuthorizationStatus)> answer) {
        std::lock_guard lock(question->mutex);
        question->answer = std::move(answer);
      });
  auto asked = [question] {
    std::lock_guard lock(question->mutex);
    return question->answer != nullptr;
  };
  auto wait = [this](const std::function<bool()>& done) { return waitFor(done); };
  const auto movie = foundation::URL::fileURL(clip("movie.mp4", editortest::clipSettings(1, true)));
  size_t saved = 0;
  for (const Tool& tool : tools(movie)) {
    SCOPED_TRACE(std::string(tool.name) + " closed while saving");
    photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::NotDetermined);
    std::weak_ptr<ui::ViewController> gone;
    {
      auto vc = tool.make();
      presentTool(vc, true);
      tool.saveWork(*vc, wait);
      ASSERT_TRUE(waitFor(asked));
      bool overlay = false;
      auto close = closeButtonAnswers(vc, tool.close, overlay);
      EXPECT_EQ(overlay, tool.overlayWhileSaving);
      ASSERT_TRUE(close);
      ui::tap(close);
      env.fastForwardBy(ui::kTransitionDuration);
      EXPECT_FALSE(vc->isPresented());
      gone = vc;
    }
    std::function<void(photos::AuthorizationStatus)> answer;
    {
      std::lock_guard lock(question->mutex);
      answer = std::exchange(question->answer, nullptr);
    }
    answer(photos::AuthorizationStatus::Authorized);
    ASSERT_TRUE(waitFor([&] { return gone.expired(); }));
    expectNothingLeft();
    saved += tool.savedFiles;
    EXPECT_EQ(library().size(), saved);
  }
  EXPECT_FALSE(env.log().contains("saved to Photos"));
}

}  // namespace
