// The program: registers the app's bundle and its delegate class, then hands the delegate's class
// name to the host application main, which runs the app on the device console.
#include "platform/device/host_main.h"

#if LUMORA_PROGRAM_HAS_RESOURCES
#include "resources/resources.h"
#endif
#if LUMORA_PROGRAM_HAS_APP_SHELL
#include "app-shell/app_delegate.h"
#endif

int main(int argc, char** argv) {
#if LUMORA_PROGRAM_HAS_RESOURCES
  lumora::registerResources();
#endif
#if LUMORA_PROGRAM_HAS_APP_SHELL
  lumora::registerAppDelegateClass();
#endif
  return device::hostMain(argc, argv, "AppDelegate");
}
