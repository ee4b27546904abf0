#pragma once
// The one routine every screen fills a native-ad slot with, under the native frequency counter
// shared by all slots of all screens. `from` is the screen: the root screen of the ad request and,
// when it answers NativeManagerDelegate, the delegate told about the slot. Main thread only.
#include <memory>

#include "app-shell/ads/native_manager.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

void showNativeAd(const std::shared_ptr<ui::View>& container, const std::shared_ptr<ui::ViewController>& from,
                  const std::shared_ptr<NativeManager>& manager, int tag);

}  // namespace lumora
