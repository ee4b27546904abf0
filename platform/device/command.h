#pragma once
// The console's command language: one command per line, a word and its arguments. Parsing is
// pure (no UI access) so it can be checked on its own; names of views are resolved later against
// the screen that is showing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

struct Command {
  std::string name;               // the command word, lower case
  std::vector<std::string> args;  // its arguments, quotes removed
};

struct ParseResult {
  std::optional<Command> command;  // empty for a blank line, a comment or an error
  std::string error;               // one line, set when the line is not a valid command
  bool ok() const { return error.empty(); }
};

struct CommandInfo {
  const char* name;
  const char* usage;
  const char* help;
  const char* example;  // a line as a user would type it
};

// The longest `wait` or `expect` takes, in seconds.
inline constexpr double kMaxWaitSeconds = 600;
// How long `expect` waits without SECONDS: the splash and the first configuration reply fit in it.
inline constexpr double kDefaultExpectSeconds = 20;

// Every command, in the order `help` lists them.
const std::vector<CommandInfo>& commandTable();

// Parses one line. Blank lines and lines starting with '#' give neither a command nor an error.
ParseResult parseCommand(std::string_view line);

// Splits text into words; "double quotes" keep blanks inside one word.
std::vector<std::string> splitWords(std::string_view text);

// Levenshtein distance, ignoring letter case.
size_t editDistance(std::string_view a, std::string_view b);

// The candidate nearest to `word`, or nothing when none is near enough to be a likely typo.
std::optional<std::string> closestMatch(std::string_view word, const std::vector<std::string>& candidates);

// "unknown X 'word'" with "; did you mean 'y'?" when a candidate is close.
std::string unknownNameMessage(std::string_view what, std::string_view word,
                               const std::vector<std::string>& candidates);

}  // namespace device
