#pragma once
// URL and URLComponents. Parsing is strict RFC 3986 (absolute URIs and relative references): text
// with spaces, non-ASCII characters, bad percent escapes or misplaced delimiters is not a URL,
// rather than being silently escaped.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class URL {
 public:
  // URL(string:): nothing when the text is not a valid URI reference (also for empty text).
  static std::optional<URL> fromString(std::string_view text);
  // URL(fileURLWithPath:): relative paths are taken from the current folder.
  static URL fileURL(const std::filesystem::path& path);

  const std::string& absoluteString() const { return text_; }
  std::string description() const { return text_; }
  // As written; empty for a relative reference.
  const std::string& scheme() const { return scheme_; }
  // Empty when there is no authority.
  const std::string& host() const { return host_; }
  std::optional<int> port() const { return port_; }
  // The path with percent escapes decoded (for a file URL: the file system path).
  std::string path() const;
  const std::string& percentEncodedPath() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  bool isFileURL() const;
  // Whether the scheme is http or https (case-insensitive).
  bool isHTTP() const;
  // An http or https address with a host: the only kind the app sends requests to.
  bool isRequestable() const { return isHTTP() && !host_.empty(); }
  std::string lastPathComponent() const;
  std::string pathExtension() const;
  URL appendingPathComponent(std::string_view component) const;
  URL appendingPathExtension(std::string_view extension) const;
  URL deletingPathExtension() const;
  URL deletingLastPathComponent() const;
  std::filesystem::path filesystemPath() const { return std::filesystem::path(path()); }

  bool operator==(const URL& other) const { return text_ == other.text_; }

 private:
  URL() = default;
  static URL fromParts(std::string scheme, std::optional<std::string> authority, std::string path,
                       std::optional<std::string> query, std::optional<std::string> fragment);
  URL withPath(std::string encodedPath) const;

  std::string text_;
  std::string scheme_;
  std::optional<std::string> authority_;
  std::string host_;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  friend class URLComponents;
};

struct URLQueryItem {
  std::string name;
  std::optional<std::string> value;
  bool operator==(const URLQueryItem&) const = default;
};

// Percent-encodes text for a query name or value: everything but letters, digits, "-._~" and
// "!$'()*,;:@/?" is escaped, so "&", "=", "+", "#", "%" and blanks never change the query's shape.
std::string percentEncodeQueryValue(std::string_view value);
// Percent-encodes one path segment (also escapes "/").
std::string percentEncodePathSegment(std::string_view segment);
// Decodes %XX escapes; nothing when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

class URLComponents {
 public:
  URLComponents() = default;
  // URLComponents(string:): nothing when the text is not a valid URI reference.
  static std::optional<URLComponents> fromString(std::string_view text);
  static URLComponents fromURL(const URL& url);

  std::string scheme;
  std::string host;
  std::optional<int> port;
  // Decoded path; encoded when the URL is built.
  std::string path;
  // Setting items replaces the query; values are percent-encoded when the URL is built.
  std::optional<std::vector<URLQueryItem>> queryItems;
  std::optional<std::string> fragment;

  // The query as sent, or nothing when there are no query items.
  std::optional<std::string> percentEncodedQuery() const;
  // The full text, or nothing when the parts cannot form a URL (e.g. a host without a scheme).
  std::optional<std::string> string() const;
  std::optional<URL> url() const;

 private:
  std::optional<std::string> user_;
};

}  // namespace foundation
