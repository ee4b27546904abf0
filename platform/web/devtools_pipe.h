#pragma once
// The DevTools pipe to one browser: commands go out on one socket and replies and events come back
// on the other, each message a JSON text ended by a NUL byte. Messages are read on one reader
// thread and handed, whole, to the receiver (which must not block). Sending is thread-safe.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace web {

class DevToolsPipe {
 public:
  using Receiver = std::function<void(std::string message)>;
  // Called once on the reader thread when the browser's end closes (never after close()).
  using Closed = std::function<void()>;

  DevToolsPipe() = default;
  ~DevToolsPipe() { close(); }
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Takes ownership of the descriptors and starts the reader. `endFd` (owned too, -1 for none)
  // becomes readable when the browser has ended (a pidfd): its helpers may still hold the pipe.
  void open(int writeFd, int readFd, int endFd, Receiver receiver, Closed closed);
  // Whether the browser's end is still open.
  bool isOpen() const { return open_.load(); }
  // Sends one message; false when the pipe is gone.
  bool send(const std::string& message);
  // From now on nothing more is handed on, and the end of the pipe is not told: the owner is
  // closing the browser itself.
  void silence() { closing_ = true; }
  // Stops the reader (nothing more is handed on), joins it and closes the descriptors. Safe to call twice.
  void close();

 private:
  void readLoop(Receiver receiver, Closed closed);

  int writeFd_ = -1;
  int readFd_ = -1;
  int endFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::mutex writeMutex_;
  std::thread reader_;
  std::atomic<bool> open_{false};
  std::atomic<bool> closing_{false};
};

}  // namespace web
