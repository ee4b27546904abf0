#pragma once
// The image downloader with a memory cache: sets an image view's picture from an address, with no
// placeholder and no completion. Starting a load clears the view's picture and supersedes any load
// started earlier for the same view, so a reused cell never shows a picture requested for an
// earlier row. Only http and https addresses are fetched; anything else leaves the view empty.
// Call on the main thread; fetching and decoding run on the URL session's queue.
#include <cstddef>
#include <memory>
#include <optional>

#include "platform/foundation/url.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"

namespace components {

class ImageDownloader {
 public:
  // Decoded pictures kept in memory, most recently used first.
  static constexpr size_t kMemoryCacheCount = 200;

  static ImageDownloader& shared();

  // Nothing for `url`: the view's picture is cleared and a pending load for it is dropped.
  void setImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<foundation::URL>& url);

  // The cached picture for an address, or nothing.
  ui::ImagePtr cachedImage(const foundation::URL& url) const;
  size_t cachedCount() const;
  void clearMemoryCache();

 private:
  ImageDownloader() = default;
};

}  // namespace components
