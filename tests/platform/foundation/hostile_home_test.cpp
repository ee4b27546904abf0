// What stands in a home file's place is read within the file's bound whatever size it claims, and
// never waited on: a link to a /proc file that says it is empty and never ends, one whose read
// fails, a link to an endless device, a FIFO, a folder, a file larger than the bound. Every reader answers from its
// defaults at once, says once what it found, and keeps what was there beside under a new name so
// that a fresh file starts.
#include <editline/readline.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/device/console_history.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/user_defaults.h"
#include "platform/notifications/system_permissions.h"
#include "platform/notifications/user_notification_center.h"
#include "platform/photos/photo_library.h"
#include "platform/testing/task_environment.h"

namespace {

namespace fs = std::filesystem;

// A file of `size` bytes that takes no room on the disk.
void makeSparseFile(const fs::path& path, std::int64_t size) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(::ftruncate(::fileno(file), size), 0);
  std::fclose(file);
}

std::vector<fs::path> keptAside(const fs::path& path) {
  std::vector<fs::path> found;
  const std::string prefix = path.stem().string() + ".damaged-";
  for (const auto& entry : fs::directory_iterator(path.parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  return found;
}

// One home file and its reader.
struct Reader {
  const char* name;
  std::function<fs::path(const fs::path& home)> file;
  // The file's bound.
  std::int64_t limit;
  // Links in the file's place are refused rather than followed.
  bool refusesLinks;
  // Reads the file; true when the reader answers from its defaults.
  std::function<bool()> readsDefaults;
  // The one line the reader gave (from the log, or returned).
  std::function<std::vector<std::string>(const testing::LogCapture&)> lines;
  // Writes a fresh file.
  std::function<void()> save;
  // The settings file is the user's own: named, its keys unread, but never moved.
  bool setAside = true;
};

TEST(HostileHome, EveryReaderAnswersAtOnceFromItsDefaultsAndKeepsWhatWasThereAside) {
  const std::int64_t json = static_cast<std::int64_t>(foundation::kJSONMaximumBytes);
  std::string historyNotice;
  auto fromLog = [](const testing::LogCapture& log) { return log.lines(); };
  const Reader readers[] = {
      {"user defaults", [](const fs::path&) { return foundation::UserDefaults::storePath(); }, json, false,
       [] {
         foundation::UserDefaults::standard().reload();
         return !foundation::UserDefaults::standard().boolForKey("isLogin");
       },
       fromLog, [] { foundation::UserDefaults::standard().set(true, "isLogin"); }},
      {"settings", [](const fs::path& home) { return home / "settings.json"; }, json, false,
       [] {
         return foundation::Settings::shared().value(foundation::setting::kSearchEngineBaseUrl) ==
                "https://www.google.com";
       },
       [](const testing::LogCapture&) {
         auto problem = foundation::settingsFileProblem();
         return problem ? std::vector<std::string>{*problem} : std::vector<std::string>{};
       },
       nullptr, false},
      {"the permission store",
       [](const fs::path& home) { return home / "Library/Permissions/permissions.json"; }, json, true,
       [] {
         return notifications::TrackingManager::trackingAuthorizationStatus() ==
                notifications::TrackingAuthorizationStatus::notDetermined;
       },
       fromLog,
       [] {
         notifications::SystemPermissions::setTracking(notifications::TrackingAuthorizationStatus::denied);
       }},
      {"the photos library store",
       [](const fs::path& home) { return home / "Library/Permissions/photos.json"; }, json, true,
       [] {
         return photos::PhotoLibrary::authorizationStatus() == photos::AuthorizationStatus::NotDetermined;
       },
       fromLog, [] { photos::PhotoLibrary::setAuthorizationStatus(photos::AuthorizationStatus::Denied); }},
      {"the notification store",
       [](const fs::path& home) { return home / "Library/UserNotifications/state.json"; }, json, true,
       [] {
         return notifications::UserNotificationCenter::current().authorizationStatus() ==
                notifications::AuthorizationStatus::notDetermined;
       },
       fromLog,
       [] {
         notifications::UserNotificationCenter::current().setAuthorizationStatus(
             notifications::AuthorizationStatus::denied);
       }},
      {"the console history", [](const fs::path& home) { return home / "console_history"; },
       device::kHistoryMaximumBytes, false,
       [&historyNotice] {
         const auto opening = device::openConsoleHistory(foundation::homeDirectory() / "console_history");
         historyNotice = opening.notice;
         return opening.writable && history_length == 0;
       },
       [&historyNotice](const testing::LogCapture&) {
         return historyNotice.empty() ? std::vector<std::string>{} : std::vector<std::string>{historyNotice};
       },
       [] { EXPECT_TRUE(device::saveConsoleHistory(foundation::homeDirectory() / "console_history")); }},
  };

  struct Hostile {
    const char* name;
    std::function<void(const fs::path&, std::int64_t limit)> make;
    fs::file_type kept;
    // What a reader that follows links says, and what one that refuses them says.
    const char* followed;
    const char* refused;
  };
  const Hostile hostiles[] = {
      // Its size reads 0, and reading it goes on for hundreds of gigabytes.
      {"a link to /proc/self/pagemap",
       [](const fs::path& p, std::int64_t) { fs::create_symlink("/proc/self/pagemap", p); },
       fs::file_type::symlink, "larger than", "not a file"},
      // A regular file whose size reads 0 and whose first read fails: the cause is named.
      {"a link to /proc/self/mem",
       [](const fs::path& p, std::int64_t) { fs::create_symlink("/proc/self/mem", p); }, fs::file_type::symlink,
       "reading it fails with “Input/output error”", "not a file"},
      {"a link to /dev/zero", [](const fs::path& p, std::int64_t) { fs::create_symlink("/dev/zero", p); },
       fs::file_type::symlink, "not a regular file", "not a file"},
      {"a FIFO", [](const fs::path& p, std::int64_t) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       fs::file_type::fifo, "not a regular file", "not a file"},
      {"a folder", [](const fs::path& p, std::int64_t) { fs::create_directories(p / "inside"); },
       fs::file_type::directory, "a folder, not a file", "not a file"},
      {"a file one byte over its bound",
       [](const fs::path& p, std::int64_t limit) { makeSparseFile(p, limit + 1); }, fs::file_type::regular,
       "larger than", "larger than"},
  };

  for (const auto& reader : readers) {
    for (const auto& hostile : hostiles) {
      SCOPED_TRACE(std::string(reader.name) + ", " + hostile.name);
      testing::TaskEnvironment env;
      const fs::path path = reader.file(env.home().path());
      fs::create_directories(path.parent_path());
      hostile.make(path, reader.limit);

      EXPECT_TRUE(reader.readsDefaults());
      const auto lines = reader.lines(env.log());
      ASSERT_EQ(lines.size(), 1u);
      const std::string& line = lines[0];
      EXPECT_NE(line.find(path.string() + " could not be read"), std::string::npos) << line;
      EXPECT_NE(line.find(reader.refusesLinks ? hostile.refused : hostile.followed), std::string::npos)
          << line;
      EXPECT_EQ(line.find(".."), std::string::npos) << line;  // a cause that is a clause, not a sentence

      const auto aside = keptAside(path);
      if (!reader.setAside) {
        EXPECT_TRUE(aside.empty());
        EXPECT_EQ(fs::symlink_status(path).type(), hostile.kept);
        continue;
      }
      // Kept beside as it was: the link as a link, the FIFO as a FIFO.
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_NE(line.find("it was kept as " + aside[0].filename().string()), std::string::npos) << line;
      EXPECT_EQ(fs::symlink_status(aside[0]).type(), hostile.kept);
      // A fresh file takes the name, and nothing more is said.
      reader.save();
      EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
      EXPECT_EQ(keptAside(path), aside);
      EXPECT_EQ(reader.lines(env.log()).size(), 1u);
    }
  }
}

}  // namespace
