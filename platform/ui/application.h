#pragma once
// UIApplication: the one application object, its windows, its delegate (made by class name from
// a registry, as the platform's application main does), opening URLs (recorded, never run through
// a shell) and the activation calls. Main thread only, except where noted.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/ui/responder.h"

namespace ui {

class Application;
class Window;

using LaunchOptions = std::map<std::string, std::any>;
using OpenURLOptions = std::map<std::string, std::any>;

// The notifications the application posts on the default centre after telling its delegate.
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

// UIApplicationDelegate. The window slot is filled by the application main before launching.
class ApplicationDelegate : public Responder {
 public:
  ~ApplicationDelegate() override = default;

  // application(_:didFinishLaunchingWithOptions:)
  virtual bool didFinishLaunchingWithOptions(Application& application, const LaunchOptions& options);
  virtual void applicationDidBecomeActive(Application& application);
  virtual void applicationWillResignActive(Application& application);
  virtual void applicationDidEnterBackground(Application& application);
  virtual void applicationWillEnterForeground(Application& application);

  virtual std::shared_ptr<Window> window() const { return window_; }
  virtual void setWindow(std::shared_ptr<Window> window) { window_ = std::move(window); }

 private:
  std::shared_ptr<Window> window_;
};

// UIWindowScene, minimal: the scene that holds the application's windows.
class WindowScene {
 public:
  enum class ActivationState { Unattached, ForegroundActive, ForegroundInactive, Background };
  std::vector<std::shared_ptr<Window>> windows() const;
  std::shared_ptr<Window> keyWindow() const;
  ActivationState activationState() const;
};

// One recorded open(_:options:completionHandler:) call.
struct OpenedURL {
  std::string url;
  OpenURLOptions options;
  bool accepted = false;
};

class Application {
 public:
  enum class State { Active, Inactive, Background };
  using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;

  static Application& shared();

  // --- Windows and scenes -------------------------------------------------------------------------
  // Live windows in creation order.
  std::vector<std::shared_ptr<Window>> windows() const;
  std::shared_ptr<Window> keyWindow() const { return keyWindow_; }
  // The visible window shown over all others: the highest level; among equals the key window, else
  // the later one. Nothing when no window is visible.
  std::shared_ptr<Window> frontWindow() const;
  std::vector<std::shared_ptr<WindowScene>> connectedScenes() const;
  State applicationState() const { return state_; }

  // --- Delegate -----------------------------------------------------------------------------------
  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
  // The class table the application main looks the delegate's name up in. Not reset between tests.
  // Thread-safe.
  static void registerDelegateClass(const std::string& className, DelegateFactory factory);
  static std::shared_ptr<ApplicationDelegate> makeDelegate(const std::string& className);

  // --- Activation (the console, the system's prompts and tests trigger these) ------------------------
  // Each step tells the delegate, then posts its notification, as the phone does.
  // The application becomes active: applicationDidBecomeActive on the delegate.
  void becomeActive();
  // An active application becomes inactive (a system alert over it): willResignActive. Nothing
  // happens in any other state.
  void resignActive();
  // The application leaves the foreground: willResignActive when it was active, then
  // didEnterBackground. Nothing happens when it is in the background already.
  void enterBackground();
  // Back to the foreground: willEnterForeground when it was in the background, then becomeActive().
  void enterForeground();

  // --- URLs ---------------------------------------------------------------------------------------
  // UIApplication.openSettingsURLString.
  static constexpr const char* openSettingsURLString = "app-settings:";
  // Records the call; it is accepted when canOpenURL says so. The completion (if any) runs on a
  // later main-queue turn with the answer. Nothing is ever started on the host.
  void open(const foundation::URL& url, const OpenURLOptions& options = {},
            std::function<void(bool)> completion = nullptr);
  // Whether a URL of that scheme can be opened: http, https, mailto, tel, sms, itms-apps and the
  // settings URL by default; tests and the console may change the answer per scheme.
  bool canOpenURL(const foundation::URL& url) const;
  void setCanOpenScheme(const std::string& scheme, bool canOpen);
  const std::vector<OpenedURL>& openedURLs() const { return opened_; }
  // Told of every open call as it happens (the console shows it). Returns an id for removal.
  uint64_t addOpenURLObserver(std::function<void(const OpenedURL&)> observer);
  void removeOpenURLObserver(uint64_t id);

 private:
  friend class Window;
  friend int launchApplication(int, char**, const std::optional<std::string>&, const std::string&);
  Application();
  void reset();
  void addWindow(const std::shared_ptr<Window>& window);
  void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

  std::vector<std::weak_ptr<Window>> windows_;
  std::shared_ptr<Window> keyWindow_;
  std::shared_ptr<ApplicationDelegate> delegate_;
  State state_ = State::Inactive;
  std::map<std::string, bool> openableSchemes_;
  std::vector<OpenedURL> opened_;
  std::map<uint64_t, std::function<void(const OpenedURL&)>> openObservers_;
  uint64_t nextObserver_ = 1;
};

// The platform's application main, without the run loop: makes the application (the principal
// class must be empty or "UIApplication") and the delegate by its class name, builds the window,
// sets the "Main" storyboard's initial controller as root, sends didFinishLaunching, makes the
// window key and visible, then sends applicationDidBecomeActive. Returns 0, or 1 when a class is
// unknown (logged). Tests call this; the device calls applicationMain.
int launchApplication(int argc, char** argv, const std::optional<std::string>& principalClassName,
                      const std::string& delegateClassName);
// UIApplicationMain: launchApplication, then the main run loop until it quits. Returns the status.
int applicationMain(int argc, char** argv, const std::optional<std::string>& principalClassName,
                    const std::string& delegateClassName);

}  // namespace ui
