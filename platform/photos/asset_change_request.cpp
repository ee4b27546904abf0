/*
 * Makes change requests that only record a video path and a fresh identifier. Both factories
 * return null outside a change block. Otherwise they hand each request to the running block's
 * list, where performChanges applies them later.
 */
#include "platform/photos/asset_change_request.h"

#include "platform/photos/library_store.h"

namespace photos {

namespace {
// Exists so the factory can reach the protected constructor through make_shared.
struct MadeRequest : AssetChangeRequest {
  MadeRequest(std::filesystem::path file) {
    file_ = std::move(file);
    identifier_ = detail::freshIdentifier();
  }
};
}  // namespace

std::shared_ptr<AssetChangeRequest> AssetChangeRequest::creationRequestForAssetFromVideo(const std::filesystem::path& fileURL) {
  if (!detail::insideChangeBlock()) return nullptr;
  auto request = std::make_shared<MadeRequest>(fileURL);
  detail::registerChange(request);
  return request;
}

std::shared_ptr<AssetChangeRequest> AssetChangeRequest::creationRequestForAssetFromVideo(const foundation::URL& fileURL) {
  return creationRequestForAssetFromVideo(fileURL.filesystemPath());
}

std::shared_ptr<AssetCreationRequest> AssetCreationRequest::forAsset() {
  if (!detail::insideChangeBlock()) return nullptr;
  auto request = std::shared_ptr<AssetCreationRequest>(new AssetCreationRequest());
  request->identifier_ = detail::freshIdentifier();
  detail::registerChange(request);
  return request;
}

// Sets the file only; a second call replaces the first, and the type is ignored.
void AssetCreationRequest::addResource(AssetResourceType, const std::filesystem::path& fileURL) { file_ = fileURL; }

}  // namespace photos
