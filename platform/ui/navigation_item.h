/*
 * Describes what a screen shows in its navigation bar: a NavigationItem holds the title or title
 * view, a left, a right and a back BarButtonItem, and whether the back button is hidden. The bar
 * button items are held through shared pointers, so one item can sit in several places and changes
 * to it show wherever it is held. Each item carries one closure that is run by tap() only while
 * the item is enabled. tap() copies the closure before calling it, so an action may call setAction
 * on its own item without destroying the function that is running.
 */
#pragma once
// UINavigationItem and UIBarButtonItem: what a screen shows in the navigation bar. Held as set;
// the console reads them. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class View;
class Image;

class BarButtonItem {
 public:
  enum class Style { Plain, Done };
  enum class SystemItem { None, Done, Cancel, Add, Close, Action };
  using Action = std::function<void(BarButtonItem&)>;

  // A default item has no title, image, custom view or action, so tap() on it returns false.
  BarButtonItem() = default;
  // UIBarButtonItem(customView:).
  explicit BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}
  // Each of these constructors sets only one kind of content; the other kinds stay empty and the
  // system item stays None.
  BarButtonItem(std::string title, Style style, Action action)
      : title_(std::move(title)), style_(style), action_(std::move(action)) {}
  BarButtonItem(std::shared_ptr<Image> image, Style style, Action action)
      : image_(std::move(image)), style_(style), action_(std::move(action)) {}
  BarButtonItem(SystemItem item, Action action) : systemItem_(item), action_(std::move(action)) {}

  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); }
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
  Style style() const { return style_; }
  SystemItem systemItem() const { return systemItem_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  void setAction(Action action) { action_ = std::move(action); }

  // The user taps the item (tests, console). A disabled item or one without action does nothing.
  bool tap();

 private:
  std::shared_ptr<View> customView_;
  std::optional<std::string> title_;
  std::shared_ptr<Image> image_;
  Style style_ = Style::Plain;
  SystemItem systemItem_ = SystemItem::None;
  // An empty action makes tap() return false even while the item is enabled.
  Action action_;
  bool enabled_ = true;
  int tag_ = 0;
};

class NavigationItem {
 public:
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view) { titleView_ = std::move(view); }
  const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) { left_ = std::move(item); }
  const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) { right_ = std::move(item); }
  const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { back_ = std::move(item); }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides) { hidesBackButton_ = hides; }

 private:
  std::optional<std::string> title_;
  std::shared_ptr<View> titleView_;
  // Null means no button on that side.
  std::shared_ptr<BarButtonItem> left_;
  std::shared_ptr<BarButtonItem> right_;
  std::shared_ptr<BarButtonItem> back_;
  bool hidesBackButton_ = false;
};

}  // namespace ui
