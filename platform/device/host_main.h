#pragma once
// The host application main: what `lumora` runs. It reads the console's options, starts the
// stand-in services when no service settings are given, starts the app through the platform's
// application main with the delegate's class name, and drives it from the console until quit.
#include <string>

namespace device {

// The status of a start refused because another program holds the home folder, or because the
// home cannot be made or locked.
inline constexpr int kHomeRefusedStatus = 3;

// Returns the process status: 0, 1 when a scripted command failed, 2 for bad options, 3 when the
// home folder is not the program's to use.
int hostMain(int argc, char** argv, const std::string& delegateClassName);

}  // namespace device
