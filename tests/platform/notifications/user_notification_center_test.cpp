/*
 * Checks the notification center's authorization and its pending requests. A request prompts once,
 * every waiting request gets the one answer on the center's callback queue, and the answer is kept
 * across core::runResetHooks. Pending requests are added, replaced by identifier, stored as JSON
 * under Library/UserNotifications/state.json and read back on the next run. An add that cannot be
 * stored reports an error and leaves nothing pending. A store with fields of the wrong type reads
 * as undecided and keeps only the entries it can use. The fixture's request() records each reply
 * into an Answer and checks the queue it came on.
 */
#include "platform/notifications/user_notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/core/module_state.h"
#include "platform/notifications/permission_prompt.h"
#include "platform/testing/task_environment.h"

namespace {

using namespace notifications;

// Builds a request whose calendar trigger sets only hour and minute. The content is fixed, so two
// calls with the same arguments compare equal, and the expected lists below rely on that.
NotificationRequest reminder(const std::string& id, int hour, int minute) {
  NotificationContent content;
  content.body = "🎬 Play shorts";
  content.sound = NotificationSound::defaultSound();
  content.badge = 1;
  return {id, content, CalendarTrigger({.hour = hour, .minute = minute}, true)};
}

class UserNotificationCenterTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
  // The tests go on using this reference after runResetHooks.
  UserNotificationCenter& center = UserNotificationCenter::current();

  // Collects the replies of one or more requests. The mutex is needed because replies arrive on
  // the center's queue, not on the test thread.
  struct Answer {
    std::mutex mutex;
    std::vector<bool> granted;
    // Stays true only while every reply came on the center's callback queue with no error.
    bool onCenterQueue = true;
  };
  void request(Answer& answer) {
    // The queue is taken when the request is made, so the reply can be checked against it.
    auto queue = center.callbackQueue();
    // answer is captured by reference, so it must outlive the reply. Each test keeps it on its
    // stack until after runUntilIdle.
    center.requestAuthorization(badge | sound | alert, [&answer, queue](bool granted, core::OptionalError error) {
      std::lock_guard lock(answer.mutex);
      answer.granted.push_back(granted);
      answer.onCenterQueue = answer.onCenterQueue && queue->isCurrent() && !error;
    });
  }
};

TEST_F(UserNotificationCenterTest, AsksOnceAndKeepsTheAnswerBetweenRuns) {
  std::vector<PromptAnswer> held;
  std::mutex heldMutex;
  // The handler holds the answer function instead of calling it, so the prompt stays open while
  // the second request is made.
  setPromptHandler([&](const Prompt& p, PromptAnswer answer) {
    EXPECT_EQ(p.kind, PromptKind::notifications);
    std::lock_guard lock(heldMutex);
    held.push_back(std::move(answer));
  });
  Answer answer;
  request(answer);
  request(answer);  // while the prompt is up
  env.runUntilIdle();
  // One held answer for two requests means the second joined the open prompt instead of raising
  // another.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_TRUE(answer.granted.empty());
  // Answering false resolves both waiting requests. The later true must change nothing, so both
  // replies read false.
  held.front()(false);
  held.front()(true);  // a second answer is ignored
  env.runUntilIdle();
  EXPECT_EQ(answer.granted, (std::vector<bool>{false, false}));
  EXPECT_TRUE(answer.onCenterQueue);

  // The next run is answered from the kept choice without a prompt.
  core::runResetHooks();
  Answer later;
  request(later);
  env.runUntilIdle();
  EXPECT_EQ(later.granted, std::vector<bool>{false});
  EXPECT_TRUE(promptsShown().empty());
  EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::denied);
}

// No prompt handler is set here, and the expected results show the prompt is still recorded and
// granted.
TEST_F(UserNotificationCenterTest, WithoutAnAnswererThePromptIsAllowedAndSettingsFollow) {
  std::optional<AuthorizationStatus> before, after;
  // Settings arrive through a callback, so each read needs the loop drained before its value is
  // checked.
  center.getNotificationSettings([&](NotificationSettings s) { before = s.authorizationStatus; });
  env.runUntilIdle();
  Answer answer;
  request(answer);
  env.runUntilIdle();
  center.getNotificationSettings([&](NotificationSettings s) { after = s.authorizationStatus; });
  env.runUntilIdle();
  EXPECT_EQ(before, AuthorizationStatus::notDetermined);
  EXPECT_EQ(answer.granted, std::vector<bool>{true});
  EXPECT_EQ(after, AuthorizationStatus::authorized);
  EXPECT_EQ(promptsShown().size(), 1u);
}

TEST_F(UserNotificationCenterTest, PendingRequestsAreReplacedRemovedAndKept) {
  std::vector<core::OptionalError> results;
  std::mutex m;
  auto record = [&](core::OptionalError e) {
    std::lock_guard lock(m);
    results.push_back(e);
  };
  center.add(reminder("A", 7, 5), record);
  center.add(reminder("B", 16, 59), record);
  center.add(reminder("A", 11, 0), record);  // same identifier: replaces
  // An empty identifier is refused with an error in kNotificationErrorDomain and is not kept.
  center.add(reminder("", 9, 0), record);
  env.runUntilIdle();
  ASSERT_EQ(results.size(), 4u);
  EXPECT_FALSE(results[0] || results[1] || results[2]);
  ASSERT_TRUE(results[3]);
  EXPECT_EQ(results[3]->domain, kNotificationErrorDomain);

  // Replacing A puts it after B. For example, adding A at 7:05, B, then A at 11:00 leaves B
  // followed by A at 11:00.
  const std::vector<NotificationRequest> expected = {reminder("B", 16, 59), reminder("A", 11, 0)};
  EXPECT_EQ(center.pendingRequests(), expected);
  core::runResetHooks();  // a new run reads them back from the home folder
  std::vector<NotificationRequest> reread;
  center.getPendingNotificationRequests([&](std::vector<NotificationRequest> r) { reread = std::move(r); });
  env.runUntilIdle();
  EXPECT_EQ(reread, expected);

  // The file is plain JSON the console can show.
  auto file = env.home().path() / "Library/UserNotifications/state.json";
  std::ifstream in(file);
  // With allow_exceptions false, parse returns a discarded value on bad input instead of throwing,
  // so the is_object check fails without an exception.
  auto stored = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(stored.is_object());
  // pending[1] is A at 11:00. Its hour is stored as a number and its default sound as the string
  // "default".
  EXPECT_EQ(stored["pending"][1]["trigger"]["dateMatching"]["hour"], 11);
  EXPECT_EQ(stored["pending"][1]["content"]["sound"], "default");

  center.removeAllPendingNotificationRequests();
  // After removing them all, a new run finds nothing pending, so the removal reached the file too.
  core::runResetHooks();
  EXPECT_TRUE(center.pendingRequests().empty());
}

TEST_F(UserNotificationCenterTest, AddFailsWhenTheRequestCannotBeKept) {
  // Library is a file, so nothing can be stored under it.
  std::ofstream(env.home().path() / "Library") << "not a folder";
  std::optional<core::OptionalError> result;
  center.add(reminder("A", 7, 0), [&](core::OptionalError e) { result = e; });
  env.runUntilIdle();
  // The outer check shows the callback ran and the inner one shows it reported an error.
  ASSERT_TRUE(result && *result);
  EXPECT_TRUE(center.pendingRequests().empty());
}

TEST_F(UserNotificationCenterTest, ABrokenStoreReadsAsEmpty) {
  std::filesystem::create_directories(env.home().path() / "Library/UserNotifications");
  // The stored status 3 is not read as a decision. The first entry has no string identifier, and
  // the second gives its hour as a string.
  std::ofstream(env.home().path() / "Library/UserNotifications/state.json")
      << R"({"authorizationStatus": 3, "pending": [{"identifier": 5}, {"identifier": "ok", "trigger": {"dateMatching": {"hour": "9"}}}]})";
  // The file is written after the fixture took the center, so the center reads its store no
  // earlier than this first query.
  EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::notDetermined);
  auto pending = center.pendingRequests();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].identifier, "ok");
  ASSERT_TRUE(pending[0].trigger);
  // The entry is kept, but its string hour is dropped, leaving the trigger's hour empty.
  EXPECT_FALSE(pending[0].trigger->dateComponents().hour);
}

}  // namespace
