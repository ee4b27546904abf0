#pragma once
// The drop-down banner toast: a title, an optional subtitle and icon, shown at the top or the
// bottom of the key window for a duration on the app's clock. One toast shows at a time; a toast
// shown while another is visible waits in line (first in, first out) and drops in as soon as the
// one before it hides. A tap runs the toast's tap action. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/run_loop.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace components {

enum class ToastPosition { Top, Bottom };

class Toast : public ui::View {
  struct Key {};

 public:
  // How long the drop-in and the slide-out take.
  static constexpr double kAnimationDuration = 0.25;

  static std::shared_ptr<Toast> make(std::string title, int titleNumberOfLines, std::string subtitle,
                                     int subtitleNumberOfLines, ui::ImagePtr icon, std::function<void()> tapAction,
                                     ToastPosition position, double duration, std::string accessibilityMessage);
  explicit Toast(Key);
  std::string className() const override { return "Toast"; }

  // Shows the toast now, or after the toasts already waiting.
  void show();
  // Hides the toast being shown (if any); the next one in line then shows.
  static void hideCurrent();
  static std::shared_ptr<Toast> current();
  static size_t queuedCount();
  // Every toast that has been shown in this run, oldest first.
  static std::vector<std::shared_ptr<Toast>> shownToasts();

  // The user taps the toast: its tap action runs.
  void tap();

  const std::string& title() const { return title_; }
  const std::string& subtitle() const { return subtitle_; }
  int titleNumberOfLines() const { return titleLines_; }
  int subtitleNumberOfLines() const { return subtitleLines_; }
  const ui::ImagePtr& icon() const { return icon_; }
  ToastPosition position() const { return position_; }
  double duration() const { return duration_; }
  const std::string& accessibilityMessage() const { return accessibilityMessage_; }
  bool hasTapAction() const { return tapAction_ != nullptr; }
  bool isShowing() const { return showing_; }
  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<ui::Label> subtitleLabel() const { return subtitleLabel_; }

 private:
  void present();
  void dismiss();

  std::string title_;
  std::string subtitle_;
  int titleLines_ = 1;
  int subtitleLines_ = 1;
  ui::ImagePtr icon_;
  std::function<void()> tapAction_;
  ToastPosition position_ = ToastPosition::Top;
  double duration_ = 0;
  std::string accessibilityMessage_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> subtitleLabel_;
  core::TaskId hideTask_ = 0;
  bool showing_ = false;
};

}  // namespace components
