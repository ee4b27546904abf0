/*
 * Tests the ui text layer. They cover attributed strings counted in UTF-16 units, UTF-8 conversion
 * that replaces bad input, link detection, regular expressions, layout with fixed glyph metrics,
 * date formatting by pattern, locale and zone, the device locale taken from the environment, and
 * HTML import. Every range is a UTF-16 start and length, so any position after an emoji counts the
 * emoji as two units.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/testing/task_environment.h"
#include "platform/ui/attributed_string.h"
#include "platform/ui/data_detector.h"
#include "platform/ui/date_formatter.h"
#include "platform/ui/html_importer.h"
#include "platform/ui/regular_expression.h"
#include "platform/ui/text_layout.h"

namespace {

using ui::AttributedString;
using ui::MutableAttributedString;
using ui::TextRange;

TEST(AttributedString, CountsUtf16AndKeepsRunsApart) {
  MutableAttributedString s(std::string("é👍 go"));
  EXPECT_EQ(s.length(), 6u);  // é, two for the emoji, blank, g, o
  // {1, 2} is exactly the emoji. The font over {0, 4} overlaps it, so index 1 carries both
  // attributes and its effective run is the emoji alone.
  s.addForegroundColor(ui::Color::red(), {1, 2});
  s.addFont(ui::Font::systemFont(30), {0, 4});
  TextRange effective;
  auto at1 = s.attributes(1, &effective);
  EXPECT_EQ(at1.foregroundColor, ui::Color::red());
  EXPECT_EQ(at1.font, ui::Font::systemFont(30));
  EXPECT_EQ(effective, (TextRange{1, 2}));
  EXPECT_FALSE(s.attributes(0).foregroundColor);
  EXPECT_FALSE(s.attributes(4).font);
  // Index 6 equals the length, so it reports no attributes rather than failing.
  EXPECT_TRUE(s.attributes(6).empty());
  EXPECT_EQ(s.attributedSubstring({1, 2}).string(), "👍");
  // An underline is a key of its own: it splits runs and survives other keys being added.
  s.addUnderlineStyle(ui::UnderlineStyle::single, {4, 2});
  // The 12-point font over index 5 splits the underlined run {4, 2}. The run at 4 now ends after
  // one unit, and index 5 keeps its underline.
  s.addFont(ui::Font::systemFont(12), {5, 1});
  EXPECT_EQ(s.attributes(5).underlineStyle, ui::UnderlineStyle::single);
  EXPECT_EQ(s.attributes(4, &effective).underlineStyle, ui::UnderlineStyle::single);
  EXPECT_EQ(effective, (TextRange{4, 1}));
  EXPECT_FALSE(s.attributes(3).underlineStyle);

  // Setting attributes replaces them; equal neighbours merge into one run.
  s.setAttributes({}, s.fullRange());
  EXPECT_EQ(s.runs().size(), 1u);
  // Ranges past the end are clamped rather than fatal.
  s.addLink(ui::LinkValue(std::string("x")), {4, 100});
  EXPECT_TRUE(s.attributes(5).link);
  // A link made from the plain string "x" still counts as a link but yields no URL.
  EXPECT_FALSE(s.attributes(5).linkURL());

  // Replacing é and the emoji (units 0..2) with "ab" shortens the text by one unit. The link on
  // "go" moves from 4..5 to 3..4, and the blank at 2 stays unlinked.
  s.replaceCharacters({0, 3}, AttributedString(std::string("ab")));
  EXPECT_EQ(s.string(), "ab go");
  EXPECT_TRUE(s.attributes(4).link);
  EXPECT_FALSE(s.attributes(2).link);
}

TEST(AttributedString, Utf8RoundTripAndRepair) {
  EXPECT_EQ(ui::toUtf8(ui::toUtf16("a€😀")), "a€😀");
  // A stray byte and an unpaired surrogate are each replaced with U+FFFD rather than dropped.
  EXPECT_EQ(ui::toUtf16("\xff"), std::u16string(1, u'\uFFFD'));
  EXPECT_EQ(ui::toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(DataDetector, FindsLinksWithUtf16Ranges) {
  auto detector = ui::DataDetector::make(ui::DataDetector::CheckingType::Link);
  ASSERT_TRUE(detector);
  struct Case {
    std::string text;
    std::vector<std::pair<TextRange, std::string>> links;
  };
  const Case cases[] = {
      {"no links here", {}},
      {"see https://example.com/a?b=1.", {{{4, 25}, "https://example.com/a?b=1"}}},
      // 😀 is two UTF-16 units, so the link starts at 3, not 2.
      {"😀 www.example.org 🎉", {{{3, 15}, "http://www.example.org"}}},
      {"mail me@example.com, or example.com/x", {{{5, 14}, "mailto:me@example.com"}, {{24, 13}, "http://example.com/x"}}},
      {"(http://a.io/x_(y))!", {{{1, 17}, "http://a.io/x_(y)"}}},
      {"über http://ü.de", {{{5, 11}, "http://%C3%BC.de"}}},
      {"file.txt and 1.5", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto found = detector->matches(c.text);
    ASSERT_EQ(found.size(), c.links.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].range, c.links[i].first);
      ASSERT_TRUE(found[i].url);
      EXPECT_EQ(found[i].url->absoluteString(), c.links[i].second);
    }
  }
}

TEST(RegularExpression, MatchesReplacesAndReportsBadPatterns) {
  auto re = ui::RegularExpression::make("#\\S+");
  ASSERT_TRUE(re);
  auto m = re->matches(std::string("a #one 👍#two"));
  ASSERT_EQ(m.size(), 2u);
  // '#two' starts at 9: a 0, blank 1, "#one" 2..5, blank 6, the emoji 7..8.
  EXPECT_EQ(m[1].range, (TextRange{9, 4}));
  EXPECT_EQ(re->replacingMatches("a #one b #two", ""), "a  b ");
  core::Error error;
  // An unbalanced parenthesis fails to compile, so make returns null and fills error with a
  // message.
  EXPECT_FALSE(ui::RegularExpression::make("(", 0, &error));
  EXPECT_FALSE(error.localizedDescription.empty());
}

// 10-point font: 5 points a character, 12-point lines.
ui::LayoutManager layoutOf(const std::string& text, ui::Size size, int maxLines = 0,
                           ui::TextAlignment align = ui::TextAlignment::Natural) {
  ui::TextAttributes attrs;
  attrs.font = ui::Font::systemFont(10);
  attrs.paragraphStyle = ui::ParagraphStyle{align};
  auto storage = std::make_shared<ui::TextStorage>(AttributedString(text, attrs));
  auto container = std::make_shared<ui::TextContainer>(size);
  // Zero padding makes lines start at x 0 so the point arithmetic below is exact. A maxLines of 0
  // sets no limit.
  container->lineFragmentPadding = 0;
  container->maximumNumberOfLines = maxLines;
  ui::LayoutManager layout;
  layout.addTextContainer(container);
  layout.setTextStorage(storage);
  return layout;
}

TEST(TextLayout, CharacterIndexFindsTheNearestCharacter) {
  // "hello world" in 30 points: "hello " / "world".
  auto layout = layoutOf("hello world", {30, 100});
  // At 5 points a character, 30 points holds six, so "hello " fills line one and "world" wraps to
  // index 6.
  ASSERT_EQ(layout.lines().size(), 2u);
  EXPECT_EQ(layout.lines()[1].range, (TextRange{6, 5}));
  struct Case {
    ui::Point p;
    size_t index;
  };
  // The cell holding x gives the index, so x 12 lies in 10..15 and gives index 2. Lines are 12
  // high, so y 13 is line two, where x 7 gives 6 + 1 = 7. A negative x falls to the line's first
  // character, and any y below the text falls to the last line.
  const Case cases[] = {
      {{0, 0}, 0}, {{12, 5}, 2}, {{29, 5}, 5}, {{100, 5}, 5},  // past the line's end: its last
      {{7, 13}, 7}, {{-5, 13}, 6}, {{7, 500}, 7},               // below the text: last line
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layout.characterIndex(c.p), c.index) << c.p.x << "," << c.p.y;
  }
}

TEST(TextLayout, MaxLinesPaddingAlignmentAndEmoji) {
  // 25 points holds five characters, so each word with its blank is one line. With a limit of 2, a
  // point far below lands on "bbbb ", and x 2 gives its first index, 5.
  auto limited = layoutOf("aaaa bbbb cccc", {25, 100}, 2);
  ASSERT_EQ(limited.lines().size(), 2u);
  EXPECT_EQ(limited.characterIndex({2, 100}), 5u);  // the third line is not laid out

  auto centred = layoutOf("ab", {100, 20}, 0, ui::TextAlignment::Center);
  // "ab" is 10 wide, so centring it in 100 puts it at x 45. x 51 falls in the second cell, 50..55.
  EXPECT_EQ(centred.lines()[0].rect, ui::Rect(45, 0, 10, 12));
  EXPECT_EQ(centred.characterIndex({51, 5}), 1u);

  // The emoji takes one advance and answers with its first UTF-16 unit.
  auto emoji = layoutOf("a😀b", {100, 20});
  // a spans 0..5, the emoji 5..10 and b 10..15. x 7 answers 1, and x 12 answers 3 because the
  // emoji's two units come before b.
  EXPECT_EQ(emoji.characterIndex({7, 5}), 1u);
  EXPECT_EQ(emoji.characterIndex({12, 5}), 3u);

  // Empty text still answers index 0.
  EXPECT_EQ(layoutOf("", {100, 20}).characterIndex({0, 0}), 0u);
}

TEST(DateFormatter, PatternLocaleAndTimeZone) {
  const ui::Date date = std::chrono::system_clock::from_time_t(1700000000);  // 2023-11-14 22:13:20 UTC
  ui::DateFormatter f;
  f.dateFormat = "EEEE d MMMM yyyy HH:mm";
  f.localeIdentifier = "en_US_POSIX";
  f.timeZoneIdentifier = "UTC";
  EXPECT_EQ(f.string(date), "Tuesday 14 November 2023 22:13");
  f.localeIdentifier = "de_DE";
  f.timeZoneIdentifier = "Asia/Tokyo";
  // Tokyo is nine hours ahead, so the same instant is 07:13 on the next day. The German locale
  // changes the weekday name.
  EXPECT_EQ(f.string(date), "Mittwoch 15 November 2023 07:13");
}

TEST(DateFormatter, DeviceLocaleComesFromTheEnvironment) {
  testing::TaskEnvironment env;
  const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_TIME"), std::getenv("LANG")};
  // Later setenv calls may invalidate getenv's pointers, so the values are copied into strings
  // first. saved still records which variables were set.
  const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  unsetenv("LC_ALL");
  unsetenv("LC_TIME");
  // Clearing LC_ALL and LC_TIME leaves LANG as the only variable set. Its encoding suffix is
  // dropped, and C maps to en_US_POSIX.
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(ui::DateFormatter::deviceLocaleIdentifier(), "fr_FR");
  setenv("LANG", "C", 1);
  EXPECT_EQ(ui::DateFormatter::deviceLocaleIdentifier(), "en_US_POSIX");
  const char* names[3] = {"LC_ALL", "LC_TIME", "LANG"};
  // Each variable is restored, or unset if it was unset, so later tests see the environment
  // unchanged.
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) {
      setenv(names[i], keep[i].c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

TEST(HtmlImporter, TextLinksBoldAndBreaks) {
  const std::string html =
      "<html><head><title>T</title><style>p{}</style></head><body>"
      "<p>Hello   <b>bold</b> <a href=\"https://example.com/x\">link</a></p>"
      "<p>two<br>lines</p><script>alert(1)</script><img src=\"http://127.0.0.1:1/x.png\"></body></html>";
  auto text = ui::HtmlImporter::import(ui::Bytes(html.begin(), html.end()));
  ASSERT_TRUE(text);
  // Runs of blanks collapse. Paragraphs and <br> end in a newline, and title, style, script and
  // the image add no text.
  EXPECT_EQ(text->string(), "Hello bold link\ntwo\nlines\n");
  // In "Hello bold link", index 6 falls in "bold", 12 in "link" and 10 on the blank between them.
  EXPECT_EQ(text->attributes(6).font, ui::Font::boldSystemFont(12));
  EXPECT_EQ(text->attributes(0).font, ui::Font::systemFont(12));
  EXPECT_EQ(text->attributes(12).linkURL()->absoluteString(), "https://example.com/x");
  EXPECT_FALSE(text->attributes(10).link);

  core::Error error;
  // Empty input gives no text and fills error with a message.
  EXPECT_FALSE(ui::HtmlImporter::import({}, &error));
  EXPECT_FALSE(error.localizedDescription.empty());
}

}  // namespace
