// The bundle contents: the "Main" storyboard's first screens, the asset catalog and the GIFs.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/foundation/bundle.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/application.h"
#include "platform/ui/color.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/image.h"
#include "platform/ui/image_source.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "resources/resources.h"

namespace {

// Every test registers the resources twice, so a second registration must leave the storyboard,
// catalog and bundle lookups working; `env` queues work until `runUntilIdle` drains it.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::registerResources();
    lumora::registerResources();  // a second call changes nothing
  }
  testing::TaskEnvironment env;
};

TEST_F(ResourcesTest, TheMainStoryboardStartsWithTheSplashInANavigationController) {
  // If the initial controller is not a navigation controller, the cast yields null and the first
  // assert stops the test.
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
      ui::Storyboard::named("Main")->instantiateInitialViewController());
  ASSERT_NE(nav, nullptr);
  ASSERT_NE(nav->topViewController(), nullptr);
  EXPECT_EQ(nav->topViewController()->className(), "SplashVC");
  EXPECT_EQ(nav->topViewController()->storyboard()->name(), "Main");
  EXPECT_TRUE(nav->isNavigationBarHidden()) << "no empty bar over the splash";

  // Launched through the application main, the splash is the top screen of the key window.
  ui::Application::registerDelegateClass("ResourcesTestDelegate",
                                         [] { return std::make_shared<ui::ApplicationDelegate>(); });
  // The launch is called with no arguments, no principal class and the delegate name just
  // registered, and must return 0; the window and its appearance calls only settle after the queue
  // is drained on the next line.
  ASSERT_EQ(ui::launchApplication(0, nullptr, std::nullopt, "ResourcesTestDelegate"), 0);
  env.runUntilIdle();
  auto top = ui::topMostViewController();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->className(), "SplashVC");
  EXPECT_EQ(top->appearanceState(), ui::ViewController::AppearanceState::Appeared);
}

// A build without a "TabBarController" scene skips this test rather than failing it.
TEST_F(ResourcesTest, TabsWithoutTheirScreenSayTheyAreNotBuiltYet) {
  auto storyboard = ui::Storyboard::named("Main");
  if (!storyboard->containsScene("TabBarController")) GTEST_SKIP() << "no tab bar in this build";
  auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(storyboard->instantiateViewController("TabBarController"));
  ASSERT_NE(tabs, nullptr);
  for (const auto& tab : tabs->viewControllers()) {
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(tab);
    // A tab is either a navigation controller, whose top screen is checked, or the screen itself.
    auto screen = nav ? nav->topViewController() : tab;
    ASSERT_NE(screen, nullptr);
    // The cast gives null both when no view has that outlet name and when that view is not a
    // label.
    auto label = std::dynamic_pointer_cast<ui::Label>(screen->view()->viewWithOutletName("lbl_notBuilt"));
    // Only a placeholder carries the label, so it goes away as each screen lands.
    if (storyboard->containsScene(screen->className())) {
      EXPECT_EQ(label, nullptr) << screen->className();
    } else {
      ASSERT_NE(label, nullptr) << screen->className();
      EXPECT_EQ(label->text(), "This screen is not built yet.");
    }
  }
}

TEST_F(ResourcesTest, TheAssetCatalogHasTheAccentColourAndTheFaces) {
  EXPECT_TRUE(ui::Color::named("AccentColor").has_value());
  for (const char* face : {"ZalandoSans-Regular", "ZalandoSans-Medium", "ZalandoSans-SemiBold", "ZalandoSans-Bold"}) {
    auto font = ui::Font::named(face, 20);
    ASSERT_TRUE(font) << face;
    // Comparing the name catches a font that loads as a fallback under another face.
    EXPECT_EQ(font->fontName(), face);
  }
}

TEST_F(ResourcesTest, TheBundledGifsAreAnimatedWithFrameDelays) {
  for (const char* name : {"Splash", "Loader"}) {
    auto url = foundation::Bundle::main().url(name, "gif");
    ASSERT_TRUE(url) << name;
    std::ifstream file(url->path(), std::ios::binary);
    ui::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto source = ui::ImageSource::create(bytes);
    ASSERT_NE(source, nullptr) << name;
    // Each GIF needs at least 8 frames.
    EXPECT_GE(source->count(), 8u) << name;
    for (size_t i = 0; i < source->count(); ++i) {
      ASSERT_NE(source->createImage(i), nullptr) << name << " frame " << i;
      auto properties = source->properties(i);
      // Every frame must decode and carry a GIF unclamped delay above zero.
      ASSERT_TRUE(properties && properties->gif && properties->gif->unclampedDelayTime) << name << " frame " << i;
      EXPECT_GT(*properties->gif->unclampedDelayTime, 0.0);
    }
    // It moves: the frames half a cycle apart differ in more than a few pixels.
    auto first = source->createImage(0);
    // For 12 frames, frame 0 is compared with frame 6.
    auto half = source->createImage(source->count() / 2);
    ASSERT_TRUE(first && half) << name;
    const ui::PixelBuffer& a = first->pixels();
    const ui::PixelBuffer& b = half->pixels();
    ASSERT_EQ(a.width, b.width) << name;
    ASSERT_EQ(a.height, b.height) << name;
    size_t differing = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (!std::equal(a.at(x, y), a.at(x, y) + 4, b.at(x, y))) ++differing;
    // More than 2% of pixels must differ: for a 100 by 100 frame, 10000 / 50 = 200, so at least
    // 201 differing pixels.
    EXPECT_GT(differing, static_cast<size_t>(a.width * a.height / 50)) << name << ": the animation does not move";
  }
}

}  // namespace
