/*
 * Turns quit signals into calls on a watcher thread. The constructor blocks SIGINT, SIGTERM and
 * SIGHUP, opens a signalfd for them, and opens an eventfd used only to wake the watcher. start
 * launches run, which polls both descriptors; stop writes to the eventfd and joins the thread.
 */
#include "platform/device/quit_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

namespace device {
namespace {

sigset_t quitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

QuitSignals::QuitSignals() {
  sigset_t set = quitSignals();
  // Blocking comes first so the signals' default action does not end the process; they wait for
  // the signalfd instead.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

QuitSignals::~QuitSignals() {
  stop();
  if (signalFd_ >= 0) ::close(signalFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void QuitSignals::start(std::function<void(int)> onSignal) {
  // Does nothing when the watcher is already running or when either descriptor failed to open.
  if (thread_.joinable() || signalFd_ < 0 || wakeFd_ < 0) return;
  onSignal_ = std::move(onSignal);
  thread_ = std::thread([this] { run(); });
}

void QuitSignals::stop() {
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  thread_.join();
}

void QuitSignals::run() {
  for (;;) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // A wake-up ends the loop even if signals are pending; a poll error other than EINTR also ends
    // it.
    if (ready < 0 || (fds[1].revents & POLLIN)) return;
    signalfd_siginfo info{};
    // Drains every queued signal; the nonblocking read stops once none is left.
    while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      onSignal_(static_cast<int>(info.ssi_signo));
    }
  }
}

}  // namespace device
