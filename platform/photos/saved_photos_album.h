#pragma once
// The album save (UISaveVideoAtPathToSavedPhotosAlbum): adds a video file to the photo library
// without a change block. It asks for access itself when none has been decided. `completion`
// (the path and an error on failure) runs on a background queue.
#include <functional>
#include <optional>
#include <string>

#include "platform/core/error.h"

namespace photos {

inline constexpr const char* kAssetsLibraryErrorDomain = "ALAssetsLibraryErrorDomain";
enum AssetsLibraryErrorCode {
  kAssetsLibraryWriteInvalidData = -3302,
  kAssetsLibraryWriteDiskSpace = -3305,
  kAssetsLibraryAccessUserDenied = -3311
};

void saveVideoAtPathToSavedPhotosAlbum(const std::string& path,
                                       std::function<void(const std::string&, std::optional<core::Error>)> completion);

// UIVideoAtPathIsCompatibleWithSavedPhotosAlbum.
bool videoAtPathIsCompatibleWithSavedPhotosAlbum(const std::string& path);

}  // namespace photos
