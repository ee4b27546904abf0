#include "app-shell/config/resize_image.h"

#include <gtest/gtest.h>

#include "platform/testing/task_environment.h"

namespace lumora {
namespace {

TEST(ResizeImage, StretchesTheSourceOverTheNewSize) {
  testing::TaskEnvironment env;
  auto knob = resizeImage(ui::Image::systemName("circle.fill"), 16, 16);
  ASSERT_TRUE(knob);
  EXPECT_EQ(knob->size(), (ui::Size{16, 16}));
  EXPECT_EQ(knob->pixelColor(8, 8).a, 1.0);   // the filled circle's middle
  EXPECT_EQ(knob->pixelColor(0, 0).a, 0.0);   // outside the circle

  // The aspect ratio is not kept: a 2 × 1 source fills a 4 × 8 image.
  ui::PixelBuffer px(2, 1);
  px.at(0, 0)[0] = 255, px.at(0, 0)[3] = 255;
  px.at(1, 0)[2] = 255, px.at(1, 0)[3] = 255;
  auto wide = resizeImage(ui::Image::withPixels(px), 4, 8);
  // (Scaling is smooth, so the middle columns blend; the outer ones keep their colour.)
  EXPECT_EQ(wide->pixelColor(0, 7), ui::Color::red());
  EXPECT_EQ(wide->pixelColor(3, 0), ui::Color::blue());

  auto none = resizeImage(nullptr, 3, 3);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->pixelColor(1, 1), ui::Color::clear());
}

}  // namespace
}  // namespace lumora
