#include "platform/web/testing/browser_test_engine.h"

#include <cstdlib>
#include <string>

namespace web {

std::shared_ptr<ChromiumEngine> installBrowserTestEngine() {
  if (!ChromiumEngine::browserAvailable()) return nullptr;
  // One browser serves every test of the binary; it is closed when the binary exits.
  static const auto shared = std::make_shared<ChromiumEngine>();
  installEngine(shared);
  return shared;
}

bool runningInCI() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

}  // namespace web
