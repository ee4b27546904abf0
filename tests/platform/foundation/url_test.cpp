/*
 * Checks URL parsing, path editing and URLComponents assembly against fixed examples.
 * URL::fromString returns an optional that is empty when the text is refused, and refusal is
 * tested only through has_value or a boolean check. Accessors such as path and lastPathComponent
 * return decoded text, while absoluteString keeps the percent escapes. The path edits return a new
 * URL instead of changing the receiver. URLComponents builds a URL from separate fields, encodes
 * query values, and decodes them again through fromURL.
 */
#include "platform/foundation/url.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

struct ParseCase {
  const char* text;
  bool valid;
};

// Accepted inputs include scheme-less references, bracketed IPv6 hosts, user info and valid
// escapes; refused ones include whitespace anywhere, short or non-hex escapes, raw non-ASCII
// bytes, ports above 65535, a second '#', and delimiter characters outside a host.
TEST(URLTest, ParsesOnlyWellFormedReferences) {
  const ParseCase cases[] = {
      {"https://example.com", true},
      {"https://example.com/watch?v=abc&t=1#top", true},
      {"http://127.0.0.1:8080/x/y.mp4", true},
      {"http://[::1]:80/", true},
      {"https://user:pw@example.com/", true},
      {"https://example.com/a%20b", true},
      {"mailto:someone@example.com", true},
      {"itms-apps://itunes.apple.com/app/123", true},
      {"relative/path", true},
      {"/absolute/path?x=1", true},
      {"", false},
      {"https://exa mple.com", false},
      {"https://example.com/a b", false},
      {" https://example.com", false},
      {"https://example.com/\t", false},
      {"https://example.com/%zz", false},
      {"https://example.com/%2", false},
      {"https://ex\xC3\xA9.com/", false},
      {"http://example.com:99999/", false},
      {"http://example.com:8a/", false},
      {"https://example.com/a#b#c", false},
      {"1http://example.com", false},
      {":nothing", false},
      {"http://[::1/", false},
      {"https://example.com/<x>", false},
      {"https://example.com/a\"b", false},
      {"https://example.com/{x}", false},
      {"https://example.com/a\\b", false},
      {"https://example.com/a|b", false},
      {"https://example.com/a^b", false},
      {"https://example.com/[x]", false},
      {"a:b:c/d", true},
      {"seg:ment/x", true},
      {"not a url", false},
  };
  for (const auto& c : cases) {
    // The quotes make an empty or leading-space input visible in a failure message.
    EXPECT_EQ(URL::fromString(c.text).has_value(), c.valid) << '"' << c.text << '"';
  }
}

TEST(URLTest, ExposesItsParts) {
  // The host keeps its capital letter, so no case folding is expected, while the path comes back
  // with %20 decoded to a space.
  auto url = URL::fromString("https://Example.com:8443/videos/clip%20one.mp4?a=1&b=2#t=3");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "Example.com");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->path(), "/videos/clip one.mp4");
  EXPECT_EQ(url->query(), "a=1&b=2");
  EXPECT_EQ(url->fragment(), "t=3");
  EXPECT_EQ(url->lastPathComponent(), "clip one.mp4");
  EXPECT_EQ(url->pathExtension(), "mp4");
  EXPECT_TRUE(url->isHTTP());
  EXPECT_FALSE(url->isFileURL());
  // Only ".mp4" goes: the port, query, fragment and the %20 escape all survive in absoluteString.
  EXPECT_EQ(url->deletingPathExtension().absoluteString(),
            "https://Example.com:8443/videos/clip%20one?a=1&b=2#t=3");

  auto bare = URL::fromString("https://example.com");
  ASSERT_TRUE(bare);
  // A URL with no path gives an empty path rather than "/", and an absent port is an empty
  // optional.
  EXPECT_EQ(bare->path(), "");
  EXPECT_FALSE(bare->port());
  // Appending to an empty path supplies the leading slash, giving "/search".
  EXPECT_EQ(bare->appendingPathComponent("search").absoluteString(), "https://example.com/search");
}

TEST(URLTest, OnlyHttpAddressesWithAHostAreRequestable) {
  const struct {
    const char* text;
    bool requestable;
  } cases[] = {
      {"https://example.com/a", true}, {"HTTP://example.com", true}, {"http:///nohost", false},
      {"file:///etc/passwd", false},   {"ftp://example.com/x", false}, {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    auto url = URL::fromString(c.text);
    // A failed parse counts as not requestable because of the short-circuit.
    EXPECT_EQ(url && url->isRequestable(), c.requestable) << c.text;
  }
}

TEST(URLTest, FileURLsRoundTripPaths) {
  URL file = URL::fileURL("/tmp/My Videos/clip #1.mov");
  EXPECT_TRUE(file.isFileURL());
  EXPECT_EQ(file.path(), "/tmp/My Videos/clip #1.mov");
  // The space becomes %20 and '#' becomes %23, so the '#' in the file name is not read as the
  // start of a fragment.
  EXPECT_EQ(file.absoluteString(), "file:///tmp/My%20Videos/clip%20%231.mov");
  EXPECT_EQ(file.lastPathComponent(), "clip #1.mov");
  EXPECT_EQ(file.pathExtension(), "mov");
  EXPECT_EQ(file.deletingPathExtension().path(), "/tmp/My Videos/clip #1");
  EXPECT_EQ(file.deletingLastPathComponent().path(), "/tmp/My Videos");
  EXPECT_EQ(URL::fileURL("/tmp").appendingPathComponent("a b.mp4").path(), "/tmp/a b.mp4");
  EXPECT_EQ(URL::fileURL("/tmp/x").appendingPathExtension("mp4").path(), "/tmp/x.mp4");
  // A name whose only dot is the leading one has no extension.
  EXPECT_EQ(URL::fileURL("/tmp/.hidden").pathExtension(), "");
  // The escaped form parses back.
  EXPECT_TRUE(URL::fromString(file.absoluteString()));
}

TEST(URLComponentsTest, EncodesQueryValuesSoTheyCannotReshapeTheQuery) {
  URLComponents c;
  c.scheme = "https";
  c.host = "api.example.com";
  c.path = "/search";
  c.queryItems = std::vector<URLQueryItem>{
      {"query", "Popular Videos"},
      {"type", "mu,mo,n"},
      {"id", "a&b=c+d #e%f"},
      {"geo", std::nullopt},
      {"lang", "\xC3\xA9t\xC3\xA9/ok?"},
  };
  // In values, '&', '=', '+', space, '#' and '%' are escaped so a value can never start a new item
  // or the fragment, while ',', '/' and '?' stay literal; a nullopt value gives a bare "geo" with
  // no '='; non-ASCII bytes are encoded byte by byte.
  EXPECT_EQ(c.string(),
            "https://api.example.com/search?query=Popular%20Videos&type=mu,mo,n"
            "&id=a%26b%3Dc%2Bd%20%23e%25f&geo&lang=%C3%A9t%C3%A9/ok?");
  auto url = c.url();
  ASSERT_TRUE(url);
  auto back = URLComponents::fromURL(*url);
  ASSERT_TRUE(back.queryItems);
  // Decoding restores every item, including the nullopt value, in the same order.
  EXPECT_EQ(*back.queryItems, *c.queryItems);
}

TEST(URLComponentsTest, RefusesPartsThatFormNoURL) {
  auto parsed = URLComponents::fromString("https://example.com/base");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->host, "example.com");
  EXPECT_EQ(parsed->path, "/base");
  // URLComponents refuses the same host with a space that URL::fromString refuses.
  EXPECT_FALSE(URLComponents::fromString("https://exa mple.com"));

  URLComponents relativePath;
  relativePath.scheme = "https";
  relativePath.host = "example.com";
  relativePath.path = "no-leading-slash";
  // When a host is set, a path without a leading '/' cannot follow it, so no string is produced.
  EXPECT_FALSE(relativePath.string());

  URLComponents badScheme;
  badScheme.scheme = "1x";
  badScheme.host = "example.com";
  // A scheme starting with a digit yields no URL.
  EXPECT_FALSE(badScheme.url());
}

}  // namespace
}  // namespace foundation
