#pragma once
// UIActivityViewController (the share sheet): records the items it was given. finish() stands in
// for the user choosing an activity or closing the sheet. Main thread only.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/view_controller.h"

namespace ui {

class View;
class BarButtonItem;

// Where a popover points (the share sheet on a large screen).
struct PopoverPresentationController {
  std::weak_ptr<View> sourceView;
  std::optional<Rect> sourceRect;
  std::weak_ptr<BarButtonItem> barButtonItem;
};

class ActivityViewController : public ViewController {
 public:
  // (activityType, completed)
  using CompletionHandler = std::function<void(const std::optional<std::string>& activityType, bool completed)>;

  // The application activities are not offered on this platform; they are counted only.
  explicit ActivityViewController(std::vector<std::any> activityItems, size_t applicationActivityCount = 0);
  std::string className() const override { return "UIActivityViewController"; }

  const std::vector<std::any>& activityItems() const { return items_; }
  size_t applicationActivityCount() const { return applicationActivities_; }
  // The items that are text or URLs, as text (for the console and tests).
  std::vector<std::string> itemTexts() const;

  PopoverPresentationController& popoverPresentationController() { return popover_; }
  void setCompletionWithItemsHandler(CompletionHandler handler) { completion_ = std::move(handler); }

  // The user picks an activity (or cancels with nothing): the sheet closes, then the handler runs.
  void finish(const std::optional<std::string>& activityType, bool completed);

 private:
  std::vector<std::any> items_;
  size_t applicationActivities_;
  PopoverPresentationController popover_;
  CompletionHandler completion_;
};

}  // namespace ui
