/*
 * Backs ImageDownloader with one mutex-guarded process-wide state: a most-recently-used list of
 * decoded pictures capped at kMemoryCacheCount, and a map from each view to the number of the load
 * it last started. setImage numbers each call and serves cached or unrequestable addresses at
 * once. Otherwise it starts a data task whose completion decodes and caches the picture, then hops
 * to the main queue. There the picture is applied only if the view's pending number still matches.
 * A reset hook empties both the cache and the pending map.
 */
#include "platform/components/image_downloader.h"

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/url_session.h"

namespace components {
namespace {

struct DownloaderState {
  std::mutex mutex;
  // Most recently used first.
  std::list<std::pair<std::string, ui::ImagePtr>> cache;
  // The load each view waits for; a later load (or a clear) replaces it.
  std::map<const ui::ImageView*, std::uint64_t> pending;
  // Numbers only grow and are never reused, so a stale completion can never match a newer load.
  std::uint64_t nextLoad = 1;
};

DownloaderState& downloaderState() {
  // Never deleted, so it stays usable during static destruction.
  static auto* s = new DownloaderState();
  return *s;
}

// Clearing pending also makes every in-flight completion find no entry and drop its picture.
[[maybe_unused]] const bool imageDownloaderResetRegistered = core::registerResetHook([] {
  std::lock_guard lock(downloaderState().mutex);
  downloaderState().cache.clear();
  downloaderState().pending.clear();
});

// Moves or inserts the key at the front, then trims from the back; adding a new key to 200 entries
// evicts the least recently used.
void remember(const std::string& key, const ui::ImagePtr& image) {
  auto& s = downloaderState();
  std::lock_guard lock(s.mutex);
  for (auto it = s.cache.begin(); it != s.cache.end(); ++it) {
    if (it->first == key) {
      s.cache.erase(it);
      break;
    }
  }
  s.cache.emplace_front(key, image);
  while (s.cache.size() > ImageDownloader::kMemoryCacheCount) s.cache.pop_back();
}

}  // namespace

ImageDownloader& ImageDownloader::shared() {
  static ImageDownloader downloader;
  return downloader;
}

ui::ImagePtr ImageDownloader::cachedImage(const foundation::URL& url) const {
  auto& s = downloaderState();
  std::lock_guard lock(s.mutex);
  const std::string key = url.absoluteString();
  for (auto it = s.cache.begin(); it != s.cache.end(); ++it) {
    if (it->first != key) continue;
    // A hit is spliced to the front without copying; lookup itself is a linear scan.
    s.cache.splice(s.cache.begin(), s.cache, it);
    return s.cache.front().second;
  }
  return nullptr;
}

size_t ImageDownloader::cachedCount() const {
  std::lock_guard lock(downloaderState().mutex);
  return downloaderState().cache.size();
}

void ImageDownloader::clearMemoryCache() {
  std::lock_guard lock(downloaderState().mutex);
  downloaderState().cache.clear();
}

void ImageDownloader::setImage(const std::shared_ptr<ui::ImageView>& view,
                               const std::optional<foundation::URL>& url) {
  if (!view) return;
  auto& s = downloaderState();
  std::uint64_t load = 0;
  {
    std::lock_guard lock(s.mutex);
    load = s.nextLoad++;
    // Recorded first, so any earlier task for this view now sees a mismatched number.
    s.pending[view.get()] = load;
  }
  // Cleared before anything else, so a reused view never keeps a picture from an earlier load.
  view->setImage(nullptr);
  // cachedImage takes the mutex itself, so it is called only after the lock above is released.
  auto cached = url && url->isRequestable() ? cachedImage(*url) : nullptr;
  if (!url || !url->isRequestable() || cached) {
    {
      std::lock_guard lock(s.mutex);
      // Dropping the entry makes any earlier in-flight load for this view discard its result.
      s.pending.erase(view.get());
    }
    view->setImage(cached);
    return;
  }
  // The weak pointer keeps the task from holding the view alive; the raw pointer still matches the
  // map entry after the view is gone.
  std::weak_ptr<ui::ImageView> weak = view;
  const ui::ImageView* key = view.get();
  const std::string address = url->absoluteString();
  foundation::URLRequest request(*url);
  auto task = foundation::URLSession::shared()->dataTask(
      std::move(request), [weak, key, load, address](const std::optional<foundation::Data>& data,
                                                      const std::optional<foundation::HTTPURLResponse>& response,
                                                      const core::OptionalError& error) {
        ui::ImagePtr image;
        // Success needs no error, some data, a response and a 2xx status.
        const bool ok = !error && data && response && response->statusCode() >= 200 && response->statusCode() < 300;
        if (ok) image = ui::Image::fromData(*data);
        // Cached even if the view has since moved on, under the mutex in remember.
        if (image) remember(address, image);
        core::DispatchQueue::main()->async([weak, key, load, image] {
          auto& s = downloaderState();
          {
            std::lock_guard lock(s.mutex);
            auto it = s.pending.find(key);
            // A newer load for this view (or a clear) wins over this one.
            if (it == s.pending.end() || it->second != load) return;
            s.pending.erase(it);
          }
          auto target = weak.lock();
          // A failed fetch or decode leaves the view cleared, yet its pending entry is still
          // removed.
          if (target && image) target->setImage(image);
        });
      });
  task->resume();
}

}  // namespace components
