/*
 * Keeps the general pasteboard's text and change counter in one process-wide guarded record. Each
 * setString bumps the counter, even when the text is the same. A reset hook brings both back to
 * empty text and 0.
 */
#include "platform/ui/pasteboard.h"

#include "platform/core/module_state.h"

namespace ui {
namespace {

struct Contents {
  std::optional<std::string> text;
  uint64_t changeCount = 0;
};

core::Guarded<Contents>& contents() {
  // Created on first use and never deleted; the reset hook registered here clears the pasteboard
  // when module state is reset.
  static auto* c = [] {
    auto* g = new core::Guarded<Contents>();
    core::registerResetHook([g] { g->set({}); });
    return g;
  }();
  return *c;
}

}  // namespace

Pasteboard& Pasteboard::general() {
  static Pasteboard pasteboard;
  return pasteboard;
}

std::optional<std::string> Pasteboard::string() const { return contents().get().text; }

void Pasteboard::setString(std::optional<std::string> text) {
  contents().update([&](Contents& c) {
    c.text = std::move(text);
    ++c.changeCount;
  });
}

uint64_t Pasteboard::changeCount() const { return contents().get().changeCount; }

}  // namespace ui
