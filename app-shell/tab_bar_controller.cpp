#include "app-shell/tab_bar_controller.h"

#include "app-shell/ads/ads_manager.h"
#include "app-shell/config/shared_routines.h"
#include "platform/ui/color.h"
#include "platform/ui/image.h"

namespace lumora {
// Tints the tab bar with the accent color. On every tab selection it asks the ads manager to show
// an interstitial when one is due.
void TabBarController::viewDidLoad() {
  ui::TabBarController::viewDidLoad();
  setDelegate(std::dynamic_pointer_cast<ui::TabBarControllerDelegate>(shared()));
  auto bar = tabBar();
  const ui::Color accent = accentColor();
  bar->setTintColor(accent);
  bar->setUnselectedItemTintColor(ui::Color::gray());
  const auto& items = bar->items();
  // With fewer than three items only the tints apply. The third item's images are redrawn in the
  // accent with original rendering, so it keeps that color whether selected or not.
  if (items.size() < 3) return;
  const auto& third = items[2];
  if (third->image()) third->setImage(third->image()->withTintColor(accent, ui::ImageRenderingMode::AlwaysOriginal));
  if (third->selectedImage())
    third->setSelectedImage(third->selectedImage()->withTintColor(accent, ui::ImageRenderingMode::AlwaysOriginal));
}

void TabBarController::tabBarDidSelect(ui::TabBar& tabBar, const std::shared_ptr<ui::TabBarItem>& item) {
  ui::TabBarController::tabBarDidSelect(tabBar, item);
  AdsManager::shared()->showInterstitialIfNeeded();
}

}  // namespace lumora
