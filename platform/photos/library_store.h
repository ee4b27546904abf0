#pragma once
// Internal: shared steps of the photo library's two ways to add a file.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/error.h"
#include "platform/photos/photo_library.h"

namespace photos {
class AssetChangeRequest;
namespace detail {

void registerChange(std::shared_ptr<AssetChangeRequest> request);
bool insideChangeBlock();
std::string freshIdentifier();
// Copies a checked video into the library folder as `identifier`; the new file, or an error.
std::optional<std::filesystem::path> addVideo(const std::filesystem::path& source, const std::string& identifier,
                                              core::Error* error);
// The stored answer, asking the prompt first when none is stored. Call from a background thread.
AuthorizationStatus askIfNeeded();

}  // namespace detail
}  // namespace photos
