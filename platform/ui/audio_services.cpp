/*
 * Records each system-sound request in a process-wide list instead of playing it; the listing and
 * counting functions read that same list.
 */
#include "platform/ui/audio_services.h"

#include <algorithm>

#include "platform/core/module_state.h"

namespace ui {
namespace {

core::Guarded<std::vector<SystemSoundID>>& played() {
  // The list is created once, on first use, and never freed. The hook it registers empties the
  // list.
  static auto* sounds = [] {
    auto* s = new core::Guarded<std::vector<SystemSoundID>>();
    core::registerResetHook([s] { s->set({}); });
    return s;
  }();
  return *sounds;
}

}  // namespace

void audioServicesPlaySystemSound(SystemSoundID sound) {
  played().update([sound](auto& list) { list.push_back(sound); });
}

std::vector<SystemSoundID> playedSystemSounds() { return played().get(); }

size_t playedSystemSoundCount(SystemSoundID sound) {
  auto list = played().get();
  return static_cast<size_t>(std::count(list.begin(), list.end(), sound));
}

}  // namespace ui
