/*
 * Maps ad kinds to short names and error codes to errors in the "ads" domain with fixed messages.
 * Values outside either enum fall past the switch, giving the name "ad" or the message "Internal
 * error.".
 */
#include "platform/ads/request.h"

namespace ads {

const char* kindName(AdKind kind) {
  switch (kind) {
    case AdKind::AppOpen:
      return "app-open";
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::Native:
      return "native";
    case AdKind::Banner:
      return "banner";
  }
  return "ad";
}

// Each error keeps the code it was given, so callers can compare it against ErrorCode values.
core::Error makeError(ErrorCode code) {
  switch (code) {
    case kErrorInvalidRequest:
      return {kErrorDomain, code, "Invalid request: the ad unit ID is empty."};
    case kErrorNoFill:
      return {kErrorDomain, code, "Request Error: No ad to show."};
    case kErrorNetworkError:
      return {kErrorDomain, code, "Network error."};
    case kErrorInvalidAdSize:
      return {kErrorDomain, code, "Invalid ad size."};
    case kErrorAdAlreadyUsed:
      return {kErrorDomain, code, "Ad has already been presented."};
    case kErrorPresentationFailed:
      return {kErrorDomain, code, "The ad could not be presented."};
  }
  return {kErrorDomain, code, "Internal error."};
}

}  // namespace ads
