#pragma once
// URLRequest: address, method, headers in the order they were set, body, cache policy, timeout.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/url.h"

namespace foundation {

enum class CachePolicy {
  useProtocolCachePolicy,
  reloadIgnoringLocalCacheData,
  reloadIgnoringLocalAndRemoteCacheData,
  returnCacheDataElseLoad,
  returnCacheDataDontLoad,
  reloadRevalidatingCacheData,
};

struct HTTPHeaderField {
  std::string name;
  std::string value;
  bool operator==(const HTTPHeaderField&) const = default;
};

class URLRequest {
 public:
  static constexpr double kDefaultTimeoutInterval = 60.0;

  explicit URLRequest(URL url, CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                      double timeoutInterval = kDefaultTimeoutInterval)
      : url(std::move(url)), cachePolicy(cachePolicy), timeoutInterval(timeoutInterval) {}

  URL url;
  std::string httpMethod = "GET";
  CachePolicy cachePolicy;
  // Seconds without progress before the request fails with a time-out.
  double timeoutInterval;
  std::optional<Data> httpBody;

  // Replaces every value of the field (names compare case-insensitively); an empty optional
  // removes it. A new field goes last.
  void setValue(std::optional<std::string> value, std::string_view field);
  // Appends to an existing field's value (comma-separated), or adds the field last.
  void addValue(std::string_view value, std::string_view field);
  std::optional<std::string> value(std::string_view field) const;
  const std::vector<HTTPHeaderField>& allHTTPHeaderFields() const { return headers_; }

 private:
  std::vector<HTTPHeaderField> headers_;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace foundation
