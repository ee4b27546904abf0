#pragma once
// The daily reminder: each launch with notification permission replaces the app's pending
// requests by one local notification that repeats every day at a random minute of the morning
// (07:00–11:59) or the afternoon (16:00–20:59) window, with one of eight texts.
//
// Threads: scheduleDailyNotifications() runs on whatever queue calls it (the permission
// completion's); it keeps no state of its own besides the centre it was built with.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/notifications/user_notification_center.h"

namespace lumora {

class DefualtNotificationManager : public std::enable_shared_from_this<DefualtNotificationManager> {
 public:
  // A uniform random integer in [lower, upper], both ends included.
  using RandomInt = std::function<int64_t(int64_t lower, int64_t upper)>;

  // The reminder texts in their stored order.
  static const std::vector<std::string>& reminderTexts();

  // Built on first use and kept for the whole run.
  static std::shared_ptr<DefualtNotificationManager> shared();
  virtual ~DefualtNotificationManager() = default;

  notifications::UserNotificationCenter& notificationCenter;

  virtual void scheduleDailyNotifications();
  void printSchedulingError(const core::OptionalError& error);

  // The system random source unless a test installs its own draws; nullptr restores it. Reset
  // between tests.
  static void setRandomSource(RandomInt random);

 protected:
  DefualtNotificationManager();
};

}  // namespace lumora
