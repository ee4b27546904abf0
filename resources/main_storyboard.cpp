// The "Main" storyboard: its initial scene is a navigation controller holding the splash screen.
// Screens the app has not registered yet stand in as plain screens of the same name.
#include <memory>
#include <string>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/view.h"
#include "resources/resources.h"

namespace lumora {
namespace {

constexpr const char* kStoryboard = "Main";
constexpr const char* kInitialNavigation = "MainNavigationController";
constexpr const char* kSplash = "SplashVC";

// A plain screen that carries the name of the one it stands for.
class PlaceholderScreen : public ui::ViewController {
 public:
  explicit PlaceholderScreen(std::string name) : name_(std::move(name)) {}
  std::string className() const override { return name_; }
  void loadView() override {
    auto view = std::make_shared<ui::View>(ui::Screen::main().bounds());
    view->setBackgroundColor(ui::Color::systemBackground());
    setView(view);
  }

 private:
  std::string name_;
};

void registerPlaceholder(const std::string& identifier) {
  if (ui::Storyboard::named(kStoryboard)->containsScene(identifier)) return;
  ui::Storyboard::registerScene(kStoryboard, identifier,
                                [identifier](ui::Storyboard&) { return std::make_shared<PlaceholderScreen>(identifier); });
}

}  // namespace

void registerMainStoryboard() {
  registerPlaceholder(kSplash);
  registerPlaceholder("DefultShortsVC");
  ui::Storyboard::registerScene(kStoryboard, kInitialNavigation, [](ui::Storyboard& storyboard) {
    auto splash = storyboard.instantiateViewController(kSplash);
    auto navigation = std::make_shared<ui::NavigationController>(splash);
    // The start-up screens draw edge to edge: no empty bar over the splash.
    navigation->setNavigationBarHidden(true, false);
    return navigation;
  });
  ui::Storyboard::setInitialScene(kStoryboard, kInitialNavigation);
}

}  // namespace lumora
