// The browser's process without a browser: which program is started, and which profile folders
// a new start clears away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/temp_home.h"
#include "platform/web/browser_process.h"

namespace web {
namespace {

namespace fs = std::filesystem;

class BrowserProcessTest : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& text, bool executable = true) {
    const fs::path path = home_.path() / name;
    std::ofstream(path) << text;
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }

  ::testing::TempHome home_;
};

// The distribution's one-line wrapper waits for the browser and would report its death by a
// signal as an exit status: the browser is started directly instead.
TEST_F(BrowserProcessTest, AOneLineWrapperIsSeenThrough) {
  const fs::path browser = write("browser-binary", "\x7f" "ELF not really");
  const struct {
    const char* name;
    std::string text;
    bool resolved;
  } cases[] = {
      {"debian's wrapper", "#!/bin/sh -e\n\n" + browser.string() + " \"$@\"\n", true},
      {"with exec and a comment", "#!/bin/sh\n# the headless shell\nexec " + browser.string() + " \"$@\"\n", true},
      {"two commands", "#!/bin/sh\nexport A=1\n" + browser.string() + " \"$@\"\n", false},
      {"other arguments", "#!/bin/sh\n" + browser.string() + " --flag \"$@\"\n", false},
      {"a relative program", "#!/bin/sh\nbrowser-binary \"$@\"\n", false},
      {"a program that is not there", "#!/bin/sh\n/nowhere/browser \"$@\"\n", false},
      {"not a script", "\x7f" "ELF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path wrapper = write("wrapper", c.text);
    EXPECT_EQ(BrowserProcess::resolveWrapper(wrapper), c.resolved ? browser : wrapper);
  }
}

// A profile folder whose program has ended (it crashed) is removed by the next start; one of a
// program still running, or not of the browser's owner, stays.
TEST_F(BrowserProcessTest, ProfilesOfEndedProgramsAreRemoved) {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const fs::path parent = home_.path() / "profiles";
  const fs::path stale = parent / ("lumora-browser-" + std::to_string(ended) + "-a1b2c3");
  const fs::path live = parent / ("lumora-browser-" + std::to_string(::getppid()) + "-d4e5f6");
  const fs::path unnamed = parent / "lumora-browser-g7h8i9";
  const fs::path other = parent / ("someone-" + std::to_string(ended) + "-x");
  for (const auto& folder : {stale, live, unnamed, other}) fs::create_directories(folder / "Default");
  std::ofstream(stale / "Default" / "Cookies") << "session=1";

  BrowserProcess::removeStaleProfiles(parent, ::geteuid() + 1);  // another owner: nothing goes
  EXPECT_TRUE(fs::exists(stale));
  BrowserProcess::removeStaleProfiles(parent, ::geteuid());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(unnamed));
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
}  // namespace web
