/*
 * Fills the 16 bytes from libuuid's random generator and formats them through libuuid as
 * upper-case text.
 */
#include "platform/foundation/uuid.h"

#include <uuid/uuid.h>

namespace foundation {

UUID::UUID() {
  uuid_t raw;
  uuid_generate_random(raw);
  for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = raw[i];
}

std::string UUID::uuidString() const {
  uuid_t raw;
  for (size_t i = 0; i < bytes_.size(); ++i) raw[i] = bytes_[i];
  // 36 characters plus the terminating nul.
  char text[37];
  uuid_unparse_upper(raw, text);
  return text;
}

}  // namespace foundation
