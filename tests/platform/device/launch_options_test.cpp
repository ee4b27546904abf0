/*
 * Tests the launch option parser on a table of bad arguments and on good ones in both spellings, a
 * separate value or =value, then tests checkScript on a written file, a directory and a missing
 * path inside a temporary home.
 */
#include "platform/device/launch_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_home.h"

namespace {

TEST(LaunchOptions, BadOptionsAreRefusedByNameTheFirstOneNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The last case pairs a misspelled option with a bad value, and only the misspelling is
  // reported, since it comes first.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--netwrk", "off"}, "unknown option '--netwrk'"},
      {{"--network", "maybe"}, "--network takes on or off"},
      {{"--network"}, "--network takes on or off"},
      {{"--network=sideways"}, "--network takes on or off"},
      {{"--script"}, "--script takes a file"},
      {{"--script="}, "--script takes a file"},
      {{"--quiet=yes"}, "unknown option '--quiet'"},
      {{"--netwrk", "off", "--network", "maybe"}, "unknown option '--netwrk'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(device::parseLaunchOptions(c.args).error, c.error);
  }
}

TEST(LaunchOptions, GoodOptionsInEitherSpelling) {
  auto o = device::parseLaunchOptions({"--network=off", "--script", "s.txt", "--quiet", "--window"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.network, false);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_TRUE(o.quiet);
  EXPECT_TRUE(o.window);
  EXPECT_EQ(device::parseLaunchOptions({"--network", "on"}).network, true);
  // With no --network given, network stays unset rather than false, so "not said" and "off" stay
  // apart.
  EXPECT_FALSE(device::parseLaunchOptions({}).network.has_value());
  EXPECT_TRUE(device::parseLaunchOptions({"-h"}).help);
}

TEST(LaunchOptions, TheScriptMustBeAReadableRegularFile) {
  testing::TempHome home;
  const auto script = home.path() / "first-run.txt";
  // The unnamed stream is flushed and closed at the end of this statement, before checkScript
  // looks at the file.
  std::ofstream(script) << "quit\n";
  EXPECT_EQ(device::checkScript(script.string()), "");
  EXPECT_EQ(device::checkScript(home.path().string()), "the script '" + home.path().string() + "' is not a regular file");
  const auto missing = (home.path() / "no-such-script.txt").string();
  EXPECT_EQ(device::checkScript(missing), "the script '" + missing + "' does not exist");
}

}  // namespace
