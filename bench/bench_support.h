#pragma once
// Shared by the benchmarks: the clip folder, clips made once, and programs run in their own
// process under /usr/bin/time and waited for (blocking, no polling): their wall time, their own
// peak resident memory and the processor time they used (user and system, all their threads).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/av/testing/clip_maker.h"

extern char** environ;

namespace bench {

// LUMORA_BENCH_DIR, or a folder in the system's temporary folder.
inline std::filesystem::path benchDir() {
  const char* d = std::getenv("LUMORA_BENCH_DIR");
  std::filesystem::path dir = d ? std::filesystem::path(d) : std::filesystem::temp_directory_path() / "lumora-bench";
  std::filesystem::create_directories(dir);
  return dir;
}

// The clip `name` in the bench folder, made on first use.
inline std::filesystem::path cachedClip(const std::string& name, const testing::ClipSpec& spec) {
  std::filesystem::path p = benchDir() / name;
  if (std::filesystem::exists(p)) return p;
  std::filesystem::path tmp = p;
  tmp += ".tmp.mp4";
  if (auto err = testing::makeClip(tmp, spec)) {
    std::fprintf(stderr, "clip: %s\n", err->localizedDescription.c_str());
    std::abort();
  }
  std::filesystem::rename(tmp, p);
  return p;
}

struct ProcessResult {
  bool ok = false;
  double seconds = 0;  // wall time from spawn to exit
  double peakMB = 0;   // the program's own high-water mark
  double cpuSeconds = 0;  // user + system time of all its threads
};

struct Running {
  pid_t pid = 0;
  std::filesystem::path memFile;
  std::chrono::steady_clock::time_point start;
};

inline Running startProcess(const std::vector<std::string>& args, const std::filesystem::path& memFile) {
  // /usr/bin/time forks the program from its own small image, so the program's peak is its own.
  std::vector<std::string> all = {"/usr/bin/time", "-f", "%M %U %S", "-o", memFile.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  Running r;
  r.memFile = memFile;
  r.start = std::chrono::steady_clock::now();
  // The program's own output is not the figures.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&r.pid, "/usr/bin/time", &actions, nullptr, argv.data(), environ) != 0) r.pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

inline ProcessResult finishProcess(const Running& r) {
  ProcessResult out;
  if (r.pid == 0) return out;
  int status = 0;
  waitpid(r.pid, &status, 0);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.start).count();
  out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  double kb = 0, user = 0, sys = 0;
  std::ifstream(r.memFile) >> kb >> user >> sys;
  out.peakMB = kb / 1024.0;
  out.cpuSeconds = user + sys;
  return out;
}

inline ProcessResult runProcess(const std::vector<std::string>& args, const std::filesystem::path& memFile) {
  return finishProcess(startProcess(args, memFile));
}

inline std::vector<std::string> ffmpegArgs(std::vector<std::string> args) {
  std::vector<std::string> all = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

inline double minOf(std::vector<double> v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
inline double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline int repeats() {
  const char* r = std::getenv("LUMORA_BENCH_REPEATS");
  return r ? std::max(1, std::atoi(r)) : 3;
}

}  // namespace bench
