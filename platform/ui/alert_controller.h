#pragma once
// UIAlertController with its actions. The alert does not cover its presenter. tapAction stands in
// for the user's tap: the alert is dismissed (animated) and then the action's handler runs, so a
// handler can present from the same screen at once. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view_controller.h"

namespace ui {

class AlertAction {
 public:
  enum class Style { Default, Cancel, Destructive };
  using Handler = std::function<void(AlertAction&)>;

  AlertAction(std::string title, Style style, Handler handler = nullptr)
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

  const std::string& title() const { return title_; }
  Style style() const { return style_; }
  bool hasHandler() const { return handler_ != nullptr; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

 private:
  friend class AlertController;
  std::string title_;
  Style style_;
  Handler handler_;
  bool enabled_ = true;
};

class AlertController : public ViewController {
 public:
  enum class Style { Alert, ActionSheet };

  AlertController(std::optional<std::string> title, std::optional<std::string> message, Style preferredStyle);
  std::string className() const override { return "UIAlertController"; }

  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
  Style preferredStyle() const { return preferredStyle_; }

  void addAction(std::shared_ptr<AlertAction> action);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  std::shared_ptr<AlertAction> preferredAction() const { return preferred_; }
  void setPreferredAction(std::shared_ptr<AlertAction> action) { preferred_ = std::move(action); }

  // The user taps the first enabled action with this title: the alert is dismissed, then the
  // handler runs. Returns false (and does nothing) when there is no such action.
  bool tapAction(const std::string& title);

 private:
  std::optional<std::string> message_;
  Style preferredStyle_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::shared_ptr<AlertAction> preferred_;
};

}  // namespace ui
