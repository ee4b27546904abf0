/*
 * Turns one console line into a command word with checked, partly rewritten arguments, or into a
 * one-line error. A fixed table pairs each command's help text with an argument shape.
 * parseCommand looks the lowered first word up in that table, then switches on the shape: it takes
 * words off the rest with takeWord or takes the rest whole with restText. Numbers are checked with
 * strtod or from_chars, and some are written back in one form: a row becomes section and index, a
 * tab index, and point coordinates through %g. An unknown word gets a suggestion from the nearest
 * command name by case-blind edit distance.
 */
#include "platform/device/command.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace device {
namespace {

// The shape of a command's arguments: each value picks one case of parseCommand's switch, which
// decides how the rest of the line is split and what goes into Command::args.
enum class Args { None, Text, NameIndex, OptionalText, NameText, NameRow, NameDirection, Tab, NameNumber, Seconds, OnOff, TextSeconds, OptionalOnOff, OptionalSeconds };

struct CommandEntry {
  CommandInfo info;
  Args args;
};

// Built once on first call. Its order is the order commandTable and help list the commands. Names
// must be lower case, because parseCommand compares the lowered word with them exactly.
const std::vector<CommandEntry>& commandEntries() {
  static const std::vector<CommandEntry> table = {
      {{"tap", "tap NAME [N] | tap NAME at X,Y",
        "tap a button, view, tab or alert button by outlet name or shown text, as a finger would; N picks the "
        "N-th (from 0) of several views of that name; 'at X,Y' taps that point of the view, in its own points "
        "(0,0 its top left); a web page is tapped in its middle unless a point is given",
        "tap webView at 120,80"}, Args::NameIndex},
      {{"type", "type NAME TEXT",
        "type TEXT into the text field NAME (replaces its text), or into the focused element of the web page NAME",
        "type tf_search https://example.com/v/1"}, Args::NameText},
      {{"return", "return", "press the keyboard's return key in the focused field or web page", "return"}, Args::None},
      {{"select", "select LIST ROW", "select row ROW (or SECTION:ROW) of the list LIST, as printed",
        "select table_trending 3"}, Args::NameRow},
      {{"scroll", "scroll NAME up|down|left|right [PAGES]",
        "swipe the list or scroll view NAME to show what is up, down, left or right, by PAGES of its size (1); "
        "on a web page, PAGES flicks of a finger (a feed moves one video each)",
        "scroll table_trending down"}, Args::NameDirection},
      {{"tab", "tab N|NAME", "select a tab of the tab bar by number (from 0) or title", "tab Trending"}, Args::Tab},
      {{"slide", "slide NAME VALUE",
        "move the slider NAME to VALUE; a self-drawn one is dragged from its thumb to VALUE (0 to 1) of its width",
        "slide speedSlider 0.5"}, Args::NameNumber},
      {{"back", "back", "go back one screen in the navigation stack", "back"}, Args::None},
      {{"close", "close", "close the sheet, movie picker, ad or full-screen video on top (nothing else closes this way)",
        "close"},
       Args::None},
      {{"wait", "wait SECONDS", "let SECONDS (0 to 600) of real time pass: timers fire, replies arrive", "wait 2"},
       Args::Seconds},
      {{"settle", "settle [SECONDS]",
        "wait until the screen's transitions and animations have ended (at most SECONDS, default 20)", "settle"},
       Args::OptionalSeconds},
      {{"network", "network on|off",
        "switch the device's network on or off (off: transfers and page loads fail as offline)", "network off"},
       Args::OnOff},
      {{"background", "background", "leave the app for the home screen (it resigns active, then goes to the background)",
        "background"}, Args::None},
      {{"foreground", "foreground", "bring the app back from the background (it becomes active again)", "foreground"},
       Args::None},
      {{"reminders", "reminders", "list the pending reminders with their text and next time", "reminders"}, Args::None},
      {{"pick", "pick FILE|N",
        "answer the movie picker (waiting for it up to 20 s) with a video: a file of the photo library by name, "
        "else a path, or the library's N-th video, newest first (0)",
        "pick ~/Videos/clip.mp4"},
       Args::Text},
      {{"paste", "paste TEXT", "put TEXT on the pasteboard", "paste https://example.com/v/1"}, Args::Text},
      {{"allow", "allow", "allow the permission being asked for", "allow"}, Args::None},
      {{"deny", "deny", "deny the permission being asked for", "deny"}, Args::None},
      {{"expect", "expect TEXT [SECONDS]",
        "fail unless TEXT shows on screen within SECONDS (default 20, at most 600); quote TEXT that ends in a number",
        "expect OnboardVC 30"}, Args::TextSeconds},
      {{"screen", "screen", "print the screen", "screen"}, Args::None},
      {{"snap", "snap [FILE]", "save a picture of the screen as a PNG (snap-N.png when FILE is left out)",
        "snap home.png"},
       Args::OptionalText},
      {{"tree", "tree", "print the whole view tree, hidden and covered views included", "tree"}, Args::None},
      {{"log", "log [on|off]", "print the recent app log lines; 'log off' stops printing them as they come",
        "log off"}, Args::OptionalOnOff},
      {{"help", "help [COMMAND]", "list the commands, or explain one with an example", "help tap"}, Args::OptionalText},
      {{"quit", "quit", "leave the app", "quit"}, Args::None},
  };
  return table;
}

// The cast to unsigned char keeps isspace defined for bytes above 127, which would otherwise be
// negative chars.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Takes the first word off `rest` (quoted or not) and leaves the remainder in `rest`.
std::string takeWord(std::string_view& rest) {
  rest = trim(rest);
  std::string word;
  // A quoted word runs to the next quote, or to the end of the line when none closes it. For
  // example, with rest `"Top 10" 3` the closing quote is at 7, so the word is `Top 10` and rest
  // becomes ` 3`.
  if (!rest.empty() && rest.front() == '"') {
    size_t end = rest.find('"', 1);
    if (end == std::string_view::npos) end = rest.size();
    word = std::string(rest.substr(1, end - 1));
    rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
  } else {
    // An unquoted word ends at the first blank; the remainder keeps that blank, and the next call
    // trims it.
    size_t end = 0;
    while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
    word = std::string(rest.substr(0, end));
    rest = rest.substr(end);
  }
  return word;
}

// The rest of the line as typed; one pair of surrounding quotes is dropped.
std::string restText(std::string_view rest) {
  rest = trim(rest);
  // Quotes are dropped only when they open and close the whole text, so `"a" b` stays as typed.
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  return std::string(rest);
}

// The whole text must be consumed, so "1.5x" fails. A result of infinity or NaN also fails,
// including an overflow such as "1e999", which strtod turns into HUGE_VAL.
bool parseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

// Decimal digits only. A leading '+' does not parse, "-1" parses but is refused by the sign check,
// and a value too large for long fails with result_out_of_range.
bool parseIndex(const std::string& text, long& out) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && out >= 0;
}

// Seconds for `wait` and `expect`: a plain number from 0 to the limit (no overflow, no NaN).
bool parseSeconds(const std::string& text) {
  double v = 0;
  return parseNumber(text, v) && v >= 0 && v <= kMaxWaitSeconds;
}

// %g keeps at most six significant digits: 120.0 prints "120", 0.5 prints "0.5", and 1234567
// prints "1.23457e+06".
std::string plain(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::string secondsError(const std::string& value) {
  return "seconds must be a number from 0 to " + plain(kMaxWaitSeconds) + ", not '" + value + "'";
}

// Gives a result with an error and no command, so ok() is false.
ParseResult fail(const std::string& message) {
  ParseResult r;
  r.error = message;
  return r;
}

}  // namespace

// Copies the entries' info once, in the same order; a static local is initialised only once even
// when threads race.
const std::vector<CommandInfo>& commandTable() {
  static const std::vector<CommandInfo> table = [] {
    std::vector<CommandInfo> out;
    for (const auto& s : commandEntries()) out.push_back(s.info);
    return out;
  }();
  return table;
}

// Stops when only blanks remain, so trailing blanks add no word. An explicit `""` still gives an
// empty word: `a "" b` yields a, the empty word, b.
std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string_view rest = text;
  while (!trim(rest).empty()) words.push_back(takeWord(rest));
  return words;
}

// Two rows of the dynamic-programming table: prev holds row i-1 and cur row i. After the last swap
// prev holds the final row, so the answer is prev[b.size()]. Example: "tpa" and "tap" give 2,
// since a swap of two letters costs two substitutions.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                  std::tolower(static_cast<unsigned char>(b[j - 1]));
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// On equal distances the earliest candidate wins, because the update needs a strictly smaller
// distance. No candidates gives nothing.
std::optional<std::string> closestMatch(std::string_view word, const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  size_t bestDistance = 0;
  for (const auto& c : candidates) {
    size_t d = editDistance(word, c);
    if (!best || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  // Beyond this the suggestion would be a guess rather than a typo fix.
  size_t limit = std::max<size_t>(2, std::max(word.size(), best ? best->size() : 0) / 2);
  if (!best || bestDistance > limit) return std::nullopt;
  return best;
}

std::string unknownNameMessage(std::string_view what, std::string_view word,
                               const std::vector<std::string>& candidates) {
  std::string message = "unknown " + std::string(what) + " '" + std::string(word) + "'";
  if (auto near = closestMatch(word, candidates)) message += "; did you mean '" + *near + "'?";
  return message;
}

ParseResult parseCommand(std::string_view line) {
  std::string_view rest = trim(line);
  // Only a '#' as the first non-blank character makes a comment; the result then has neither
  // command nor error.
  if (rest.empty() || rest.front() == '#') return {};
  // Lowered so "TAP" finds "tap"; Command::name is this lowered word.
  std::string word = lower(takeWord(rest));

  const CommandEntry* entry = nullptr;
  std::vector<std::string> names;
  // One pass collects every name for the suggestion and finds the entry. With a duplicate name the
  // later entry would win.
  for (const auto& s : commandEntries()) {
    names.emplace_back(s.info.name);
    if (word == s.info.name) entry = &s;
  }
  if (!entry) {
    std::string message = unknownNameMessage("command", word, names);
    // Depends on unknownNameMessage's wording: without a suggestion the hint to 'help' is added
    // instead.
    if (message.find("did you mean") == std::string::npos) message += "; type 'help' for the commands";
    return fail(message);
  }

  auto usage = [&] { return fail(std::string("usage: ") + entry->info.usage); };
  Command cmd{word, {}};
  switch (entry->args) {
    case Args::None:
      // A command without arguments refuses any trailing text.
      if (!trim(rest).empty()) return usage();
      break;
    case Args::Text: {
      std::string text = restText(rest);
      if (text.empty()) return usage();
      cmd.args.push_back(text);
      break;
    }
    // Three results are possible. "tap ok 2" gives {ok, 2, ok 2}. "tap Top 10" gives {Top, 10, Top
    // 10}, whose whole text lets a title ending in a number still match. "tap Play now" gives only
    // {Play now}.
    case Args::NameIndex: {
      std::string text = restText(rest);
      if (text.empty()) return usage();
      // A last word that is a number picks one of several views of the name before it; the whole
      // text is kept too, for a title that ends in a number.
      std::string_view words = rest;
      std::string name = takeWord(words);
      std::string index = takeWord(words);
      // NAME at X,Y: a point of the view, in its own points.
      if (lower(index) == "at" && !name.empty()) {
        std::string point = restText(words);
        size_t comma = point.find(',');
        double x = 0, y = 0;
        if (comma == std::string::npos || !parseNumber(std::string(trim(point.substr(0, comma))), x) ||
            !parseNumber(std::string(trim(point.substr(comma + 1))), y))
          return fail("the point must be X,Y in the view's points, not '" + point + "'");
        cmd.args = {name, "at", plain(x), plain(y)};
        break;
      }
      long n = 0;
      // The number must be the last word and at most six characters; otherwise the whole text
      // stands alone.
      if (!name.empty() && trim(words).empty() && parseIndex(index, n) && index.size() <= 6) {
        cmd.args = {name, index, text};
      } else {
        cmd.args = {text};
      }
      break;
    }
    case Args::OptionalText: {
      std::string text = restText(rest);
      if (!text.empty()) cmd.args.push_back(text);
      break;
    }
    case Args::NameText: {
      std::string name = takeWord(rest);
      if (name.empty()) return usage();
      cmd.args.push_back(name);
      // The name may be quoted, as in `type "Search box" hello`, where the text is hello.
      cmd.args.push_back(restText(rest));  // may be empty: clears the field
      break;
    }
    case Args::NameRow: {
      std::string name = takeWord(rest);
      std::string row = takeWord(rest);
      if (name.empty() || row.empty() || !trim(rest).empty()) return usage();
      // The index as the screen prints it ("[3]", "[1:2]") is taken too.
      if (row.size() >= 2 && row.front() == '[' && row.back() == ']') row = row.substr(1, row.size() - 2);
      long section = 0, index = 0;
      size_t colon = row.find(':');
      bool good = colon == std::string::npos
                      ? parseIndex(row, index)
                      : parseIndex(row.substr(0, colon), section) && parseIndex(row.substr(colon + 1), index);
      if (!good) return fail("row must be a number (or SECTION:ROW), not '" + row + "'");
      cmd.args = {name, std::to_string(section), std::to_string(index)};
      break;
    }
    case Args::NameDirection: {
      std::string name = takeWord(rest);
      std::string direction = lower(takeWord(rest));
      std::string pages = takeWord(rest);
      if (name.empty() || direction.empty() || !trim(rest).empty()) return usage();
      if (direction != "up" && direction != "down" && direction != "left" && direction != "right")
        return fail("direction must be up, down, left or right, not '" + direction + "'");
      double count = 1;
      // The page count is checked as above 0 and at most 1000, but kept as typed; without it "1"
      // is stored.
      if (!pages.empty() && (!parseNumber(pages, count) || count <= 0 || count > 1000))
        return fail("pages must be a number above 0, not '" + pages + "'");
      cmd.args = {name, direction, pages.empty() ? "1" : pages};
      break;
    }
    case Args::Tab: {
      // A number is the tab's place; anything else its title.
      std::string which = restText(rest);
      long index = 0;
      if (which.empty()) return usage();
      // A leading digit or '-' makes the text a number, so "-1" and a title such as "3D" are
      // refused. "007" is stored as "7".
      bool numeric = std::isdigit(static_cast<unsigned char>(which.front())) || which.front() == '-';
      if (numeric && !parseIndex(which, index)) return fail("tab must be a number from 0 or a title, not '" + which + "'");
      cmd.args.push_back(numeric ? std::to_string(index) : which);
      break;
    }
    case Args::NameNumber: {
      std::string name = takeWord(rest);
      std::string value = takeWord(rest);
      double v = 0;
      if (name.empty() || value.empty() || !trim(rest).empty()) return usage();
      // Only checked to be a finite number; the value is kept as typed, and no range is enforced
      // here.
      if (!parseNumber(value, v)) return fail("value must be a number, not '" + value + "'");
      cmd.args = {name, value};
      break;
    }
    case Args::Seconds: {
      std::string value = takeWord(rest);
      if (value.empty() || !trim(rest).empty()) return usage();
      if (!parseSeconds(value)) return fail(secondsError(value));
      cmd.args.push_back(value);
      break;
    }
    case Args::OptionalSeconds: {
      std::string value = takeWord(rest);
      if (!trim(rest).empty()) return usage();
      if (!value.empty() && !parseSeconds(value)) return fail(secondsError(value));
      // Without SECONDS the default is stored, written by plain as "20".
      cmd.args.push_back(value.empty() ? plain(kDefaultExpectSeconds) : value);
      break;
    }
    case Args::TextSeconds: {
      // TEXT [SECONDS]: a last word that is a number is the time; quoted TEXT stands alone.
      std::string text, seconds = plain(kDefaultExpectSeconds);
      std::string_view body = trim(rest);
      // A quoted TEXT is taken whole, and only one word may follow it, as the seconds: `expect
      // "Top 10"` waits 20 s for Top 10.
      if (!body.empty() && body.front() == '"') {
        text = takeWord(body);
        std::string value = takeWord(body);
        if (!trim(body).empty()) return usage();
        if (!value.empty()) {
          if (!parseSeconds(value)) return fail(secondsError(value));
          seconds = value;
        }
      } else {
        // Unquoted, the word after the last blank is the time when it is a number: "expect
        // OnboardVC 30" waits 30 s, "expect Top 10" looks for Top for 10 s, and "expect Done 900"
        // fails as over 600. A single word such as "expect 30" has no blank, so it is the text.
        size_t cut = body.find_last_of(" \t");
        std::string last = cut == std::string_view::npos ? "" : std::string(body.substr(cut + 1));
        double v = 0;
        if (!last.empty() && parseNumber(last, v)) {
          if (!parseSeconds(last)) return fail(secondsError(last));
          seconds = last;
          body = trim(body.substr(0, cut));
        }
        text = std::string(body);
      }
      if (text.empty()) return usage();
      cmd.args = {text, seconds};
      break;
    }
    case Args::OptionalOnOff: {
      std::string value = lower(takeWord(rest));
      // An empty value is allowed here, giving no argument; any other word but on or off is a
      // usage error.
      if (!trim(rest).empty() || (!value.empty() && value != "on" && value != "off")) return usage();
      if (!value.empty()) cmd.args.push_back(value);
      break;
    }
    case Args::OnOff: {
      std::string value = lower(takeWord(rest));
      if (!trim(rest).empty() || (value != "on" && value != "off")) return usage();
      cmd.args.push_back(value);
      break;
    }
  }
  ParseResult r;
  r.command = std::move(cmd);
  return r;
}

}  // namespace device
