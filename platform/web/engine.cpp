/*
 * Keeps one process-wide engine behind a mutex, making a scripted engine on first use when none is
 * installed, and keeps the network cut-off flag that the engine hears about when it flips; a reset
 * hook clears both between tests.
 */
#include "platform/web/engine.h"

#include <atomic>
#include <mutex>

#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/web/scripted_engine.h"

namespace web {
namespace {

std::mutex& engineMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Engine>& installed() {
  static std::shared_ptr<Engine> e;
  return e;
}

std::atomic<bool> cutOffNow{false};

const bool kEngineResetRegistered = core::registerResetHook([] {
  installEngine(nullptr);
  cutOffNow = false;
});

}  // namespace

void Page::readScrollState(ui::Point, std::function<void(std::optional<ScrollState>)> done) {
  // The page cannot tell, but `done` still runs later on the main queue, never inside this call.
  core::DispatchQueue::main()->async([done = std::move(done)] { done(std::nullopt); });
}

std::shared_ptr<Engine> engine() {
  (void)kEngineResetRegistered;
  std::lock_guard lock(engineMutex());
  // After installEngine(nullptr), the next call makes a fresh scripted engine here.
  if (!installed()) installed() = std::make_shared<ScriptedEngine>();
  return installed();
}

void installEngine(std::shared_ptr<Engine> e) {
  std::lock_guard lock(engineMutex());
  installed() = std::move(e);
}

void setNetworkCutOff(bool cutOff) {
  (void)kEngineResetRegistered;
  // exchange returns the old value, so setting the same state twice tells the engine only once.
  if (cutOffNow.exchange(cutOff) == cutOff) return;
  engine()->networkCutOffChanged(cutOff);
}

bool networkCutOff() { return cutOffNow; }

std::shared_ptr<ScriptedEngine> installScriptedEngine() {
  auto e = std::make_shared<ScriptedEngine>();
  installEngine(e);
  return e;
}

}  // namespace web
