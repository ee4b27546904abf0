/*
 * Keeps every feedback from the three generators in one process-wide, mutex-guarded list instead
 * of driving hardware. Each generator call turns its style or type into a fixed lowercase name and
 * appends one event. The haptics functions read that list, oldest first. A reset hook registered
 * on first use empties the list.
 */
#include "platform/ui/haptics.h"

#include <algorithm>

#include "platform/core/module_state.h"

namespace ui {
namespace {

// The list is created once and never freed, and its reset hook sets it back to empty.
core::Guarded<std::vector<HapticEvent>>& recorded() {
  static auto* events = [] {
    auto* e = new core::Guarded<std::vector<HapticEvent>>();
    core::registerResetHook([e] { e->set({}); });
    return e;
  }();
  return *events;
}

void record(HapticEvent event) {
  recorded().update([&](auto& list) { list.push_back(std::move(event)); });
}

// The switch covers every listed style; the final return only catches a value outside the
// enumeration.
const char* impactName(ImpactFeedbackGenerator::Style style) {
  switch (style) {
    case ImpactFeedbackGenerator::Style::Light:
      return "light";
    case ImpactFeedbackGenerator::Style::Medium:
      return "medium";
    case ImpactFeedbackGenerator::Style::Heavy:
      return "heavy";
    case ImpactFeedbackGenerator::Style::Soft:
      return "soft";
    case ImpactFeedbackGenerator::Style::Rigid:
      return "rigid";
  }
  return "medium";
}

}  // namespace

void ImpactFeedbackGenerator::impactOccurred() { record({HapticEvent::Kind::Impact, impactName(style_), std::nullopt}); }

void ImpactFeedbackGenerator::impactOccurred(double intensity) {
  // The intensity is clamped before recording, so 1.7 is kept as 1.0 and -0.2 as 0.0.
  record({HapticEvent::Kind::Impact, impactName(style_), std::clamp(intensity, 0.0, 1.0)});
}

void NotificationFeedbackGenerator::notificationOccurred(Type type) {
  // Any type other than Success or Warning is recorded as "error".
  const char* name = type == Type::Success ? "success" : type == Type::Warning ? "warning" : "error";
  record({HapticEvent::Kind::Notification, name, std::nullopt});
}

void SelectionFeedbackGenerator::selectionChanged() { record({HapticEvent::Kind::Selection, "selection", std::nullopt}); }

namespace haptics {

std::vector<HapticEvent> events() { return recorded().get(); }

size_t count(HapticEvent::Kind kind, const std::string& style) {
  // Counts over its own copy of the list, so it never holds the guard while comparing.
  auto list = recorded().get();
  return static_cast<size_t>(
      std::count_if(list.begin(), list.end(), [&](const auto& e) { return e.kind == kind && e.style == style; }));
}

}  // namespace haptics
}  // namespace ui
