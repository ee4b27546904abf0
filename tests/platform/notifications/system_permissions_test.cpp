/*
 * Checks the stored permission statuses for location, capture, calendar, contacts and tracking.
 * Each status starts undecided in a fresh TaskEnvironment. Values set through SystemPermissions
 * survive core::runResetHooks, which these tests use as a new run of the app on the same home. A
 * tracking request prompts once and calls back off the main thread. A store under the home's
 * Library folder that fails to parse, is no regular file or is over the JSON size limit is renamed
 * to a "<stem>.damaged-" name, and the status it held reads as notDetermined.
 */
#include "platform/notifications/system_permissions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>

#include "platform/core/module_state.h"
#include "platform/core/run_loop.h"
#include "platform/foundation/json.h"
#include "platform/notifications/permission_prompt.h"
#include "platform/notifications/user_notification_center.h"
#include "platform/testing/task_environment.h"

namespace {

using namespace notifications;

// Each test gets a fresh TaskEnvironment, and its home folder is where the stores below are
// written and read back. The first test relies on it to start with every status undecided.
class SystemPermissionsTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

TEST_F(SystemPermissionsTest, StatusesStartUndecidedAndKeepWhatWasSet) {
  // Each status is read before anything sets it, so notDetermined shows that the environment
  // begins with no stored answer.
  EXPECT_EQ(LocationManager::authorizationStatus(), LocationAuthorizationStatus::notDetermined);
  EXPECT_EQ(captureAuthorizationStatus(MediaType::video), CaptureAuthorizationStatus::notDetermined);
  EXPECT_EQ(eventStoreAuthorizationStatus(EventEntityType::event), CalendarAuthorizationStatus::notDetermined);
  EXPECT_EQ(contactStoreAuthorizationStatus(), ContactsAuthorizationStatus::notDetermined);
  EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), TrackingAuthorizationStatus::notDetermined);

  // The statuses are set and then the reset hooks run, so the reads after them must come from what
  // was kept, not from values still held in memory.
  SystemPermissions::setLocation(LocationAuthorizationStatus::authorizedWhenInUse);
  SystemPermissions::setCamera(CaptureAuthorizationStatus::denied);
  SystemPermissions::setCalendar(CalendarAuthorizationStatus::fullAccess);
  SystemPermissions::setContacts(ContactsAuthorizationStatus::limited);
  core::runResetHooks();  // a new run of the app on the same machine
  // Location is read through an instance here and through the class function above, so both ways
  // must return the same kept value.
  EXPECT_EQ(LocationManager().instanceAuthorizationStatus(), LocationAuthorizationStatus::authorizedWhenInUse);
  EXPECT_EQ(captureAuthorizationStatus(MediaType::video), CaptureAuthorizationStatus::denied);
  // Audio was never set, so denying video must leave audio notDetermined: the two media types are
  // kept apart.
  EXPECT_EQ(captureAuthorizationStatus(MediaType::audio), CaptureAuthorizationStatus::notDetermined);
  EXPECT_EQ(eventStoreAuthorizationStatus(EventEntityType::event), CalendarAuthorizationStatus::fullAccess);
  EXPECT_EQ(contactStoreAuthorizationStatus(), ContactsAuthorizationStatus::limited);
}

TEST_F(SystemPermissionsTest, TrackingAsksOnceOffTheMainThread) {
  // The handler answers false at once, so the first request resolves to denied. Its kind check
  // fails if any other prompt is raised.
  setPromptHandler([&](const Prompt& p, PromptAnswer answer) {
    EXPECT_EQ(p.kind, PromptKind::tracking);
    answer(false);
  });
  // Callbacks may run on worker threads, so the vector and the flag are guarded by this mutex.
  std::mutex m;
  std::vector<TrackingAuthorizationStatus> got;
  bool offMain = true;
  auto record = [&](TrackingAuthorizationStatus s) {
    std::lock_guard lock(m);
    got.push_back(s);
    // offMain stays true only if every callback ran away from the main thread.
    offMain = offMain && !core::isMainThread();
  };
  TrackingManager::requestTrackingAuthorization(record);
  // The loop is drained between the requests, so the second comes after the answer is stored and
  // is answered from the kept denied without a prompt. That is why promptsShown stays at one.
  env.runUntilIdle();
  TrackingManager::requestTrackingAuthorization(record);
  env.runUntilIdle();
  EXPECT_EQ(got, (std::vector{TrackingAuthorizationStatus::denied, TrackingAuthorizationStatus::denied}));
  EXPECT_TRUE(offMain);
  EXPECT_EQ(promptsShown().size(), 1u);
}

// A store that cannot be read is kept aside under a new name and nothing is decided, as with the
// user defaults.
TEST_F(SystemPermissionsTest, DamagedStoresAreKeptAsideAndNothingIsDecided) {
  namespace fs = std::filesystem;
  // Both stores live under the temporary home's Library folder, so each test writes its own.
  const fs::path library = env.home().path() / "Library";
  const struct {
    const char* file;
    const char* text;
    // Reads the status the damaged store would have held; true means it fell back to
    // notDetermined.
    std::function<bool()> undecided;
  } cases[] = {
      {"Permissions/permissions.json", R"({"tracking": 3)",
       [] { return TrackingManager::trackingAuthorizationStatus() == TrackingAuthorizationStatus::notDetermined; }},
      {"UserNotifications/state.json", "[1, 2]",
       [] { return UserNotificationCenter::current().authorizationStatus() == AuthorizationStatus::notDetermined; }},
  };
  // The first case is JSON cut short, and the second parses but is an array. Both must be treated
  // as unreadable.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path store = library / c.file;
    fs::create_directories(store.parent_path());
    // The temporary ofstream is flushed and closed at the end of the statement, before the hooks
    // read the file.
    std::ofstream(store, std::ios::trunc) << c.text;
    core::runResetHooks();  // the next run reads the store
    EXPECT_TRUE(c.undecided());
    // The file must be moved, not copied, so nothing is left at the original name.
    EXPECT_FALSE(fs::exists(store));
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(store.parent_path()))
      if (e.path().filename().string().rfind(store.stem().string() + ".damaged-", 0) == 0) aside.push_back(e.path());
    // Exactly one entry must start with the stem plus ".damaged-". For example, "permissions.json"
    // gives the prefix "permissions.damaged-".
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0]);
    // The kept file must hold the original bytes unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
  }
}

// What is not a small regular file is a damaged store too, and is never read: a FIFO would wait
// for a writer for ever, and a file larger than a reply may be would cost its size in memory.
TEST_F(SystemPermissionsTest, StoresThatAreFifosOrTooLargeAreKeptAsideUnread) {
  namespace fs = std::filesystem;
  const fs::path store = env.home().path() / "Library" / "Permissions" / "permissions.json";
  fs::create_directories(store.parent_path());
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "too large");
    // Each pass empties the folder first, so a file kept aside by the previous pass is not counted
    // twice.
    for (const auto& e : fs::directory_iterator(store.parent_path())) fs::remove(e.path());
    // The log is cleared so that the message checked below comes from this pass only.
    env.log().clear();
    if (fifo) {
      // mkfifo makes a named pipe at the store's path, and opening it for reading would block
      // until a writer appears.
      ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
    } else {
      // The text is 15 bytes, then kJSONMaximumBytes spaces, then one byte, so the file is over
      // the limit. The log check ties the refusal to its size.
      std::ofstream(store, std::ios::trunc) << R"({"tracking": 3,)" << std::string(foundation::kJSONMaximumBytes, ' ') << "}";
    }
    core::runResetHooks();
    EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), TrackingAuthorizationStatus::notDetermined);
    // symlink_status looks at the entry itself without following links, so this fails if anything
    // is left at the store's name, pipe or link included.
    EXPECT_FALSE(fs::exists(fs::symlink_status(store)));
    size_t aside = 0;
    for (const auto& e : fs::directory_iterator(store.parent_path()))
      aside += e.path().filename().string().rfind("permissions.damaged-", 0) == 0;
    EXPECT_EQ(aside, 1u);
    // The log must name the reason: not a file for the FIFO, the 16777216-byte limit for the large
    // one. On failure the printed lines show what was logged instead.
    EXPECT_TRUE(env.log().contains(fifo ? "could not be read (not a file)" : "could not be read (larger than 16777216 bytes)"))
        << ::testing::PrintToString(env.log().lines());
  }
}

}  // namespace
