#pragma once
// Permission statuses the system keeps for location, camera, calendar and contacts (queried only),
// and the tracking request. The statuses are what the user decided: scripted by tests, set by the
// device console on the host, kept in <home>/Library/Permissions/permissions.json between runs,
// and notDetermined until someone decides. Thread-safe. (The photo library's authorization lives
// with the photo library.)
#include <functional>

namespace notifications {

// CLAuthorizationStatus
enum class LocationAuthorizationStatus { notDetermined, restricted, denied, authorizedAlways, authorizedWhenInUse };
// AVAuthorizationStatus
enum class CaptureAuthorizationStatus { notDetermined, restricted, denied, authorized };
// EKAuthorizationStatus; fullAccess is the old "authorized".
enum class CalendarAuthorizationStatus { notDetermined, restricted, denied, fullAccess, writeOnly };
// CNAuthorizationStatus
enum class ContactsAuthorizationStatus { notDetermined, restricted, denied, authorized, limited };
// ATTrackingManager.AuthorizationStatus
enum class TrackingAuthorizationStatus { notDetermined, restricted, denied, authorized };

// CLLocationManager: the class status and a manager instance (which asks nothing by being made).
class LocationManager {
 public:
  static LocationAuthorizationStatus authorizationStatus();
  LocationAuthorizationStatus instanceAuthorizationStatus() const { return authorizationStatus(); }
};

// AVCaptureDevice.authorizationStatus(for:)
enum class MediaType { video, audio };
CaptureAuthorizationStatus captureAuthorizationStatus(MediaType type);

// EKEventStore.authorizationStatus(for:)
enum class EventEntityType { event, reminder };
CalendarAuthorizationStatus eventStoreAuthorizationStatus(EventEntityType type);

// CNContactStore.authorizationStatus(for:)
ContactsAuthorizationStatus contactStoreAuthorizationStatus();

// ATTrackingManager
class TrackingManager {
 public:
  static TrackingAuthorizationStatus trackingAuthorizationStatus();
  // While undecided the user is asked (permission_prompt.h); allowed -> authorized, refused ->
  // denied, and the answer is kept. The completion runs on a background queue.
  static void requestTrackingAuthorization(std::function<void(TrackingAuthorizationStatus)> completion);
};

// What the user decided, as tests script it and the device console sets it.
struct SystemPermissions {
  static void setLocation(LocationAuthorizationStatus status);
  static void setCamera(CaptureAuthorizationStatus status);
  static void setCalendar(CalendarAuthorizationStatus status);
  static void setContacts(ContactsAuthorizationStatus status);
  static void setTracking(TrackingAuthorizationStatus status);
};

}  // namespace notifications
