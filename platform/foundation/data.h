#pragma once
// Bytes as the platform's Data: reply bodies, request bodies, file contents.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.h"

namespace foundation {

class URL;

using Data = std::vector<std::uint8_t>;

Data toData(std::string_view text);
std::string toString(const Data& data);

// Data(contentsOf:): a file URL is read from disk; an http(s) URL is fetched (blocking, so never
// on the main queue). Any other scheme fails. On failure `error` (when given) gets the reason.
std::optional<Data> dataContentsOf(const URL& url, core::Error* error = nullptr);

enum class WritingOptions { none, atomic };
// Data.write(to:): a file URL only. Atomic writes go through a temporary file and a rename.
core::OptionalError writeData(const Data& data, const URL& url,
                              WritingOptions options = WritingOptions::none);

}  // namespace foundation
