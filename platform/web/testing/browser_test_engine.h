#pragma once
// One headless browser per test binary: the Chromium engine made on first use and installed again
// for each test (the test environment installs the scripted engine at its start). Tests that
// need the browser begin with LUMORA_REQUIRE_BROWSER(engine): without a browser they are skipped,
// except under CI (CI=true), where they fail.
#include <memory>

#include "platform/web/chromium_engine.h"

namespace web {

// Installs the shared engine and returns it; nullptr when no browser is installed.
std::shared_ptr<ChromiumEngine> installBrowserTestEngine();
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
