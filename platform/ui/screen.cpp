/*
 * Holds the current screen profile in one guarded, process-wide value, starting as the notched
 * reference screen. Every Screen::main() query reads it live, so setProfile takes effect at once.
 */
#include "platform/ui/screen.h"

#include "platform/core/module_state.h"

namespace ui {
namespace {

core::Guarded<ScreenProfile>& current() {
  static auto* profile = [] {
    auto* p = new core::Guarded<ScreenProfile>(ScreenProfile::notched());
    // A module reset restores the notched profile, so a profile switched by one test does not leak
    // into the next.
    core::registerResetHook([p] { p->set(ScreenProfile::notched()); });
    return p;
  }();
  return *profile;
}

}  // namespace

Screen& Screen::main() {
  static Screen screen;
  return screen;
}

Rect Screen::bounds() const {
  auto size = current().get().size;
  return Rect(0, 0, size.width, size.height);
}

double Screen::scale() const { return current().get().scale; }

EdgeInsets Screen::safeAreaInsets() const { return current().get().safeAreaInsets; }

ScreenProfile Screen::profile() const { return current().get(); }

void Screen::setProfile(const ScreenProfile& profile) { current().set(profile); }

}  // namespace ui
