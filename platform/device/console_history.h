#pragma once
// The console's line-editing history, a file in the home folder, opened as the other home files
// are: never waited on (a FIFO or a device in its place is refused unread), read within its bound
// whatever size it claims, and kept aside under a new name with one line when it cannot be a
// history, so a fresh one starts and nothing it held is overwritten. Saved as the other home files
// are: a new file renamed into place. Runs on the console's reader thread.
#include <cstdint>
#include <filesystem>
#include <string>

namespace device {

// A history file larger than this is not read.
inline constexpr std::int64_t kHistoryMaximumBytes = 16 * 1024 * 1024;

struct HistoryOpening {
  // Whether the history may be written back to the file this session (false when a file that
  // could not be read could not be moved aside either).
  bool writable = true;
  // The one line that says what was done with a file that could not be read; empty otherwise.
  std::string notice;
};

// Loads the history at `path` into line editing, or keeps the file aside and starts afresh.
HistoryOpening openConsoleHistory(const std::filesystem::path& path);

// Writes line editing's history to `path` as a new file put in place by a rename; false when it
// could not be written.
bool saveConsoleHistory(const std::filesystem::path& path);

}  // namespace device
