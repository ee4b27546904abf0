// The Editing tab's way into the tools: the hub's tag table, the picker's permission step and the
// routing from an edit type to its tool screen.
#include "app-shell/permission_manager.h"
#include "editor_test_util.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "video-editing/clearity_vc.h"
#include "video-editing/compare_vc.h"
#include "video-editing/editing_vc.h"
#include "video-editing/editor_services.h"
#include "video-editing/frame_vc.h"
#include "video-editing/mute_video_vc.h"
#include "video-editing/repeat_vc.h"
#include "video-editing/rotate_vc.h"
#include "video-editing/speed_vc.h"
#include "video-editing/split_video_vc.h"
#include "video-editing/trim_vc.h"
#include "video-editing/upload_video_vc.h"

namespace {

using editortest::EditorTest;
using lumora::EditingVC;
using lumora::UploadVideoVC;
namespace fs = std::filesystem;

class HubTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The storyboard returns a plain view controller, and the cast gives null unless "EditingVC"
    // really builds an EditingVC. The ASSERT stops the test before a navigation controller is
    // built around nothing.
    hub_ = std::dynamic_pointer_cast<EditingVC>(ui::Storyboard::named("Main")->instantiateViewController("EditingVC"));
    ASSERT_TRUE(hub_);
    nav_ = std::make_shared<ui::NavigationController>(hub_);
    window_->setRootViewController(nav_);
    // Lets the hub load and appear, and write its load-time log lines, before any test body runs.
    env.runUntilIdle();
  }

  // The hub's action reads only the sender's tag, so a bare button carrying that tag is enough to
  // stand in for a tap. Idling and then fast-forwarding by the transition duration completes any
  // push, so the top controller is the new screen.
  void tapTag(int tag) {
    ui::Button button;
    button.setTag(tag);
    hub_->action_loadWeb(button);
    env.runUntilIdle();
    env.fastForwardBy(ui::kTransitionDuration);
  }

  // Null whenever the top screen is not an UploadVideoVC, for example while the hub is still on
  // top.
  std::shared_ptr<UploadVideoVC> picker() { return std::dynamic_pointer_cast<UploadVideoVC>(nav_->topViewController()); }

  std::shared_ptr<EditingVC> hub_;
  std::shared_ptr<ui::NavigationController> nav_;
};

TEST_F(HubTest, EveryMappedTagPushesAPickerWithItsEditTypeAndOthersDoNothing) {
  EXPECT_TRUE(nav_->isNavigationBarHidden());
  // Tags 0 and 1 both lead to "Trim". Tag 3 is not in this table; it is checked below with the
  // tags that push nothing.
  const std::pair<int, const char*> mapped[] = {{0, "Trim"},  {1, "Trim"},  {2, "Split"}, {4, "Repeat"},    {5, "Rotate"},
                                                {6, "Mute"},  {7, "Frame"}, {8, "Speed"}, {9, "Comparise"}, {10, "Boost"}};
  // Depth starts at 1 for the hub. Each mapped tap pushes on top of the last picker without
  // popping, so after the ten taps the stack is 11 deep.
  size_t depth = 1;
  env.log().clear();
  for (const auto& [tag, type] : mapped) {
    SCOPED_TRACE(tag);
    tapTag(tag);
    ASSERT_EQ(nav_->viewControllers().size(), ++depth);  // no guard: every tap pushes one more
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->editType, std::optional<std::string>(type));
  }
  // Unmapped tags include a negative one and ones past the end of the table. The stack depth stays
  // the same, and the empty log check below shows they write nothing either.
  for (int tag : {3, -1, 11, 99}) {
    SCOPED_TRACE(tag);
    tapTag(tag);
    EXPECT_EQ(nav_->viewControllers().size(), depth);
  }
  EXPECT_TRUE(env.log().lines().empty());
  // The option table has 11 entries, as many as tags 0 through 10.
  EXPECT_EQ(EditingVC::arrEditingOptions.size(), 11u);
  // rfind finds the last '/', and substr keeps it, so the expected tail starts with the slash.
  EXPECT_EQ(EditingVC::arrEditingOptions[8].substr(EditingVC::arrEditingOptions[8].rfind('/')), "/change-video-speed");
}

// The hub keeps two weak ad slots, and its callbacks take a slot index. Slot 0 is unhidden by hand
// so the test can show that answers for slot 1 leave it alone.
TEST_F(HubTest, AnAdAnswerForOneSlotTouchesOnlyThatSlot) {
  ASSERT_EQ(hub_->native.size(), 2u);
  auto first = hub_->native[0].lock();
  auto second = hub_->native[1].lock();
  first->setHidden(false);
  hub_->nativeAdDidLoad(1);
  EXPECT_FALSE(second->isHidden());
  hub_->nativeAdDidFail(1);
  EXPECT_TRUE(second->isHidden());
  EXPECT_FALSE(first->isHidden());
  // There are 10 option labels, one fewer than the 11 entries in the option table.
  EXPECT_EQ(hub_->lbl_optionName.size(), 10u);
}

// The count of 2 comes from the load in SetUp. Pushing a picker and backing out makes the hub show
// again, but the count stays at 2.
TEST_F(HubTest, SlotsAreFilledOnceWhenTheHubLoadsNotWhenItShowsAgain) {
  // Each load asks the shared native-ad routine twice, once per slot with its tag.
  EXPECT_EQ(env.log().count("Native Count:: "), 2u);
  EXPECT_EQ(hub_->native[0].lock()->tag(), 0);
  EXPECT_EQ(hub_->native[1].lock()->tag(), 1);
  EXPECT_EQ(hub_->objNative[1]->tag, 1);
  tapTag(0);
  // The picker's back action pops it. Fast-forwarding finishes the pop before the top controller
  // is compared.
  picker()->action_back();
  env.fastForwardBy(ui::kTransitionDuration);
  ASSERT_EQ(nav_->topViewController(), hub_);
  EXPECT_EQ(env.log().count("Native Count:: "), 2u);
  EXPECT_EQ(hub_->lbl_title.lock()->font(), lumora::editorFont("ZalandoSans-SemiBold", 20));
}

// Opens tag 6, so every picker test starts on a picker whose edit type is "Mute".
class PickerTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    tapTag(6);
  }
  void upload() {
    picker()->action_upload();
    env.runUntilIdle();
  }
  // Returns true once the picker screen presents anything at all, whatever its kind.
  bool waitForPickerOrAlert() {
    return waitFor([&] {
      auto shown = picker()->presentedViewController();
      return shown != nullptr;
    });
  }
  std::shared_ptr<ui::ImagePickerController> shownPicker() {
    return std::dynamic_pointer_cast<ui::ImagePickerController>(picker()->presentedViewController());
  }
  // Alerts are looked up from the window's root controller, not from the picker screen.
  std::shared_ptr<ui::AlertController> shownAlert() {
    return std::dynamic_pointer_cast<ui::AlertController>(window_->rootViewController()->presentedViewController());
  }
};

TEST_F(PickerTest, PermissionOutcomesOpenThePickerOrShowOneGalleryAlert) {
  struct Case {
    const char* name;
    photos::AuthorizationStatus status;
    std::optional<photos::AuthorizationStatus> answer;  // the prompt's answer when undecided
    bool picker;
  };
  using S = photos::AuthorizationStatus;
  for (const Case& c : {Case{"authorized", S::Authorized, std::nullopt, true}, Case{"limited", S::Limited, std::nullopt, true},
                        Case{"denied", S::Denied, std::nullopt, false}, Case{"restricted", S::Restricted, std::nullopt, false},
                        Case{"asked and granted", S::NotDetermined, S::Authorized, true},
                        Case{"asked and refused", S::NotDetermined, S::Denied, false}}) {
    SCOPED_TRACE(c.name);
    // Clears the shared grant flag so each case goes through the status check again. A grant left
    // over from an earlier case would skip that check, as AfterOneGrantLaterTapsSkipTheStatus
    // shows.
    lumora::PermissionManager::shared()->isGalleryPermissionGranted = false;
    photos::PhotoLibrary::setAuthorizationStatus(c.status);
    auto answer = c.answer;
    // The lambda captures a copy of the answer so it outlives this loop iteration. Cases with no
    // scripted answer get Denied if the prompt is ever asked.
    photos::PhotoLibrary::setAuthorizationPrompt([answer](std::function<void(S)> reply) { reply(answer.value_or(S::Denied)); });
    env.log().clear();
    upload();
    // Waits for either outcome: something presented by the picker screen, or an alert on the root.
    ASSERT_TRUE(waitFor([&] { return picker()->presentedViewController() || shownAlert(); }));
    env.fastForwardBy(ui::kTransitionDuration);
    EXPECT_EQ(env.log().count("Hello"), 1u);
    if (c.picker) {
      auto shown = shownPicker();
      ASSERT_TRUE(shown);
      // The picker is limited to movies, offers no editing, and reads from the photo library.
      EXPECT_EQ(shown->mediaTypes, std::vector<std::string>{"public.movie"});
      EXPECT_FALSE(shown->allowsEditing);
      EXPECT_EQ(shown->sourceType, ui::ImagePickerController::SourceType::PhotoLibrary);
      EXPECT_FALSE(shownAlert());
      shown->cancel();  // the user stays on the picker screen with nothing presented
      env.fastForwardBy(ui::kTransitionDuration);
      EXPECT_FALSE(picker()->presentedViewController());
      EXPECT_TRUE(lumora::PermissionManager::shared()->isGalleryPermissionGranted);
    } else {
      EXPECT_FALSE(shownPicker());
      auto alert = shownAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->title(), std::optional<std::string>("Gallery Access Needed"));
      alert->tapAction("Cancel");
      env.fastForwardBy(ui::kTransitionDuration);
      EXPECT_FALSE(shownAlert());  // exactly one alert
      EXPECT_FALSE(lumora::PermissionManager::shared()->isGalleryPermissionGranted);
    }
  }
}

// After one grant the shared flag stays set. A later Denied status therefore still opens the
// picker, with no wait and no alert.
TEST_F(PickerTest, AfterOneGrantLaterTapsSkipTheStatus) {
  upload();
  ASSERT_TRUE(waitForPickerOrAlert());
  env.fastForwardBy(ui::kTransitionDuration);
  shownPicker()->cancel();
  env.fastForwardBy(ui::kTransitionDuration);
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  upload();
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_TRUE(shownPicker());
  EXPECT_FALSE(shownAlert());
}

TEST_F(PickerTest, EachEditTypeOpensItsToolFullScreenWithThePickedFile) {
  auto movie = clip("picked.mp4");
  struct Case {
    const char* type;
    bool animated;
    std::function<bool(ui::ViewController&)> isTool;
  };
  // Builds a type test from a null pointer: the pointer only supplies the tool type through
  // decltype and is never dereferenced.
  auto is = [](auto* sample) {
    using T = std::remove_pointer_t<decltype(sample)>;
    return [](ui::ViewController& vc) { return dynamic_cast<T*>(&vc) != nullptr; };
  };
  // Only Trim is presented without animation; the animated flag is checked further down.
  const Case cases[] = {{"Trim", false, is((lumora::TrimVC*)nullptr)},
                        {"Split", true, is((lumora::SplitVideoVC*)nullptr)},
                        {"Repeat", true, is((lumora::RepeatVC*)nullptr)},
                        {"Rotate", true, is((lumora::RotateVC*)nullptr)},
                        {"Mute", true, is((lumora::MuteVideoVC*)nullptr)},
                        {"Comparise", true, is((lumora::CompareVC*)nullptr)},
                        {"Frame", true, is((lumora::FrameVC*)nullptr)},
                        {"Speed", true, is((lumora::SpeedVC*)nullptr)},
                        {"Boost", true, is((lumora::ClearityVC*)nullptr)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    picker()->editType = c.type;
    upload();
    ASSERT_TRUE(waitForPickerOrAlert());
    env.fastForwardBy(ui::kTransitionDuration);
    ASSERT_TRUE(shownPicker());
    // Picking a movie presents the tool at once, so it is read straight after the call without
    // waiting.
    shownPicker()->pickMovie(movie);
    auto tool = picker()->presentedViewController();
    ASSERT_TRUE(tool);
    EXPECT_TRUE(c.isTool(*tool));
    EXPECT_EQ(tool->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    // Without animation the tool is up on the next turn; animated it takes the transition.
    env.runUntilIdle();
    EXPECT_EQ(tool->appearanceState() == ui::ViewController::AppearanceState::Appeared, !c.animated);
    env.fastForwardBy(ui::kTransitionDuration);
    EXPECT_TRUE(env.log().contains("Selected video URL: " + foundation::URL::fileURL(movie).description()));
    // Dismissing and flushing leaves the picker with nothing presented before the next case.
    tool->dismiss(false);
    env.runUntilIdle();
    env.fastForwardBy(ui::kTransitionDuration);
  }
}

// Edit types must match exactly: wrong case, a trailing space, an unknown name and the empty
// string each present nothing after a pick.
TEST_F(PickerTest, TheComparisonIsExactAndAMissingAddressStillOpensTheTool) {
  for (const char* type : {"trim", "Trim ", "Reverse", ""}) {
    SCOPED_TRACE(type);
    picker()->editType = std::string(type);
    upload();
    env.fastForwardBy(ui::kTransitionDuration);
    ASSERT_TRUE(shownPicker());
    shownPicker()->pickMovie(clip("m.mp4"));
    env.fastForwardBy(ui::kTransitionDuration);
    EXPECT_FALSE(picker()->presentedViewController());
  }
  picker()->editType = "Mute";
  upload();
  env.fastForwardBy(ui::kTransitionDuration);
  env.log().clear();
  // Finishing with an empty info dictionary passes no media URL. The Mute tool still opens, with
  // no URL, no player and no log line.
  shownPicker()->finishPicking({});
  auto tool = std::dynamic_pointer_cast<lumora::MuteVideoVC>(picker()->presentedViewController());
  ASSERT_TRUE(tool);
  EXPECT_FALSE(tool->videoURL);
  EXPECT_FALSE(tool->player);
  EXPECT_FALSE(env.log().contains("Selected video URL"));
}

TEST_F(PickerTest, BackPopsToTheHub) {
  picker()->action_back();
  env.fastForwardBy(ui::kTransitionDuration);
  EXPECT_EQ(nav_->topViewController(), hub_);
}

}  // namespace
