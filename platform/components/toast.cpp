/*
 * Builds toasts and runs the one shared line they show in. make assembles the view, with an
 * optional icon, two labels and a tap recognizer. show either presents the toast at once or
 * appends it to the waiting deque when another toast is current. present sizes and places the
 * toast in the host window, fades it in and posts a hide task on the main run loop for duration_.
 * That task, or a direct hideCurrent, dismisses the current toast and presents the front of the
 * line. The current, waiting and shown state lives in one process-wide struct that a reset hook
 * empties.
 */
#include "platform/components/toast.h"

#include <deque>

#include "platform/core/module_state.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/window.h"

namespace components {
namespace {

// Layout metrics in points, used by make and present: the height is 8*2+22 = 38 without a
// subtitle, 56 with one, and at least 32+16 = 48 with an icon.
constexpr double kMargin = 8;
constexpr double kTitleHeight = 22;
constexpr double kSubtitleHeight = 18;
constexpr double kIconSize = 32;

// The toasts of this run. Main thread only, so no lock; reset between tests.
struct ToastState {
  // The toast being presented; null when none is.
  std::shared_ptr<Toast> current;
  // First in, first out: hideCurrent presents the front once the current toast goes.
  std::deque<std::shared_ptr<Toast>> waiting;
  // Grows on every present and is cleared only by the reset hook, so a toast shown twice appears
  // twice.
  std::vector<std::shared_ptr<Toast>> shown;
};

// Allocated once and never freed; the reset hook assigns a fresh, empty state in place, so the
// reference stays valid across resets.
ToastState& toastState() {
  static auto* s = [] {
    auto* st = new ToastState();
    core::registerResetHook([st] { *st = ToastState(); });
    return st;
  }();
  return *s;
}

// The key window, else the application's first window, else null; present still records the toast
// and schedules its hide when this is null.
std::shared_ptr<ui::Window> hostWindow() {
  auto& app = ui::Application::shared();
  if (auto key = app.keyWindow()) return key;
  auto windows = app.windows();
  return windows.empty() ? nullptr : windows.front();
}

}  // namespace

Toast::Toast(Key) {}

std::shared_ptr<Toast> Toast::make(std::string title, int titleNumberOfLines, std::string subtitle,
                                   int subtitleNumberOfLines, ui::ImagePtr icon, std::function<void()> tapAction,
                                   ToastPosition position, double duration, std::string accessibilityMessage) {
  auto toast = std::make_shared<Toast>(Key{});
  toast->title_ = std::move(title);
  toast->titleLines_ = titleNumberOfLines;
  toast->subtitle_ = std::move(subtitle);
  toast->subtitleLines_ = subtitleNumberOfLines;
  toast->icon_ = std::move(icon);
  toast->tapAction_ = std::move(tapAction);
  toast->position_ = position;
  toast->duration_ = duration;
  toast->accessibilityMessage_ = std::move(accessibilityMessage);
  toast->setOutletName("toast");
  toast->setAccessibilityLabel(toast->accessibilityMessage_);
  toast->setBackgroundColor(ui::Color::white(0.1, 0.92));
  toast->layer()->setCornerRadius(12);

  // Labels start 16 from the left edge; with an icon they start at 16+32+8 = 56, clear of it.
  double textX = kMargin * 2;
  if (toast->icon_) {
    auto iconView = std::make_shared<ui::ImageView>();
    iconView->setImage(toast->icon_);
    iconView->setFrame({{kMargin * 2, kMargin}, {kIconSize, kIconSize}});
    toast->addSubview(iconView);
    textX += kIconSize + kMargin;
  }
  toast->titleLabel_ = std::make_shared<ui::Label>();
  toast->titleLabel_->setText(toast->title_);
  toast->titleLabel_->setNumberOfLines(toast->titleLines_);
  toast->titleLabel_->setTextColor(ui::Color::white());
  toast->titleLabel_->setFont(ui::Font::boldSystemFont(15));
  toast->addSubview(toast->titleLabel_);
  toast->subtitleLabel_ = std::make_shared<ui::Label>();
  toast->subtitleLabel_->setText(toast->subtitle_);
  toast->subtitleLabel_->setNumberOfLines(toast->subtitleLines_);
  toast->subtitleLabel_->setTextColor(ui::Color::white(0.85));
  toast->subtitleLabel_->setFont(ui::Font::systemFont(13));
  // An empty subtitle takes no room.
  toast->subtitleLabel_->setHidden(toast->subtitle_.empty());
  toast->addSubview(toast->subtitleLabel_);
  // Widths are 0 here; present sets them from the window width, keeping the x chosen above.
  toast->titleLabel_->setFrame({{textX, kMargin}, {0, kTitleHeight}});
  toast->subtitleLabel_->setFrame({{textX, kMargin + kTitleHeight}, {0, kSubtitleHeight}});

  // The recognizer is owned by the toast, so a weak capture keeps it from holding the toast alive.
  std::weak_ptr<Toast> weak = toast;
  toast->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto t = weak.lock()) t->tap();
  }));
  return toast;
}

void Toast::show() {
  auto& s = toastState();
  // A toast already showing, current or waiting is ignored, so it never sits in the line twice.
  if (showing_ || s.current.get() == this) return;
  for (const auto& w : s.waiting)
    if (w.get() == this) return;
  auto self = std::static_pointer_cast<Toast>(shared());
  // Another toast is up: wait behind it and anything already waiting.
  if (s.current) {
    s.waiting.push_back(self);
    return;
  }
  present();
}

void Toast::present() {
  auto& s = toastState();
  auto self = std::static_pointer_cast<Toast>(shared());
  // Recorded before any window check, so current() and shownToasts() include it even when there is
  // no window to show it in.
  s.current = self;
  s.shown.push_back(self);
  showing_ = true;

  if (auto window = hostWindow()) {
    const ui::Rect bounds = window->bounds();
    const ui::EdgeInsets insets = window->safeAreaInsets();
    double height = kMargin * 2 + kTitleHeight + (subtitle_.empty() ? 0 : kSubtitleHeight);
    if (icon_ && height < kIconSize + kMargin * 2) height = kIconSize + kMargin * 2;
    const double width = bounds.size.width - kMargin * 2;
    // Example at the bottom: window height 800, bottom inset 34, height 56 gives y = 800-34-8-56 =
    // 702.
    const double y = position_ == ToastPosition::Top ? insets.top + kMargin
                                                      : bounds.size.height - insets.bottom - kMargin - height;
    setFrame({{kMargin, y}, {width, height}});
    // Reads back the x make chose (16 or 56); each label's width is the toast width less that x
    // and 16.
    const double textX = titleLabel_->frame().origin.x;
    titleLabel_->setFrame({{textX, kMargin}, {width - textX - kMargin * 2, kTitleHeight}});
    subtitleLabel_->setFrame({{textX, kMargin + kTitleHeight}, {width - textX - kMargin * 2, kSubtitleHeight}});
    // Starts transparent so it fades in after it is added.
    setAlpha(0);
    window->addSubview(self);
    ui::View::animate(kAnimationDuration, [self] { self->setAlpha(1); });
  }

  std::weak_ptr<Toast> weak = self;
  // The task clears hideTask_ and hides only while this toast is still current, so a late firing
  // never hides a different toast.
  hideTask_ = core::RunLoop::main().post(
      [weak] {
        if (auto t = weak.lock()) {
          t->hideTask_ = 0;
          if (toastState().current == t) hideCurrent();
        }
      },
      core::seconds(duration_));
}

void Toast::dismiss() {
  // Cleared first: the fade-out completion reads it to decide on removal.
  showing_ = false;
  // A pending hide is cancelled so it cannot fire after an earlier manual hide; 0 means none is
  // pending.
  if (hideTask_ != 0) {
    core::RunLoop::main().cancel(hideTask_);
    hideTask_ = 0;
  }
  if (superview()) {
    auto self = std::static_pointer_cast<Toast>(shared());
    // If present ran again during the fade, showing_ is true by the time the fade finishes and the
    // view stays.
    ui::View::animate(kAnimationDuration, [self] { self->setAlpha(0); },
                      [self](bool) {
                        // A toast shown again meanwhile stays up.
                        if (!self->showing_) self->removeFromSuperview();
                      });
  }
}

void Toast::hideCurrent() {
  auto& s = toastState();
  // The current toast is taken out before dismiss and the next present; with none, the waiting
  // line is left as it is.
  auto hiding = std::move(s.current);
  s.current = nullptr;
  if (!hiding) return;
  hiding->dismiss();
  // The next toast fades in while the previous one is still fading out.
  if (!s.waiting.empty()) {
    auto next = s.waiting.front();
    s.waiting.pop_front();
    next->present();
  }
}

std::shared_ptr<Toast> Toast::current() { return toastState().current; }

size_t Toast::queuedCount() { return toastState().waiting.size(); }

std::vector<std::shared_ptr<Toast>> Toast::shownToasts() { return toastState().shown; }

// Does nothing when the toast was made without an action.
void Toast::tap() {
  if (tapAction_) tapAction_();
}

}  // namespace components
