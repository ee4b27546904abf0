/*
 * Counts review requests in a process-wide atomic counter that the core reset hook sets back to
 * zero.
 */
#include "platform/ui/store_review_controller.h"

#include <atomic>

#include "platform/core/module_state.h"

namespace ui {
namespace {

std::atomic<size_t>& requests() {
  // Created on first use, which is also when its reset hook is registered.
  static auto* count = [] {
    auto* c = new std::atomic<size_t>(0);
    core::registerResetHook([c] { c->store(0); });
    return c;
  }();
  return *count;
}

}  // namespace

void StoreReviewController::requestReview() { ++requests(); }

size_t StoreReviewController::requestCount() { return requests().load(); }

}  // namespace ui
