/*
 * Registers the launch-time hooks once: the configuration-loaded steps and, when the build
 * includes the online-video code, a prefetch of the trending and popular video lists that the app
 * delegate runs.
 */
#include "resources/launch_wiring.h"

#include <mutex>

#include "app-shell/app_delegate.h"

#if LUMORA_RESOURCES_HAS_ONLINE_VIDEO
#include "online-video/api/video_lists.h"
#include "online-video/api/yt_api_manager.h"
#endif

namespace lumora {
namespace {

#if LUMORA_RESOURCES_HAS_ONLINE_VIDEO
// Trending first, then popular; each fills its list when it completes.
void prefetchVideoLists() {
  auto api = YTApiManager::shared();
  // Both requests are issued here; each completion stores its own list.
  api->fetchVideos(YTEndpoint::trending, YTSearchQuery::none(), YTResultType::mixed, YTDuration::any,
                   storeTrendingVideos);
  api->fetchVideos(YTEndpoint::search, YTSearchQuery::popularVideos(), YTResultType::mixed, YTDuration::longVideos,
                   storePopularVideos);
}
#endif

}  // namespace

void registerLaunchWiring() {
  static std::once_flag once;
  // call_once turns repeat calls, even from several threads, into no-ops.
  std::call_once(once, [] {
    installConfigurationLoadedSteps();
#if LUMORA_RESOURCES_HAS_ONLINE_VIDEO
    // Only the function is handed over; the fetch runs when the app delegate calls it.
    AppDelegate::setVideoListPrefetch(prefetchVideoLists);
#endif
  });
}

}  // namespace lumora
