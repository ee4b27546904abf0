/*
 * Table-driven tests of the console's line parser and its name-matching helpers. Each ParseCase
 * pairs an input line with one of three outcomes: the command name and normalised arguments
 * parseCommand should produce, a fragment of the single-line error it should report, or neither,
 * for blank and comment lines. Further tests check that every command table entry's help example
 * parses back to that command. They also check that closestMatch suggests near names regardless of
 * case and refuses far ones, and that splitWords keeps quoted blanks.
 */
#include "platform/device/command.h"

#include <gtest/gtest.h>

namespace device {
namespace {

struct ParseCase {
  const char* line;
  const char* name;  // nullptr: no command
  // Checked only when errorFragment is null; it must then equal the parsed command's arguments
  // exactly.
  std::vector<std::string> args;
  // When set, name and args are ignored and the line must fail with an error holding this text.
  const char* errorFragment;  // nullptr: no error
};

TEST(CommandParse, Table) {
  // The rows fix the normalisation. Command names and keywords such as at, up, down and off are
  // lowercased, and unquoted trailing words join into one name. Defaults are filled in: select
  // with one number gets row section "0" first, scroll gets 1 page, and expect and settle get 20
  // seconds. A name followed by a number yields three arguments: the name, the number and the
  // whole original text.
  const std::vector<ParseCase> cases = {
      {"tap btn_search", "tap", {"btn_search"}, nullptr},
      {"  TAP   Download Now  ", "tap", {"Download Now"}, nullptr},
      {"tap \"OK\"", "tap", {"OK"}, nullptr},
      {"tap btn_selectHD 2", "tap", {"btn_selectHD", "2", "btn_selectHD 2"}, nullptr},
      {"tap \"SD 480p\"", "tap", {"SD 480p"}, nullptr},
      {"tap \"Step two\" 0", "tap", {"Step two", "0", "\"Step two\" 0"}, nullptr},
      {"tap SD 480p", "tap", {"SD 480p"}, nullptr},
      {"tap Page 2 of 3", "tap", {"Page 2 of 3"}, nullptr},
      {"tap webView at 120,80", "tap", {"webView", "at", "120", "80"}, nullptr},
      {"tap webView AT 12.5, 0", "tap", {"webView", "at", "12.5", "0"}, nullptr},
      {"tap webView at 120", nullptr, {}, "the point must be X,Y"},
      {"tap webView at left,top", nullptr, {}, "the point must be X,Y"},
      {"type tf_search https://example.com/v?id=1 ", "type", {"tf_search", "https://example.com/v?id=1"}, nullptr},
      {"type \"Search here\" two words", "type", {"Search here", "two words"}, nullptr},
      {"type tf_search", "type", {"tf_search", ""}, nullptr},
      {"select table_trending 3", "select", {"table_trending", "0", "3"}, nullptr},
      {"select table_trending 1:2", "select", {"table_trending", "1", "2"}, nullptr},
      {"select table_trending [4]", "select", {"table_trending", "0", "4"}, nullptr},  // as printed
      {"select table_trending [1:2]", "select", {"table_trending", "1", "2"}, nullptr},
      {"scroll table_trending down", "scroll", {"table_trending", "down", "1"}, nullptr},
      {"scroll scrollView UP 2.5", "scroll", {"scrollView", "up", "2.5"}, nullptr},
      {"tab 2", "tab", {"2"}, nullptr},
      {"tab Trending", "tab", {"Trending"}, nullptr},
      {"tab \"Home\"", "tab", {"Home"}, nullptr},
      {"wait 600", "wait", {"600"}, nullptr},
      {"expect OnboardVC", "expect", {"OnboardVC", "20"}, nullptr},
      {"expect Paste a link 30", "expect", {"Paste a link", "30"}, nullptr},
      {"expect \"Video 3\"", "expect", {"Video 3", "20"}, nullptr},
      {"expect \"Video 3\" 2.5", "expect", {"Video 3", "2.5"}, nullptr},
      {"expect 5", "expect", {"5", "20"}, nullptr},
      {"log", "log", {}, nullptr},
      {"log OFF", "log", {"off"}, nullptr},
      {"slide slider 0.5", "slide", {"slider", "0.5"}, nullptr},
      {"wait 1.5", "wait", {"1.5"}, nullptr},
      {"settle", "settle", {"20"}, nullptr},
      {"settle 5", "settle", {"5"}, nullptr},
      {"network OFF", "network", {"off"}, nullptr},
      {"paste https://www.instagram.com/reel/abc/", "paste", {"https://www.instagram.com/reel/abc/"}, nullptr},
      {"help tap", "help", {"tap"}, nullptr},
      {"help", "help", {}, nullptr},
      {"", nullptr, {}, nullptr},
      {"   # a comment", nullptr, {}, nullptr},
      // Errors: one line, with the closest command where there is one.
      {"tpa btn", nullptr, {}, "did you mean 'tap'?"},
      {"netwrk on", nullptr, {}, "did you mean 'network'?"},
      {"xyzzyplugh", nullptr, {}, "type 'help'"},
      {"tap", nullptr, {}, "usage: tap NAME [N]"},
      {"back now", nullptr, {}, "usage: back"},
      {"network maybe", nullptr, {}, "usage: network on|off"},
      {"wait -1", nullptr, {}, "seconds must be a number from 0"},
      {"wait soon", nullptr, {}, "seconds must be a number from 0"},
      {"settle soon", nullptr, {}, "seconds must be a number from 0"},
      {"settle 5 6", nullptr, {}, "usage: settle [SECONDS]"},
      {"wait nan", nullptr, {}, "seconds must be a number from 0"},
      // Out of range is refused, not wrapped: 1e10 seconds used to overflow into no wait at all.
      {"wait 1e10", nullptr, {}, "seconds must be a number from 0 to 600, not '1e10'"},
      {"wait 600.5", nullptr, {}, "from 0 to 600"},
      {"wait inf", nullptr, {}, "from 0 to 600"},
      {"expect Home 1e10", nullptr, {}, "from 0 to 600"},
      {"expect \"Home\" soon", nullptr, {}, "from 0 to 600"},
      {"expect", nullptr, {}, "usage: expect TEXT [SECONDS]"},
      {"log maybe", nullptr, {}, "usage: log [on|off]"},
      {"tab -1", nullptr, {}, "tab must be a number from 0 or a title"},
      {"tab 1x", nullptr, {}, "tab must be a number from 0 or a title"},
      {"select table_trending x", nullptr, {}, "row must be a number"},
      {"select table_trending", nullptr, {}, "usage: select LIST ROW"},
      {"slide slider fast", nullptr, {}, "value must be a number"},
      {"scroll table_trending", nullptr, {}, "usage: scroll NAME up|down|left|right [PAGES]"},
      {"scroll table_trending sideways", nullptr, {}, "direction must be up, down, left or right"},
      {"scroll table_trending down 0", nullptr, {}, "pages must be a number above 0"},
      {"scroll table_trending down two", nullptr, {}, "pages must be a number above 0"},
      {"select table_trending [x]", nullptr, {}, "row must be a number"},
  };
  for (const auto& c : cases) {
    // Tags every failure with its input line, so the one loop still names the row that broke.
    SCOPED_TRACE(c.line);
    ParseResult r = parseCommand(c.line);
    if (c.errorFragment) {
      EXPECT_FALSE(r.ok());
      EXPECT_FALSE(r.command.has_value());
      EXPECT_NE(r.error.find(c.errorFragment), std::string::npos) << r.error;
      // An error must fit on one line.
      EXPECT_EQ(r.error.find('\n'), std::string::npos);
      continue;
    }
    EXPECT_TRUE(r.ok()) << r.error;
    // Neither name nor error: the line must succeed yet yield no command.
    if (!c.name) {
      EXPECT_FALSE(r.command.has_value());
      continue;
    }
    // ASSERT returns from the whole test, so a missing command skips every later row instead of
    // dereferencing an empty optional.
    ASSERT_TRUE(r.command.has_value());
    EXPECT_EQ(r.command->name, c.name);
    EXPECT_EQ(r.command->args, c.args);
  }
}

TEST(CommandParse, EveryCommandsHelpExampleParses) {
  // `help COMMAND` shows the example: it must be a line the console takes.
  for (const auto& info : commandTable()) {
    // Each example must parse cleanly and name its own entry.
    ParseResult r = parseCommand(info.example);
    EXPECT_TRUE(r.ok()) << info.example << ": " << r.error;
    ASSERT_TRUE(r.command.has_value()) << info.example;
    EXPECT_EQ(r.command->name, info.name);
  }
}

TEST(ClosestMatch, PicksNearestAndRefusesFarOnes) {
  std::vector<std::string> names = {"btn_search", "btn_paste", "tf_search", "Download"};
  EXPECT_EQ(closestMatch("btn_serch", names), "btn_search");
  // Case is ignored in matching, as the zero distance between "Tap" and "tap" below shows.
  EXPECT_EQ(closestMatch("BTN_PASTE", names), "btn_paste");
  EXPECT_EQ(closestMatch("downlod", names), "Download");
  // A name far from all candidates, or an empty candidate list, gives no suggestion.
  EXPECT_EQ(closestMatch("completely_different_thing", names), std::nullopt);
  EXPECT_EQ(closestMatch("x", {}), std::nullopt);

  EXPECT_EQ(editDistance("", "abc"), 3u);
  // Three edits: k to s, e to i, and an inserted g.
  EXPECT_EQ(editDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(editDistance("Tap", "tap"), 0u);

  EXPECT_EQ(unknownNameMessage("name", "btn_serch", names), "unknown name 'btn_serch'; did you mean 'btn_search'?");
  // Without a near match, the message ends after the quoted name.
  EXPECT_EQ(unknownNameMessage("name", "zzzzzzzzzzzz", names), "unknown name 'zzzzzzzzzzzz'");
}

TEST(SplitWords, QuotesKeepBlanks) {
  EXPECT_EQ(splitWords("a \"b c\"  d"), (std::vector<std::string>{"a", "b c", "d"}));
  // An unclosed quote runs to the end of the line; blanks alone give no words.
  EXPECT_EQ(splitWords("\"unterminated quote"), (std::vector<std::string>{"unterminated quote"}));
  EXPECT_TRUE(splitWords("   ").empty());
}

}  // namespace
}  // namespace device
