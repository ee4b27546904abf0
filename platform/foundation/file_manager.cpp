/*
 * Implements the app's file layer over std::filesystem and POSIX calls. The home folder is worked
 * out from the environment on every call, and its standard subfolders are made when first asked
 * for. FileManager takes URLs, turns them into paths, checks what must hold first (a source that
 * exists, a destination that is free) and maps each kind of failure to a Cocoa-domain error that
 * names the file in curly quotes. The temporary folder is kept private to the user and emptied at
 * start, and copyFileContents copies bytes with raw descriptors so it can report the errno that
 * failed.
 */
#include "platform/foundation/file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace foundation {
namespace {

namespace fs = std::filesystem;

// The error from create_directories is dropped and the path is returned either way, so a folder
// that could not be made shows up later as the caller's own failure.
fs::path ensureFolder(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return path;
}

}  // namespace

core::Error cocoaError(int code, std::string text) {
  return core::Error{kCocoaErrorDomain, code, std::move(text)};
}

std::string quotedFileName(const std::filesystem::path& path) {
  return "\xE2\x80\x9C" + path.filename().string() + "\xE2\x80\x9D";
}

std::filesystem::path homeDirectoryPath() {
  // An empty LUMORA_HOME counts as unset. Example: with HOME=/home/a the home is
  // /home/a/.local/share/lumora; with no HOME it goes under the system temporary folder.
  if (const char* home = std::getenv("LUMORA_HOME"); home && *home) return home;
  const char* user = std::getenv("HOME");
  fs::path base = (user && *user) ? fs::path(user) : fs::temp_directory_path();
  return base / ".local" / "share" / "lumora";
}

std::filesystem::path homeDirectory() { return ensureFolder(homeDirectoryPath()); }

std::filesystem::path temporaryDirectoryPath() {
  // Going through homeDirectory makes the home first; the tmp folder itself is made just below.
  fs::path tmp = homeDirectory() / "tmp";
  std::error_code ec;
  fs::create_directories(tmp, ec);
  // Downloads land here before they are moved: nobody else may read or swap them. The mode is set
  // on the folder itself, never through a link, so a linked tmp cannot change another file's mode.
  int fd = ::open(tmp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // When the open fails, for instance with ELOOP because tmp is a link, the mode is left as it is
  // and the path is still returned.
  if (fd >= 0) {
    ::fchmod(fd, 0700);
    ::close(fd);
  }
  return tmp;
}

void emptyTemporaryDirectory() {
  const fs::path tmp = temporaryDirectoryPath();
  std::error_code ec;
  // symlink_status is used so a link named tmp is not followed into the folder it names.
  if (fs::symlink_status(tmp, ec).type() != fs::file_type::directory) return;
  std::vector<fs::path> entries;
  // Entries are gathered before any is removed, so the iterator is never walking a folder that is
  // being emptied; an iteration error ends the gathering, and what was gathered is still removed.
  for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  // remove_all takes a link inside as the link itself, never what it points to.
  for (const auto& entry : entries) fs::remove_all(entry, ec);
}

std::error_code copyFileContents(const std::filesystem::path& from, const std::filesystem::path& to) {
  // It reads errno when it is called, so it must run right after the failing call; this is why
  // errno is saved before close at the output open.
  auto lastError = [] { return std::error_code(errno, std::generic_category()); };
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return lastError();
  // The 0644 mode applies only to a file that is created, less the umask; an existing file is
  // truncated instead.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    auto ec = lastError();
    ::close(in);
    return ec;
  }
  std::error_code ec;
  char buffer[64 * 1024];
  while (!ec) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ec = lastError();
    if (got <= 0) break;
    // A write may take part of the bytes; the next one then says why it stopped.
    for (ssize_t done = 0; done < got && !ec;) {
      // Example: a 65536-byte read whose first write puts 40000 bytes goes on with a write of the
      // other 25536, starting at done = 40000.
      const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0)
        ec = lastError();
      else
        done += put;
    }
  }
  ::close(in);
  // A full disk may only show when the written pages are flushed.
  if (::close(out) != 0 && !ec) ec = lastError();
  // On any failure the partial copy is removed, so a failed copy leaves nothing at `to`.
  if (ec) {
    std::error_code ignored;
    fs::remove(to, ignored);
  }
  return ec;
}

FileManager& FileManager::defaultManager() {
  static FileManager manager;
  return manager;
}

URL FileManager::documentsDirectory() const {
  return URL::fileURL(ensureFolder(homeDirectory() / "Documents")).appendingPathComponent("");
}

URL FileManager::libraryDirectory() const {
  return URL::fileURL(ensureFolder(homeDirectory() / "Library")).appendingPathComponent("");
}

URL FileManager::temporaryDirectory() const {
  return URL::fileURL(temporaryDirectoryPath()).appendingPathComponent("");
}

bool FileManager::fileExists(const URL& url, bool* isDirectory) const {
  // A URL that is not a file URL is reported as absent.
  if (!url.isFileURL()) return false;
  return fileExists(url.filesystemPath(), isDirectory);
}

bool FileManager::fileExists(const std::filesystem::path& path, bool* isDirectory) const {
  std::error_code ec;
  // status follows links, so a dangling link counts as absent; a status error also counts as
  // absent, and isDirectory is set to false whenever the item is absent.
  auto status = fs::status(path, ec);
  bool exists = !ec && fs::exists(status);
  if (isDirectory) *isDirectory = exists && fs::is_directory(status);
  return exists;
}

core::OptionalError FileManager::createDirectory(const URL& url,
                                                 bool withIntermediateDirectories) const {
  fs::path path = url.filesystemPath();
  std::error_code ec;
  // An existing folder is a success only with intermediates; a plain file at the path falls
  // through, its creation fails and it is reported as 513.
  if (fs::is_directory(path, ec)) {
    if (withIntermediateDirectories) return std::nullopt;
    return cocoaError(516, "The file " + quotedFileName(path) +
                               " couldn\xE2\x80\x99t be saved because a file with the same name "
                               "already exists.");
  }
  bool made = withIntermediateDirectories ? fs::create_directories(path, ec)
                                          : fs::create_directory(path, ec);
  // create_directories answers false when it made nothing; since an existing folder was handled
  // above, false here means failure, and every failure is reported as a missing permission.
  if (!made || ec) {
    return cocoaError(513,
                      "You don\xE2\x80\x99t have permission to save the file " + quotedFileName(path) + ".");
  }
  return std::nullopt;
}

core::OptionalError FileManager::copyItem(const URL& at, const URL& to) const {
  fs::path from = at.filesystemPath();
  fs::path dest = to.filesystemPath();
  // The path is made before the scheme is checked and serves only to name the file in the error.
  if (!at.isFileURL() || !fileExists(from)) {
    return cocoaError(260, "The file " + quotedFileName(from) +
                               " couldn\xE2\x80\x99t be opened because there is no such file.");
  }
  if (fileExists(dest)) {
    return cocoaError(516, quotedFileName(from) + " couldn\xE2\x80\x99t be copied to " +
                               quotedFileName(dest.parent_path()) +
                               " because an item with the same name already exists.");
  }
  std::error_code ec;
  // recursive copies a whole folder tree; any error from the copy is reported as 513.
  fs::copy(from, dest, fs::copy_options::recursive, ec);
  if (ec) {
    return cocoaError(513, quotedFileName(from) + " couldn\xE2\x80\x99t be copied to " +
                               quotedFileName(dest.parent_path()) + ".");
  }
  return std::nullopt;
}

core::OptionalError FileManager::moveItem(const URL& at, const URL& to) const {
  fs::path from = at.filesystemPath();
  fs::path dest = to.filesystemPath();
  if (!at.isFileURL() || !fileExists(from)) {
    return cocoaError(4,
                      quotedFileName(from) + " couldn\xE2\x80\x99t be moved because there is no such file.");
  }
  if (fileExists(dest)) {
    return cocoaError(516, quotedFileName(from) + " couldn\xE2\x80\x99t be moved to " +
                               quotedFileName(dest.parent_path()) +
                               " because an item with the same name already exists.");
  }
  std::error_code ec;
  fs::rename(from, dest, ec);
  // rename cannot move across file systems; in that case the item is copied and the source
  // removed. If the copy fails the source stays where it was; if the removal fails, both copies
  // remain and 513 is reported.
  if (ec == std::errc::cross_device_link) {
    ec.clear();
    fs::copy(from, dest, fs::copy_options::recursive, ec);
    if (!ec) fs::remove_all(from, ec);
  }
  if (ec) {
    return cocoaError(513, quotedFileName(from) + " couldn\xE2\x80\x99t be moved to " +
                               quotedFileName(dest.parent_path()) + ".");
  }
  return std::nullopt;
}

core::OptionalError FileManager::removeItem(const URL& at) const {
  fs::path path = at.filesystemPath();
  std::error_code ec;
  // symlink_status makes a dangling link count as something to remove, and remove_all removes the
  // link itself, never its target.
  if (!at.isFileURL() || !fs::exists(fs::symlink_status(path, ec))) {
    return cocoaError(4, quotedFileName(path) + " couldn\xE2\x80\x99t be removed.");
  }
  fs::remove_all(path, ec);
  if (ec) {
    return cocoaError(513, quotedFileName(path) +
                               " couldn\xE2\x80\x99t be removed because you don\xE2\x80\x99t have "
                               "permission to access it.");
  }
  return std::nullopt;
}

std::optional<std::vector<URL>> FileManager::contentsOfDirectory(const URL& at,
                                                                 core::Error* error) const {
  fs::path path = at.filesystemPath();
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  // A missing folder and a URL that is not a file URL both give 260. The entries come in the
  // directory iterator's order, which the standard leaves unspecified.
  if (ec || !at.isFileURL()) {
    if (error) {
      *error = cocoaError(260, "The folder " + quotedFileName(path) + " doesn\xE2\x80\x99t exist.");
    }
    return std::nullopt;
  }
  std::vector<URL> out;
  for (const auto& entry : it) out.push_back(URL::fileURL(entry.path()));
  return out;
}

std::optional<std::uint64_t> FileManager::fileSize(const URL& at, core::Error* error) const {
  fs::path path = at.filesystemPath();
  std::error_code ec;
  // file_size also fails on a folder, and that failure is reported with the same no-such-file
  // text.
  auto size = fs::file_size(path, ec);
  if (ec || !at.isFileURL()) {
    if (error) {
      *error = cocoaError(260, "The file " + quotedFileName(path) +
                                   " couldn\xE2\x80\x99t be opened because there is no such file.");
    }
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size);
}

}  // namespace foundation
