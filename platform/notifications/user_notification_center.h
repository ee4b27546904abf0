#pragma once
// UNUserNotificationCenter stand-in: authorization, settings and pending requests.
//
// Every completion runs on the centre's own serial queue "UserNotifications", never on the main
// queue. Thread-safe. On the host the authorization answer and the pending requests are kept in
// <home>/Library/UserNotifications/state.json, so they last between runs and the device console
// can show them; nothing is shown on the desktop. The state is read again after a test reset.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/dispatch.h"
#include "platform/core/error.h"
#include "platform/notifications/notification_request.h"

namespace notifications {

// UNAuthorizationOptions; badge | sound | alert is 7.
enum AuthorizationOptions : unsigned { badge = 1u << 0, sound = 1u << 1, alert = 1u << 2 };

enum class AuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };
const char* toString(AuthorizationStatus status);

struct NotificationSettings {
  AuthorizationStatus authorizationStatus = AuthorizationStatus::notDetermined;
};

inline constexpr const char* kNotificationErrorDomain = "UNErrorDomain";

class UserNotificationCenter {
 public:
  // The application's centre.
  static UserNotificationCenter& current();

  // While undecided the user is asked (see permission_prompt.h) and the answer is kept; once
  // decided the kept answer is given without asking. Requests made while the prompt is up all
  // get its answer.
  void requestAuthorization(unsigned options, std::function<void(bool granted, core::OptionalError)> completion);
  void getNotificationSettings(std::function<void(NotificationSettings)> completion);

  void removeAllPendingNotificationRequests();
  // Adds or, for a known identifier, replaces a request. Fails when the identifier is empty or the
  // request cannot be kept.
  void add(NotificationRequest request, std::function<void(core::OptionalError)> completion = nullptr);
  void getPendingNotificationRequests(std::function<void(std::vector<NotificationRequest>)> completion);

  // For the device console and tests: what is pending and the answer kept, read at once.
  std::vector<NotificationRequest> pendingRequests() const;
  AuthorizationStatus authorizationStatus() const;
  // Sets the kept answer as the user would in the system settings.
  void setAuthorizationStatus(AuthorizationStatus status);

  std::shared_ptr<core::DispatchQueue> callbackQueue() const;

  struct State;

 private:
  UserNotificationCenter();
  std::shared_ptr<State> state_;
};

}  // namespace notifications
