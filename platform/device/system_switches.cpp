/*
 * Carries out the phone's own controls on the app's layers. The network switch is passed to the
 * path monitor, URL sessions and the web engine together. Moving the app checks its current state
 * and any pending permission prompt, and returns an empty text on success or an error line
 * otherwise. Reminders are read from the notification center and written one per line with their
 * next firing time.
 */
#include "platform/device/system_switches.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/device/prompt_board.h"
#include "platform/foundation/url_session.h"
#include "platform/network/host_network.h"
#include "platform/notifications/user_notification_center.h"
#include "platform/ui/application.h"
#include "platform/web/engine.h"

namespace device {
namespace {

// Formats in the local time zone as "YYYY-MM-DD HH:MM"; 32 bytes is room enough for that.
std::string localTimeText(notifications::SystemTime when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// Zero-pads, so 7 becomes "07".
std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

void switchDeviceNetwork(bool on) {
  network::setForcedState(on);
  // The cut-offs are the inverse of `on`: switching on clears both.
  foundation::setNetworkCutOff(!on);
  web::setNetworkCutOff(!on);
}

std::string moveApp(bool toForeground) {
  auto& app = ui::Application::shared();
  const bool inBackground = app.applicationState() == ui::Application::State::Background;
  if (toForeground) {
    if (!inBackground) return "the app is not in the background";
    app.enterForeground();
    return "";
  }
  if (inBackground) return "the app is in the background already";
  // Backgrounding waits until the prompt is answered.
  if (PromptBoard::shared().permissionAsked())
    return "a permission prompt is showing: answer it with allow or deny";
  app.enterBackground();
  return "";
}

std::string pendingRemindersText() {
  auto pending = notifications::UserNotificationCenter::current().pendingRequests();
  if (pending.empty()) return "No reminders are pending.";
  std::string out;
  const auto now = std::chrono::system_clock::now();
  for (const auto& request : pending) {
    std::string when = "at once";
    // A request with no trigger keeps "at once".
    if (request.trigger) {
      const auto& at = request.trigger->dateComponents();
      auto next = request.trigger->nextTriggerDate(now);
      when = next ? "next " + localTimeText(*next) : "never";
      // Only a repeating trigger with hour and minute but no day, weekday or month counts as
      // daily: hour 8, minute 5 adds "(every day at 08:05)".
      if (request.trigger->repeats() && at.hour && at.minute && !at.day && !at.weekday && !at.month)
        when += " (every day at " + twoDigits(*at.hour) + ":" + twoDigits(*at.minute) + ")";
    }
    std::string text = request.content.title.empty() ? request.content.body
                                                     : request.content.title + " — " + request.content.body;
    out += (out.empty() ? "" : "\n") + std::string("reminder: \"") + text + "\" " + when;
  }
  return out;
}

}  // namespace device
