// End to end: the editing tools on a full disk, and a tool left while it works. Each failure ends
// in the tool's own message naming the cause, nothing half-written stays behind, the screen takes
// the next tap, and a busy tool can be left at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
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

// Whether `done` comes to hold within `limit`, looked at every few milliseconds: for a state of the
// files the program leaves, which it does not print.
bool becomes(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Whether a file of `folder` has `piece` in its name (an export's part file included).
bool holdsFile(const fs::path& folder, const std::string& piece) {
  for (const auto& file : e2e::filesIn(folder))
    if (file.filename().string().find(piece) != std::string::npos) return true;
  return false;
}

class EditorSession : public ::testing::Test {
 protected:
  void SetUp() override {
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

  // The stand-in services for a session, with their files outside the app's folders, so a full
  // disk of the app's does not keep them from starting; `env` points the app at them.
  struct StandIns {
    explicit StandIns(const fs::path& home)
        : services(device::StandInServices::Options{device::standInFixturesDir(), home / "stand-in",
                                                    version(), "standin-download-key"}) {
      std::string error;
      EXPECT_TRUE(services.start(error)) << error;
      for (const auto& [name, value] : services.settingsOverrides(home)) env.push_back(name + "=" + value);
    }
    ~StandIns() { services.stop(); }
    static std::string version() {
      const auto v = foundation::Bundle::main().object("CFBundleShortVersionString");
      return v && v->is_string() ? v->get<std::string>() : "1.0";
    }
    device::StandInServices services;
    std::vector<std::string> env;
  };

  // The commands that open `tool` from the editing hub with the clip, up to its screen.
  std::string openTool(const std::string& tool, const std::string& screen) const {
    return std::string(kStartToHome) + "tab Editing\nexpect EditingVC\ntap " + tool +
           "\nexpect UploadVideoVC\ntap btn_upload\nexpect \"permission: photos\"\nallow\n"
           "expect \"pick FILE\"\npick " +
           clip_.string() + "\nexpect " + screen + "\n";
  }

  // Opens the tool from the editing hub with the clip, runs `steps` and quits.
  Session runTool(const std::string& tool, const std::string& screen, const std::string& steps) {
    StandIns standIns(home());
    Session s = e2e::runScript(LUMORA_PROGRAM, home().string(), openTool(tool, screen) + steps + "quit\n",
                               {"--network", "on"}, standIns.env, std::chrono::seconds(240));
    EXPECT_FALSE(s.timedOut) << s.report();
    EXPECT_EQ(s.status, 0) << s.output;
    return s;
  }

  // A session whose commands are typed as it runs, for steps that wait on what the test does
  // meanwhile; it opens the tool first.
  std::unique_ptr<e2e::ProgramRun> typeTool(const StandIns& standIns, const std::string& tool,
                                            const std::string& screen) {
    std::vector<std::string> env = standIns.env;
    env.push_back("LUMORA_HOME=" + home().string());
    auto run =
        std::make_unique<e2e::ProgramRun>(std::vector<std::string>{LUMORA_PROGRAM, "--network", "on"}, env);
    EXPECT_TRUE(run->started());
    EXPECT_TRUE(run->send(openTool(tool, screen)));
    return run;
  }

  // Types `commands` (one a line, no newline after the last) and waits until the program has taken
  // the last: every command before it has then run.
  static bool type(e2e::ProgramRun& run, const std::string& commands) {
    const size_t from = run.outputSize();
    if (!run.send(commands + "\n")) return false;
    const std::string last =
        commands.substr(commands.rfind('\n') == std::string::npos ? 0 : commands.rfind('\n') + 1);
    return run.readUntil("> " + last, std::chrono::seconds(240), from);
  }

  static Session quit(e2e::ProgramRun& run) {
    run.send("quit\n");
    run.closeInput();
    Session s = run.finish(std::chrono::seconds(120));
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

class EditorOnAFullDisk : public EditorSession {
 protected:
  void SetUp() override {
    if (!testing::SmallDisk::available()) GTEST_SKIP() << "mounting a small disk needs root";
    EditorSession::SetUp();
  }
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

// Split into a photo library that fills up: another video of the user's takes its small disk but
// for three pages, room for one part of three (the parts of this clip take two pages of 4 KiB
// each). The parts are added in order, so the first is stored; one toast says so and names the
// other two with the cause, and the log names each. The user then deletes the other video: the next
// save exports the two refused parts again and stores only them, so the library ends with each part
// exactly once, and a save after that adds nothing and says so. What an earlier run left in the
// temporary folder is gone from the start.
TEST_F(EditorOnAFullDisk, SplitTellsAPartialSaveAndSavesAgain) {
  clip_ = home() / "three-seconds.mp4";
  ASSERT_FALSE(testing::makeClip(clip_, testing::largeClipSpec(3)));
  fs::create_directories(home() / "tmp");
  std::ofstream(home() / "tmp" / "segment_0_LEFT-BY-AN-EARLIER-RUN.mp4") << "left over";
  const auto older = home() / "older.mp4";
  ASSERT_FALSE(testing::makeClip(older, testing::largeClipSpec(1)));
  const std::uintmax_t olderPages = (fs::file_size(older) + 4095) / 4096;
  ASSERT_GE(olderPages, 3u);  // room enough, once it goes, for the two other parts
  testing::SmallDisk photos(home() / "Photos", (olderPages + 3) * 4096);
  ASSERT_TRUE(photos.mounted());
  fs::copy_file(older, home() / "Photos" / "older.mp4");
  const auto snap = home() / "split-partial-save.png";
  const auto savedLater = home() / "split-saved-later.png";

  StandIns standIns(home());
  auto run = typeTool(standIns, "Split", "SplitVideoVC");
  ASSERT_TRUE(type(*run, "settle\ntap 1/3\ntap btn_save\nexpect \"Saved 1 of 3 parts\" 120\nsettle\nsnap " +
                             snap.string()))
      << quit(*run).output;
  // The user deletes the other video, and saves again.
  fs::remove(home() / "Photos" / "older.mp4");
  ASSERT_TRUE(type(*run, "tap btn_save\nexpect \"part 1 was saved before\" 120\nsettle\nsnap " +
                             savedLater.string() +
                             "\ntap btn_save\nexpect \"Already saved\" 20\nscreen\ntap toast\nsettle"))
      << quit(*run).output;
  ASSERT_TRUE(type(*run, "tap btn_dismiss\nexpect btn_upload\nsettle")) << quit(*run).output;
  // The parts go with the screen; the refused ones went at once, the earlier run's file at the start.
  EXPECT_TRUE(becomes([&] { return e2e::filesIn(home() / "tmp").empty(); }, std::chrono::seconds(60)));
  Session s = quit(*run);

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
                        "log: ✅ Saved parts 2 and 3; part 1 was saved before"))
      << s.output;
  EXPECT_TRUE(s.contains("\"Saved parts 2 and 3; part 1 was saved before\"")) << s.output;
  EXPECT_TRUE(s.contains("log: ✅ Already saved. All 3 parts are in the library.")) << s.output;
  EXPECT_TRUE(s.contains("\"All 3 parts are in the library\"")) << s.output;
  EXPECT_FALSE(s.contains("not compatible")) << s.output;
  EXPECT_TRUE(lastScreen(s).find("┌─ SplitVideoVC") != std::string::npos) << s.output;
  for (const auto& picture : {snap, savedLater}) {
    EXPECT_TRUE(fs::exists(picture)) << s.output;
    keep(picture);
  }
  // Each part exactly once, told by the pictures the library's files show.
  const auto library = e2e::filesIn(home() / "Photos");
  EXPECT_EQ(library.size(), 3u) << s.output;
  std::vector<int> frames;
  for (const auto& file : library) {
    auto info = testing::inspectClip(file);
    ASSERT_TRUE(info) << file;
    frames.insert(frames.end(), info->frameIndices.begin(), info->frameIndices.end());
  }
  std::sort(frames.begin(), frames.end());
  std::vector<int> each(30);
  std::iota(each.begin(), each.end(), 0);
  EXPECT_EQ(frames, each);
}

class EditorWhileBusy : public EditorSession {};

// A reverse of a long clip holds nobody: while it runs (its loader over the screen), the back
// button answers, the picker is back, the reverse stops and leaves no copy, and nothing of it is
// told later.
TEST_F(EditorWhileBusy, AReverseLetsThePersonLeave) {
  clip_ = home() / "long.mp4";
  testing::ClipSpec spec = testing::largeClipSpec(20);
  spec.width = 1280;
  spec.height = 720;
  spec.fps = 30;
  ASSERT_FALSE(testing::makeClip(clip_, spec));
  const auto busy = home() / "reverse-busy.png";
  const auto tmp = home() / "tmp";

  StandIns standIns(home());
  auto run = typeTool(standIns, "Reverse", "RepeatVC");
  ASSERT_TRUE(type(*run, "settle\ntap btn_save\nsnap " + busy.string())) << quit(*run).output;
  // The reverse is writing its copy.
  ASSERT_TRUE(becomes([&] { return holdsFile(tmp, "reversed_"); }, std::chrono::seconds(120)))
      << quit(*run).output;
  ASSERT_TRUE(type(*run, "tap btn_back\nexpect btn_upload\nscreen")) << quit(*run).output;
  // The reverse stops with its screen: its copy goes while the program runs on.
  EXPECT_TRUE(becomes([&] { return !holdsFile(tmp, "reversed_"); }, std::chrono::seconds(60)));
  Session s = quit(*run);

  EXPECT_FALSE(s.contains("covered by")) << s.output;
  EXPECT_TRUE(lastScreen(s).find("┌─ UploadVideoVC") != std::string::npos) << s.output;
  EXPECT_FALSE(s.contains("Video reversed")) << s.output;
  EXPECT_FALSE(s.contains("reverse failed")) << s.output;
  EXPECT_FALSE(s.contains("Failed to convert reversed video")) << s.output;
  EXPECT_TRUE(fs::exists(busy)) << s.output;
  keep(busy);
}

}  // namespace
