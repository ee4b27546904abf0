/*
 * Holds the share sheet's items and reports the outcome through the stored completion handler
 * after the sheet is dismissed.
 */
#include "platform/ui/activity_view_controller.h"

#include "platform/foundation/url.h"

namespace ui {

ActivityViewController::ActivityViewController(std::vector<std::any> activityItems, size_t applicationActivityCount)
    : items_(std::move(activityItems)), applicationActivities_(applicationActivityCount) {}

// Only std::string, foundation::URL and const char* items become text; items of any other type are
// skipped.
std::vector<std::string> ActivityViewController::itemTexts() const {
  std::vector<std::string> out;
  for (const auto& item : items_) {
    if (auto* text = std::any_cast<std::string>(&item)) {
      out.push_back(*text);
    } else if (auto* url = std::any_cast<foundation::URL>(&item)) {
      out.push_back(url->absoluteString());
    } else if (auto* chars = std::any_cast<const char*>(&item)) {
      out.emplace_back(*chars);
    }
  }
  return out;
}

void ActivityViewController::finish(const std::optional<std::string>& activityType, bool completed) {
  auto keep = shared();
  if (isPresented()) dismiss(true);
  if (completion_) {
    // A copy is called, so the handler may replace or clear completion_ while it runs.
    auto completion = completion_;
    completion(activityType, completed);
  }
}

}  // namespace ui
