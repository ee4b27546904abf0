/*
 * Carries NUL-ended DevTools messages over a pair of descriptors. send writes under a mutex from
 * any thread, while a reader thread started by open polls the read end, a self-pipe and the
 * browser's end descriptor. The reader splits its buffer at each NUL and hands whole messages on
 * until close sets closing_ and wakes it through the self-pipe; close then joins the thread before
 * closing the descriptors.
 */
#include "platform/web/devtools_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace web {
namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// Any earlier reader is stopped and joined first, so a reopened pipe never shares descriptors with
// a thread still running.
void DevToolsPipe::open(int writeFd, int readFd, int endFd, Receiver receiver, Closed closed) {
  close();
  closing_ = false;
  writeFd_ = writeFd;
  readFd_ = readFd;
  endFd_ = endFd;
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) == 0) {
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
  }
  open_ = true;
  reader_ = std::thread([this, receiver = std::move(receiver), closed = std::move(closed)]() mutable {
    readLoop(std::move(receiver), std::move(closed));
  });
}

bool DevToolsPipe::send(const std::string& message) {
  std::lock_guard lock(writeMutex_);
  if (writeFd_ < 0) return false;
  // One write for the text and its end mark: no copy of a large message just to append the NUL.
  const char end = '\0';
  const char* parts[2] = {message.data(), &end};
  const size_t sizes[2] = {message.size(), 1};
  for (int i = 0; i < 2; ++i) {
    size_t sent = 0;
    while (sent < sizes[i]) {
      // MSG_MORE on the text lets the kernel hold it until the one-byte end mark follows, and
      // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
      ssize_t n = ::send(writeFd_, parts[i] + sent, sizes[i] - sent, MSG_NOSIGNAL | (i == 0 ? MSG_MORE : 0));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      sent += static_cast<size_t>(n);
    }
  }
  return true;
}

void DevToolsPipe::readLoop(Receiver receiver, Closed closed) {
  std::string buffer;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    pollfd fds[3] = {{readFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}, {endFd_, POLLIN, 0}};
    int n = poll(fds, 3, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) break;
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) break;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t got = read(readFd_, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    buffer.append(chunk.data(), static_cast<size_t>(got));
    size_t start = 0;
    // Every complete message is handed on, and a partial tail stays in the buffer for the next
    // read: "a\0b" hands on "a" and keeps "b".
    for (size_t end; (end = buffer.find('\0', start)) != std::string::npos; start = end + 1) {
      if (!closing_) receiver(buffer.substr(start, end - start));
    }
    buffer.erase(0, start);
  }
  open_ = false;
  if (closed && !closing_) closed();
}

void DevToolsPipe::close() {
  closing_ = true;
  if (wakeWrite_ >= 0) {
    char byte = 1;
    (void)!write(wakeWrite_, &byte, 1);
  }
  if (reader_.joinable()) reader_.join();
  {
    std::lock_guard lock(writeMutex_);
    closeFd(writeFd_);
  }
  closeFd(readFd_);
  closeFd(endFd_);
  closeFd(wakeRead_);
  closeFd(wakeWrite_);
  open_ = false;
}

}  // namespace web
