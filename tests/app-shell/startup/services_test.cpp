// The launch's service steps: permission statuses, the notification request and the daily
// reminder, and the gallery check with its settings alert.
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app-shell/config/app_flags.h"
#include "app-shell/defualt_notification_manager.h"
#include "app-shell/permission_manager.h"
#include "platform/core/module_state.h"
#include "platform/notifications/permission_prompt.h"
#include "platform/notifications/system_permissions.h"
#include "platform/notifications/user_notification_center.h"
#include "platform/photos/photo_library.h"
#include "platform/testing/outcome.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "startup_fixture.h"

namespace lumora::test {
namespace {

using notifications::UserNotificationCenter;

// Adds nothing to StartupTest; each test gets the fixture's task environment, loopback
// configuration server, scripted ads and window slot.
class ServicesTest : public StartupTest {};

// Draws handed out in order; the reminder asks for 7 shuffle draws, then hour and minute of the
// morning and of the afternoon, the slot to drop and the text.
class ScriptedDraws {
 public:
  // Every call is recorded with its bounds, even after the script runs out. Past the last scripted
  // value it returns `lower`, so a fourteenth call on a thirteen-value script returns its lower
  // bound.
  explicit ScriptedDraws(std::vector<int64_t> values) : values_(std::move(values)) {}
  int64_t next(int64_t lower, int64_t upper) {
    // Both `next` and `bounds` take the lock, so the record can be read while draws are requested
    // on another thread.
    std::lock_guard lock(mutex_);
    bounds_.emplace_back(lower, upper);
    return index_ < values_.size() ? values_[index_++] : lower;
  }
  // Returns a copy made under the lock, so callers can index it while draws continue.
  std::vector<std::pair<int64_t, int64_t>> bounds() {
    std::lock_guard lock(mutex_);
    return bounds_;
  }

 private:
  std::mutex mutex_;
  std::vector<int64_t> values_;
  // Counts the values handed out and never exceeds `values_.size()`.
  size_t index_ = 0;
  std::vector<std::pair<int64_t, int64_t>> bounds_;
};

// Keeps the stored order of the texts: every shuffle draw swaps a position with itself.
std::vector<int64_t> keepOrder() { return {7, 6, 5, 4, 3, 2, 1}; }

// Runs the environment until at least one request is pending and returns a snapshot. If the wait
// gives up, the snapshot may be empty, and callers catch that with their size assertions.
std::vector<notifications::NotificationRequest> pendingAfterLaunch(testing::TaskEnvironment& env) {
  env.runUntil([] { return !UserNotificationCenter::current().pendingRequests().empty(); });
  return UserNotificationCenter::current().pendingRequests();
}

// Each status is set before `launch`, so launch only reads them. Provisional notifications,
// limited photos, when-in-use location and full calendar access all count as granted. Denied
// contacts and the untouched tracking status do not. Only the notification flag is waited for, and
// the others are checked once it is set.
TEST_F(ServicesTest, LaunchReadsEveryPermissionStatusWithoutAsking) {
  using namespace notifications;
  SystemPermissions::setLocation(LocationAuthorizationStatus::authorizedWhenInUse);
  SystemPermissions::setCamera(CaptureAuthorizationStatus::authorized);
  SystemPermissions::setCalendar(CalendarAuthorizationStatus::fullAccess);
  SystemPermissions::setContacts(ContactsAuthorizationStatus::denied);
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Limited);
  UserNotificationCenter::current().setAuthorizationStatus(AuthorizationStatus::provisional);

  launch();
  env.runUntil([] { return PermissionManager::shared()->isNotificationPermissionGranted.load(); });
  auto permissions = PermissionManager::shared();
  EXPECT_TRUE(permissions->isLocationPermissionGranted);
  EXPECT_TRUE(permissions->isGalleryPermissionGranted);
  EXPECT_TRUE(permissions->isCameraPermissionGranted);
  EXPECT_TRUE(permissions->isNotificationPermissionGranted);
  EXPECT_TRUE(permissions->isCalendarPermissionGranted);
  EXPECT_FALSE(permissions->isContactPermissionGranted);
  EXPECT_FALSE(permissions->isTrackingPermissionGranted);
  EXPECT_TRUE(promptsShown().empty());
}

// Waiting for a pending reminder lets the notification request finish before the prompts are
// counted. The photo and tracking statuses stay undetermined, which shows they were never
// requested.
TEST_F(ServicesTest, AFirstLaunchAsksOnlyForNotifications) {
  launch();
  pendingAfterLaunch(env);
  env.runUntilIdle();
  auto prompts = notifications::promptsShown();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].kind, notifications::PromptKind::notifications);
  EXPECT_EQ(photos::PhotoLibrary::authorizationStatus(), photos::AuthorizationStatus::NotDetermined);
  EXPECT_FALSE(PermissionManager::shared()->isGalleryPermissionGranted);
  EXPECT_EQ(notifications::TrackingManager::trackingAuthorizationStatus(),
            notifications::TrackingAuthorizationStatus::notDetermined);
}

// Draw trace: the morning hour is drawn in 0…4 and minute in 0…59, giving 11:59 from 4 and 59. The
// afternoon uses 0 and 0, giving 16:00. Dropping slot 0 leaves 16:00 and dropping slot 1 leaves
// 11:59. The last draw, 3, picks the editing text. Upper bounds are inclusive, as minute 59 drawn
// from {0, 59} shows.
TEST_F(ServicesTest, AGrantedLaunchSchedulesOneDailyReminderFromTheDrawnSlot) {
  struct Case {
    int64_t dropped;  // 0 drops the morning slot, 1 the afternoon one
    int hour;
    int minute;
  };
  for (const Case& c : {Case{0, 16, 0}, Case{1, 11, 59}}) {
    SCOPED_TRACE(c.dropped);
    std::vector<int64_t> draws = keepOrder();
    // Appends to the seven shuffle draws, in order: morning hour offset, morning minute, afternoon
    // hour offset, afternoon minute, dropped slot and text index.
    for (int64_t v : {int64_t{4}, int64_t{59}, int64_t{0}, int64_t{0}, c.dropped, int64_t{3}}) draws.push_back(v);
    auto scripted = std::make_shared<ScriptedDraws>(draws);
    // The lambda holds the shared pointer, so the script lives as long as the manager keeps the
    // source.
    DefualtNotificationManager::setRandomSource([scripted](int64_t lo, int64_t hi) { return scripted->next(lo, hi); });

    // Called directly rather than through `launch`, so only the reminder path runs.
    DefualtNotificationManager::shared()->scheduleDailyNotifications();
    auto pending = pendingAfterLaunch(env);
    ASSERT_EQ(pending.size(), 1u);
    const auto& request = pending[0];
    EXPECT_EQ(request.content.body, "✂️ Edit your videos with powerful built-in tools.");
    EXPECT_TRUE(request.content.title.empty());
    EXPECT_EQ(request.content.sound, notifications::NotificationSound::defaultSound());
    EXPECT_EQ(request.content.badge, 1);
    ASSERT_TRUE(request.trigger);
    EXPECT_TRUE(request.trigger->repeats());
    notifications::DateComponents expected;
    expected.hour = c.hour;
    expected.minute = c.minute;
    EXPECT_EQ(request.trigger->dateComponents(), expected);

    auto bounds = scripted->bounds();
    // 13 calls are seven shuffle draws plus six slot and text draws. Bounds 7 and 8 are the
    // morning hour and minute, and bound 12 is the text index range 0…7.
    ASSERT_EQ(bounds.size(), 13u);
    EXPECT_EQ(bounds[7], (std::pair<int64_t, int64_t>{0, 4}));
    EXPECT_EQ(bounds[8], (std::pair<int64_t, int64_t>{0, 59}));
    EXPECT_EQ(bounds[12], (std::pair<int64_t, int64_t>{0, 7}));
    // Clears the request so the next case's `pendingAfterLaunch` does not return at once with this
    // case's reminder.
    UserNotificationCenter::current().removeAllPendingNotificationRequests();
  }
}

// The wait needs exactly one pending request with a new identifier. A reminder that was added
// instead of replaced would leave two, and the size assertion would fail.
TEST_F(ServicesTest, EachLaunchReplacesTheReminderAndItsTimeStaysInTheWindows) {
  std::string previous;
  for (int run = 0; run < 20; ++run) {
    DefualtNotificationManager::shared()->scheduleDailyNotifications();
    env.runUntil([&] {
      auto p = UserNotificationCenter::current().pendingRequests();
      return p.size() == 1 && p[0].identifier != previous;
    });
    auto pending = UserNotificationCenter::current().pendingRequests();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_NE(pending[0].identifier, previous);
    previous = pending[0].identifier;
    const auto& when = pending[0].trigger->dateComponents();
    ASSERT_TRUE(when.hour && when.minute);
    // Hours are checked against two inclusive windows, 7–11 and 16–20, matching a 0…4 offset from
    // 7 or from 16.
    EXPECT_TRUE((*when.hour >= 7 && *when.hour <= 11) || (*when.hour >= 16 && *when.hour <= 20)) << *when.hour;
    EXPECT_GE(*when.minute, 0);
    EXPECT_LE(*when.minute, 59);
    const auto& texts = DefualtNotificationManager::reminderTexts();
    // The body must be one of the manager's stored texts, whatever index was drawn.
    EXPECT_NE(std::find(texts.begin(), texts.end(), pending[0].content.body), texts.end());
  }
}

// A reminder the system cannot keep (its store cannot be written) is reported in one line with
// the error's text; nothing is pending and nothing is retried.
TEST_F(ServicesTest, AReminderThatCannotBeScheduledPrintsTheError) {
  // A file where the store's folder should be: the request cannot be saved.
  const auto folder = env.home().path() / "Library" / "UserNotifications";
  // Clears any earlier store, makes its parent, then writes a plain file at the folder's path.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder.parent_path());
  std::ofstream(folder) << "not a folder";
  core::runResetHooks();

  DefualtNotificationManager::shared()->scheduleDailyNotifications();
  // The assertion fails if the error line never appears. The idle run afterwards gives any retry
  // its chance before the count of exactly one is checked.
  ASSERT_TRUE(env.runUntil([&] { return env.log().contains("Error scheduling notification: "); }));
  env.runUntilIdle();
  EXPECT_EQ(env.log().count("Error scheduling notification: The notification request could not be saved."), 1u)
      << ::testing::PrintToString(env.log().lines());
  EXPECT_TRUE(UserNotificationCenter::current().pendingRequests().empty());
}

TEST_F(ServicesTest, DeniedNotificationsLogOnceAndScheduleNothing) {
  // Every prompt is refused, so the notification request is answered with false.
  notifications::setPromptHandler([](const notifications::Prompt&, notifications::PromptAnswer answer) { answer(false); });
  launch();
  env.runUntil([&] { return env.log().contains("🛑 Notification permission denied"); });
  // Drains the queue before counting, so a second denial line would be caught.
  env.runUntilIdle();
  EXPECT_EQ(env.log().count("🛑 Notification permission denied"), 1u);
  EXPECT_TRUE(UserNotificationCenter::current().pendingRequests().empty());
}

// Builds its own key window with a plain root, so the settings alert has a presenter. The photo
// prompt is replaced with one that counts calls and answers with `answerWith`.
class GalleryTest : public ServicesTest {
 protected:
  GalleryTest() {
    root = std::make_shared<ui::ViewController>();
    window = ui::Window::make();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    env.runUntilIdle();
    // `prompt = prompt` copies the shared pointer into the handler.
    photos::PhotoLibrary::setAuthorizationPrompt([prompt = prompt](std::function<void(photos::AuthorizationStatus)> answer) {
      ++prompt->asked;
      answer(prompt->answerWith);
    });
  }

  // Runs the check; the answer and whether it came on the main thread.
  std::optional<bool> check() {
    testing::Outcome<std::pair<bool, bool>> result;  // granted, on main
    PermissionManager::shared()->checkGalleryPermission(
        [result](bool granted) { result.set({granted, core::isMainThread()}); });
    // On a timeout the check returns `nullopt` and leaves `onMain` unchanged.
    env.runUntil([&] { return result.done(); });
    if (!result.done()) return std::nullopt;
    onMain = result.get().second;
    return result.get().first;
  }

  // The prompt may answer after the fixture is gone: what it reads and counts is shared with it.
  struct Prompt {
    std::atomic<int> asked{0};
    photos::AuthorizationStatus answerWith = photos::AuthorizationStatus::Authorized;
  };
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<Prompt> prompt = std::make_shared<Prompt>();
  // `asked` and `answerWith` are references into `*prompt`. They are declared after `prompt`, so
  // it is already made when they bind; declaring them earlier would bind through a null pointer.
  std::atomic<int>& asked = prompt->asked;
  photos::AuthorizationStatus& answerWith = prompt->answerWith;
  bool onMain = false;
};

// Each round resets the system status and the run's flag, so both Authorized and Limited are asked
// exactly once and both answer true on the main thread.
TEST_F(GalleryTest, UndecidedAsksOnceAndAGrantHoldsForTheRun) {
  for (auto answer : {photos::AuthorizationStatus::Authorized, photos::AuthorizationStatus::Limited}) {
    photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::NotDetermined);
    PermissionManager::shared()->isGalleryPermissionGranted = false;
    answerWith = answer;
    asked = 0;
    EXPECT_EQ(check(), true);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(asked.load(), 1);
  }
  // Withdrawn in the system settings afterwards: the run keeps its grant and asks nothing.
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  // Answers from the flag kept for the run, with no prompt and no alert, although the system now
  // says Denied.
  EXPECT_EQ(check(), true);
  EXPECT_EQ(asked.load(), 1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Refusing the prompt answers false, but only an already-denied status brings up the settings
// alert.
TEST_F(GalleryTest, UndecidedAndRefusedAnswersFalse) {
  answerWith = photos::AuthorizationStatus::Denied;
  EXPECT_EQ(check(), false);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(GalleryTest, DeniedShowsTheSettingsAlertWhoseSettingsButtonOpensTheAppsPage) {
  photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied);
  std::optional<bool> result;
  // Captures by reference and is checked right after the call returns, which shows the denied
  // answer arrives synchronously.
  PermissionManager::shared()->checkGalleryPermission([&](bool granted) { result = granted; });
  EXPECT_EQ(result, false);  // before the check returns
  EXPECT_EQ(asked.load(), 0);

  auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), std::optional<std::string>("Gallery Access Needed"));
  EXPECT_EQ(alert->message(),
            std::optional<std::string>("Please allow photo library access to save your GPS photos to your device gallery."));
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title(), "Cancel");
  EXPECT_EQ(alert->actions()[0]->style(), ui::AlertAction::Style::Cancel);
  EXPECT_EQ(alert->actions()[1]->title(), "Settings");
  // Lets the presentation finish before the Settings button is tapped.
  env.fastForwardBy(ui::kTransitionDuration);

  ASSERT_TRUE(alert->tapAction("Settings"));
  env.fastForwardBy(ui::kTransitionDuration);
  const auto& opened = ui::Application::shared().openedURLs();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].url, ui::Application::openSettingsURLString);
}

// The sheet stays presented and nothing is stacked on it, so with the root busy no alert is shown
// anywhere.
TEST_F(GalleryTest, TheAlertComesFromTheRootAndIsNotShownWhileTheRootPresents) {
  auto sheet = std::make_shared<ui::ViewController>();
  root->present(sheet, false);
  env.runUntilIdle();
  PermissionManager::shared()->showPermissionAlert(PermissionType::gallery);
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->presentedViewController(), nullptr);
}

// Location and contact have their own titles. Any other value, including negatives and
// out-of-range casts, gets the gallery title and message.
TEST(PermissionTypeTest, KindsOutsideTheListReadAsGallery) {
  EXPECT_EQ(permissionTitle(PermissionType::location), "Location Access Needed");
  EXPECT_EQ(permissionTitle(PermissionType::contact), "Contacts Access Needed");
  for (int kind : {1, 7, -1, 42}) {
    EXPECT_EQ(permissionTitle(static_cast<PermissionType>(kind)), "Gallery Access Needed");
    EXPECT_EQ(permissionMessage(static_cast<PermissionType>(kind)),
              "Please allow photo library access to save your GPS photos to your device gallery.");
  }
}

}  // namespace
}  // namespace lumora::test
