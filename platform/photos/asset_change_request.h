#pragma once
// Change requests, valid only inside PhotoLibrary::performChanges: each adds one video file to
// the library as a new asset (a copy under a fresh name) when the change block has run.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/url.h"

namespace photos {

class AssetChangeRequest {
 public:
  // PHAssetChangeRequest.creationRequestForAssetFromVideo(atFileURL:). Nothing outside a change
  // block.
  static std::shared_ptr<AssetChangeRequest> creationRequestForAssetFromVideo(const std::filesystem::path& fileURL);
  static std::shared_ptr<AssetChangeRequest> creationRequestForAssetFromVideo(const foundation::URL& fileURL);

  const std::filesystem::path& fileURL() const { return file_; }
  // The new asset's identifier, known once the request is made.
  const std::string& localIdentifier() const { return identifier_; }

 protected:
  AssetChangeRequest() = default;
  std::filesystem::path file_;
  std::string identifier_;
};

enum class AssetResourceType { Video };

// PHAssetCreationRequest.forAsset() with addResource(with: .video, fileURL:, options:).
class AssetCreationRequest : public AssetChangeRequest {
 public:
  static std::shared_ptr<AssetCreationRequest> forAsset();
  void addResource(AssetResourceType type, const std::filesystem::path& fileURL);
  void addResource(AssetResourceType type, const foundation::URL& fileURL) { addResource(type, fileURL.filesystemPath()); }
};

}  // namespace photos
