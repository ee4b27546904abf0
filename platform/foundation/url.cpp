/*
 * Parses and builds URI references by splitting text in a fixed order: fragment, query, scheme,
 * authority, path. Each part is checked against RFC 3986 character classes, and the object keeps
 * the original text next to the still-encoded parts. Path edits on URL work on the encoded path
 * and go back through fromParts, which joins the parts into text and parses it again, so the
 * stored fields always match text_. URLComponents holds decoded parts: fromURL decodes them, and
 * string() encodes each part again and confirms the result with URL::fromString.
 */
#include "platform/foundation/url.h"

#include <cctype>
#include <system_error>

namespace foundation {
namespace {

// These are ASCII-only tests and do not depend on the locale, unlike std::isalpha.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// No keep predicate below ever escapes this unreserved set.
bool isUnreserved(char c) {
  return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}
// One path character: unreserved, a sub-delimiter, ':' or '@'. Callers add '/' themselves.
bool isPchar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; }

// Every character passes `allowed` or starts a well-formed %XX escape.
template <typename Allowed>
bool validRun(std::string_view text, Allowed allowed) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // An escape needs two more characters. For "%4" (size 2) at i=0, i+2=2 >= 2 and the run
      // fails. For "%41" it passes, and i moves on to the last hex digit.
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
    } else if (!allowed(c)) {
      return false;
    }
  }
  return true;
}

// A scheme starts with a letter, followed by letters, digits, '+', '-' or '.'. For example,
// "svn+ssh" passes and "1http" fails.
bool validScheme(std::string_view s) {
  if (s.empty() || !isAlpha(s[0])) return false;
  for (char c : s)
    if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.')) return false;
  return true;
}

bool validPath(std::string_view p) {
  return validRun(p, [](char c) { return isPchar(c) || c == '/'; });
}
// A query or fragment may also contain '?', so "a?b" after the first '?' is still a valid query.
bool validQueryOrFragment(std::string_view q) {
  return validRun(q, [](char c) { return isPchar(c) || c == '/' || c == '?'; });
}

// Checks the text between '[' and ']'; the brackets themselves are not passed in.
bool validIpLiteral(std::string_view inside) {
  if (inside.empty()) return false;
  if (inside[0] == 'v' || inside[0] == 'V') {
    // IPvFuture: "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
    size_t dot = inside.find('.');
    // dot < 2 demands at least one hex digit after 'v', and the dot may not be last. So "v1.x"
    // passes and "v.x" fails.
    if (dot == std::string_view::npos || dot < 2 || dot + 1 >= inside.size()) return false;
    for (size_t i = 1; i < dot; ++i)
      if (!isHex(inside[i])) return false;
    for (size_t i = dot + 1; i < inside.size(); ++i) {
      char c = inside[i];
      if (!(isUnreserved(c) || isSubDelim(c) || c == ':')) return false;
    }
    return true;
  }
  // IPv6 (loosely: hex groups, colons, an optional dotted IPv4 tail).
  int colons = 0;
  for (char c : inside) {
    if (c == ':') {
      ++colons;
    } else if (!(isHex(c) || c == '.')) {
      return false;
    }
  }
  // Counting colons is the only shape check: "::1" passes with two, while "1:2" fails with one.
  return colons >= 2;
}

struct Authority {
  std::string host;
  std::optional<int> port;
};

// Splits "userinfo@host:port" at the last '@'. The user part may not contain '@' itself, so
// "a@b@c" is refused.
std::optional<Authority> parseAuthority(std::string_view a) {
  Authority out;
  size_t at = a.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view user = a.substr(0, at);
    if (!validRun(user, [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }))
      return std::nullopt;
    a = a.substr(at + 1);
  }
  std::string_view hostPort = a;
  std::string_view portText;
  bool hasPort = false;
  // A bracketed host keeps its brackets: "[::1]:8080" gives host "[::1]" and port 8080.
  if (!hostPort.empty() && hostPort[0] == '[') {
    size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    if (!validIpLiteral(hostPort.substr(1, close - 1))) return std::nullopt;
    out.host = std::string(hostPort.substr(0, close + 1));
    std::string_view rest = hostPort.substr(close + 1);
    if (!rest.empty()) {
      // After ']' only ":port" may follow.
      if (rest[0] != ':') return std::nullopt;
      hasPort = true;
      portText = rest.substr(1);
    }
  } else {
    // The last ':' separates the port, so "example.com:443" gives host "example.com". In "a:b:c"
    // the host "a:b" still holds a ':', which the host run refuses.
    size_t colon = hostPort.rfind(':');
    std::string_view host = hostPort;
    if (colon != std::string_view::npos) {
      host = hostPort.substr(0, colon);
      portText = hostPort.substr(colon + 1);
      hasPort = true;
    }
    if (!validRun(host, [](char c) { return isUnreserved(c) || isSubDelim(c); }))
      return std::nullopt;
    out.host = std::string(host);
  }
  // An empty port after a colon, as in "host:", is accepted and sets no port.
  if (hasPort && !portText.empty()) {
    // Five digits at most keeps the sum within int. Values from 65536 to 99999 are then refused
    // below.
    if (portText.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : portText) {
      if (!isDigit(c)) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port > 65535) return std::nullopt;
    out.port = port;
  }
  return out;
}

// Every byte that keep rejects becomes %XX in upper-case hex. For example, ' ' becomes "%20" and
// byte 0xE9 becomes "%E9".
std::string encodeWith(std::string_view text, bool (*keep)(char)) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (keep(c)) {
      out += c;
    } else {
      auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

// Keeps '/', ':' and '@', but not '?' or '#', which would end the path. '%' is escaped as well, so
// a literal percent sign becomes "%25".
bool keepInPath(char c) { return isUnreserved(c) || c == '/' || c == '!' || c == '$' ||
                                 c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
                                 c == '+' || c == ',' || c == ';' || c == '=' || c == ':' ||
                                 c == '@'; }
// Like the path rule, but '/' becomes "%2F", so the segment cannot split into two.
bool keepInSegment(char c) { return c != '/' && keepInPath(c); }
bool keepInQueryValue(char c) {
  if (isUnreserved(c)) return true;
  switch (c) {
    case '!': case '$': case '\'': case '(': case ')': case '*':
    case ',': case ';': case ':': case '@': case '/': case '?':
      return true;
    default:
      return false;
  }
}
// Matches the characters validQueryOrFragment accepts, so an encoded fragment always validates.
bool keepInFragment(char c) { return isPchar(c) || c == '/' || c == '?'; }

}  // namespace

std::string percentEncodeQueryValue(std::string_view value) {
  return encodeWith(value, keepInQueryValue);
}

std::string percentEncodePathSegment(std::string_view segment) {
  return encodeWith(segment, keepInSegment);
}

// Decodes byte by byte with no UTF-8 check: "%E2%82%AC" yields three bytes, and "a%2" yields
// nothing.
std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
    auto hex = [](char c) {
      // Hex letters count in either case: 'F' and 'f' both give 15.
      return isDigit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    };
    out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
    i += 2;
  }
  return out;
}

std::optional<URL> URL::fromString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // Control bytes, space (0x20), DEL and every non-ASCII byte are refused before any splitting.
    if (b <= 0x20 || b >= 0x7F) return std::nullopt;
  }
  std::optional<std::string> fragment;
  std::string_view rest = text;
  // The fragment is cut first because it may itself contain '?'. For example, "a#b?c" gives
  // fragment "b?c" and no query.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    std::string_view f = rest.substr(hash + 1);
    if (!validQueryOrFragment(f)) return std::nullopt;
    fragment = std::string(f);
    rest = rest.substr(0, hash);
  }
  std::optional<std::string> query;
  // The first '?' starts the query; any later '?' stays inside it.
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    std::string_view qt = rest.substr(q + 1);
    if (!validQueryOrFragment(qt)) return std::nullopt;
    query = std::string(qt);
    rest = rest.substr(0, q);
  }
  std::string scheme;
  size_t colon = rest.find(':');
  size_t slash = rest.find('/');
  // A colon ends a scheme only when no '/' comes before it. So "a/b:c" is a relative path, while
  // "mailto:x" has scheme "mailto".
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    std::string_view s = rest.substr(0, colon);
    // A colon in the first segment of a relative reference is not allowed either.
    if (!validScheme(s)) return std::nullopt;
    scheme = std::string(s);
    rest = rest.substr(colon + 1);
  }
  std::optional<std::string> authority;
  URL url;
  if (rest.substr(0, 2) == "//") {
    std::string_view afterSlashes = rest.substr(2);
    size_t end = afterSlashes.find('/');
    std::string_view a = afterSlashes.substr(0, end);
    auto parsed = parseAuthority(a);
    if (!parsed) return std::nullopt;
    authority = std::string(a);
    url.host_ = parsed->host;
    url.port_ = parsed->port;
    rest = end == std::string_view::npos ? std::string_view() : afterSlashes.substr(end);
  }
  if (!validPath(rest)) return std::nullopt;
  // text_ keeps the input exactly, so == compares the exact spelling, including case and escapes.
  url.text_ = std::string(text);
  url.scheme_ = std::move(scheme);
  url.authority_ = std::move(authority);
  url.path_ = std::string(rest);
  url.query_ = std::move(query);
  url.fragment_ = std::move(fragment);
  return url;
}

URL URL::fromParts(std::string scheme, std::optional<std::string> authority, std::string path,
                   std::optional<std::string> query, std::optional<std::string> fragment) {
  std::string text;
  if (!scheme.empty()) text += scheme + ":";
  if (authority) text += "//" + *authority;
  text += path;
  if (query) text += "?" + *query;
  if (fragment) text += "#" + *fragment;
  if (auto parsed = fromString(text)) return *parsed;
  // Only reachable through parts that were valid already; keep the text as given.
  URL url;
  url.text_ = text;
  url.scheme_ = std::move(scheme);
  url.authority_ = std::move(authority);
  url.path_ = std::move(path);
  url.query_ = std::move(query);
  url.fragment_ = std::move(fragment);
  return url;
}

URL URL::fileURL(const std::filesystem::path& path) {
  std::error_code ec;
  // A relative path is made absolute against the current folder. If that fails, the path is used
  // as given and receives a leading '/' below.
  std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  // generic_string uses '/' separators, so "/tmp/my file" becomes "/tmp/my%20file".
  std::string encoded = encodeWith(absolute.generic_string(), keepInPath);
  if (encoded.empty() || encoded[0] != '/') encoded = "/" + encoded;
  return fromParts("file", std::string(), encoded, std::nullopt, std::nullopt);
}

URL URL::withPath(std::string encodedPath) const {
  return fromParts(scheme_, authority_, std::move(encodedPath), query_, fragment_);
}

std::string URL::path() const {
  // A malformed escape leaves the path undecoded instead of failing.
  std::string decoded = percentDecode(path_).value_or(path_);
  // The platform drops a trailing slash, except for the root.
  if (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
  return decoded;
}

bool URL::isFileURL() const {
  // Compares the scheme with "file" case-insensitively, without building a lowered copy.
  return scheme_.size() == 4 && std::tolower(static_cast<unsigned char>(scheme_[0])) == 'f' &&
         std::tolower(static_cast<unsigned char>(scheme_[1])) == 'i' &&
         std::tolower(static_cast<unsigned char>(scheme_[2])) == 'l' &&
         std::tolower(static_cast<unsigned char>(scheme_[3])) == 'e';
}

bool URL::isHTTP() const {
  std::string lower;
  for (char c : scheme_) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "http" || lower == "https";
}

// Works on the decoded path: "/a/b%20c/" gives "b c", while "/" and "" come back unchanged.
std::string URL::lastPathComponent() const {
  std::string p = path();
  if (p.empty() || p == "/") return p;
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string URL::pathExtension() const {
  std::string last = lastPathComponent();
  size_t dot = last.rfind('.');
  // A dot at the start or end of the name gives no extension: ".profile" and "a." give "", and
  // "a.tar.gz" gives "gz".
  if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return "";
  return last.substr(dot + 1);
}

URL URL::appendingPathComponent(std::string_view component) const {
  // Works on the encoded path, so existing escapes are never decoded and escaped twice.
  std::string p = path_;
  if (p.empty() && authority_) p = "/";
  if (!p.empty() && p.back() != '/') p += '/';
  while (!component.empty() && component.front() == '/' && !p.empty()) component.remove_prefix(1);
  p += encodeWith(component, keepInPath);
  return withPath(std::move(p));
}

URL URL::appendingPathExtension(std::string_view extension) const {
  if (extension.empty()) return *this;
  std::string p = path_;
  // A trailing slash stays last: "/dir/" with "txt" gives "/dir.txt/". A lone "/" does not count
  // as trailing, so it gives "/.txt".
  bool trailing = p.size() > 1 && p.back() == '/';
  if (trailing) p.pop_back();
  p += "." + encodeWith(extension, keepInSegment);
  if (trailing) p += '/';
  return withPath(std::move(p));
}

URL URL::deletingPathExtension() const {
  std::string p = path_;
  bool trailing = p.size() > 1 && p.back() == '/';
  if (trailing) p.pop_back();
  size_t slash = p.rfind('/');
  size_t segmentStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = p.rfind('.');
  // Only a dot inside the last segment counts. "/a.b/c" and "/x/.rc" stay unchanged, while
  // "/x/f.tar.gz" becomes "/x/f.tar".
  if (dot != std::string::npos && dot > segmentStart && dot + 1 < p.size()) p.erase(dot);
  if (trailing) p += '/';
  return withPath(std::move(p));
}

// "/a/b" and "/a/b/" both give "/a/", and "/" stays "/". A path with no slash, such as "b",
// becomes "".
URL URL::deletingLastPathComponent() const {
  std::string p = path_;
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) {
    p = "";
  } else {
    p.erase(slash + 1);
  }
  return withPath(std::move(p));
}

std::optional<URLComponents> URLComponents::fromString(std::string_view text) {
  auto url = URL::fromString(text);
  if (!url) return std::nullopt;
  return fromURL(*url);
}

// The user part is copied still encoded from the authority, so string() writes it back unchanged.
URLComponents URLComponents::fromURL(const URL& url) {
  URLComponents c;
  c.scheme = url.scheme_;
  c.host = url.host_;
  c.port = url.port_;
  if (url.authority_) {
    size_t at = url.authority_->rfind('@');
    if (at != std::string::npos) c.user_ = url.authority_->substr(0, at);
  }
  c.path = percentDecode(url.path_).value_or(url.path_);
  if (url.query_) {
    std::vector<URLQueryItem> items;
    std::string_view q = *url.query_;
    // Splits on every '&' and on the first '=' of each pair. "a=1&b&c=x=y" gives (a,"1"), (b, no
    // value) and (c,"x=y"). An empty query gives an empty list, not nothing.
    while (!q.empty()) {
      size_t amp = q.find('&');
      std::string_view pair = q.substr(0, amp);
      size_t eq = pair.find('=');
      URLQueryItem item;
      item.name = percentDecode(pair.substr(0, eq)).value_or(std::string(pair.substr(0, eq)));
      if (eq != std::string_view::npos) {
        std::string_view v = pair.substr(eq + 1);
        item.value = percentDecode(v).value_or(std::string(v));
      }
      items.push_back(std::move(item));
      if (amp == std::string_view::npos) break;
      q = q.substr(amp + 1);
    }
    c.queryItems = std::move(items);
  }
  if (url.fragment_) c.fragment = percentDecode(*url.fragment_).value_or(*url.fragment_);
  return c;
}

// Writes the items back in order, encoding both name and value. An item with no value gets no '='.
std::optional<std::string> URLComponents::percentEncodedQuery() const {
  if (!queryItems) return std::nullopt;
  std::string q;
  for (size_t i = 0; i < queryItems->size(); ++i) {
    const auto& item = (*queryItems)[i];
    if (i) q += '&';
    q += percentEncodeQueryValue(item.name);
    if (item.value) q += "=" + percentEncodeQueryValue(*item.value);
  }
  return q;
}

std::optional<std::string> URLComponents::string() const {
  if (!scheme.empty() && !validScheme(scheme)) return std::nullopt;
  // A host, a port or a user makes an authority, so an empty host with only a port still gets
  // "//".
  bool hasAuthority = !host.empty() || port.has_value() || user_.has_value();
  // The decoded path is encoded again, so a '%' in it becomes "%25" and the round trip keeps it.
  std::string encodedPath = encodeWith(path, keepInPath);
  // Rules of the platform: with an authority the path is empty or absolute; without one it may
  // not start with "//".
  if (hasAuthority && !encodedPath.empty() && encodedPath[0] != '/') return std::nullopt;
  if (!hasAuthority && encodedPath.rfind("//", 0) == 0) return std::nullopt;
  std::string text;
  if (!scheme.empty()) text += scheme + ":";
  if (hasAuthority) {
    text += "//";
    if (user_) text += *user_ + "@";
    text += host;
    if (port) text += ":" + std::to_string(*port);
  }
  text += encodedPath;
  if (auto q = percentEncodedQuery()) text += "?" + *q;
  if (fragment) text += "#" + encodeWith(*fragment, keepInFragment);
  // The final parse catches what the part checks miss, such as host characters the authority rules
  // refuse, because host is inserted unescaped.
  if (!URL::fromString(text)) return std::nullopt;
  return text;
}

// Parses the text string() built, so it returns nothing exactly when string() does.
std::optional<URL> URLComponents::url() const {
  auto text = string();
  if (!text) return std::nullopt;
  return URL::fromString(*text);
}

}  // namespace foundation
