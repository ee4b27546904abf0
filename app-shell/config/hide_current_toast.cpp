/*
 * Forwards to the toast component's hide-current call, for banner taps.
 */
#include "app-shell/config/hide_current_toast.h"

#include "platform/components/toast.h"

namespace lumora {

void hideCurrentToast() { components::Toast::hideCurrent(); }

}  // namespace lumora
