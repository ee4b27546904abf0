#include "platform/foundation/data.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_error.h"
#include "platform/foundation/url_session.h"

namespace foundation {
namespace {

struct Collected {
  Data data;
  std::int64_t maximum = 0;
  bool overCap = false;
};

size_t collect(char* ptr, size_t size, size_t count, void* user) {
  auto* out = static_cast<Collected*>(user);
  if (static_cast<std::int64_t>(out->data.size() + size * count) > out->maximum) {
    out->overCap = true;
    return 0;
  }
  out->data.insert(out->data.end(), ptr, ptr + size * count);
  return size * count;
}

}  // namespace

Data toData(std::string_view text) { return Data(text.begin(), text.end()); }

std::string toString(const Data& data) { return std::string(data.begin(), data.end()); }

// Plain POSIX reads: a stream would throw on a folder or a read error, and nothing here may throw.
std::optional<Data> readRegularFile(const std::filesystem::path& path, std::int64_t maximumBytes,
                                    int& errorNumber, FileLinks links) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int flags =
      O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == FileLinks::refuse ? O_NOFOLLOW : 0);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    errorNumber = errno;
    return std::nullopt;
  }
  auto fail = [&](int why) -> std::optional<Data> {
    errorNumber = why;
    ::close(fd);
    return std::nullopt;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(errno);
  if (S_ISDIR(info.st_mode)) return fail(EISDIR);
  if (!S_ISREG(info.st_mode)) return fail(EINVAL);
  if (info.st_size > maximumBytes) return fail(EFBIG);
  Data data;
  data.reserve(static_cast<size_t>(info.st_size));
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    // Whole buffers: a file of /proc may refuse a read of an odd length. What is kept stays within
    // the bound; what is read goes past it by one buffer at most.
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN included: a file that would make the read wait is no stored file.
    if (n < 0) return fail(errno);
    if (n == 0) break;
    // The size the file claimed says nothing: it may grow while it is read, or never end.
    if (n > maximumBytes - static_cast<std::int64_t>(data.size())) return fail(EFBIG);
    data.insert(data.end(), buffer, buffer + n);
  }
  ::close(fd);
  return data;
}

std::string unreadableFileCause(int errorNumber, std::int64_t maximumBytes) {
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      return {};
    case EISDIR:
      return "it is a folder, not a file";
    case EINVAL:
      return "it is not a regular file";
    case EFBIG:
      return "it is larger than " + std::to_string(maximumBytes) + " bytes";
    case EACCES:
    case EPERM:
      return "you don\xE2\x80\x99t have permission to read it";
    default:
      // The system's own words: a read that fails half-way (a link to a process's memory) is no
      // missing permission and no damaged text.
      return "reading it fails with \xE2\x80\x9C" + std::string(std::strerror(errorNumber)) + "\xE2\x80\x9D";
  }
}

std::optional<Data> dataContentsOf(const URL& url, core::Error* error) {
  auto fail = [&](core::Error e) -> std::optional<Data> {
    if (error) *error = std::move(e);
    return std::nullopt;
  };
  if (url.isFileURL()) {
    std::filesystem::path path = url.filesystemPath();
    int errorNumber = 0;
    auto data = readRegularFile(path, std::numeric_limits<std::int64_t>::max(), errorNumber);
    if (data) return data;
    if (errorNumber == ENOENT || errorNumber == ENOTDIR) {
      return fail(cocoaError(260, "The file " + quotedFileName(path) +
                                      " couldn\xE2\x80\x99t be opened because there is no such file."));
    }
    if (errorNumber == EACCES || errorNumber == EPERM) {
      return fail(cocoaError(257, "The file " + quotedFileName(path) +
                                      " couldn\xE2\x80\x99t be opened because you don\xE2\x80\x99t have "
                                      "permission to view it."));
    }
    return fail(cocoaError(256, "The file " + quotedFileName(path) + " couldn\xE2\x80\x99t be opened."));
  }
  if (!url.isHTTP()) return fail(urlError(kURLErrorUnsupportedURL));
  // No network on the device: nothing is fetched, as with a session's task.
  if (networkCutOff()) return fail(urlError(kURLErrorNotConnectedToInternet));
  CURL* curl = curl_easy_init();
  if (!curl) return fail(urlError(kURLErrorUnknown));
  Collected collected;
  collected.maximum = maximumReplyBytes();
  curl_easy_setopt(curl, CURLOPT_URL, url.absoluteString().c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collected);
  // As a data task's reply: bounded in time as in size.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (collected.overCap) return fail(urlError(kURLErrorDataLengthExceedsMaximum));
  if (code != CURLE_OK) return fail(urlError(kURLErrorCannotConnectToHost));
  // Data(contentsOf:) has no response to look at: an error status is a failed read.
  if (status >= 400) return fail(cocoaError(256, "The file couldn\xE2\x80\x99t be opened."));
  return std::move(collected.data);
}

core::OptionalError writeData(const Data& data, const URL& url, WritingOptions options) {
  if (!url.isFileURL()) return urlError(kURLErrorUnsupportedURL);
  std::filesystem::path path = url.filesystemPath();
  std::filesystem::path target = path;
  if (options == WritingOptions::atomic) {
    target = path;
    static std::atomic<std::uint64_t> counter{0};
    target += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  }
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
      std::error_code ec;
      bool folderExists = std::filesystem::is_directory(path.parent_path(), ec);
      if (!folderExists) {
        return cocoaError(4, "The folder " + quotedFileName(path) + " doesn\xE2\x80\x99t exist.");
      }
      return cocoaError(513, "You don\xE2\x80\x99t have permission to save the file " + quotedFileName(path) +
                                 " in the folder " + quotedFileName(path.parent_path()) + ".");
    }
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(target, ec);
      return cocoaError(512, "The file " + quotedFileName(path) + " couldn\xE2\x80\x99t be saved.");
    }
  }
  if (target != path) {
    std::error_code ec;
    std::filesystem::rename(target, path, ec);
    if (ec) {
      std::filesystem::remove(target, ec);
      return cocoaError(512, "The file " + quotedFileName(path) + " couldn\xE2\x80\x99t be saved.");
    }
  }
  return std::nullopt;
}

}  // namespace foundation
