#pragma once
// A headless browser for one test: made and installed when the fixture is, closed (its reader
// thread joined) and uninstalled when the fixture goes, so no message of it can reach a later
// test's run loop. Declare it after the test environment. Tests that need the browser begin with
// LUMORA_REQUIRE_BROWSER(browser.engine()): without a browser they are skipped, except under CI
// (CI=true), where they fail.
#include <memory>

#include "platform/web/chromium_engine.h"

namespace web {

class BrowserForTest {
 public:
  BrowserForTest();
  ~BrowserForTest();
  BrowserForTest(const BrowserForTest&) = delete;
  BrowserForTest& operator=(const BrowserForTest&) = delete;

  // Nothing when no browser is installed.
  const std::shared_ptr<ChromiumEngine>& engine() const { return engine_; }

 private:
  std::shared_ptr<ChromiumEngine> engine_;
};

bool runningInCI();

}  // namespace web

#define LUMORA_REQUIRE_BROWSER(engine)                                                            \
  do {                                                                                            \
    if (!(engine)) {                                                                              \
      if (::web::runningInCI()) {                                                                 \
        FAIL() << "no browser installed: scripts/install-deps.sh installs chromium-headless-shell"; \
      }                                                                                           \
      GTEST_SKIP() << "no browser installed (chromium-headless-shell)";                           \
    }                                                                                             \
  } while (0)
