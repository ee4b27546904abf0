/*
 * Runs the single application object. It tracks windows weakly, holds the delegate, and moves
 * between the active, inactive and background states, telling the delegate before posting each
 * notification. It records URL opens for observers and completions. Delegates are built by class
 * name from a registry shared across threads under a mutex. launchApplication wires these together
 * in a fixed order, and a reset hook returns the object to its launch state between runs.
 */
#include "platform/ui/application.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/core/notification_center.h"
#include "platform/core/run_loop.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

struct DelegateClasses {
  std::mutex mutex;
  std::map<std::string, Application::DelegateFactory> factories;
};

DelegateClasses& delegateClasses() {
  // Allocated once and never deleted, so registrations stay usable during static destruction.
  static auto* classes = new DelegateClasses();
  return *classes;
}

std::map<std::string, bool> defaultOpenableSchemes() {
  return {{"http", true}, {"https", true}, {"mailto", true}, {"tel", true},
          {"sms", true},  {"itms-apps", true}, {"app-settings", true}};
}

// The cast to unsigned char keeps tolower defined for bytes above 127. Scheme lookups ignore case,
// so HTTPS matches https.
std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

// --- Delegate defaults --------------------------------------------------------------------------

bool ApplicationDelegate::didFinishLaunchingWithOptions(Application&, const LaunchOptions&) { return true; }
void ApplicationDelegate::applicationDidBecomeActive(Application&) {}
void ApplicationDelegate::applicationWillResignActive(Application&) {}
void ApplicationDelegate::applicationDidEnterBackground(Application&) {}
void ApplicationDelegate::applicationWillEnterForeground(Application&) {}

// --- Scene ----------------------------------------------------------------------------------------

std::vector<std::shared_ptr<Window>> WindowScene::windows() const { return Application::shared().windows(); }

std::shared_ptr<Window> WindowScene::keyWindow() const { return Application::shared().keyWindow(); }

WindowScene::ActivationState WindowScene::activationState() const {
  switch (Application::shared().applicationState()) {
    case Application::State::Active:
      return ActivationState::ForegroundActive;
    case Application::State::Inactive:
      return ActivationState::ForegroundInactive;
    case Application::State::Background:
      return ActivationState::Background;
  }
  return ActivationState::Unattached;
}

// --- Application ----------------------------------------------------------------------------------

Application& Application::shared() {
  // Created on first use and never deleted; the reset hook is registered once, on that first call.
  static Application* app = [] {
    auto* a = new Application();
    core::registerResetHook([a] { a->reset(); });
    return a;
  }();
  return *app;
}

Application::Application() : openableSchemes_(defaultOpenableSchemes()) {}

void Application::reset() {
  // Move everything out first: releasing windows destroys controllers, whose hooks may look here.
  auto windows = std::move(windows_);
  auto key = std::move(keyWindow_);
  auto delegate = std::move(delegate_);
  // A moved-from vector is only guaranteed valid, so the fields are emptied explicitly. The moved
  // locals are released when reset returns.
  windows_.clear();
  keyWindow_.reset();
  delegate_.reset();
  state_ = State::Inactive;
  openableSchemes_ = defaultOpenableSchemes();
  opened_.clear();
  openObservers_.clear();
  nextObserver_ = 1;
}

// Expired entries are pruned on each add, so the list does not grow with destroyed windows.
void Application::addWindow(const std::shared_ptr<Window>& window) {
  std::erase_if(windows_, [](const auto& w) { return w.expired(); });
  windows_.push_back(window);
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& weak : windows_) {
    if (auto window = weak.lock()) out.push_back(std::move(window));
  }
  return out;
}

// Walks the windows in creation order, keeping the later window of equal level unless the current
// pick is the key window. For example, with key window A and window B both at level 0, and C at
// level 1 but hidden: B ties with A and is skipped, C is skipped, so A is front.
std::shared_ptr<Window> Application::frontWindow() const {
  std::shared_ptr<Window> front;
  for (const auto& window : windows()) {
    if (!window->isVisible()) continue;
    if (front && window->windowLevel() < front->windowLevel()) continue;
    if (front && window->windowLevel() == front->windowLevel() && front == keyWindow_) continue;
    front = window;
  }
  return front;
}

std::vector<std::shared_ptr<WindowScene>> Application::connectedScenes() const {
  return {std::make_shared<WindowScene>()};
}

void Application::registerDelegateClass(const std::string& className, DelegateFactory factory) {
  auto& classes = delegateClasses();
  std::lock_guard lock(classes.mutex);
  classes.factories[className] = std::move(factory);
}

// The factory is copied out and called after the lock is released, so a factory may itself
// register classes without deadlocking. An unknown name or an empty factory gives null.
std::shared_ptr<ApplicationDelegate> Application::makeDelegate(const std::string& className) {
  DelegateFactory factory;
  {
    auto& classes = delegateClasses();
    std::lock_guard lock(classes.mutex);
    auto it = classes.factories.find(className);
    if (it == classes.factories.end()) return nullptr;
    factory = it->second;
  }
  return factory ? factory() : nullptr;
}

void Application::becomeActive() {
  state_ = State::Active;
  // The delegate is copied to a local so it stays alive through the callback even if the callback
  // replaces it.
  if (auto delegate = delegate_) delegate->applicationDidBecomeActive(*this);
  core::NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
}

void Application::resignActive() {
  if (state_ != State::Active) return;
  state_ = State::Inactive;
  if (auto delegate = delegate_) delegate->applicationWillResignActive(*this);
  core::NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification);
}

// From Inactive, resignActive does nothing, so only didEnterBackground is heard; from Active, both
// run.
void Application::enterBackground() {
  if (state_ == State::Background) return;
  resignActive();
  state_ = State::Background;
  if (auto delegate = delegate_) delegate->applicationDidEnterBackground(*this);
  core::NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
}

// From Inactive or Active, the foreground step is skipped and only becomeActive runs, which tells
// the delegate and posts again.
void Application::enterForeground() {
  if (state_ == State::Background) {
    state_ = State::Inactive;
    if (auto delegate = delegate_) delegate->applicationWillEnterForeground(*this);
    core::NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
  }
  becomeActive();
}

void Application::open(const foundation::URL& url, const OpenURLOptions& options, std::function<void(bool)> completion) {
  OpenedURL record{url.absoluteString(), options, canOpenURL(url)};
  opened_.push_back(record);
  // Observers are copied first, so an observer may add or remove observers while being told.
  auto observers = openObservers_;
  for (auto& [id, observer] : observers) observer(record);
  if (completion) {
    // The answer is fixed when open is called, even if the scheme's setting changes before the
    // completion runs.
    core::DispatchQueue::main()->async([completion = std::move(completion), accepted = record.accepted] {
      completion(accepted);
    });
  }
}

bool Application::canOpenURL(const foundation::URL& url) const {
  auto it = openableSchemes_.find(lowercase(url.scheme()));
  return it != openableSchemes_.end() && it->second;
}

void Application::setCanOpenScheme(const std::string& scheme, bool canOpen) {
  openableSchemes_[lowercase(scheme)] = canOpen;
}

uint64_t Application::addOpenURLObserver(std::function<void(const OpenedURL&)> observer) {
  uint64_t id = nextObserver_++;
  openObservers_[id] = std::move(observer);
  return id;
}

void Application::removeOpenURLObserver(uint64_t id) { openObservers_.erase(id); }

// --- Application main -------------------------------------------------------------------------------

int launchApplication(int argc, char** argv, const std::optional<std::string>& principalClassName,
                      const std::string& delegateClassName) {
  (void)argc;
  (void)argv;
  // The principal class may be absent, empty or UIApplication; any other name fails with status 1.
  if (principalClassName && !principalClassName->empty() && *principalClassName != "UIApplication") {
    core::systemLog("Unable to instantiate the UIApplication subclass instance. No class named " +
                    *principalClassName + " is loaded.");
    return 1;
  }
  auto& app = Application::shared();
  auto delegate = Application::makeDelegate(delegateClassName);
  if (!delegate) {
    core::systemLog("Unable to instantiate the UIApplication delegate instance. No class named " +
                    delegateClassName + " is loaded.");
    return 1;
  }
  app.setDelegate(delegate);
  app.state_ = Application::State::Inactive;

  // The window and the main storyboard's first screen exist before the delegate hears of the launch.
  auto window = Window::make();
  delegate->setWindow(window);
  if (Storyboard::exists("Main")) {
    if (auto root = Storyboard::named("Main")->instantiateInitialViewController()) {
      window->setRootViewController(root);
    }
  }
  delegate->didFinishLaunchingWithOptions(app, {});
  // The delegate may replace or clear its window during didFinishLaunching; whichever window it
  // holds afterwards is the one made key.
  if (auto shown = delegate->window()) shown->makeKeyAndVisible();
  app.becomeActive();
  return 0;
}

int applicationMain(int argc, char** argv, const std::optional<std::string>& principalClassName,
                    const std::string& delegateClassName) {
  int status = launchApplication(argc, argv, principalClassName, delegateClassName);
  if (status != 0) return status;
  // Blocks until the main run loop quits.
  core::RunLoop::main().run();
  return 0;
}

}  // namespace ui
