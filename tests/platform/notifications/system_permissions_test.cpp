#include "platform/notifications/system_permissions.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/core/module_state.h"
#include "platform/core/run_loop.h"
#include "platform/notifications/permission_prompt.h"
#include "platform/testing/task_environment.h"

namespace {

using namespace notifications;

class SystemPermissionsTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

TEST_F(SystemPermissionsTest, StatusesStartUndecidedAndKeepWhatWasSet) {
  EXPECT_EQ(LocationManager::authorizationStatus(), LocationAuthorizationStatus::notDetermined);
  EXPECT_EQ(captureAuthorizationStatus(MediaType::video), CaptureAuthorizationStatus::notDetermined);
  EXPECT_EQ(eventStoreAuthorizationStatus(EventEntityType::event), CalendarAuthorizationStatus::notDetermined);
  EXPECT_EQ(contactStoreAuthorizationStatus(), ContactsAuthorizationStatus::notDetermined);
  EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), TrackingAuthorizationStatus::notDetermined);

  SystemPermissions::setLocation(LocationAuthorizationStatus::authorizedWhenInUse);
  SystemPermissions::setCamera(CaptureAuthorizationStatus::denied);
  SystemPermissions::setCalendar(CalendarAuthorizationStatus::fullAccess);
  SystemPermissions::setContacts(ContactsAuthorizationStatus::limited);
  core::runResetHooks();  // a new run of the app on the same machine
  EXPECT_EQ(LocationManager().instanceAuthorizationStatus(), LocationAuthorizationStatus::authorizedWhenInUse);
  EXPECT_EQ(captureAuthorizationStatus(MediaType::video), CaptureAuthorizationStatus::denied);
  EXPECT_EQ(captureAuthorizationStatus(MediaType::audio), CaptureAuthorizationStatus::notDetermined);
  EXPECT_EQ(eventStoreAuthorizationStatus(EventEntityType::event), CalendarAuthorizationStatus::fullAccess);
  EXPECT_EQ(contactStoreAuthorizationStatus(), ContactsAuthorizationStatus::limited);
}

TEST_F(SystemPermissionsTest, TrackingAsksOnceOffTheMainThread) {
  setPromptHandler([&](const Prompt& p, PromptAnswer answer) {
    EXPECT_EQ(p.kind, PromptKind::tracking);
    answer(false);
  });
  std::mutex m;
  std::vector<TrackingAuthorizationStatus> got;
  bool offMain = true;
  auto record = [&](TrackingAuthorizationStatus s) {
    std::lock_guard lock(m);
    got.push_back(s);
    offMain = offMain && !core::isMainThread();
  };
  TrackingManager::requestTrackingAuthorization(record);
  env.runUntilIdle();
  TrackingManager::requestTrackingAuthorization(record);
  env.runUntilIdle();
  EXPECT_EQ(got, (std::vector{TrackingAuthorizationStatus::denied, TrackingAuthorizationStatus::denied}));
  EXPECT_TRUE(offMain);
  EXPECT_EQ(promptsShown().size(), 1u);
}

}  // namespace
