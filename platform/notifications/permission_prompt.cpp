/*
 * Keeps the installed answerer and the record of shown prompts in one Prompts behind a mutex,
 * which the reset hook clears. showPrompt records the prompt and copies the handler under the
 * lock, then calls it outside the lock. It wraps `done` so that only the first answer counts.
 */
#include "platform/notifications/permission_prompt.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/core/module_state.h"

namespace notifications {
namespace {

struct Prompts {
  std::mutex mutex;
  PromptHandler handler;
  std::vector<Prompt> shown;
};

Prompts& prompts() {
  // The object is never deleted, so it stays usable during static destruction.
  static Prompts* p = new Prompts();
  return *p;
}

const bool permissionPromptResetRegistered = core::registerResetHook([] {
  std::lock_guard lock(prompts().mutex);
  prompts().handler = nullptr;
  prompts().shown.clear();
});

}  // namespace

void setPromptHandler(PromptHandler handler) {
  std::lock_guard lock(prompts().mutex);
  prompts().handler = std::move(handler);
}

std::vector<Prompt> promptsShown() {
  std::lock_guard lock(prompts().mutex);
  return prompts().shown;
}

namespace detail {

void showPrompt(Prompt prompt, std::function<void(bool)> done) {
  PromptHandler handler;
  {
    std::lock_guard lock(prompts().mutex);
    prompts().shown.push_back(prompt);
    handler = prompts().handler;
  }
  if (!handler) {
    done(true);
    return;
  }
  // The shared flag lets copies of the answer run on any thread; exchange lets exactly one caller
  // through.
  auto once = std::make_shared<std::atomic<bool>>(false);
  handler(prompt, [once, done = std::move(done)](bool allowed) {
    if (!once->exchange(true)) done(allowed);
  });
}

}  // namespace detail
}  // namespace notifications
