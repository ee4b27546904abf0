#pragma once
// The failure value that travels in completions. No exception crosses a module boundary.
#include <optional>
#include <string>

namespace core {

struct Error {
  std::string domain;
  int code = 0;
  std::string localizedDescription;

  bool operator==(const Error&) const = default;
};

using OptionalError = std::optional<Error>;

}  // namespace core
