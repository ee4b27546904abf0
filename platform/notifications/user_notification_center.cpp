/*
 * Keeps the notification authorization answer and the pending requests in one JSON store file.
 * They are loaded under a mutex the first time a method needs them, and the whole file is written
 * back after each change. A reset hook clears the loaded flag, so the next access reads the file
 * again. Authorization asks the prompt at most once at a time: callers arriving while it is up
 * queue their completions, and one answer settles all of them. Completions are posted to the
 * centre's serial queue, not called inline.
 */
#include "platform/notifications/user_notification_center.h"

#include <mutex>

#include "platform/core/module_state.h"
#include "platform/core/shutdown.h"
#include "platform/notifications/permission_prompt.h"
#include "platform/notifications/store_file.h"

namespace notifications {

using nlohmann::json;

namespace {

constexpr const char* kNotificationsFile = "UserNotifications/state.json";

// Indexed by the AuthorizationStatus value, so its order must match the enum's; statusFromName and
// toString both rely on that.
const char* kStatusNames[] = {"notDetermined", "denied", "authorized", "provisional", "ephemeral"};

// A missing or unknown name reads as notDetermined, so a damaged store leads to asking again.
AuthorizationStatus statusFromName(const std::string& name) {
  for (int i = 0; i < 5; ++i)
    if (name == kStatusNames[i]) return static_cast<AuthorizationStatus>(i);
  return AuthorizationStatus::notDetermined;
}

bool isGranted(AuthorizationStatus s) {
  return s == AuthorizationStatus::authorized || s == AuthorizationStatus::provisional ||
         s == AuthorizationStatus::ephemeral;
}

json optionalInt(const std::optional<int>& v) { return v ? json(*v) : json(nullptr); }

// Gives nothing for a missing key or any non-integer value, so a stored 3.5 or "3" leaves the
// field unset.
std::optional<int> readOptionalInt(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int>();
}

std::string readString(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

json toJson(const NotificationRequest& r) {
  json content = {{"title", r.content.title},
                  {"subtitle", r.content.subtitle},
                  {"body", r.content.body},
                  {"sound", r.content.sound ? json(r.content.sound->name) : json(nullptr)},
                  {"badge", optionalInt(r.content.badge)}};
  json out = {{"identifier", r.identifier}, {"content", content}, {"trigger", nullptr}};
  if (r.trigger) {
    const auto& c = r.trigger->dateComponents();
    json matching = json::object();
    // Only the components that are set are written, so a trigger at 9:30 each day stores
    // {"hour":9,"minute":30} and nothing for the date.
    auto put = [&](const char* key, const std::optional<int>& v) {
      if (v) matching[key] = *v;
    };
    put("year", c.year);
    put("month", c.month);
    put("day", c.day);
    put("weekday", c.weekday);
    put("hour", c.hour);
    put("minute", c.minute);
    put("second", c.second);
    out["trigger"] = {{"dateMatching", matching}, {"repeats", r.trigger->repeats()}};
  }
  return out;
}

// Rejects non-objects and entries without an identifier, so one bad entry is skipped rather than
// the whole file; missing content fields keep their defaults.
std::optional<NotificationRequest> fromJson(const json& j) {
  if (!j.is_object()) return std::nullopt;
  NotificationRequest r;
  r.identifier = readString(j, "identifier");
  if (r.identifier.empty()) return std::nullopt;
  if (auto it = j.find("content"); it != j.end() && it->is_object()) {
    r.content.title = readString(*it, "title");
    r.content.subtitle = readString(*it, "subtitle");
    r.content.body = readString(*it, "body");
    if (auto s = it->find("sound"); s != it->end() && s->is_string()) r.content.sound = NotificationSound{s->get<std::string>()};
    r.content.badge = readOptionalInt(*it, "badge");
  }
  if (auto it = j.find("trigger"); it != j.end() && it->is_object()) {
    DateComponents c;
    if (auto m = it->find("dateMatching"); m != it->end() && m->is_object()) {
      c.year = readOptionalInt(*m, "year");
      c.month = readOptionalInt(*m, "month");
      c.day = readOptionalInt(*m, "day");
      c.weekday = readOptionalInt(*m, "weekday");
      c.hour = readOptionalInt(*m, "hour");
      c.minute = readOptionalInt(*m, "minute");
      c.second = readOptionalInt(*m, "second");
    }
    auto repeats = it->find("repeats");
    // repeats is true only for a stored boolean true; a missing or mistyped value gives a one-shot
    // trigger.
    r.trigger = CalendarTrigger(c, repeats != it->end() && repeats->is_boolean() && repeats->get<bool>());
  }
  return r;
}

}  // namespace

const char* toString(AuthorizationStatus status) { return kStatusNames[static_cast<int>(status)]; }

// Held through a shared_ptr so the reset hook and queued prompt callbacks keep it alive on their
// own.
struct UserNotificationCenter::State {
  std::shared_ptr<core::DispatchQueue> queue = core::DispatchQueue::makeSerial("UserNotifications");

  mutable std::mutex mutex;
  // These fields are mutable so const readers can load the store on first use; every access must
  // hold mutex.
  mutable bool loaded = false;
  mutable AuthorizationStatus status = AuthorizationStatus::notDetermined;
  mutable std::vector<NotificationRequest> pending;
  // Completions waiting for the prompt that is up.
  std::vector<std::function<void(bool, core::OptionalError)>> waiting;
  // True from the moment a prompt is queued until its answer arrives, so later requests only join
  // waiting.
  bool prompting = false;

  // Runs once per load: after a reset, the next caller rereads the file and replaces status and
  // pending wholesale.
  void ensureLoadedLocked() const {
    if (loaded) return;
    loaded = true;
    const json stored = detail::readStore(detail::libraryFile(kNotificationsFile));
    status = statusFromName(readString(stored, "authorizationStatus"));
    pending.clear();
    if (auto it = stored.find("pending"); it != stored.end() && it->is_array())
      for (const auto& item : *it)
        if (auto r = fromJson(item)) pending.push_back(std::move(*r));
  }

  // Rewrites the whole store from memory and returns whether the write succeeded, which add uses
  // to roll back.
  bool saveLocked() const {
    json list = json::array();
    for (const auto& r : pending) list.push_back(toJson(r));
    return detail::writeStore(detail::libraryFile(kNotificationsFile),
                              {{"authorizationStatus", toString(status)}, {"pending", list}});
  }

  // Leaves status and pending as they are but clears loaded, so the next access reloads them;
  // completions still waiting are dropped without being called.
  void reset() {
    std::lock_guard lock(mutex);
    loaded = false;
    waiting.clear();
    prompting = false;
  }
};

UserNotificationCenter& UserNotificationCenter::current() {
  // Allocated and never deleted, so the centre is never destroyed during static destruction.
  static auto* center = new UserNotificationCenter();
  return *center;
}

UserNotificationCenter::UserNotificationCenter() : state_(std::make_shared<State>()) {
  // The hook captures its own copy of the state pointer, so the state it resets stays alive.
  core::registerResetHook([state = state_] { state->reset(); });
}

std::shared_ptr<core::DispatchQueue> UserNotificationCenter::callbackQueue() const { return state_->queue; }

void UserNotificationCenter::requestAuthorization(unsigned options,
                                                  std::function<void(bool, core::OptionalError)> completion) {
  (void)options;  // the stand-in asks one question whatever the options
  auto state = state_;
  std::lock_guard lock(state->mutex);
  state->ensureLoadedLocked();
  // Any decided status answers at once without a prompt: provisional and ephemeral count as
  // granted, denied does not.
  if (state->status != AuthorizationStatus::notDetermined) {
    const bool granted = isGranted(state->status);
    state->queue->async([completion = std::move(completion), granted] {
      if (completion) completion(granted, std::nullopt);
    });
    return;
  }
  state->waiting.push_back(std::move(completion));
  // Only the first request while undecided shows the prompt; later ones just wait for its answer.
  if (state->prompting) return;
  state->prompting = true;
  // The prompt is shown from the centre's queue, never while this lock is held.
  state->queue->async([state] {
    detail::showPrompt({PromptKind::notifications, "\u201cLumora\u201d Would Like to Send You Notifications"},
                       [state](bool allowed) {
                         std::vector<std::function<void(bool, core::OptionalError)>> answered;
                         {
                           std::lock_guard lock(state->mutex);
                           // Reloads in case a reset happened while the prompt was up.
                           state->ensureLoadedLocked();
                           state->prompting = false;
                           // Completions are taken out under the lock and called later on the
                           // queue, so a completion that calls back into the centre cannot
                           // deadlock on mutex.
                           answered.swap(state->waiting);
                           // A question closed by quitting the app was not answered by the user.
                           if (!core::shutdownBegun()) {
                             // During shutdown the status stays as it was and nothing is saved,
                             // yet the waiting completions still receive allowed.
                             state->status = allowed ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
                             state->saveLocked();
                           }
                         }
                         state->queue->async([answered = std::move(answered), allowed] {
                           for (const auto& fn : answered)
                             if (fn) fn(allowed, std::nullopt);
                         });
                       });
  });
}

void UserNotificationCenter::getNotificationSettings(std::function<void(NotificationSettings)> completion) {
  // The status is read now, so a change made before the completion runs is not reflected.
  NotificationSettings settings{authorizationStatus()};
  state_->queue->async([completion = std::move(completion), settings] {
    if (completion) completion(settings);
  });
}

void UserNotificationCenter::removeAllPendingNotificationRequests() {
  std::lock_guard lock(state_->mutex);
  state_->ensureLoadedLocked();
  state_->pending.clear();
  state_->saveLocked();
}

void UserNotificationCenter::add(NotificationRequest request, std::function<void(core::OptionalError)> completion) {
  core::OptionalError error;
  if (request.identifier.empty()) {
    error = core::Error{kNotificationErrorDomain, 1, "The notification request has no identifier."};
  } else {
    std::lock_guard lock(state_->mutex);
    state_->ensureLoadedLocked();
    // A copy of the list before the change, restored when saving fails so memory matches the file.
    auto before = state_->pending;
    // Replacing moves the request to the end: with pending a, b, c, adding a new a leaves b, c, a.
    std::erase_if(state_->pending, [&](const auto& r) { return r.identifier == request.identifier; });
    state_->pending.push_back(std::move(request));
    if (!state_->saveLocked()) {
      state_->pending = std::move(before);
      error = core::Error{kNotificationErrorDomain, 2, "The notification request could not be saved."};
    }
  }
  state_->queue->async([completion = std::move(completion), error] {
    if (completion) completion(error);
  });
}

void UserNotificationCenter::getPendingNotificationRequests(
    std::function<void(std::vector<NotificationRequest>)> completion) {
  // The copy is taken under the lock, so the completion gets a snapshot that later adds do not
  // change.
  auto requests = pendingRequests();
  state_->queue->async([completion = std::move(completion), requests = std::move(requests)] {
    if (completion) completion(requests);
  });
}

std::vector<NotificationRequest> UserNotificationCenter::pendingRequests() const {
  std::lock_guard lock(state_->mutex);
  state_->ensureLoadedLocked();
  return state_->pending;
}

AuthorizationStatus UserNotificationCenter::authorizationStatus() const {
  std::lock_guard lock(state_->mutex);
  state_->ensureLoadedLocked();
  return state_->status;
}

void UserNotificationCenter::setAuthorizationStatus(AuthorizationStatus status) {
  std::lock_guard lock(state_->mutex);
  state_->ensureLoadedLocked();
  state_->status = status;
  state_->saveLocked();
}

}  // namespace notifications
