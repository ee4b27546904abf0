/*
 * Exercises the storage-facing foundation services inside a TaskEnvironment that gives each test
 * its own home folder: UserDefaults persisting to a JSON file under that home, Settings layered
 * from shipped defaults, a home settings file and in-code overrides, Bundle info and resources,
 * FileManager folders and file operations, file copies that fail cleanly, UUID text and the
 * seedable shared RandomSource. Several services are reached through process-wide accessors such
 * as standard(), shared() and main(), so the tests rely on each fresh environment resetting what
 * they see; the override test checks this for Settings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/random.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"
#include "platform/testing/small_disk.h"
#include "platform/testing/task_environment.h"

namespace foundation {
namespace {

// Creates missing parent folders first, since the paths written here may lie under folders the
// home does not yet have.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Every test gets its own TaskEnvironment, whose home folder is where the storage paths below
// resolve.
class FoundationStorageTest : public ::testing::Test {
 protected:
  ::testing::TaskEnvironment env;
};

TEST_F(FoundationStorageTest, UserDefaultsPersistAcrossAReload) {
  auto& defaults = UserDefaults::standard();
  // On a fresh home nothing is stored, so the typed getters return false, 0 and an empty optional.
  EXPECT_FALSE(defaults.boolForKey("isLogin"));
  EXPECT_EQ(defaults.integerForKey("launches"), 0);
  EXPECT_FALSE(defaults.stringForKey("name"));

  defaults.set(true, "isLogin");
  defaults.set(3, "launches");
  defaults.set(2.5, "speed");
  defaults.set("Ann", "name");
  defaults.setObject(JSONValue::array({1, 2}), "list");
  // Setting then removing "gone" checks that removal reaches the stored file, not only memory.
  defaults.set(true, "gone");
  defaults.removeObject("gone");

  EXPECT_EQ(UserDefaults::storePath(), env.home().path() / "Library/Preferences/defaults.json");
  // reload re-reads the file, so values that survive it were written to disk by the set calls
  // above.
  defaults.reload();
  EXPECT_TRUE(defaults.boolForKey("isLogin"));
  EXPECT_EQ(defaults.integerForKey("launches"), 3);
  EXPECT_EQ(defaults.doubleForKey("speed"), 2.5);
  EXPECT_EQ(defaults.stringForKey("name"), "Ann");
  EXPECT_EQ(defaults.objectForKey("list"), JSONValue::array({1, 2}));
  EXPECT_FALSE(defaults.objectForKey("gone"));
  // Only the finished file is ever in place: no temporary files are left beside it.
  size_t files = 0;
  // The preferences folder must hold exactly the defaults file, so saving left no temporary file
  // beside it.
  for (auto& entry : std::filesystem::directory_iterator(UserDefaults::storePath().parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(FoundationStorageTest, UserDefaultsSurviveADamagedFileAndConcurrentWriters) {
  // An unparsable file is treated as empty on reload instead of failing, so getters fall back to
  // their defaults.
  writeFile(UserDefaults::storePath(), "{not json");
  UserDefaults::standard().reload();
  EXPECT_FALSE(UserDefaults::standard().boolForKey("isLogin"));

  std::vector<std::thread> writers;
  // Four threads each write 25 values to their own key, the last being 24. After a reload all four
  // keys must hold 24, which fails if one save wrote the file from a copy missing another thread's
  // key.
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 25; ++i) UserDefaults::standard().set(i, "key" + std::to_string(t));
    });
  }
  for (auto& w : writers) w.join();
  UserDefaults::standard().reload();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(UserDefaults::standard().integerForKey("key" + std::to_string(t)), 24);
}

TEST_F(FoundationStorageTest, SettingsLayersDefaultsHomeFileAndEnvironment) {
  // Shipped defaults.
  EXPECT_EQ(Settings::shared().value(setting::kSearchEngineBaseUrl), "https://www.google.com");
  EXPECT_FALSE(Settings::shared().find("no_such_key"));

  // The home settings file overrides the shipped default and adds keys that have no default.
  writeFile(env.home().path() / "settings.json",
            R"({"search_engine_base_url":"https://search.local","config_app_id":"a1b2c3"})");
  EXPECT_EQ(Settings::shared().value(setting::kSearchEngineBaseUrl), "https://search.local");
  EXPECT_EQ(Settings::shared().value(setting::kConfigAppId), "a1b2c3");

  // Keys map to environment variable names by upper-casing them with a fixed prefix.
  EXPECT_EQ(Settings::environmentName("config_base_url"), "LUMORA_CONFIG_BASE_URL");
  // An override set in code wins over the home file.
  Settings::shared().setOverride(setting::kSearchEngineBaseUrl, "https://test.local");
  EXPECT_EQ(Settings::shared().value(setting::kSearchEngineBaseUrl), "https://test.local");
  // mask replaces the text with its length, so a 32-character value prints as "<32 chars>".
  EXPECT_EQ(mask("0123456789abcdef0123456789abcdef"), "<32 chars>");
}

// Runs after the previous test in declaration order, gtest's default, and sees the shipped default
// again, so that test's override did not outlive it.
TEST_F(FoundationStorageTest, SettingOverridesEndWithTheTest) {
  EXPECT_EQ(Settings::shared().value(setting::kSearchEngineBaseUrl), "https://www.google.com");
}

TEST_F(FoundationStorageTest, BundleShortVersionIsTextMissingOrNotText) {
  auto version = Bundle::main().object("CFBundleShortVersionString");
  ASSERT_TRUE(version);
  ASSERT_TRUE(version->is_string());
  EXPECT_FALSE(version->get<std::string>().empty());

  // The app-version setting override takes the place of the bundle's own short version string.
  Settings::shared().setOverride(setting::kAppVersion, "1.2");
  EXPECT_EQ(Bundle::main().object("CFBundleShortVersionString"), JSONValue("1.2"));

  // setInfoDictionaryForTesting swaps the whole dictionary: a number stays a number, an empty
  // object has no such key, and nullopt removes the dictionary itself, after which lookups find
  // nothing.
  Bundle::main().setInfoDictionaryForTesting(JSONValue{{"CFBundleShortVersionString", 12}});
  EXPECT_TRUE(Bundle::main().object("CFBundleShortVersionString")->is_number());
  Bundle::main().setInfoDictionaryForTesting(JSONValue::object());
  EXPECT_FALSE(Bundle::main().object("CFBundleShortVersionString"));
  Bundle::main().setInfoDictionaryForTesting(std::nullopt);
  EXPECT_FALSE(Bundle::main().infoDictionary());
  EXPECT_FALSE(Bundle::main().object("CFBundleShortVersionString"));
}

TEST_F(FoundationStorageTest, BundleFindsResources) {
  // url finds a resource by name and extension and returns an empty optional when none matches.
  auto defaults = Bundle::main().url("defaults", "json");
  ASSERT_TRUE(defaults);
  EXPECT_TRUE(FileManager::defaultManager().fileExists(*defaults));
  EXPECT_FALSE(Bundle::main().url("no-such-resource", "json"));
}

TEST_F(FoundationStorageTest, FoldersLiveInTheHomeAndTemporaryIsPrivate) {
  auto& files = FileManager::defaultManager();
  EXPECT_EQ(files.documentsDirectory().path(), (env.home().path() / "Documents").string());
  URL tmp = files.temporaryDirectory();
  EXPECT_EQ(tmp.path(), (env.home().path() / "tmp").string());
  struct stat info {};
  ASSERT_EQ(::stat(tmp.path().c_str(), &info), 0);
  // The temporary folder is created with owner-only permissions, 0700 once the file-type bits are
  // masked off.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  URL a = files.documentsDirectory().appendingPathComponent("a.mp4");
  URL b = files.documentsDirectory().appendingPathComponent("b.mp4");
  // writeData and the FileManager calls return an error that is empty on success, hence
  // EXPECT_FALSE for the steps that should work.
  EXPECT_FALSE(writeData(toData("video"), a));
  EXPECT_EQ(files.fileSize(a), 5u);
  EXPECT_FALSE(files.copyItem(a, b));
  // Copying onto an existing file fails rather than overwriting it, returning the error code
  // checked next.
  auto again = files.copyItem(a, b);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->code, 516);
  URL c = files.temporaryDirectory().appendingPathComponent("c.mp4");
  EXPECT_FALSE(files.moveItem(b, c));
  EXPECT_FALSE(files.fileExists(b));
  EXPECT_EQ(dataContentsOf(c).value_or(Data{}), toData("video"));
  // Only a remains in Documents, since b was moved to the temporary folder.
  EXPECT_EQ(files.contentsOfDirectory(files.documentsDirectory())->size(), 1u);
  EXPECT_FALSE(files.removeItem(a));
  // Removing a file that is already gone returns an error.
  EXPECT_TRUE(files.removeItem(a));

  core::Error error;
  EXPECT_FALSE(dataContentsOf(a, &error));
  // dataContentsOf fills the optional error out-parameter when the file is missing.
  EXPECT_EQ(error.code, 260);
  // writeData does not create missing parent folders, and it refuses a non-file URL.
  EXPECT_TRUE(writeData(toData("x"), URL::fileURL(env.home().path() / "missing" / "x.bin")));
  EXPECT_TRUE(writeData(toData("x"), *URL::fromString("https://example.com/x")));
}

// A copy onto a full disk names the full disk (the errno of the failed write) and leaves nothing
// behind; a copy that fits is whole.
TEST_F(FoundationStorageTest, ACopyOntoAFullDiskNamesItAndLeavesNothing) {
  const auto source = env.home().path() / "big.bin";
  // A 64 KiB source, large enough to overflow the small disk mounted below.
  std::ofstream(source, std::ios::binary) << std::string(64 * 1024, 'x');
  const auto whole = env.home().path() / "copy.bin";
  // copyFileContents returns an empty error_code on success and an errno-based code on failure,
  // such as a missing source.
  EXPECT_FALSE(copyFileContents(source, whole));
  EXPECT_EQ(std::filesystem::file_size(whole), 64u * 1024);
  EXPECT_EQ(copyFileContents(env.home().path() / "missing.bin", whole), std::errc::no_such_file_or_directory);

  // The full-disk half needs a mounted small filesystem, so it is skipped when that cannot be
  // done.
  if (!testing::SmallDisk::available()) GTEST_SKIP() << "mounting a small disk needs root";
  const auto folder = env.home().path() / "full";
  testing::SmallDisk disk(folder);
  ASSERT_TRUE(disk.mounted());
  const auto ec = copyFileContents(source, folder / "copy.bin");
  EXPECT_EQ(ec, std::errc::no_space_on_device);
  EXPECT_EQ(ec.message(), "No space left on device");
  // After the failed write the partial copy is removed, leaving the folder empty.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(FoundationStorageTest, UUIDsAreUpperCaseVersion4AndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string text = UUID().uuidString();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 is the first character of the third group, the version digit of a version 4 UUID.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    seen.insert(text);
  }
  // 100 distinct strings from 100 draws.
  EXPECT_EQ(seen.size(), 100u);
}

TEST_F(FoundationStorageTest, SeededRandomSourceRepeatsAndStaysInRange) {
  auto& random = RandomSource::shared();
  std::vector<int> base{1, 2, 3, 4, 5, 6, 7, 8};
  // Re-seeding with the same value replays the same sequence of shuffles and draws.
  random.seed(7);
  auto first = random.shuffled(base);
  auto firstInt = random.randomInt(1, 6);
  random.seed(7);
  EXPECT_EQ(random.shuffled(base), first);
  EXPECT_EQ(random.randomInt(1, 6), firstInt);
  auto sorted = first;
  std::sort(sorted.begin(), sorted.end());
  // Sorting the shuffle gives back the input, so shuffled returns a permutation.
  EXPECT_EQ(sorted, base);

  for (int i = 0; i < 200; ++i) {
    // Both bounds are inclusive, as the single-value range 5 to 5 also shows.
    auto v = random.randomInt(-2, 2);
    EXPECT_GE(v, -2);
    EXPECT_LE(v, 2);
  }
  EXPECT_EQ(random.randomInt(5, 5), 5);
  // An empty vector yields an empty optional instead of an element.
  EXPECT_FALSE(random.randomElement(std::vector<int>{}));
  EXPECT_EQ(random.randomElement(std::vector<int>{9}), 9);
}

}  // namespace
}  // namespace foundation
