/*
 * Reset hooks are kept in a process-lifetime list and run in the order they were registered.
 */
#include "platform/core/module_state.h"

#include <vector>

namespace core {
namespace {
struct Hooks {
  std::mutex mutex;
  std::vector<std::function<void()>> hooks;
};
Hooks& hooks() {
  static Hooks* h = new Hooks();
  return *h;
}
}  // namespace

bool registerResetHook(std::function<void()> hook) {
  std::lock_guard lock(hooks().mutex);
  hooks().hooks.push_back(std::move(hook));
  return true;
}

void runResetHooks() {
  std::vector<std::function<void()>> copy;
  {
    std::lock_guard lock(hooks().mutex);
    copy = hooks().hooks;
  }
  // Hooks run from a copy outside the lock, so a hook may register another hook without deadlock.
  for (auto& h : copy) h();
}

}  // namespace core
