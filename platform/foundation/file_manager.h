#pragma once
// The app's folders live under its home folder: LUMORA_HOME, else ~/.local/share/lumora. The home is
// read on every call, so a test that points LUMORA_HOME elsewhere gets its own folders.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/core/error.h"
#include "platform/foundation/url.h"

namespace foundation {

inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";

// An error in the Cocoa domain, as the file functions report them.
core::Error cocoaError(int code, std::string text);
// A file's name in curly quotes, as the platform's file errors name it.
std::string quotedFileName(const std::filesystem::path& path);

// The home folder (made when missing).
std::filesystem::path homeDirectory();
// Where the home folder is, without making it.
std::filesystem::path homeDirectoryPath();

class FileManager {
 public:
  static FileManager& defaultManager();

  // <home>/Documents, made when missing.
  URL documentsDirectory() const;
  // <home>/Library
  URL libraryDirectory() const;
  // <home>/tmp, private to the user (0700), made when missing.
  URL temporaryDirectory() const;

  bool fileExists(const URL& url, bool* isDirectory = nullptr) const;
  bool fileExists(const std::filesystem::path& path, bool* isDirectory = nullptr) const;
  core::OptionalError createDirectory(const URL& url, bool withIntermediateDirectories = true) const;
  // Fails when the destination exists, as the platform does.
  core::OptionalError copyItem(const URL& at, const URL& to) const;
  core::OptionalError moveItem(const URL& at, const URL& to) const;
  // Removes a file or a whole folder; fails when nothing is there.
  core::OptionalError removeItem(const URL& at) const;
  std::optional<std::vector<URL>> contentsOfDirectory(const URL& at,
                                                      core::Error* error = nullptr) const;
  // attributesOfItem size.
  std::optional<std::uint64_t> fileSize(const URL& at, core::Error* error = nullptr) const;
};

// NSTemporaryDirectory()
std::filesystem::path temporaryDirectoryPath();

// Empties the temporary folder, as the system does for an app that starts: what an earlier run left
// there goes, the folder itself stays (private). A linked folder is left alone, so nothing outside
// the home is removed through it. Only the program's start calls it.
void emptyTemporaryDirectory();

// Copies a file's bytes to `to` (made, or replaced) and reports the errno of the read or write that
// failed: a full disk is ENOSPC, never a short copy's input/output error. A failed copy leaves
// nothing at `to`.
std::error_code copyFileContents(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace foundation
