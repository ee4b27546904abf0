/*
 * Supplies the shortcut feed's unmute script, whose completion logs only failures, and its back
 * action, which pops and then closes the screen; without a navigation controller it does neither.
 */
#include "online-video/shorts/defult_shorts_vc.h"

#include "platform/core/log.h"
#include "platform/ui/navigation_controller.h"

namespace lumora {

void DefultShortsVC::runUnmuteScript() {
  evaluate(shorts_script::kUnmuteAndPlay, [](const web::ScriptValue&, const core::OptionalError& error) {
    if (error) core::print("Error unmuting video: " + error->localizedDescription);
  });
}

void DefultShortsVC::action_back() {
  auto nav = navigationController();
  if (!nav) return;
  nav->popViewController(true);
  close();
}

}  // namespace lumora
