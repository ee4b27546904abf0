#pragma once
// Internal: shared steps of the photo library's two ways to add a file.
#include <filesystem>
#include <functional>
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
// Calls `done` with the stored answer, at once, or once the prompt has been answered when none is
// stored (on the thread that answers). Never blocks.
void askIfNeeded(std::function<void(AuthorizationStatus)> done);

}  // namespace detail
}  // namespace photos
