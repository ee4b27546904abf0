#pragma once
// Device operations: the notch test, the vibration, and the device's marketing name.
#include <string>
#include <string_view>

namespace lumora {

// Whether the first window's top safe-area inset is over 20 points; false without a window.
// Main thread.
bool hasNotch();
// Plays the vibration system sound (4095). Main thread.
void vibrate();
// The marketing name of this device, worked out on first read and kept for the run; safe when
// first read from two threads at once.
std::string modelName();
// The marketing name of the machine identifier uname reports.
std::string machineModelName();
// The identifier text of uname's machine field: its bytes up to the first zero, each byte one
// character (bytes of 128 and more read as Latin-1, so the text stays valid UTF-8).
std::string machineIdentifier(std::string_view field);
// The table's name for an identifier; the simulator's identifiers read the environment variable
// SIMULATOR_MODEL_IDENTIFIER; anything else is returned unchanged.
std::string mapToDevice(const std::string& identifier);

}  // namespace lumora
