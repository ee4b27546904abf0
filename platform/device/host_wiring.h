#pragma once
// Connects the platform's host back ends to the console for one session: permission prompts go to
// the prompt board (answered with allow / deny), opened URLs are shown. Made and destroyed on the
// main thread; undoes its hooks when destroyed.
#include <cstdint>

#include "platform/device/console_output.h"

namespace device {

class HostWiring {
 public:
  explicit HostWiring(ConsoleOutput& output);
  ~HostWiring();
  HostWiring(const HostWiring&) = delete;
  HostWiring& operator=(const HostWiring&) = delete;

 private:
  ConsoleOutput& output_;
  uint64_t openObserver_ = 0;
};

}  // namespace device
