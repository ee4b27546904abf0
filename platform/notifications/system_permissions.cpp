/*
 * Keeps permission statuses as integers in a JSON object, loaded from permissions.json on the
 * first get or set. Each set rewrites the whole file. Status queries go through Store::get, which
 * turns missing, non-integer or out-of-range values into 0 (notDetermined), given each enum's
 * count. requestTrackingAuthorization answers with the kept status or shows a prompt, keeps the
 * answer unless shutdown has begun, and posts the completion to the global queue. The reset hook
 * only marks the store unloaded, so the next access rereads the file.
 */
#include "platform/notifications/system_permissions.h"

#include <mutex>
#include <string>

#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/core/shutdown.h"
#include "platform/notifications/permission_prompt.h"
#include "platform/notifications/store_file.h"

namespace notifications {
namespace {

constexpr const char* kPermissionsFile = "Permissions/permissions.json";

// Statuses are kept by their number; anything unknown reads as notDetermined (0).
struct Store {
  std::mutex mutex;
  bool loaded = false;
  nlohmann::json values = nlohmann::json::object();

  // The caller must hold the mutex.
  void ensureLoadedLocked() {
    if (loaded) return;
    // Marked loaded before reading, so an unreadable file, which readStore gives back as an empty
    // object, is not read again on every call.
    loaded = true;
    values = detail::readStore(detail::libraryFile(kPermissionsFile));
  }
  int get(const char* key, int count) {
    std::lock_guard lock(mutex);
    ensureLoadedLocked();
    auto it = values.find(key);
    if (it == values.end() || !it->is_number_integer()) return 0;
    int v = it->get<int>();
    // A stored 7 for "camera" with count 4 reads as 0.
    return v >= 0 && v < count ? v : 0;
  }
  void set(const char* key, int value) {
    std::lock_guard lock(mutex);
    ensureLoadedLocked();
    values[key] = value;
    // The value stays in memory even when the write fails, until a reset rereads the file.
    detail::writeStore(detail::libraryFile(kPermissionsFile), values);
  }
};

Store& store() {
  static Store* s = new Store();
  return *s;
}

const bool systemPermissionsResetRegistered = core::registerResetHook([] {
  std::lock_guard lock(store().mutex);
  store().loaded = false;
});

template <typename E>
E read(const char* key, int count) {
  return static_cast<E>(store().get(key, count));
}

}  // namespace

LocationAuthorizationStatus LocationManager::authorizationStatus() {
  // Each count is the number of the enum's values: 5 for location, 4 for camera and tracking, 5
  // for calendar and contacts.
  return read<LocationAuthorizationStatus>("location", 5);
}

CaptureAuthorizationStatus captureAuthorizationStatus(MediaType type) {
  // Only the camera is ever set; the microphone stays undecided.
  if (type != MediaType::video) return CaptureAuthorizationStatus::notDetermined;
  return read<CaptureAuthorizationStatus>("camera", 4);
}

CalendarAuthorizationStatus eventStoreAuthorizationStatus(EventEntityType type) {
  if (type != EventEntityType::event) return CalendarAuthorizationStatus::notDetermined;
  return read<CalendarAuthorizationStatus>("calendar", 5);
}

ContactsAuthorizationStatus contactStoreAuthorizationStatus() { return read<ContactsAuthorizationStatus>("contacts", 5); }

TrackingAuthorizationStatus TrackingManager::trackingAuthorizationStatus() {
  return read<TrackingAuthorizationStatus>("tracking", 4);
}

void TrackingManager::requestTrackingAuthorization(std::function<void(TrackingAuthorizationStatus)> completion) {
  // The completion is always posted to the global queue, so it never runs on the caller's stack,
  // even when no prompt is needed.
  auto finish = [completion = std::move(completion)](TrackingAuthorizationStatus status) {
    core::DispatchQueue::global()->async([completion, status] {
      if (completion) completion(status);
    });
  };
  const auto current = trackingAuthorizationStatus();
  // A decided status answers at once; no prompt is shown or recorded.
  if (current != TrackingAuthorizationStatus::notDetermined) {
    finish(current);
    return;
  }
  detail::showPrompt({PromptKind::tracking,
                      "Allow \u201cLumora\u201d to track your activity across other companies\u2019 apps and websites?"},
                     [finish](bool allowed) {
                       const auto status =
                           allowed ? TrackingAuthorizationStatus::authorized : TrackingAuthorizationStatus::denied;
                       // A question closed by quitting the app was not answered by the user.
                       if (!core::shutdownBegun()) SystemPermissions::setTracking(status);
                       finish(status);
                     });
}

// Each status is stored as its position in its enum, which get later checks against that enum's
// count.
void SystemPermissions::setLocation(LocationAuthorizationStatus s) { store().set("location", static_cast<int>(s)); }
void SystemPermissions::setCamera(CaptureAuthorizationStatus s) { store().set("camera", static_cast<int>(s)); }
void SystemPermissions::setCalendar(CalendarAuthorizationStatus s) { store().set("calendar", static_cast<int>(s)); }
void SystemPermissions::setContacts(ContactsAuthorizationStatus s) { store().set("contacts", static_cast<int>(s)); }
void SystemPermissions::setTracking(TrackingAuthorizationStatus s) { store().set("tracking", static_cast<int>(s)); }

}  // namespace notifications
