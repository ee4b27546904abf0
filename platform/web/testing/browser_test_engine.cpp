/*
 * Makes and installs a Chromium engine only when a browser is available; teardown shuts it down
 * and uninstalls it only if still installed.
 */
#include "platform/web/testing/browser_test_engine.h"

#include <cstdlib>
#include <string>

namespace web {

BrowserForTest::BrowserForTest() {
  if (!ChromiumEngine::browserAvailable()) return;
  engine_ = std::make_shared<ChromiumEngine>();
  installEngine(engine_);
}

BrowserForTest::~BrowserForTest() {
  if (!engine_) return;
  engine_->shutdown();
  if (web::engine() == engine_) installEngine(nullptr);
}

bool runningInCI() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

}  // namespace web
