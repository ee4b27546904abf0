// One program per home: the lock is refused to a second holder in another process, goes with its
// holder however that ends, is never passed on to a child, and a lock file that is not a plain
// file of its own is refused without being followed.
#include "platform/foundation/home_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/testing/temp_home.h"

extern char** environ;

namespace foundation {
namespace {

namespace fs = std::filesystem;

// A process that takes the home's lock and holds it until it is told to quit (its input pipe
// closes) or is killed.
class Holder {
 public:
  explicit Holder(const fs::path& home) {
    int report[2];
    int command[2];
    if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(command, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(report[0]);
      ::close(command[1]);
      auto lock = HomeLock::take(home);
      const char held = lock.held() ? 'y' : 'n';
      if (::write(report[1], &held, 1) != 1) ::_exit(2);
      char byte;
      while (::read(command[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(command[0]);
    quit_ = command[1];
    char held = 'n';
    held_ = pid_ > 0 && ::read(report[0], &held, 1) == 1 && held == 'y';
    ::close(report[0]);
  }
  ~Holder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      end();
    }
    if (quit_ >= 0) ::close(quit_);
  }

  bool held() const { return held_; }
  void quit() {
    ::close(quit_);
    quit_ = -1;
    end();
  }
  void kill(int sig) {
    ::kill(pid_, sig);
    end();
  }

 private:
  void end() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int quit_ = -1;
  bool held_ = false;
};

TEST(HomeLock, ASecondHolderIsRefusedUntilTheFirstHasEndedHoweverItEnds) {
  testing::TempHome home;
  const struct {
    const char* name;
    std::function<void(Holder&)> end;
  } ends[] = {
      {"quits", [](Holder& h) { h.quit(); }},
      {"SIGTERM", [](Holder& h) { h.kill(SIGTERM); }},
      {"kill -9", [](Holder& h) { h.kill(SIGKILL); }},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.name);
    Holder first(home.path());
    ASSERT_TRUE(first.held());
    auto second = HomeLock::take(home.path());
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.busy());
    EXPECT_EQ(second.problem(),
              "another Lumora is running on the home folder " + home.path().string() + ": quit it first");
    // Nor does a second process get it.
    EXPECT_FALSE(Holder(home.path()).held());

    e.end(first);
    // The file stays on disk, and does not block.
    EXPECT_TRUE(fs::is_regular_file(home.path() / kHomeLockFileName));
    auto next = HomeLock::take(home.path());
    EXPECT_TRUE(next.held()) << next.problem();
    EXPECT_TRUE(next.problem().empty());
  }
}

TEST(HomeLock, TheLockGoesWithItsHolderNotWithTheChildrenItStarts) {
  testing::TempHome home;
  pid_t child = -1;
  {
    auto lock = HomeLock::take(home.path());
    ASSERT_TRUE(lock.held());
    // A child started while the lock is held, as the browser is, outlives the lock's holder.
    const char* argv[] = {"sleep", "30", nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }
  Holder next(home.path());
  EXPECT_TRUE(next.held());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(HomeLock, ALeftoverFileIsTakenAndWhatIsNoPlainFileIsRefusedUnfollowed) {
  testing::TempHome home;
  const fs::path file = home.path() / kHomeLockFileName;
  const fs::path elsewhere = home.path() / "elsewhere";
  const struct {
    const char* name;
    std::function<void()> make;
    const char* said;  // nothing: the lock is held
  } cases[] = {
      {"a file left behind", [&] { std::ofstream(file) << "12345\n"; }, nullptr},
      {"a link to a file",
       [&] {
         std::ofstream(elsewhere) << "kept";
         fs::create_symlink(elsewhere, file);
       },
       "is a link"},
      {"a link to nothing", [&] { fs::create_symlink(elsewhere, file); }, "is a link"},
      {"a folder", [&] { fs::create_directories(file / "inside"); }, "is a folder"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    fs::remove_all(elsewhere);
    c.make();
    const auto before = fs::symlink_status(file).type();
    const bool target = fs::exists(elsewhere);
    auto lock = HomeLock::take(home.path());
    if (!c.said) {
      EXPECT_TRUE(lock.held()) << lock.problem();
      continue;
    }
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.busy());
    EXPECT_EQ(lock.problem(), "the home folder " + home.path().string() +
                                  " cannot be locked: its lock file " + kHomeLockFileName + " " + c.said);
    // Left as it was; a link's target is neither made nor changed.
    EXPECT_EQ(fs::symlink_status(file).type(), before);
    ASSERT_EQ(fs::exists(elsewhere), target);
    if (target) {
      std::ifstream in(elsewhere);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    }
  }
}

TEST(HomeLock, AHomeThatCannotBeMadeIsNamed) {
  testing::TempHome home;
  std::ofstream(home.path() / "a-file") << "not a folder";
  const struct {
    fs::path home;
    std::string said;
  } cases[] = {
      {home.path() / "a-file", " is not a folder"},
      {home.path() / "a-file" / "home", " cannot be made: Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home.string());
    auto lock = HomeLock::take(c.home);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.problem(), "the home folder " + c.home.string() + c.said);
  }
}

}  // namespace
}  // namespace foundation
