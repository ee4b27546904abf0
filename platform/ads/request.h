#pragma once
// The ad request and the SDK's failures. Requests carry nothing: the app sends empty ones.
#include <string>

#include "platform/core/error.h"

namespace ads {

struct Request {};

// The kinds of ad the SDK serves.
enum class AdKind { AppOpen, Interstitial, Native, Banner };
const char* kindName(AdKind kind);

inline constexpr const char* kErrorDomain = "ads";

enum ErrorCode : int {
  kErrorInvalidRequest = 0,
  kErrorNoFill = 1,
  kErrorNetworkError = 2,  // the device is offline
  kErrorInvalidAdSize = 12,
  kErrorAdAlreadyUsed = 19,
  kErrorPresentationFailed = 20,
};

core::Error makeError(ErrorCode code);

}  // namespace ads
