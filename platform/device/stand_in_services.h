#pragma once
// Local stand-ins for the three web services the app talks to (configuration, video search and
// link download) plus the media they point at, on 127.0.0.1 with a free port. They let a machine
// with no network run the whole app; the replies are fixtures shaped like the real services'.
// The server runs on its own thread; every member is safe to call from any thread.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace device {

class StandInServices {
 public:
  struct Options {
    std::filesystem::path fixturesDir;  // holds app_detail.json, trending.json, ...
    std::filesystem::path workDir;      // where the sample video is written
    std::string appVersion;             // echoed as the latest version, so no update is due
    std::string downloadKey = "standin-download-key";
    // Real time every reply waits before it goes out (to try the app with replies in flight).
    // stop() cuts the wait short.
    std::chrono::milliseconds replyDelay{0};
    // The configuration's download switch: 1 lets pasted links be downloaded.
    int downloadSwitch = 1;
    // Served as the latest version instead of appVersion, when not empty.
    std::string latestVersion = {};
    // The native-ad entry's count (how many slot requests make one served), when not -1.
    int nativeCount = -1;
  };

  struct Request {
    std::string method;
    std::string path;
    std::string query;  // decoded "key=value&...", without '?'
  };

  explicit StandInServices(Options options);
  ~StandInServices();
  StandInServices(const StandInServices&) = delete;
  StandInServices& operator=(const StandInServices&) = delete;

  // Reads the fixtures, makes the sample video and starts serving. False with `error` on failure.
  // Each request gets a connection of its own (no keep-alive) and a worker of its own, up to
  // kWorkers at once, so many parallel requests are answered together.
  bool start(std::string& error);
  // Stops at once: delayed replies are cut short and no idle connection holds a worker.
  void stop();

  static constexpr size_t kWorkers = 32;

  int port() const;
  std::string baseUrl() const;  // "http://127.0.0.1:PORT"
  std::vector<Request> requests() const;

  // The settings (LUMORA_* variables) that point the app's clients at this server. The video site
  // and the search engine the user has given (a LUMORA_* variable, or the settings.json of `home`)
  // are kept: only those not given are pointed here.
  std::vector<std::pair<std::string, std::string>> settingsOverrides(const std::filesystem::path& home) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The fixtures folder of the app's resources.
std::filesystem::path standInFixturesDir();

// Whether the user has pointed any service somewhere: a LUMORA_*_BASE_URL variable, or one of
// the service keys in the home folder's settings.json. Then the stand-ins stay off.
bool serviceSettingsGiven(const std::filesystem::path& home);

}  // namespace device
