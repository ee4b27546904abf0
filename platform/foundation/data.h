#pragma once
// Bytes as the platform's Data: reply bodies, request bodies, file contents.
#include <cstdint>
#include <filesystem>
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

// Whether a link in a file's place is followed to what it names or refused (a file the app
// writes itself is never a link).
enum class FileLinks { follow, refuse };

// A local file's bytes when it is a regular file of at most `maximumBytes`, whatever size it
// claims: one descriptor is opened, looked at and read, and reading stops once the bound is passed
// (a file of /proc says it is empty and never ends). Opening never waits: a FIFO or a device in
// the file's place is refused at once, unread. On failure `errorNumber` says why: ENOENT or
// ENOTDIR (no file), EISDIR (a folder), EINVAL (not a regular file), ELOOP (a link, when links are
// refused), EFBIG (larger than the bound), or the system's own error.
std::optional<Data> readRegularFile(const std::filesystem::path& path, std::int64_t maximumBytes,
                                    int& errorNumber, FileLinks links = FileLinks::follow);

// Why readRegularFile refused a file, as a clause for a line that names the file: "it is a folder,
// not a file", "reading it fails with “Input/output error”" (a link to /proc/self/mem). Empty when
// there is no file (ENOENT, ENOTDIR). `maximumBytes` is the bound it was read within.
std::string unreadableFileCause(int errorNumber, std::int64_t maximumBytes);

enum class WritingOptions { none, atomic };
// Data.write(to:): a file URL only. Atomic writes go through a temporary file and a rename.
core::OptionalError writeData(const Data& data, const URL& url,
                              WritingOptions options = WritingOptions::none);

}  // namespace foundation
