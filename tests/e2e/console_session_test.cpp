// End to end: the `lumora` program, a script of console commands, a private home folder and the
// stand-in services the program starts for itself.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/av/testing/clip_maker.h"
#include "platform/device/stand_in_services.h"
#include "platform/foundation/bundle.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/small_disk.h"
#include "platform/testing/temp_home.h"
#include "platform/ui/image.h"
#include "program_run.h"

namespace {

using e2e::Session;
using e2e::browserInstalled;
using e2e::kStartToHome;

class ConsoleSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program must start its own stand-ins: no service settings may leak in.
    for (const char* name : {"LUMORA_CONFIG_BASE_URL", "LUMORA_SEARCH_API_BASE_URL", "LUMORA_DOWNLOAD_API_BASE_URL"})
      ::unsetenv(name);
  }

  Session run(const std::string& script, std::vector<std::string> extraArgs = {}) {
    auto scriptFile = home_.path() / "session.txt";
    std::ofstream(scriptFile) << script;
    std::vector<std::string> args = {"--script", scriptFile.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return start(args);
  }

  // Runs the program with exactly these arguments. A hung program is killed after a minute and
  // the test shows its output.
  Session start(std::vector<std::string> args) {
    args.insert(args.begin(), LUMORA_PROGRAM);
    e2e::ProgramRun program(std::move(args), {"LUMORA_HOME=" + home_.path().string()});
    EXPECT_TRUE(program.started()) << "cannot start " << LUMORA_PROGRAM;
    program.closeInput();
    Session session = program.finish(std::chrono::seconds(60));
    EXPECT_FALSE(session.timedOut) << session.report();
    return session;
  }

  ::testing::TempHome home_;
};

TEST_F(ConsoleSession, LaunchesOnStandInsAndShowsTheFirstScreen) {
  Session s = run(
      "network on\n"
      "expect SplashVC\n"
      "screen\n"
      "tree\n"
      "help\n"
      "quit\n");
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.contains("Stand-in services on http://127.0.0.1:")) << s.output;
  EXPECT_TRUE(s.inOrder("> expect SplashVC", "> screen")) << s.output;
  EXPECT_TRUE(s.contains("┌─ SplashVC")) << s.output;
  EXPECT_TRUE(s.contains("Lumora has quit.")) << s.output;
}

TEST_F(ConsoleSession, SnapDrawsTheFirstScreenAtThePhonesSize) {
  const auto file = home_.path() / "first.png";
  // A fresh run: the splash, with the notification question over it, once its name and the question's dim
  // have come in (a busy machine may reach the question before they finish).
  Session s = run("network on\nexpect SplashVC\nexpect Notifications\nsettle\nsnap " + file.string() + "\nquit\n");
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.contains("snapped " + file.string() + " (1170 x 2532 pixels)")) << s.output;
  std::ifstream in(file, std::ios::binary);
  const ui::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = ui::Image::fromData(bytes, 3);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (ui::Size{390, 844}));
  const auto at = [&](double x, double y) { return image->pixelColor(static_cast<int>(x * 3), static_cast<int>(y * 3)); };
  const auto near = [](ui::Color a, ui::Color b) {
    return std::abs(a.r - b.r) < 0.01 && std::abs(a.g - b.g) < 0.01 && std::abs(a.b - b.b) < 0.01;
  };
  // The alert dims the screen by a fifth: the accent-coloured logo's corners (beside the spinner, whose
  // knob turns round its middle), the white around it.
  const ui::Color accent = ui::Color::rgb255(124, 77, 255);
  const ui::Color dimmed(accent.r * 0.8, accent.g * 0.8, accent.b * 0.8, 1);
  EXPECT_TRUE(near(at(110, 277), dimmed)) << at(110, 277).r << " " << at(110, 277).g << " " << at(110, 277).b;
  EXPECT_TRUE(near(at(270, 285), dimmed));
  EXPECT_TRUE(near(at(20, 100), ui::Color(0.8, 0.8, 0.8, 1)));
  // The question's panel in the middle, its buttons in the system blue.
  EXPECT_TRUE(near(at(70, 380), ui::Color(0.97, 0.97, 0.97, 1)));
  int blue = 0;
  for (double x = 60; x < 330; x += 1.0 / 3)
    for (double y = 420; y < 490; y += 1.0 / 3) blue += near(at(x, y), ui::Color::systemBlue()) ? 1 : 0;
  EXPECT_GT(blue, 100);
}

TEST_F(ConsoleSession, NetworkOffShowsTheNoInternetScreenAndOnHidesIt) {
  Session s = run(
      "expect SplashVC\n"
      "network off\n"
      "expect InternetVC\n"
      "network on\n"
      "wait 1\n"
      "screen\n"
      "quit\n",
      {"--network", "on"});
  ASSERT_FALSE(s.contains("No app delegate class")) << "the program was built without its app delegate";
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.inOrder("> network off", "InternetVC")) << s.output;
  // After the network is back the top screen is no longer the no-internet screen.
  auto last = s.output.rfind("> screen");
  ASSERT_NE(last, std::string::npos) << s.output;
  auto top = s.output.find("┌─ ", last);
  ASSERT_NE(top, std::string::npos) << s.output;
  EXPECT_EQ(s.output.substr(top, s.output.find('\n', top) - top).find("InternetVC"), std::string::npos) << s.output;
}

TEST_F(ConsoleSession, AFailingCommandStopsTheScriptWithNonZeroStatus) {
  Session s = run(
      "tpa btn_search\n"
      "screen\n");
  EXPECT_EQ(s.status, 1) << s.output;
  EXPECT_TRUE(s.contains("error: unknown command 'tpa'; did you mean 'tap'?")) << s.output;
  EXPECT_FALSE(s.contains("> screen")) << s.output;

  Session missing = run("tap no_such_button_anywhere\n");
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_TRUE(missing.contains("error: ")) << missing.output;
}

// A first run through the start-up screens to Home, answering its prompts.
constexpr const char* kFirstRunToHome =
      "expect OnboardVC\n"
      "allow\n"
      // An answered question makes the app active again: its app-open screen comes and goes.
      "expect OnboardVC\n"
      "tap Next\n"
      "tap \"Get Started\"\n"
      "expect PolicyVC\n"
      "tap btn_privacy\n"
      "tap btn_terms\n"
      "tap Continue\n"
      "expect HomeVC\n"
      "expect \"permission: tracking\" 10\n"
      "allow\n"
      "expect HomeVC\n";

// The whole offline road in one session: a fresh install pastes a link, downloads its video into
// the photo library, opens the editor, picks that video (the newest), trims it and saves: two
// videos in the library.
TEST_F(ConsoleSession, DownloadsAPastedLinkThenTrimsItIntoThePhotoLibrary) {
  Session s = run(std::string(kFirstRunToHome) +
      "paste https://www.youtube.com/watch?v=standin\n"
      "tap btn_paste\n"
      "tap btn_search\n"
      "expect DownloadVC\n"
      "tap btn_download\n"
      "expect \"Would Like to Access Your Photos\"\n"
      "allow\n"
      "expect \"Saved successfully!\"\n"
      "tab Editing\n"
      "expect EditingVC\n"
      "tap Trim\n"
      "expect UploadVideoVC\n"
      "tap btn_upload\n"
      "expect \"pick FILE\"\n"
      "pick 0\n"
      "expect TrimVC\n"
      "tap btn_save\n"
      "expect \"Video saved successfully!\"\n"
      "tap OK\n"
      "quit\n",
      {"--network", "on"});
  ASSERT_FALSE(s.contains("No app delegate class")) << "the program was built without its app delegate";
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.contains("Trimmed video exported to: ")) << s.output;
  std::vector<std::filesystem::path> videos;
  for (const auto& entry : std::filesystem::directory_iterator(home_.path() / "Photos"))
    if (entry.is_regular_file()) videos.push_back(entry.path());
  ASSERT_EQ(videos.size(), 2u) << s.output;
  for (const auto& video : videos) {
    auto info = testing::inspectClip(video);
    ASSERT_TRUE(info) << video;
    EXPECT_GT(info->videoDuration, 0.5);
  }
}

// Damaged files in the home folder: the program starts, says what it found and where, and keeps
// what was there.
TEST_F(ConsoleSession, DamagedHomeFilesAreNamedAndNeverStopTheLaunch) {
  const auto settings = home_.path() / "settings.json";
  const auto defaults = home_.path() / "Library" / "Preferences" / "defaults.json";
  const struct {
    const char* name;
    bool settingsFolder;
    const char* settingsText;  // nothing: no settings file
    bool defaultsFolder;
    const char* defaultsText;
    std::vector<std::string> said;
    bool standIns;
  } cases[] = {
      {"malformed settings with a real address", false, R"({"config_base_url":"https://config.example.com")",
       false, nullptr,
       {"The settings file " + settings.string() + " could not be read: it is not valid JSON. The stand-in "
        "services stay off; fix or remove the file."},
       false},
      {"settings is a folder", true, nullptr, false, nullptr,
       {"The settings file " + settings.string() + " could not be read: it is a folder, not a file."},
       false},
      {"defaults is a folder", false, nullptr, true, nullptr,
       {"UserDefaults: " + defaults.string() + " could not be read (it is a folder, not a file); it was kept as "
        "defaults.damaged-"},
       true},
      {"defaults is an array", false, nullptr, false, "[true]",
       {"UserDefaults: " + defaults.string() + " could not be read (it does not hold a set of keys); it was kept as "
        "defaults.damaged-"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(settings);
    std::filesystem::remove_all(defaults.parent_path());
    std::filesystem::create_directories(defaults.parent_path());
    if (c.settingsFolder) std::filesystem::create_directories(settings);
    if (c.settingsText) std::ofstream(settings) << c.settingsText;
    if (c.defaultsFolder) std::filesystem::create_directories(defaults);
    if (c.defaultsText) std::ofstream(defaults) << c.defaultsText;

    // The wait lets the launch, which reads the defaults, run before the session ends.
    Session s = run("wait 1\nquit\n", {"--network", "off"});
    EXPECT_EQ(s.status, 0) << s.output;
    EXPECT_TRUE(s.contains("Lumora has quit.")) << s.output;
    for (const auto& line : c.said) EXPECT_TRUE(s.contains(line)) << s.output;
    EXPECT_EQ(s.contains("Stand-in services on "), c.standIns) << s.output;
    EXPECT_TRUE(std::filesystem::exists(settings) || !(c.settingsFolder || c.settingsText));
    if (c.defaultsFolder || c.defaultsText) {
      size_t kept = 0;
      for (const auto& entry : std::filesystem::directory_iterator(defaults.parent_path()))
        kept += entry.path().filename().string().rfind("defaults.damaged-", 0) == 0;
      EXPECT_EQ(kept, 1u);
    }
  }
}

// Every bad option is read in-process (LaunchOptions tests); here the program itself leaves with
// status 2, names the first bad option and starts nothing.
TEST_F(ConsoleSession, BadOptionsAreRefusedByName) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--netwrk", "off", "--network", "maybe"}, "lumora: unknown option '--netwrk'"},
      {{"--script", "no-such-script.txt"}, "lumora: the script 'no-such-script.txt' does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    Session s = start(c.args);
    EXPECT_EQ(s.status, 2) << s.output;
    EXPECT_TRUE(s.contains(c.message)) << s.output;
    EXPECT_FALSE(s.contains("Lumora device console")) << s.output;  // nothing started
  }
}

TEST_F(ConsoleSession, OutOfRangeWaitIsRefused) {
  Session s = run("wait 1e10\nscreen\n");
  EXPECT_EQ(s.status, 1) << s.output;
  EXPECT_TRUE(s.contains("error: seconds must be a number from 0 to 600, not '1e10'")) << s.output;
  EXPECT_FALSE(s.contains("> screen")) << s.output;
}

// The README's first-run script, read from the README itself so the two cannot drift apart.
TEST_F(ConsoleSession, TheReadmesFirstRunScriptRunsAsWritten) {
  std::ifstream readme(LUMORA_SOURCE_DIR "/README.md");
  ASSERT_TRUE(readme) << "README.md not found";
  std::string line, script;
  bool inScript = false;
  while (std::getline(readme, line)) {
    if (line == "# first-run.txt") inScript = true;
    else if (inScript && line.rfind("```", 0) == 0) break;
    if (inScript) script += line + "\n";
  }
  ASSERT_NE(script.find("quit"), std::string::npos) << script;

  Session s = run(script, {"--quiet"});
  ASSERT_FALSE(s.contains("No app delegate class")) << "the program was built without its app delegate";
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.inOrder("┌─ OnboardVC", "┌─ PolicyVC")) << s.output;
  EXPECT_TRUE(s.inOrder("│ button btn_terms [x]", "┌─ HomeVC — Home")) << s.output;
  EXPECT_TRUE(s.contains("┌─ SettingVC — Settings")) << s.output;
  EXPECT_FALSE(s.contains("log: ")) << s.output;  // --quiet
  EXPECT_TRUE(s.contains("Lumora has quit.")) << s.output;
}

// The policies were accepted on an earlier run, so the splash goes straight to the tabs.
void acceptPoliciesEarlier(const std::filesystem::path& home) {
  std::filesystem::create_directories(home / "Library" / "Preferences");
  std::ofstream(home / "Library" / "Preferences" / "defaults.json") << R"({"isLogin": true})";
}

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ConsoleSession, PastedLinkIsDownloadedIntoThePhotoLibrary) {
  acceptPoliciesEarlier(home_.path());
  Session s = run(std::string(kStartToHome) +
                  "paste https://www.youtube.com/watch?v=standin\n"
                  "tap btn_paste\n"
                  "tap btn_search\n"
                  "expect DownloadVC\n"
                  "tap btn_download\n"
                  "expect permission: photos\n"
                  "allow\n"
                  "expect Saved successfully!\n"
                  "wait 2\n"
                  "tab 1\n"
                  "expect TrendingVC\n"
                  "wait 2\n"
                  "screen\n"
                  "quit\n",
                  {"--network", "on"});
  ASSERT_FALSE(s.contains("No app delegate class")) << "the program was built without its app delegate";
  EXPECT_EQ(s.status, 0) << s.output;
  auto documents = e2e::filesIn(home_.path() / "Documents");
  auto photos = e2e::filesIn(home_.path() / "Photos");
  ASSERT_EQ(documents.size(), 1u) << s.output;
  ASSERT_EQ(photos.size(), 1u) << s.output;
  EXPECT_EQ(bytesOf(documents[0]), bytesOf(photos[0]));
  // Trending lists the stand-in videos (in the order their channel requests end).
  EXPECT_TRUE(s.inOrder("> screen", "list table_trending: rows [0]")) << s.output;
  EXPECT_TRUE(s.inOrder("> screen", " of 11")) << s.output;
  EXPECT_TRUE(s.inOrder("> screen", " views | ")) << s.output;

  // The next run on the same home remembers every answer, as the phone's settings do.
  Session again = run("wait 5\n"
                      "expect HomeVC\n"
                      "paste https://www.youtube.com/watch?v=standin\n"
                      "tap btn_paste\n"
                      "tap btn_search\n"
                      "expect DownloadVC\n"
                      // Rows of one name, by position and by the text they show.
                      "tap btn_selectHD 2\n"
                      "tap \"SD 480p\"\n"
                      "tap btn_download\n"
                      "expect Saved successfully!\n"
                      "quit\n",
                      {"--network", "on"});
  EXPECT_EQ(again.status, 0) << again.output;
  // Without the photo question (whose answer brings the app-open screen over the sheet) the
  // percentage shows as it climbs.
  EXPECT_TRUE(again.inOrder("> tap btn_download", "%\"")) << again.output;
  EXPECT_FALSE(again.contains("permission:")) << again.output;
  EXPECT_EQ(e2e::filesIn(home_.path() / "Photos").size(), 2u) << again.output;
}

// A FIFO where a home file should be is a damaged file: the launch never waits to read it. The
// defaults are kept aside with one line and the app starts from them; settings.json is named and
// its keys are not read.
TEST_F(ConsoleSession, AFifoInPlaceOfAHomeFileNeverHoldsTheLaunch) {
  const auto settings = home_.path() / "settings.json";
  const auto defaults = home_.path() / "Library" / "Preferences" / "defaults.json";
  const struct {
    std::filesystem::path fifo;
    std::string said;
  } cases[] = {
      {defaults, "UserDefaults: " + defaults.string() + " could not be read (it is not a regular file); it was kept as "
                 "defaults.damaged-"},
      {settings, "The settings file " + settings.string() + " could not be read: it is not a regular file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo.filename().string());
    std::filesystem::remove_all(home_.path() / "Library");
    std::filesystem::remove(settings);
    std::filesystem::create_directories(c.fifo.parent_path());
    ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0600), 0);
    // The wait lets the launch, which reads the defaults, run before the session ends.
    Session s = run("wait 1\nscreen\nquit\n", {"--network", "on"});
    EXPECT_EQ(s.status, 0) << s.output;
    EXPECT_TRUE(s.contains("Lumora has quit.")) << s.output;
    EXPECT_TRUE(s.inOrder("> screen", "┌─ SplashVC")) << s.output;  // the first screen, as on any start
    const auto said = s.output.find(c.said);
    EXPECT_NE(said, std::string::npos) << s.output;
    EXPECT_EQ(s.output.find(c.said, said + 1), std::string::npos) << s.output;  // once
  }
}

// A defaults file that claims to be empty but never ends (a link to a /proc file) is read only up
// to its bound: the launch says so once, keeps the link aside and starts from the defaults.
TEST_F(ConsoleSession, ADefaultsFileWithoutEndIsReadWithinItsBoundAndNamedOnce) {
  const auto defaults = home_.path() / "Library" / "Preferences" / "defaults.json";
  std::filesystem::create_directories(defaults.parent_path());
  std::filesystem::create_symlink("/proc/self/pagemap", defaults);
  const std::string said =
      "UserDefaults: " + defaults.string() +
      " could not be read (it is larger than 16777216 bytes); it was kept as defaults.damaged-";
  e2e::ProgramRun program({LUMORA_PROGRAM, "--network", "off"}, {"LUMORA_HOME=" + home_.path().string()});
  ASSERT_TRUE(program.started());
  EXPECT_TRUE(program.readUntil(said, std::chrono::seconds(60)));
  program.closeInput();
  Session s = program.finish(std::chrono::seconds(60));
  EXPECT_FALSE(s.timedOut) << s.report();
  EXPECT_EQ(s.status, 0) << s.output;
  const auto at = s.output.find(said);
  ASSERT_NE(at, std::string::npos) << s.output;
  EXPECT_EQ(s.output.find(said, at + 1), std::string::npos) << s.output;  // once
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(defaults.parent_path()))
    if (entry.path().filename().string().rfind("defaults.damaged-", 0) == 0) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u) << s.output;
  EXPECT_TRUE(std::filesystem::is_symlink(kept[0])) << kept[0];
}

// Home files linked to the program's own memory: a regular file by its look whose first read
// fails. Each line names that cause, once.
TEST_F(ConsoleSession, HomeFilesLinkedToTheProcessMemoryAreNamedWithTheirCause) {
  const auto settings = home_.path() / "settings.json";
  const auto defaults = home_.path() / "Library" / "Preferences" / "defaults.json";
  std::filesystem::create_directories(defaults.parent_path());
  std::filesystem::create_symlink("/proc/self/mem", settings);
  std::filesystem::create_symlink("/proc/self/mem", defaults);
  // The wait lets the launch, which reads the defaults, run before the session ends.
  Session s = run("wait 1\nquit\n", {"--network", "off"});
  EXPECT_EQ(s.status, 0) << s.output;
  for (const std::string& said :
       {"The settings file " + settings.string() +
            " could not be read: reading it fails with “Input/output error”. The stand-in services stay "
            "off; fix or remove the file.\n",
        "UserDefaults: " + defaults.string() +
            " could not be read (reading it fails with “Input/output error”); it was kept as "
            "defaults.damaged-"}) {
    const auto at = s.output.find(said);
    EXPECT_NE(at, std::string::npos) << said << "\n" << s.output;
    EXPECT_EQ(s.output.find(said, at + 1), std::string::npos) << s.output;  // once
  }
  EXPECT_FALSE(s.contains("Stand-in services on ")) << s.output;
}

// A link request that fails (the download service's port is closed) stops the loader and says
// why in an alert, well within the request's time-out.
TEST_F(ConsoleSession, AFailedLinkRequestStopsTheLoaderAndTellsTheUser) {
  // The program's own version as the latest one, so no update prompt takes the link to a web search.
  const auto version = foundation::Bundle::main().object("CFBundleShortVersionString");
  device::StandInServices standIns(device::StandInServices::Options{
      device::standInFixturesDir(), home_.path() / "stand-in", version && version->is_string() ? version->get<std::string>() : "1.0",
      "standin-download-key"});
  std::string error;
  ASSERT_TRUE(standIns.start(error)) << error;
  std::vector<std::string> env = {"LUMORA_HOME=" + home_.path().string()};
  const std::string closed = "http://127.0.0.1:" + std::to_string(::testing::LoopbackServer::unusedPort());
  for (const auto& [name, value] : standIns.settingsOverrides(home_.path()))
    env.push_back(name + "=" + (name == "LUMORA_DOWNLOAD_API_BASE_URL" ? closed : value));
  acceptPoliciesEarlier(home_.path());
  auto scriptFile = home_.path() / "session.txt";
  std::ofstream(scriptFile) << kStartToHome
                            << "paste https://www.youtube.com/watch?v=standin\n"
                               "tap btn_paste\n"
                               "tap btn_search\n"
                               "expect \"Could not connect to the server.\" 10\n"
                               "tap OK\n"
                               "screen\n"
                               "quit\n";
  e2e::ProgramRun program({LUMORA_PROGRAM, "--script", scriptFile.string(), "--network", "on"}, env);
  ASSERT_TRUE(program.started());
  program.closeInput();
  Session s = program.finish(std::chrono::seconds(60));
  standIns.stop();
  ASSERT_FALSE(s.timedOut) << s.report();
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.contains("log: Error Could not connect to the server.")) << s.output;
  EXPECT_TRUE(s.contains("alert \"Error\": \"Could not connect to the server.\"")) << s.output;
  EXPECT_FALSE(s.contains("DownloadVC")) << s.output;
  // Once told, the loader is gone from the screen.
  const auto last = s.output.rfind("> screen");
  ASSERT_NE(last, std::string::npos) << s.output;
  EXPECT_EQ(s.output.find("loader img_loader", last), std::string::npos) << s.output;
}

// The photo library on a disk too small for the trimmed copy: the alert names the full disk and
// the export does not stay behind in the temporary folder.
TEST_F(ConsoleSession, AFullPhotoLibraryDuringAnExportSaysSoAndLeavesNoCopy) {
  if (!testing::SmallDisk::available()) GTEST_SKIP() << "mounting a small disk needs root";
  acceptPoliciesEarlier(home_.path());
  const auto clip = home_.path() / "clip.mp4";
  ASSERT_FALSE(testing::makeClip(clip, testing::largeClipSpec(2)));
  ASSERT_GT(std::filesystem::file_size(clip), 8192u);
  const auto photos = home_.path() / "Photos";
  auto disk = std::make_unique<testing::SmallDisk>(photos);
  ASSERT_TRUE(disk->mounted());
  Session s = run(std::string(kStartToHome) +
                  "tab Editing\n"
                  "expect EditingVC\n"
                  "tap Trim\n"
                  "expect UploadVideoVC\n"
                  "tap btn_upload\n"
                  "expect \"permission: photos\"\n"
                  "allow\n"
                  "expect \"pick FILE\"\n"
                  "pick " + clip.string() + "\n"
                  "expect TrimVC\n"
                  "tap btn_save\n"
                  "expect \"Failed to save video: No space left on device\" 120\n"
                  "tap OK\n"
                  "quit\n",
                  {"--network", "on"});
  disk.reset();
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_FALSE(s.contains("Invalid data")) << s.output;
  EXPECT_TRUE(e2e::filesIn(photos).empty()) << s.output;
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "tmp" / "myTrimmedVideo.mp4")) << s.output;
}

// One program per home: a second one on the same home says so in one line and leaves without
// touching it, while the first keeps what it put in the temporary folder and goes on answering.
// Once the first has ended, by quitting or by kill -9, the next one starts.
TEST_F(ConsoleSession, ASecondProgramOnTheSameHomeIsRefusedAndTheFirstKeepsItsFiles) {
  const std::vector<std::string> env = {"LUMORA_HOME=" + home_.path().string()};
  e2e::ProgramRun first({LUMORA_PROGRAM, "--network", "off"}, env);
  ASSERT_TRUE(first.started());
  // Its start has emptied the temporary folder: what lies there from now on is its own.
  ASSERT_TRUE(first.readUntil("Lumora device console", std::chrono::seconds(60)));
  const auto mine = home_.path() / "tmp" / "export-in-progress.mp4";
  std::ofstream(mine) << "half an export";

  Session second = start({"--network", "off"});
  EXPECT_EQ(second.status, 3) << second.output;
  EXPECT_EQ(second.output,
            "lumora: another Lumora is running on the home folder " + home_.path().string() + ": quit it first\n");
  EXPECT_TRUE(std::filesystem::exists(mine));

  ASSERT_TRUE(first.send("screen\nquit\n"));
  Session firstEnd = first.finish(std::chrono::seconds(60));
  ASSERT_FALSE(firstEnd.timedOut) << firstEnd.report();
  EXPECT_EQ(firstEnd.status, 0) << firstEnd.output;
  EXPECT_TRUE(firstEnd.inOrder("> screen", "┌─ ")) << firstEnd.output;
  EXPECT_TRUE(std::filesystem::exists(mine));

  e2e::ProgramRun killed({LUMORA_PROGRAM, "--network", "off"}, env);
  ASSERT_TRUE(killed.readUntil("Lumora device console", std::chrono::seconds(60))) << killed.finish({}).report();
  EXPECT_FALSE(std::filesystem::exists(mine));  // its start emptied the folder, as every start does
  killed.signal(SIGKILL);
  EXPECT_EQ(killed.finish(std::chrono::seconds(60)).status, 128 + SIGKILL);

  Session next = run("screen\nquit\n", {"--network", "off"});
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_TRUE(next.contains("Lumora has quit.")) << next.output;
}

// A signal while `expect` waits quits the program as from anywhere else: no expectation failed,
// so no timeout is claimed and the status is 0.
TEST_F(ConsoleSession, ASignalWhileExpectWaitsIsNoFailedExpectation) {
  auto scriptFile = home_.path() / "session.txt";
  std::ofstream(scriptFile) << "expect NeverOnAnyScreen 60\nscreen\n";
  e2e::ProgramRun program({LUMORA_PROGRAM, "--script", scriptFile.string(), "--network", "off"},
                          {"LUMORA_HOME=" + home_.path().string()});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.readUntil("> expect NeverOnAnyScreen", std::chrono::seconds(60)));
  program.signal(SIGTERM);
  Session s = program.finish(std::chrono::seconds(60));
  ASSERT_FALSE(s.timedOut) << s.report();
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.contains("Quitting on SIGTERM.")) << s.output;
  EXPECT_FALSE(s.contains("error: expected")) << s.output;
  EXPECT_FALSE(s.contains("> screen")) << s.output;
}

TEST_F(ConsoleSession, LinkOpensAWebSearchWhenDownloadsAreOffOrOnAnIPad) {
  for (const char* setting : {"LUMORA_STANDIN_DOWNLOAD_SWITCH=off", "LUMORA_DEVICE_MODEL=iPad"}) {
    SCOPED_TRACE(setting);
    std::string name(setting);
    const auto eq = name.find('=');
    ::setenv(name.substr(0, eq).c_str(), name.substr(eq + 1).c_str(), 1);
    // Each run starts as a fresh install whose policies were accepted.
    std::filesystem::remove_all(home_.path() / "Library");
    acceptPoliciesEarlier(home_.path());
    Session s = run(std::string(kStartToHome) +
                    "type tf_search https://www.youtube.com/watch?v=standin\n"
                    "return\n"
                    "expect WebVC\n"
                    "back\n"
                    "expect HomeVC\n"
                    "quit\n",
                    {"--network", "on"});
    ::unsetenv(name.substr(0, eq).c_str());
    ASSERT_FALSE(s.contains("No app delegate class")) << "the program was built without its app delegate";
    EXPECT_EQ(s.status, 0) << s.output;
    EXPECT_FALSE(s.contains("DownloadVC")) << s.output;
  }
}

// The player's position text in the screen printed by each `screen` command, in order.
std::vector<std::string> positionsOnScreenCommands(const std::string& output) {
  std::vector<std::string> found;
  const std::string command = "> screen\n";
  const std::string label = "lbl_currentTime: \"";
  for (size_t at = output.find(command); at != std::string::npos; at = output.find(command, at + 1)) {
    size_t end = output.find("\n└", at);
    size_t text = output.find(label, at);
    if (text == std::string::npos || text > end) continue;
    text += label.size();
    found.push_back(output.substr(text, output.find('"', text) - text));
  }
  return found;
}

// Offline, on the stand-ins: a trending row opens the player on the stand-in watch page, whose
// position moves and which the play button pauses; the Shorts tab shows the feed's caption.
TEST_F(ConsoleSession, PlayerAndShortsFeedRunRealPagesOnTheStandIns) {
  if (!browserInstalled()) {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "no browser installed (chromium-headless-shell)";
    GTEST_SKIP() << "no browser installed (chromium-headless-shell)";
  }
  Session s = run(std::string(kFirstRunToHome) +
      "tab Trending\n"
      "expect \" views | \" 20\n"
      "select table_trending 0\n"
      "expect \"Stand-in video\" 60\n"
      // The controls fade out 5 s after the player opens; a tap on the player brings them back.
      "wait 6\n"
      "tap playerView\n"
      // The position shows while the controls do (5 s after the tap); the clip loops every 6 s.
      "expect 00:0 10\n"
      // Paused, the position holds; played again, it moves on. The button shows the page's answer,
      // so the readings start once the page has paused, however late a loaded machine lets it.
      "tap btn_play\n"
      "expect \"btn_play (play.fill)\" 10\n"
      "wait 1.5\n"
      "screen\n"
      "wait 1.5\n"
      "screen\n"
      "tap btn_play\n"
      "expect \"btn_play (pause.fill)\" 10\n"
      "wait 3\n"
      // However long a loaded machine took, a tap shows the controls again for the reading: away
      // from the middle, where the play button lies while they show.
      "tap playerView at 300,40\n"
      "screen\n"
      "tap btn_dismiss\n"
      "tab Shorts\n"
      "expect \"Stand-in short\" 60\n"
      "expect \"#lumora #offline\" 10\n"
      // The counts come in their own report, after the caption.
      "expect lbl_comments: \"1,234\" 10\n"
      "quit\n",
      {"--quiet"});
  ASSERT_FALSE(s.contains("No app delegate class")) << "the program was built without its app delegate";
  EXPECT_EQ(s.status, 0) << s.output;
  EXPECT_TRUE(s.contains("web page webView: http://127.0.0.1:")) << s.output;
  EXPECT_TRUE(s.inOrder("> tap btn_play", "┌─ ShortsVC")) << s.output;
  const auto positions = positionsOnScreenCommands(s.output);
  ASSERT_EQ(positions.size(), 3u) << s.output;
  EXPECT_EQ(positions[0], positions[1]) << s.output;
  EXPECT_NE(positions[1], positions[2]) << s.output;
  EXPECT_TRUE(s.contains("label lbl_comments: \"1,234\"")) << s.output;
  EXPECT_TRUE(s.contains("Lumora has quit.")) << s.output;
}

}  // namespace
