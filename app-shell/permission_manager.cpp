/*
 * Keeps cached grant flags for location, gallery, camera, notifications, calendar and contacts,
 * and asks the system for gallery access when needed. refreshAllPermissions reads each status
 * synchronously except notifications, whose settings arrive later and are applied on the main
 * queue. checkGalleryPermission answers from the cache when access is known to be granted, and
 * otherwise from the current status. When access is refused it shows an alert that leads to the
 * app's settings. The single manager sits in a slot guarded by a mutex, and the reset hook clears
 * the slot.
 */
#include "app-shell/permission_manager.h"

#include <mutex>

#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/core/notification_center.h"
#include "platform/foundation/url.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace lumora {
namespace {

std::mutex& sharedMutex() {
  // The mutex is never deleted, so it outlives static destruction and the reset hook can still
  // lock it.
  static auto* m = new std::mutex();
  return *m;
}

std::shared_ptr<PermissionManager>& sharedSlot() {
  static auto* slot = new std::shared_ptr<PermissionManager>();
  return *slot;
}

[[maybe_unused]] const bool permissionManagerResetRegistered = core::registerResetHook([] {
  std::lock_guard lock(sharedMutex());
  sharedSlot().reset();
});

}  // namespace

// Gallery shares its text with the default branch, so any value not listed also gets the gallery
// title.
std::string permissionTitle(PermissionType type) {
  switch (type) {
    case PermissionType::location: return "Location Access Needed";
    case PermissionType::camera: return "Camera Access Needed";
    case PermissionType::notification: return "Notification Access Needed";
    case PermissionType::tracking: return "Tracking Access Needed";
    case PermissionType::calendar: return "Calendar Access Needed";
    case PermissionType::contact: return "Contacts Access Needed";
    case PermissionType::gallery:
    default: return "Gallery Access Needed";
  }
}

std::string permissionMessage(PermissionType type) {
  switch (type) {
    case PermissionType::location:
      return "We are asking for location permission to show your current location on map and to edit GPS Photos.";
    case PermissionType::camera: return "Allow camera access to take GPS photos from your device camera.";
    case PermissionType::notification:
      return "Please allow notifications to receive every single update on your GPS photos.";
    case PermissionType::tracking:
      return "Please allow tracking permission to enable personalized ads and tracking features.";
    case PermissionType::calendar: return "Please allow access to your calendar to manage event-based features.";
    case PermissionType::contact: return "Please allow access to contacts to manage contact-based features.";
    case PermissionType::gallery:
    default: return "Please allow photo library access to save your GPS photos to your device gallery.";
  }
}

std::shared_ptr<PermissionManager> PermissionManager::shared() {
  std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  if (!slot) {
    struct Made : PermissionManager {};
    slot = std::make_shared<Made>();
  }
  return slot;
}

void PermissionManager::refreshAllPermissions() {
  using notifications::LocationAuthorizationStatus;
  auto location = notifications::LocationManager::authorizationStatus();
  // Both always and when-in-use authorization count as granted.
  isLocationPermissionGranted = location == LocationAuthorizationStatus::authorizedAlways ||
                                location == LocationAuthorizationStatus::authorizedWhenInUse;

  auto gallery = photos::PhotoLibrary::authorizationStatus();
  // Limited access counts as granted, the same as full access.
  isGalleryPermissionGranted =
      gallery == photos::AuthorizationStatus::Authorized || gallery == photos::AuthorizationStatus::Limited;

  isCameraPermissionGranted = notifications::captureAuthorizationStatus(notifications::MediaType::video) ==
                              notifications::CaptureAuthorizationStatus::authorized;

  std::weak_ptr<PermissionManager> weak = weak_from_this();
  // This is asynchronous: when refresh returns, isNotificationPermissionGranted still holds its
  // earlier value until the settings arrive and are applied on the main queue.
  notifications::UserNotificationCenter::current().getNotificationSettings(
      [weak](notifications::NotificationSettings settings) {
        core::onMain(weak, [settings](PermissionManager& self) { self.applyNotificationStatus(settings); });
      });

  // Only full access counts for the calendar; any other status clears the flag.
  isCalendarPermissionGranted = notifications::eventStoreAuthorizationStatus(notifications::EventEntityType::event) ==
                                notifications::CalendarAuthorizationStatus::fullAccess;
  isContactPermissionGranted =
      notifications::contactStoreAuthorizationStatus() == notifications::ContactsAuthorizationStatus::authorized;
}

void PermissionManager::applyNotificationStatus(const notifications::NotificationSettings& settings) {
  using notifications::AuthorizationStatus;
  // Provisional authorization counts as granted alongside full authorization.
  isNotificationPermissionGranted = settings.authorizationStatus == AuthorizationStatus::authorized ||
                                    settings.authorizationStatus == AuthorizationStatus::provisional;
}

void PermissionManager::checkGalleryPermission(std::function<void(bool)> completion) {
  // A cached grant answers at once without asking the system, so completion then runs
  // synchronously on the caller's thread.
  if (isGalleryPermissionGranted) {
    if (completion) completion(true);
    return;
  }
  using photos::AuthorizationStatus;
  switch (photos::PhotoLibrary::authorizationStatus()) {
    // For refused or restricted access, the alert offers a way to the app's settings and
    // completion gets false right away.
    case AuthorizationStatus::Restricted:
    case AuthorizationStatus::Denied:
      isGalleryPermissionGranted = false;
      showPermissionAlert(PermissionType::gallery);
      if (completion) completion(false);
      return;
    case AuthorizationStatus::Authorized:
    case AuthorizationStatus::Limited:
      isGalleryPermissionGranted = true;
      if (completion) completion(true);
      return;
    // The system prompt runs, and the answer is applied on the main queue through a non-owning
    // reference, so completion runs later there.
    case AuthorizationStatus::NotDetermined: {
      std::weak_ptr<PermissionManager> weak = weak_from_this();
      photos::PhotoLibrary::requestAuthorization([weak, completion](photos::AuthorizationStatus status) {
        core::onMain(weak, [status, completion](PermissionManager& self) {
          self.galleryAuthorizationResult(status, completion);
        });
      });
      return;
    }
  }
  // This is reached only for a status none of the cases above match; it is treated as refused,
  // without an alert.
  isGalleryPermissionGranted = false;
  if (completion) completion(false);
}

void PermissionManager::galleryAuthorizationResult(photos::AuthorizationStatus status,
                                                   const std::function<void(bool)>& completion) {
  isGalleryPermissionGranted =
      status == photos::AuthorizationStatus::Authorized || status == photos::AuthorizationStatus::Limited;
  // Completion gets the freshly stored flag: true for authorized or limited.
  if (completion) completion(isGalleryPermissionGranted.load());
}

void PermissionManager::showPermissionAlert(PermissionType type) {
  auto window = ui::Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // The alert is presented from the window's root controller; with no key window or no root,
  // nothing is shown.
  if (!root) return;
  auto alert =
      std::make_shared<ui::AlertController>(permissionTitle(type), permissionMessage(type), ui::AlertController::Style::Alert);
  alert->addAction(std::make_shared<ui::AlertAction>("Cancel", ui::AlertAction::Style::Cancel));
  std::weak_ptr<PermissionManager> weak = weak_from_this();
  alert->addAction(
      std::make_shared<ui::AlertAction>("Settings", ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
        // The action holds the manager weakly, so an alert left open does not keep it alive.
        if (auto self = weak.lock()) self->openAppSettings();
      }));
  root->present(alert, true);
}

void PermissionManager::openAppSettings() {
  auto url = foundation::URL::fromString(ui::Application::openSettingsURLString);
  // A settings string that does not parse as a URL opens nothing.
  if (!url) return;
  ui::Application::shared().open(*url);
}

void PermissionManager::postLocationPermissionChanged(notifications::LocationAuthorizationStatus status) {
  using notifications::LocationAuthorizationStatus;
  bool granted = status == LocationAuthorizationStatus::authorizedAlways ||
                 status == LocationAuthorizationStatus::authorizedWhenInUse;
  // Observers receive the computed granted flag as the notification's payload.
  core::NotificationCenter::defaultCenter().post(kLocationPermissionChanged, granted);
}

}  // namespace lumora
