#pragma once
// The app's main screen once the policies are accepted: five tabs from the "Main" storyboard
// (home, trending, short videos, editing, settings). Items are tinted in the accent colour, the
// third item's icons keep that colour when unselected, and every tap on an item runs the
// interstitial frequency rule. Comes from the storyboard as "TabBarController". Main thread only.
#include <memory>

#include "platform/ui/tab_bar_controller.h"

namespace lumora {

class TabBarController : public ui::TabBarController, public ui::TabBarControllerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "TabBarController";

  std::string className() const override { return "TabBarController"; }

  void viewDidLoad() override;
  void tabBarDidSelect(ui::TabBar& tabBar, const std::shared_ptr<ui::TabBarItem>& item) override;
};

}  // namespace lumora
