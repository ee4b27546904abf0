#pragma once
// The shared permission service: in-memory flags for location, the photo library, the camera,
// notifications, the calendar and the contacts, read at launch without asking for anything; the
// photo-library check-and-request the download screen and the video picker run first; and the
// alert that leads to the app's page in the system settings.
//
// Threads: main thread. The notification-settings answer and the photo-library answer arrive on
// system queues and are handed to the main queue before a flag is written or a completion runs.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/notifications/system_permissions.h"
#include "platform/notifications/user_notification_center.h"
#include "platform/photos/photo_library.h"

namespace lumora {

// The kind of the settings alert; any value not listed reads as gallery.
enum class PermissionType : int { location = 0, gallery = 1, camera = 2, notification = 3, tracking = 4, calendar = 5, contact = 6 };

// The alert's title and message for a kind (values outside 0…6 give the gallery texts).
std::string permissionTitle(PermissionType type);
std::string permissionMessage(PermissionType type);

class PermissionManager : public std::enable_shared_from_this<PermissionManager> {
 public:
  static constexpr const char* kLocationPermissionChanged = "locationPermissionChanged";

  // Built on first use and kept for the whole run (a new test starts without one).
  static std::shared_ptr<PermissionManager> shared();
  virtual ~PermissionManager() = default;

  notifications::LocationManager locationManager;

  // Flags, false until the launch refresh; only the gallery flag changes afterwards.
  std::atomic<bool> isLocationPermissionGranted{false};
  std::atomic<bool> isGalleryPermissionGranted{false};
  std::atomic<bool> isCameraPermissionGranted{false};
  std::atomic<bool> isNotificationPermissionGranted{false};
  std::atomic<bool> isTrackingPermissionGranted{false};
  std::atomic<bool> isCalendarPermissionGranted{false};
  std::atomic<bool> isContactPermissionGranted{false};

  // Reads every status; asks for nothing.
  void refreshAllPermissions();
  void applyNotificationStatus(const notifications::NotificationSettings& settings);

  // Runs `completion(granted)` at once unless the user has not decided yet; then the system asks
  // and the completion runs on the main queue with the answer.
  void checkGalleryPermission(std::function<void(bool)> completion);
  void galleryAuthorizationResult(photos::AuthorizationStatus status, const std::function<void(bool)>& completion);

  // Presents the kind's alert ("Cancel", "Settings") from the key window's root controller.
  void showPermissionAlert(PermissionType type);
  void openAppSettings();
  void postLocationPermissionChanged(notifications::LocationAuthorizationStatus status);

 protected:
  PermissionManager() = default;
};

}  // namespace lumora
