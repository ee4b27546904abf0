/*
 * Schedules one repeating daily reminder. The stored texts are shuffled, a morning time and an
 * afternoon time are drawn, one time and one text are picked, and the request replaces everything
 * pending in the notification centre. Every random number goes through draw(), which uses a
 * test-installed source when one is set and the shared system source otherwise. The manager and
 * that source live in one Shared block under its mutex, and the reset hook empties both so the
 * next shared() call builds a fresh manager.
 */
#include "app-shell/defualt_notification_manager.h"

#include <mutex>

#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/foundation/random.h"
#include "platform/foundation/uuid.h"

namespace lumora {
namespace {

struct Shared {
  std::mutex mutex;
  std::shared_ptr<DefualtNotificationManager> manager;
  DefualtNotificationManager::RandomInt random;
};

Shared& state() {
  // The block is never deleted, so it survives static destruction at exit and reset hooks or late
  // callbacks can still lock it.
  static auto* s = new Shared();
  return *s;
}

[[maybe_unused]] const bool defualtNotificationManagerResetRegistered = core::registerResetHook([] {
  std::lock_guard lock(state().mutex);
  state().manager.reset();
  state().random = nullptr;
});

// The source is copied under the lock and called outside it, so a custom source can itself call
// setRandomSource without deadlocking.
int64_t draw(int64_t lower, int64_t upper) {
  DefualtNotificationManager::RandomInt random;
  {
    std::lock_guard lock(state().mutex);
    random = state().random;
  }
  if (random) return random(lower, upper);
  return foundation::RandomSource::shared().randomInt(lower, upper);
}

struct Slot {
  int hour;
  int minute;
};

// Drawn hour first, then minute, as the windows are laid out.
Slot drawSlot(int firstHour) {
  // A firstHour of 7 gives hours 7 to 11 and a firstHour of 16 gives hours 16 to 20; the minute is
  // 0 to 59.
  int hour = firstHour + static_cast<int>(draw(0, 4));
  int minute = static_cast<int>(draw(0, 59));
  return {hour, minute};
}

}  // namespace

const std::vector<std::string>& DefualtNotificationManager::reminderTexts() {
  static const std::vector<std::string> texts = {
      "📥 Paste a social media link and download your favorite videos instantly.",
      "🔥 Check out trending and popular videos right inside the app.",
      "🎬 Play shorts and enjoy endless entertainment on the go.",
      "✂️ Edit your videos with powerful built-in tools.",
      "📌 Save and organize your downloaded videos easily.",
      "🚀 Explore new trending content every day.",
      "🎧 Watch videos without interruptions anytime you like.",
      "⭐ Discover and enjoy the most popular shorts in one place.",
  };
  return texts;
}

DefualtNotificationManager::DefualtNotificationManager()
    : notificationCenter(notifications::UserNotificationCenter::current()) {}

std::shared_ptr<DefualtNotificationManager> DefualtNotificationManager::shared() {
  std::lock_guard lock(state().mutex);
  if (!state().manager) {
    // A local subclass lets make_shared reach the protected constructor.
    struct Made : DefualtNotificationManager {};
    state().manager = std::make_shared<Made>();
  }
  return state().manager;
}

void DefualtNotificationManager::setRandomSource(RandomInt random) {
  std::lock_guard lock(state().mutex);
  state().random = std::move(random);
}

void DefualtNotificationManager::scheduleDailyNotifications() {
  // Fisher-Yates from the end, each position swapped with one drawn from those not yet placed.
  std::vector<std::string> texts = reminderTexts();
  // With the eight texts this takes seven draws, as i runs from 8 down to 2.
  for (size_t i = texts.size(); i > 1; --i) {
    auto j = static_cast<size_t>(draw(0, static_cast<int64_t>(i) - 1));
    std::swap(texts[i - 1], texts[j]);
  }

  notificationCenter.removeAllPendingNotificationRequests();

  std::vector<Slot> slots = {drawSlot(7), drawSlot(16)};
  // Both slots are always drawn, so the number of draws stays fixed. A draw of 0 removes the
  // morning slot and keeps the afternoon one.
  slots.erase(slots.begin() + draw(0, 1));
  const Slot& slot = slots.front();

  notifications::NotificationContent content;
  content.body = texts[static_cast<size_t>(draw(0, static_cast<int64_t>(texts.size()) - 1))];
  content.sound = notifications::NotificationSound::defaultSound();
  content.badge = 1;

  notifications::DateComponents components;
  components.hour = slot.hour;
  components.minute = slot.minute;

  notifications::NotificationRequest request;
  request.identifier = foundation::UUID().uuidString();
  request.content = std::move(content);
  request.trigger = notifications::CalendarTrigger(components, true);

  // The completion holds only a weak reference, so a manager dropped by the reset hook is not kept
  // alive and prints nothing.
  std::weak_ptr<DefualtNotificationManager> weak = weak_from_this();
  notificationCenter.add(std::move(request), [weak](core::OptionalError error) {
    if (auto self = weak.lock()) self->printSchedulingError(error);
  });
}

void DefualtNotificationManager::printSchedulingError(const core::OptionalError& error) {
  if (error) core::print("Error scheduling notification: " + error->localizedDescription);
}

}  // namespace lumora
