#pragma once
// A random (version 4) UUID; uuidString is upper-case, as the platform gives it.
#include <array>
#include <cstdint>
#include <string>

namespace foundation {

class UUID {
 public:
  UUID();
  std::string uuidString() const;
  bool operator==(const UUID&) const = default;

 private:
  std::array<std::uint8_t, 16> bytes_;
};

}  // namespace foundation
