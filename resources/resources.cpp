/*
 * Registers every bundle resource exactly once. The asset catalog comes first, then each
 * compiled-in group of scenes and nibs, then the Main storyboard. The app shell, online video and
 * video editing groups each sit behind their own LUMORA_RESOURCES_HAS_ macro.
 */
#include "resources/resources.h"

#include <mutex>

#if LUMORA_RESOURCES_HAS_APP_SHELL
#include "resources/scenes/internet_vc_scene.h"
#include "resources/nibs/google_native_ads_custome_view4_nib.h"
#include "resources/scenes/open_ad_vc_scene.h"
#include "resources/launch_wiring.h"
#include "resources/scenes/setting_vc_scene.h"
#include "resources/scenes/startup_scenes.h"
#endif
#if LUMORA_RESOURCES_HAS_ONLINE_VIDEO
#include "resources/scenes/online_video_scenes.h"
#include "resources/scenes/player_scenes.h"
#endif
#if LUMORA_RESOURCES_HAS_VIDEO_EDITING
#include "resources/nibs/clearity_vc_nib.h"
#include "resources/nibs/editor_tool_nibs.h"
#include "resources/scenes/editing_scenes.h"
#include "resources/nibs/repeat_vc_nib.h"
#include "resources/scenes/trim_vc_scene.h"
#endif

namespace lumora {

void registerResources() {
  // std::call_once runs the body a single time even under concurrent calls, and any caller that
  // loses the race waits until the body finishes.
  static std::once_flag once;
  std::call_once(once, [] {
    registerAssetCatalog();
    // The app's own scenes first: placeholders fill only what is still missing.
#if LUMORA_RESOURCES_HAS_APP_SHELL
    registerInternetVCScene();
    registerOpenAdVCScene();
    registerGoogleNativeAdsCustomeView4Nib();
    registerStartupScenes();
    registerSettingVCScene();
    registerSettingTVCNib();
    registerLaunchWiring();
#endif
#if LUMORA_RESOURCES_HAS_ONLINE_VIDEO
    registerPlayerScenes();
    registerOnlineVideoScenes();
#endif
#if LUMORA_RESOURCES_HAS_VIDEO_EDITING
    registerTrimVCScene();
    registerClearityVCNib();
    registerRepeatVCNib();
    registerEditingScenes();
    registerFrameVCNib();
    registerSplitVideoVCNibs();
    registerMuteVideoVCNib();
    registerRotateVCNib();
    registerSpeedVCNib();
    registerCompareVCNib();
    registerEditWebVCNib();
#endif
    // This runs after every group, so whichever groups are compiled in have already registered
    // their scenes.
    registerMainStoryboard();
  });
}

}  // namespace lumora
