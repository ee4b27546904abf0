#pragma once
// The application delegate. At launch it prints the welcome line, mirrors the "isLogin" user
// default into the flag (writing it back so the key exists from the first launch on) and starts
// the connectivity monitor, whose first report fetches the remote configuration. It sets no root
// screen: the "Main" storyboard's initial scene (the splash) is the first screen. Main thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class AppDelegate : public ui::ApplicationDelegate {
 public:
  static constexpr const char* kClassName = "AppDelegate";

  bool didFinishLaunchingWithOptions(ui::Application& application, const ui::LaunchOptions& options) override;
  // Every activation: presentAppOpenAdIfNeeded() on the next main-queue turn.
  void applicationDidBecomeActive(ui::Application& application) override;

  // After the splash, while the app-open entry is on: the app-open screen, full screen and
  // unanimated, over the top-most screen; never a second one over one that is still shown.
  void presentAppOpenAdIfNeeded();
  std::shared_ptr<ui::ViewController> firstWindowRootViewController() const;
  // The notification-permission answer, on the queue the platform answers on.
  static void notificationAuthorizationResult(bool granted, const core::OptionalError& error);

  // Launch step 4 (the trending and popular lists) belongs to the online-video code, which
  // installs it here before launch; without it the step is skipped. Kept for the whole process.
  static void setVideoListPrefetch(std::function<void()> prefetch);

 private:
  // The launch's requests after the monitor has started: the video-list prefetches, the
  // permission statuses (asking for none) and the notification request.
  void startLaunchRequests();
};

// What the configuration client's handled replies start: the ad preload two seconds later and a
// splash still waiting for its configuration. The program installs it once before launch.
void installConfigurationLoadedSteps();

// Puts AppDelegate in the platform's class table under kClassName. Safe to call more than once.
void registerAppDelegateClass();

}  // namespace lumora
