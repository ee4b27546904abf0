#pragma once
// The tap action of every drop-down banner toast.
namespace lumora {

// Hides the toast shown now; nothing when none is shown. Main queue.
void hideCurrentToast();

}  // namespace lumora
