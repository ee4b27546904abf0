#include "platform/device/host_main.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/dispatch.h"
#include "platform/core/run_loop.h"
#include "platform/core/shutdown.h"
#include "platform/device/command_reader.h"
#include "platform/device/console.h"
#include "platform/device/console_output.h"
#include "platform/device/host_wiring.h"
#include "platform/device/launch_options.h"
#include "platform/device/quit_signals.h"
#include "platform/device/screen_window.h"
#include "platform/device/stand_in_services.h"
#include "platform/device/system_switches.h"
#include "platform/device/ui_screen_driver.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/home_lock.h"
#include "platform/foundation/settings.h"
#include "platform/web/chromium_engine.h"
#include "platform/ui/application.h"

namespace device {
namespace {

constexpr const char* kFallbackDelegate = "DeviceFallbackDelegate";

std::string appVersion() {
  auto version = foundation::Bundle::main().object("CFBundleShortVersionString");
  return version && version->is_string() ? version->get<std::string>() : "1.0";
}

// Real time that shutdown may take before the program leaves without cleanup.
constexpr auto kShutdownLimit = std::chrono::seconds(5);

// LUMORA_STAND_IN_REPLY_DELAY_MS: the stand-ins hold every reply this long (tries quitting with
// replies in flight).
std::chrono::milliseconds standInReplyDelay() {
  const char* value = std::getenv("LUMORA_STAND_IN_REPLY_DELAY_MS");
  if (!value || !*value) return std::chrono::milliseconds(0);
  char* end = nullptr;
  long ms = std::strtol(value, &end, 10);
  return (end && *end == '\0' && ms > 0) ? std::chrono::milliseconds(std::min(ms, 60000L)) : std::chrono::milliseconds(0);
}

}  // namespace

int hostMain(int argc, char** argv, const std::string& delegateClassName) {
  LaunchOptions options = parseLaunchOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (options.help) {
    std::cout << kLaunchUsage;
    return 0;
  }
  if (!options.error.empty()) {
    std::cerr << "lumora: " << escapeControls(options.error) << "\n" << kLaunchUsage;
    return 2;
  }
  std::unique_ptr<std::ifstream> scriptFile;
  if (options.script) {
    std::string problem = checkScript(*options.script);
    if (problem.empty()) {
      scriptFile = std::make_unique<std::ifstream>(*options.script);
      if (!*scriptFile) problem = "cannot read the script '" + *options.script + "'";
    }
    if (!problem.empty()) {
      std::cerr << "lumora: " << escapeControls(problem) << "\n";
      return 2;
    }
  }

  // One program per home, taken before anything touches the home: a second one would empty the
  // temporary folder under the first. A refused start leaves the home as it was.
  auto homeLock = foundation::HomeLock::take(foundation::homeDirectoryPath());
  if (!homeLock.held()) {
    std::cerr << "lumora: " << escapeControls(homeLock.problem()) << "\n";
    return kHomeRefusedStatus;
  }
  homeLock.holdUntilExit();

  // Before any thread starts, so every thread inherits the blocked signals.
  QuitSignals quitSignals;

  ConsoleOutput output(std::cout);
  const auto home = foundation::homeDirectory();
  // As the phone gives an app that starts: nothing of an earlier run in the temporary folder (the
  // stand-ins write their sample there after this).
  foundation::emptyTemporaryDirectory();
  output.write("Lumora device console — home folder " + home.string() + " — type 'help' for the commands");

  // With no service settings given, the app talks to local stand-ins (set before the app reads them).
  std::unique_ptr<StandInServices> standIns;
  // A settings file that cannot be read may hold real service addresses: say so, and start no
  // stand-ins in their place.
  const auto settingsProblem = foundation::settingsFileProblem();
  if (settingsProblem) {
    output.write(*settingsProblem + " The stand-in services stay off; fix or remove the file.");
  } else if (!serviceSettingsGiven(home)) {
    StandInServices::Options standInOptions{
        standInFixturesDir(), foundation::FileManager::defaultManager().temporaryDirectory().path(), appVersion(),
        "standin-download-key", standInReplyDelay()};
    // "off" (or "0") serves the configuration with the download switch off.
    const auto downloadSwitch = foundation::Settings::shared().find("standin_download_switch");
    if (downloadSwitch && (*downloadSwitch == "off" || *downloadSwitch == "0")) standInOptions.downloadSwitch = 0;
    // A later version than the installed one makes the update prompt due.
    if (auto latest = foundation::Settings::shared().find("standin_latest_version")) standInOptions.latestVersion = *latest;
    // A native count of 1 fills every native-ad slot that asks, instead of every other one.
    if (auto count = foundation::Settings::shared().find("standin_native_count")) {
      char* end = nullptr;
      const long n = std::strtol(count->c_str(), &end, 10);
      if (end != count->c_str() && *end == '\0' && n >= 0 && n <= 1000)
        standInOptions.nativeCount = static_cast<int>(n);
    }
    standIns = std::make_unique<StandInServices>(std::move(standInOptions));
    std::string error;
    if (standIns->start(error)) {
      for (const auto& [name, value] : standIns->settingsOverrides(home))
        ::setenv(name.c_str(), value.c_str(), 1);
      output.write("Stand-in services on " + standIns->baseUrl() + " (no service settings given; see README)");
    } else {
      output.write("Stand-in services could not start: " + error);
      standIns.reset();
    }
  }

  std::string delegateName = delegateClassName;
  if (!ui::Application::makeDelegate(delegateName)) {
    output.write("No app delegate class '" + delegateName +
                 "' is in this build: the app's launch steps do not run; the storyboard's first screen shows alone.");
    ui::Application::registerDelegateClass(kFallbackDelegate, [] { return std::make_shared<ui::ApplicationDelegate>(); });
    delegateName = kFallbackDelegate;
  }

  // From the first request on: the monitor's first report and every transfer see it.
  if (options.network) switchDeviceNetwork(*options.network);

  UiScreenDriver driver;
  Console console(output, driver);
  console.attachLog();
  if (options.quiet) console.setLogShown(false);
  HostWiring wiring(output);
  // Web views show real pages in one headless browser, started when the first page opens.
  auto webEngine = std::make_shared<web::ChromiumEngine>();
  web::installEngine(webEngine);
  // The browser closes (its reader thread joined, its process reaped) with the platform's threads.
  core::addShutdownStep("web browser", [webEngine](core::ShutdownDeadline deadline) {
    webEngine->shutdown(deadline);
    return !webEngine->isBrowserRunning();
  });

  std::unique_ptr<ScreenWindow> screenWindow;
  if (options.window) {
    std::string why;
    screenWindow = ScreenWindow::open(output, why);
    if (!screenWindow) output.write("--window: " + why + "; the console runs alone.");
  }

  // These run once the application main enters the loop, after launching.
  core::RunLoop::main().post([&] { console.startWatching(); });
  if (screenWindow) core::RunLoop::main().post([&] { screenWindow->start(); });

  int scriptStatus = 0;
  std::atomic<bool> mainEnded{false};
  const bool terminal = !scriptFile && ::isatty(STDIN_FILENO);
  std::unique_ptr<PipeInput> pipeInput;
  if (!scriptFile && !terminal) pipeInput = std::make_unique<PipeInput>(STDIN_FILENO);
  std::thread reader([&] {
    auto handle = [&](const std::string& line) { return console.handleLine(line); };
    auto stopRequested = [&] { return mainEnded.load(); };
    if (scriptFile) {
      scriptStatus = runScript(*scriptFile, output, handle, stopRequested);
    } else if (terminal) {
      runTerminal(output, home / "console_history", handle, stopRequested);
    } else {
      scriptStatus = runScript(pipeInput->stream(), output, handle, stopRequested);
    }
    // End of input ends the session.
    core::RunLoop::main().post([] { core::RunLoop::main().quit(); });
  });
  quitSignals.start([&output](int signal) {
    output.write(std::string("Quitting on ") + (signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP") + ".");
    core::RunLoop::main().post([] { core::RunLoop::main().quit(); });
  });

  int status = ui::applicationMain(argc > 0 ? 1 : 0, argv, std::nullopt, delegateName);

  // The shutdown order (see platform/core/shutdown.h): the console stops taking commands, the
  // platform cancels transfers, drops queued work and joins its threads, the stand-ins stop once
  // the app's connections are closed, and only then does the log leave the console.
  mainEnded = true;
  screenWindow.reset();
  console.mainLoopEnded();
  console.stopWatching();
  if (pipeInput) pipeInput->interrupt();
  output.wake();
  reader.join();
  quitSignals.stop();
  const bool stopped = core::shutdown(kShutdownLimit);
  if (standIns) standIns->stop();
  console.detachLog(false);
  const int exitStatus = status != 0 ? status : scriptStatus;
  if (!stopped) output.write("Background work did not stop in time; leaving without cleanup.");
  output.write(status == 0 ? "Lumora has quit." : "Lumora stopped with status " + std::to_string(status) + ".");
  if (!stopped) {
    // Threads still run: static destructors must not pull objects from under them.
    std::cout.flush();
    std::fflush(nullptr);
    ::_exit(exitStatus);
  }
  return exitStatus;
}

}  // namespace device
