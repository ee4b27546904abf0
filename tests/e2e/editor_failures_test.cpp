// End to end: the editing tools on a full disk. Each failure ends in the tool's own message naming
// the cause, nothing half-written stays behind, and the screen takes the next tap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/av/testing/clip_maker.h"
#include "platform/device/stand_in_services.h"
#include "platform/foundation/bundle.h"
#include "platform/testing/small_disk.h"
#include "platform/testing/temp_home.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using e2e::Session;
using e2e::kStartToHome;

class EditorOnAFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::SmallDisk::available()) GTEST_SKIP() << "mounting a small disk needs root";
    for (const char* name :
         {"LUMORA_CONFIG_BASE_URL", "LUMORA_SEARCH_API_BASE_URL", "LUMORA_DOWNLOAD_API_BASE_URL"})
      ::unsetenv(name);
    fs::create_directories(home() / "Library" / "Preferences");
    std::ofstream(home() / "Library" / "Preferences" / "defaults.json") << R"({"isLogin": true})";
    clip_ = home() / "clip.mp4";
    ASSERT_FALSE(testing::makeClip(clip_, testing::largeClipSpec(2)));
    ASSERT_GT(fs::file_size(clip_), 8192u);
  }

  fs::path home() const { return home_.path(); }

  // Opens the tool from the editing hub with the clip, runs `steps` and quits. The stand-in
  // services run here, with their files outside the app's folders, so a full disk of the app's
  // does not keep them from starting.
  Session runTool(const std::string& tool, const std::string& screen, const std::string& steps) {
    const auto version = foundation::Bundle::main().object("CFBundleShortVersionString");
    device::StandInServices standIns(device::StandInServices::Options{
        device::standInFixturesDir(), home() / "stand-in",
        version && version->is_string() ? version->get<std::string>() : "1.0", "standin-download-key"});
    std::string error;
    EXPECT_TRUE(standIns.start(error)) << error;
    std::vector<std::string> env;
    for (const auto& [name, value] : standIns.settingsOverrides(home())) env.push_back(name + "=" + value);
    const std::string script =
        std::string(kStartToHome) + "tab Editing\nexpect EditingVC\ntap " + tool +
        "\nexpect UploadVideoVC\ntap btn_upload\nexpect \"permission: photos\"\nallow\n"
        "expect \"pick FILE\"\npick " +
        clip_.string() + "\nexpect " + screen + "\n" + steps + "quit\n";
    Session s = e2e::runScript(LUMORA_PROGRAM, home().string(), script, {"--network", "on"}, env,
                               std::chrono::seconds(240));
    standIns.stop();
    EXPECT_FALSE(s.timedOut) << s.report();
    EXPECT_EQ(s.status, 0) << s.output;
    return s;
  }

  // Each message's picture, kept where LUMORA_EDITOR_SNAPS names a folder (to look at them).
  static void keep(const fs::path& snap) {
    const char* folder = std::getenv("LUMORA_EDITOR_SNAPS");
    std::error_code ignored;
    if (folder && fs::exists(snap))
      fs::copy_file(snap, fs::path(folder) / snap.filename(), fs::copy_options::overwrite_existing, ignored);
  }

  // The screen printed by the last `screen` command.
  static std::string lastScreen(const Session& s) {
    const auto at = s.output.rfind("> screen");
    return at == std::string::npos ? std::string() : s.output.substr(at, s.output.find("\n└", at) - at);
  }

  ::testing::TempHome home_;
  fs::path clip_;
};

// Trim answers with alerts: a full temporary folder ends the export in the "Error" alert naming
// the full disk, and a second save is taken and told the same.
TEST_F(EditorOnAFullDisk, TrimTellsAFailedExportInItsAlert) {
  testing::SmallDisk tmp(home() / "tmp");
  ASSERT_TRUE(tmp.mounted());
  const auto snap = home() / "trim-export-failed.png";
  Session s = runTool("Trim", "TrimVC",
                      "tap btn_save\n"
                      "expect \"Failed to save video: No space left on device\" 120\n"
                      "snap " +
                          snap.string() +
                          "\n"
                          "tap OK\n"
                          "settle\n"
                          "tap btn_save\n"
                          "expect \"Failed to save video: No space left on device\" 120\n"
                          "tap OK\n"
                          "settle\n"
                          "screen\n");
  EXPECT_TRUE(s.contains("log: Export failed: No space left on device")) << s.output;
  EXPECT_TRUE(lastScreen(s).find("┌─ TrimVC") != std::string::npos) << s.output;
  EXPECT_TRUE(fs::exists(snap)) << s.output;
  keep(snap);
  EXPECT_TRUE(e2e::filesIn(home() / "tmp").empty()) << s.output;
  EXPECT_TRUE(e2e::filesIn(home() / "Photos").empty()) << s.output;
}

// Speed answers with toasts: the failed export's toast names the full disk; the screen stays and
// saves again.
TEST_F(EditorOnAFullDisk, SpeedTellsAFailedExportInItsToast) {
  testing::SmallDisk tmp(home() / "tmp");
  ASSERT_TRUE(tmp.mounted());
  const auto snap = home() / "speed-export-failed.png";
  Session s = runTool("Speed", "SpeedVC",
                      "slide speedSlider 1\n"
                      "tap btn_save\n"
                      "expect \"No space left on device\" 120\n"
                      "snap " +
                          snap.string() +
                          "\n"
                          "wait 2\n"
                          "tap btn_save\n"
                          "expect \"No space left on device\" 120\n"
                          "screen\n");
  EXPECT_TRUE(s.contains("log: ❌ Export failed: No space left on device")) << s.output;
  EXPECT_TRUE(s.contains("\"Failed to saved to Photos!\"")) << s.output;
  EXPECT_TRUE(lastScreen(s).find("┌─ SpeedVC") != std::string::npos) << s.output;
  EXPECT_TRUE(fs::exists(snap)) << s.output;
  keep(snap);
  EXPECT_TRUE(e2e::filesIn(home() / "tmp").empty()) << s.output;
  EXPECT_TRUE(e2e::filesIn(home() / "Photos").empty()) << s.output;
}

// Compress into a full photo library: the save's toast names the full disk, the compressed copy
// does not stay in the temporary folder and the button is back for another try.
TEST_F(EditorOnAFullDisk, CompressTellsAFailedSaveInItsToast) {
  testing::SmallDisk photos(home() / "Photos");
  ASSERT_TRUE(photos.mounted());
  const auto snap = home() / "compress-save-failed.png";
  Session s = runTool("Compress", "CompareVC",
                      "tap btn_comprase\n"
                      "expect \"No space left on device\" 120\n"
                      "snap " +
                          snap.string() +
                          "\n"
                          "wait 2\n"
                          "screen\n");
  EXPECT_TRUE(s.contains("log: Save failed: No space left on device")) << s.output;
  EXPECT_TRUE(s.contains("\"Save failed\"")) << s.output;
  EXPECT_TRUE(lastScreen(s).find("button btn_comprase \"Compress Video\"") != std::string::npos) << s.output;
  EXPECT_TRUE(fs::exists(snap)) << s.output;
  keep(snap);
  EXPECT_FALSE(fs::exists(home() / "tmp" / "compressedVideo.mp4")) << s.output;
  EXPECT_TRUE(e2e::filesIn(home() / "Photos").empty()) << s.output;
}

// Split with a full temporary folder: a save tapped while the parts export waits for them (or,
// when they have failed already, exports them once more), and then tells in one toast that every
// part failed, with the cause; the log names each part. Nothing is stored or left behind.
TEST_F(EditorOnAFullDisk, SplitNamesEveryPartThatFailed) {
  testing::SmallDisk tmp(home() / "tmp");
  ASSERT_TRUE(tmp.mounted());
  const auto snap = home() / "split-parts-failed.png";
  Session s = runTool("Split", "SplitVideoVC",
                      "settle\n"
                      "tap 1/3\n"
                      "tap btn_save\n"
                      "expect \"Failed to save video\" 60\n"
                      "snap " +
                          snap.string() +
                          "\n"
                          "screen\n");
  for (const char* part : {"1", "2", "3"})
    EXPECT_TRUE(s.contains(std::string("log: ❌ Part ") + part + " of 3 failed: No space left on device"))
        << s.output;
  EXPECT_TRUE(s.contains("log: ❌ Failed to save video. All 3 parts failed: No space left on device"))
      << s.output;
  EXPECT_TRUE(s.contains("\"All 3 parts failed: No space left on device\"")) << s.output;
  EXPECT_TRUE(
      s.inOrder("log: ⏳ Saving the parts once they are exported.", "log: ❌ Failed to save video.") ||
      s.inOrder("log: ⏳ Exporting parts 1, 2 and 3 again before saving.", "log: ❌ Failed to save video."))
      << s.output;
  EXPECT_FALSE(s.contains("No split videos to save")) << s.output;
  EXPECT_TRUE(lastScreen(s).find("loader") == std::string::npos) << s.output;
  EXPECT_TRUE(fs::exists(snap)) << s.output;
  keep(snap);
  EXPECT_TRUE(e2e::filesIn(home() / "tmp").empty()) << s.output;
  EXPECT_TRUE(e2e::filesIn(home() / "Photos").empty()) << s.output;
}

// Split into a photo library with room for one part of three (the parts of this clip take two
// pages of 4 KiB each, the library three): the parts are added in order, so the first is stored;
// one toast says so and names the other two with the cause, and the log names each. A second save
// exports the two removed parts again and tells that all failed, the library being full now. What
// an earlier run left in the temporary folder is gone from the start.
TEST_F(EditorOnAFullDisk, SplitTellsAPartialSaveAndSavesAgain) {
  clip_ = home() / "three-seconds.mp4";
  ASSERT_FALSE(testing::makeClip(clip_, testing::largeClipSpec(3)));
  fs::create_directories(home() / "tmp");
  std::ofstream(home() / "tmp" / "segment_0_LEFT-BY-AN-EARLIER-RUN.mp4") << "left over";
  testing::SmallDisk photos(home() / "Photos", 3 * 4096);
  ASSERT_TRUE(photos.mounted());
  const auto snap = home() / "split-partial-save.png";
  Session s = runTool("Split", "SplitVideoVC",
                      "settle\n"
                      "tap 1/3\n"
                      "tap btn_save\n"
                      "expect \"Saved 1 of 3 parts\" 120\n"
                      "snap " +
                          snap.string() +
                          "\n"
                          "tap btn_save\n"
                          "expect \"Failed to save video\" 120\n"
                          "screen\n");
  EXPECT_TRUE(s.contains("log: ⚠️ Saved 1 of 3 parts. Parts 2 and 3 failed: No space left on device"))
      << s.output;
  EXPECT_TRUE(s.contains("\"Parts 2 and 3 failed: No space left on device\"")) << s.output;
  EXPECT_TRUE(s.inOrder("log: ❌ Part 2 of 3 failed: No space left on device",
                        "log: ❌ Part 3 of 3 failed: No space left on device"))
      << s.output;
  EXPECT_TRUE(
      s.inOrder("log: ⚠️ Saved 1 of 3 parts.", "log: ⏳ Exporting parts 2 and 3 again before saving."))
      << s.output;
  EXPECT_TRUE(s.inOrder("log: ⏳ Exporting parts 2 and 3 again before saving.",
                        "log: ❌ Failed to save video. All 3 parts failed: No space left on device"))
      << s.output;
  EXPECT_FALSE(s.contains("not compatible")) << s.output;
  EXPECT_TRUE(lastScreen(s).find("┌─ SplitVideoVC") != std::string::npos) << s.output;
  EXPECT_TRUE(fs::exists(snap)) << s.output;
  keep(snap);
  EXPECT_EQ(e2e::filesIn(home() / "Photos").size(), 1u) << s.output;
  // The refused parts went at once; the earlier run's file at the start.
  EXPECT_TRUE(e2e::filesIn(home() / "tmp").empty()) << s.output;
}

}  // namespace
