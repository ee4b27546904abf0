// Damaged files in the home folder: nothing throws, nothing the user had is lost, and each case
// says once, in the log, what was found and what was done.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/user_defaults.h"
#include "platform/testing/task_environment.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files beside defaults.json that were moved aside.
std::vector<fs::path> damagedCopies(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().filename().string().rfind("defaults.damaged-", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

class DamagedHomeTest : public ::testing::Test {
 protected:
  ::testing::TaskEnvironment env;
};

TEST_F(DamagedHomeTest, ADamagedDefaultsFileIsKeptAsideAndTheAppStartsFromDefaults) {
  // What stands where the file should be.
  enum class Kind { file, folder, fifo };
  const std::string oversized = "{" + std::string(kJSONMaximumBytes, ' ') + "}";
  const struct {
    const char* name;
    std::string bytes;  // the file's bytes, for Kind::file
    Kind kind;
    const char* logged;
  } cases[] = {
      {"truncated", R"({"isLogin":true,"name":"Ann)", Kind::file, "(it is not valid JSON)"},
      {"empty", "", Kind::file, "(it is not valid JSON)"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), Kind::file, "(it is not valid JSON)"},
      {"an array", R"([{"isLogin":true}])", Kind::file, "(it does not hold a set of keys)"},
      {"bad UTF-8", "{\"name\":\"\xC3\x28\xFF\"}", Kind::file, "(it is not valid JSON)"},
      {"nested too deep", std::string(300, '[') + std::string(300, ']'), Kind::file,
       "(it is not valid JSON (nested deeper than 128 levels))"},
      // Refused by its size before a byte is read, as a reply of that size would be.
      {"larger than a reply may be", oversized, Kind::file, "(it is larger than 16777216 bytes)"},
      {"a folder", "", Kind::folder, "(it is a folder, not a file)"},
      // Reading a FIFO would wait for a writer for ever.
      {"a FIFO", "", Kind::fifo, "(it is not a regular file)"},
  };
  const fs::path path = UserDefaults::storePath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path.parent_path());
    env.log().clear();
    if (c.kind == Kind::folder) {
      fs::create_directories(path / "inside");
    } else if (c.kind == Kind::fifo) {
      fs::create_directories(path.parent_path());
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      writeBytes(path, c.bytes);
    }
    auto& defaults = UserDefaults::standard();
    defaults.reload();

    EXPECT_FALSE(defaults.boolForKey("isLogin"));  // starts from the defaults
    auto copies = damagedCopies(path.parent_path());
    ASSERT_EQ(copies.size(), 1u);
    if (c.kind == Kind::folder) {
      EXPECT_TRUE(fs::is_directory(copies[0] / "inside"));
    } else if (c.kind == Kind::fifo) {
      EXPECT_TRUE(fs::is_fifo(copies[0]));
    } else {
      EXPECT_EQ(readBytes(copies[0]), c.bytes);  // kept byte for byte
    }
    EXPECT_EQ(copies[0].extension(), ".json");
    ASSERT_EQ(env.log().lines().size(), 1u);
    EXPECT_TRUE(env.log().contains(c.logged)) << env.log().lines()[0];
    EXPECT_TRUE(env.log().contains("it was kept as " + copies[0].filename().string()));

    // The next save writes a fresh file and leaves the damaged one as it is.
    defaults.set(true, "isLogin");
    defaults.reload();
    EXPECT_TRUE(defaults.boolForKey("isLogin"));
    EXPECT_EQ(damagedCopies(path.parent_path()), copies);
    EXPECT_EQ(env.log().lines().size(), 1u);
  }
}

TEST_F(DamagedHomeTest, ASoundOrMissingDefaultsFileIsLeftAloneAndSaysNothing) {
  const fs::path path = UserDefaults::storePath();
  UserDefaults::standard().reload();
  EXPECT_FALSE(UserDefaults::standard().boolForKey("isLogin"));

  writeBytes(path, R"({"isLogin":true})");
  UserDefaults::standard().reload();
  EXPECT_TRUE(UserDefaults::standard().boolForKey("isLogin"));
  EXPECT_TRUE(damagedCopies(path.parent_path()).empty());
  EXPECT_TRUE(env.log().lines().empty());
}

TEST_F(DamagedHomeTest, ADamagedSettingsFileIsNamedAndItsKeysAreNotRead) {
  const fs::path path = env.home().path() / "settings.json";
  const struct {
    const char* name;
    std::string bytes;
    bool folder;
    const char* problem;  // nothing: the file is usable or absent
  } cases[] = {
      {"absent", "", false, nullptr},
      {"sound", R"({"search_engine_base_url":"https://search.local"})", false, nullptr},
      {"malformed", R"({"search_engine_base_url":"https://search.local")", false, "it is not valid JSON"},
      {"an array", R"(["search_engine_base_url"])", false, "it does not hold a set of keys"},
      {"a folder", "", true, "it is a folder, not a file"},
      {"a FIFO", "", false, "it is not a regular file"},
      {"larger than a reply may be", "{" + std::string(kJSONMaximumBytes, ' ') + "}", false,
       "it is larger than 16777216 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path);
    if (c.folder) {
      fs::create_directories(path);
    } else if (std::string(c.name) == "a FIFO") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (std::string(c.name) != "absent") {
      writeBytes(path, c.bytes);
    }
    auto problem = settingsFileProblem();
    if (!c.problem) {
      EXPECT_FALSE(problem) << *problem;
      continue;
    }
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->rfind("The settings file " + path.string() + " could not be read: ", 0), 0u)
        << *problem;
    EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    // Reading a setting never throws; the shipped default answers.
    EXPECT_EQ(Settings::shared().value(setting::kSearchEngineBaseUrl), "https://www.google.com");
    EXPECT_TRUE(fs::exists(path));  // the user's file is never touched
  }
}

TEST_F(DamagedHomeTest, ALinkedTemporaryFolderDoesNotPassTheModeChangeOn) {
  const fs::path target = env.home().path() / "shared-folder";
  fs::create_directories(target);
  ::chmod(target.c_str(), 0755);
  fs::create_directory_symlink(target, env.home().path() / "tmp");

  EXPECT_EQ(temporaryDirectoryPath(), env.home().path() / "tmp");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  // A real folder is still made private.
  fs::remove(env.home().path() / "tmp");
  fs::create_directory(env.home().path() / "tmp");
  ::chmod((env.home().path() / "tmp").c_str(), 0755);
  temporaryDirectoryPath();
  ASSERT_EQ(::stat((env.home().path() / "tmp").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The program's start empties the temporary folder: what an earlier run left goes, the folder
// stays private, and nothing a link points to (a file, a folder, the folder itself) is touched.
TEST_F(DamagedHomeTest, EmptyingTheTemporaryFolderRemovesOnlyWhatIsInIt) {
  const fs::path home = env.home().path();
  const fs::path tmp = temporaryDirectoryPath();
  writeBytes(tmp / "segment_0_A.mp4", "left over");
  writeBytes(tmp / ".hidden", "left over");
  writeBytes(tmp / "nested" / "deeper" / "part.mp4", "left over");
  writeBytes(home / "outside" / "mine.mp4", "the user's");
  fs::create_symlink(home / "outside" / "mine.mp4", tmp / "file-link");
  fs::create_directory_symlink(home / "outside", tmp / "folder-link");
  ::chmod(tmp.c_str(), 0755);

  emptyTemporaryDirectory();
  EXPECT_TRUE(fs::is_directory(tmp));
  EXPECT_TRUE(fs::is_empty(tmp));
  struct stat info {};
  ASSERT_EQ(::stat(tmp.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(readBytes(home / "outside" / "mine.mp4"), "the user's");

  fs::remove(tmp);
  fs::create_directory_symlink(home / "outside", tmp);
  emptyTemporaryDirectory();
  EXPECT_EQ(readBytes(home / "outside" / "mine.mp4"), "the user's");
}

}  // namespace
}  // namespace foundation
