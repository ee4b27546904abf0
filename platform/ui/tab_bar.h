#pragma once
// UITabBar and UITabBarItem. The bar's items are the tab controllers' own items (one object each),
// so a screen that restyles its item restyles the bar. A tap on an item goes to the tab bar
// controller, which asks, selects and reports (see tab_bar_controller.h). Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/view.h"

namespace ui {

class Image;
class TabBarController;

class TabBarItem {
 public:
  TabBarItem() = default;
  TabBarItem(std::optional<std::string> title, std::shared_ptr<Image> image, std::shared_ptr<Image> selectedImage)
      : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
  const std::shared_ptr<Image>& selectedImage() const { return selectedImage_; }
  void setSelectedImage(std::shared_ptr<Image> image) { selectedImage_ = std::move(image); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::optional<std::string>& badgeValue() const { return badgeValue_; }
  void setBadgeValue(std::optional<std::string> badge) { badgeValue_ = std::move(badge); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

 private:
  std::optional<std::string> title_;
  std::shared_ptr<Image> image_;
  std::shared_ptr<Image> selectedImage_;
  int tag_ = 0;
  std::optional<std::string> badgeValue_;
  bool enabled_ = true;
};

class TabBar : public View {
 public:
  TabBar() = default;
  std::string className() const override { return "UITabBar"; }

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  std::shared_ptr<TabBarItem> selectedItem() const;
  // The colour of unselected items; nothing means the platform's grey.
  const std::optional<Color>& unselectedItemTintColor() const { return unselectedTint_; }
  void setUnselectedItemTintColor(std::optional<Color> color) { unselectedTint_ = color; }
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color) { barTint_ = color; }

  // The user taps item `index` (tests, console). Returns whether the tap reached a tab bar
  // controller with such an item; a disabled item ignores taps.
  bool tapItem(size_t index);
  // The colour an item is drawn in right now (its selected or unselected tint).
  Color effectiveTint(size_t index) const;

  // A finger lifted over the bar taps the item under it: the items share the bar's width.
  void touchesEnded(const std::vector<Touch>& touches) override;

 private:
  friend class TabBarController;
  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::weak_ptr<TabBarItem> selected_;
  // Cleared by the controller when it goes.
  TabBarController* controller_ = nullptr;
  std::optional<Color> unselectedTint_;
  std::optional<Color> barTint_;
};

}  // namespace ui
