/*
 * Saves a video file to the photo library once the authorization step hands back a status. The
 * work then moves to a global background queue. Any failure becomes an assets-library error, which
 * is passed to `completion` along with the path.
 */
#include "platform/photos/saved_photos_album.h"

#include "platform/core/dispatch.h"
#include "platform/photos/library_store.h"

namespace photos {

void saveVideoAtPathToSavedPhotosAlbum(const std::string& path,
                                       std::function<void(const std::string&, std::optional<core::Error>)> completion) {
  detail::askIfNeeded([path, completion = std::move(completion)](AuthorizationStatus s) {
    core::DispatchQueue::global()->async([path, completion, s] {
      std::optional<core::Error> error;
      // Limited access counts as granted, just as Authorized does. Any other status reports denial
      // without touching the library.
      if (s != AuthorizationStatus::Authorized && s != AuthorizationStatus::Limited) {
        error = core::Error{kAssetsLibraryErrorDomain, kAssetsLibraryAccessUserDenied, "User denied access"};
      } else {
        core::Error e;
        if (!detail::addVideo(path, detail::freshIdentifier(), &e)) {
          // Only a not-enough-space failure keeps the library's own description. Every other
          // failure becomes the generic invalid-data error.
          error = e.code == kPhotosErrorNotEnoughSpace
                      ? core::Error{kAssetsLibraryErrorDomain, kAssetsLibraryWriteDiskSpace, e.localizedDescription}
                      : core::Error{kAssetsLibraryErrorDomain, kAssetsLibraryWriteInvalidData, "Invalid data"};
        }
      }
      // An empty completion is skipped, but the save still happens.
      if (completion) completion(path, error);
    });
  });
}

bool videoAtPathIsCompatibleWithSavedPhotosAlbum(const std::string& path) { return PhotoLibrary::isSupportedVideo(path); }

}  // namespace photos
