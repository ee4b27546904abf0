#pragma once
// UITabBarController. A tap on a tab item (TabBar::tapItem) runs, in order: the delegate's
// shouldSelect (a refusal ends the tap), the selection, tabBarDidSelect (the controller's
// tabBar(_:didSelect:), also for the item already selected), then the delegate's didSelect.
// Setting selectedIndex from code asks and tells nobody. Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/tab_bar.h"
#include "platform/ui/view_controller.h"

namespace ui {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool tabBarControllerShouldSelect(TabBarController& tabBarController,
                                            const std::shared_ptr<ViewController>& viewController);
  virtual void tabBarControllerDidSelect(TabBarController& tabBarController,
                                         const std::shared_ptr<ViewController>& viewController);
};

class TabBarController : public ViewController {
 public:
  static constexpr int kNotFound = -1;

  TabBarController();
  std::string className() const override { return "UITabBarController"; }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
  // The first tab is selected unless the selected controller stays in the list.
  void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers);
  // kNotFound when there are no tabs.
  int selectedIndex() const { return selectedIndex_; }
  // Out of range does nothing.
  void setSelectedIndex(int index);
  std::shared_ptr<ViewController> selectedViewController() const;
  void setSelectedViewController(const std::shared_ptr<ViewController>& controller);

  // The tab bar: its items are the tabs' own items.
  std::shared_ptr<TabBar> tabBar() const { return bar_; }
  std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // tabBar(_:didSelect:): the tab bar tells its controller of every tap on an item.
  virtual void tabBarDidSelect(TabBar& tabBar, const std::shared_ptr<TabBarItem>& item);

  // A user tap on item `index` (TabBar::tapItem lands here). Returns whether the tab was selected.
  bool userDidTapItem(size_t index);

  void loadView() override;
  // Installs the selected tab's view before the appearance calls reach it.
  void viewWillAppear(bool animated) override;
  ~TabBarController() override;

 protected:
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  void select(int index);
  void syncItems();
  void installView(const std::shared_ptr<ViewController>& controller);

  std::shared_ptr<TabBar> bar_;
  std::weak_ptr<TabBarControllerDelegate> delegate_;
  int selectedIndex_ = kNotFound;
};

}  // namespace ui
