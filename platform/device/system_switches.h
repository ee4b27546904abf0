#pragma once
// What the phone's own controls do, for the console: the device's network switch, the app's trip to
// the background and back, and the list of pending reminders the system keeps. Main thread.
#include <string>

namespace device {

// The device's network: the path monitor reports it, and while it is off URL sessions and the
// browser's pages reach no server. The stand-in services keep running.
void switchDeviceNetwork(bool on);

// The app leaves for the home screen (`foreground` false) or comes back to the front. An error
// line when it is already there, or while a permission question waits for its answer.
std::string moveApp(bool toForeground);

// One line per pending reminder: its text and when it fires next; a line saying there are none.
std::string pendingRemindersText();

}  // namespace device
