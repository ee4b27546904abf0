#pragma once
// AudioServicesPlaySystemSound: system sounds are counted by identifier; nothing plays here.
// Thread-safe.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui {

using SystemSoundID = uint32_t;
// The vibration "sound".
inline constexpr SystemSoundID kSystemSoundIDVibrate = 4095;

void audioServicesPlaySystemSound(SystemSoundID sound);
// The sounds played in this run, in order.
std::vector<SystemSoundID> playedSystemSounds();
size_t playedSystemSoundCount(SystemSoundID sound);

}  // namespace ui
