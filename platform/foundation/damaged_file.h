#pragma once
// A stored file that cannot be read is kept beside under a new name rather than overwritten, so
// what it held is never lost: state.json becomes state.damaged-20261214-105900.json (then -2, -3 …
// when that name is taken).
#include <filesystem>
#include <optional>

namespace foundation {

// Renames `path` aside; the new path, or nothing when the rename failed.
std::optional<std::filesystem::path> keepDamagedFileAside(const std::filesystem::path& path);

}  // namespace foundation
