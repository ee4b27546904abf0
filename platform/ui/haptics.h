#pragma once
// Haptic feedback generators. There is no motor: every feedback is recorded, in order, for tests
// and the console. Thread-safe.
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct HapticEvent {
  enum class Kind { Impact, Notification, Selection };
  Kind kind = Kind::Impact;
  // "light", "medium", "heavy", "soft", "rigid" (impact); "success", "warning", "error" (notification).
  std::string style;
  std::optional<double> intensity;
  bool operator==(const HapticEvent&) const = default;
};

class ImpactFeedbackGenerator {
 public:
  enum class Style { Light, Medium, Heavy, Soft, Rigid };
  explicit ImpactFeedbackGenerator(Style style = Style::Medium) : style_(style) {}
  void prepare() {}
  void impactOccurred();
  void impactOccurred(double intensity);
  Style style() const { return style_; }

 private:
  Style style_;
};

class NotificationFeedbackGenerator {
 public:
  enum class Type { Success, Warning, Error };
  void prepare() {}
  void notificationOccurred(Type type);
};

class SelectionFeedbackGenerator {
 public:
  void prepare() {}
  void selectionChanged();
};

namespace haptics {
// The feedback given in this run, oldest first.
std::vector<HapticEvent> events();
size_t count(HapticEvent::Kind kind, const std::string& style);
}  // namespace haptics

}  // namespace ui
