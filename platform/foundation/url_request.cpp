/*
 * Stores URLRequest headers in a vector in insertion order and finds them with a case-insensitive
 * ASCII name compare. Setting, adding and reading a value therefore agree on which field a name
 * means.
 */
#include "platform/foundation/url_request.h"

#include <algorithm>
#include <cctype>

namespace foundation {

// The size check runs first, so names of different lengths are never compared character by
// character; "Content-Type" equals "content-type".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

void URLRequest::setValue(std::optional<std::string> value, std::string_view field) {
  // Both setters update an existing match before appending, so the vector holds at most one field
  // per name, ignoring case.
  auto it = std::find_if(headers_.begin(), headers_.end(),
                         [&](const HTTPHeaderField& h) { return equalsIgnoringCase(h.name, field); });
  if (!value) {
    if (it != headers_.end()) headers_.erase(it);
    return;
  }
  if (it != headers_.end()) {
    // Replacing a value keeps the field's first spelling and its position: setting "content-type"
    // after "Content-Type" leaves "Content-Type".
    it->value = std::move(*value);
  } else {
    headers_.push_back({std::string(field), std::move(*value)});
  }
}

void URLRequest::addValue(std::string_view value, std::string_view field) {
  auto it = std::find_if(headers_.begin(), headers_.end(),
                         [&](const HTTPHeaderField& h) { return equalsIgnoringCase(h.name, field); });
  if (it != headers_.end()) {
    // No space is added after the comma: "a" then "b" gives "a,b".
    it->value += ",";
    it->value += value;
  } else {
    headers_.push_back({std::string(field), std::string(value)});
  }
}

std::optional<std::string> URLRequest::value(std::string_view field) const {
  for (const auto& h : headers_)
    if (equalsIgnoringCase(h.name, field)) return h.value;
  return std::nullopt;
}

}  // namespace foundation
