/*
 * Tests topViewController, which descends from a controller through tab bar containers, navigation
 * containers and presented controllers to the one on top. It also tests the font choice for the
 * two labels of the no-internet screen built from the Main storyboard. The label sizes are the
 * same with or without the named face installed.
 */
#include "app-shell/top_view_controller.h"

#include "launch_fixture.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/font.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/tab_bar_controller.h"
#include "resources/scenes/internet_vc_scene.h"

namespace lumora::test {
namespace {

class TopViewControllerTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;

  // Presentation needs a window on screen.
  void show(const std::shared_ptr<ui::ViewController>& root) {
    window = ui::Window::make();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    env.runUntilIdle();
  }
  std::shared_ptr<ui::Window> window;
};

TEST_F(TopViewControllerTest, WalksContainersAndPresentations) {
  // A null root gives null.
  EXPECT_EQ(topViewController(nullptr), nullptr);

  auto plain = std::make_shared<RecordingVC>();
  // A controller that contains nothing and presents nothing is its own top.
  EXPECT_EQ(topViewController(plain), plain);

  // Tab bar > navigation controller > pushed screen > alert: the alert.
  auto home = std::make_shared<RecordingVC>("HomeVC");
  auto pushed = std::make_shared<RecordingVC>("DownloadVC");
  auto nav = std::make_shared<ui::NavigationController>(home);
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({nav, std::make_shared<RecordingVC>("TrendingVC")});
  show(tabs);
  nav->pushViewController(pushed, false);
  env.runUntilIdle();
  // The walk goes through the tab bar into the navigation stack and ends at the pushed screen, not
  // its root HomeVC.
  EXPECT_EQ(topViewController(tabs), pushed);
  auto alert = std::make_shared<ui::AlertController>("Title", "Message", ui::AlertController::Style::Alert);
  pushed->present(alert, false);
  env.runUntilIdle();
  // A controller presented over the top screen takes precedence over the container walk.
  EXPECT_EQ(topViewController(tabs), alert);

  // A tab bar controller with no tab goes on to what it presents.
  auto empty = std::make_shared<ui::TabBarController>();
  show(empty);
  // With no tabs there is nothing to descend into, so the tab bar itself is the answer until it
  // presents something.
  EXPECT_EQ(topViewController(empty), empty);
  auto sheet = std::make_shared<RecordingVC>("Sheet");
  empty->present(sheet, false);
  env.runUntilIdle();
  EXPECT_EQ(topViewController(empty), sheet);

  // An empty navigation controller has no top screen.
  EXPECT_EQ(topViewController(std::make_shared<ui::NavigationController>()), nullptr);
}

TEST_F(TopViewControllerTest, NoInternetLabelsUseTheMediumFaceOrTheSystemFont) {
  registerInternetVCScene();
  // The same scene is built in both runs. Registering or unregistering the face just before
  // decides between the named face and the system font, at 40 points for the first label and 14
  // for the second.
  for (bool faceInstalled : {true, false}) {
    faceInstalled ? ui::Font::registerFace("ZalandoSans-Medium") : ui::Font::unregisterFace("ZalandoSans-Medium");
    auto screen = std::dynamic_pointer_cast<InternetVC>(
        ui::Storyboard::named("Main")->instantiateViewController(InternetVC::kStoryboardIdentifier));
    ASSERT_TRUE(screen);
    // The label outlets are filled only once the view loads.
    screen->loadViewIfNeeded();
    ASSERT_EQ(screen->lbl_connections.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const auto& font = screen->lbl_connections[i]->font();
      EXPECT_EQ(font.pointSize(), i == 0 ? 40 : 14);
      EXPECT_EQ(font.isSystemFont(), !faceInstalled);
      if (faceInstalled) {
        EXPECT_EQ(font.fontName(), "ZalandoSans-Medium");
      }
    }
  }
}

}  // namespace
}  // namespace lumora::test
