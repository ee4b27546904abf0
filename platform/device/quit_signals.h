#pragma once
// SIGINT, SIGTERM and SIGHUP end the session the way `quit` does, so a signal gets the same
// orderly shutdown. The signals are blocked in every thread and read by one watcher thread.
#include <functional>
#include <thread>

namespace device {

class QuitSignals {
 public:
  // Blocks the signals in the calling thread and in every thread it starts from now on: make it
  // before any thread starts.
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Starts the watcher; `onSignal` runs on its thread with the signal's number, once per signal.
  void start(std::function<void(int)> onSignal);
  // Stops and joins the watcher (idempotent).
  void stop();

 private:
  void run();

  std::function<void(int)> onSignal_;
  int signalFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
};

}  // namespace device
