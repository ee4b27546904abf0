#pragma once
// SKStoreReviewController: the review request is counted; the platform decides whether a prompt
// shows, and here none does. Main thread only.
#include <cstddef>

namespace ui {

class StoreReviewController {
 public:
  static void requestReview();
  // Requests made in this run.
  static size_t requestCount();
};

}  // namespace ui
