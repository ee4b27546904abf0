/*
 * Tests the ui image layer. They cover PNG and JPEG coding through Image, animated images, symbol
 * images and their tints, the named-image registry, and drawing through GraphicsImageRenderer,
 * including text measured with fixed metrics. Images are built in memory and checked through
 * pixelColor or the raw PixelBuffer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/image.h"
#include "platform/ui/image_renderer.h"
#include "platform/ui/image_source.h"
#include "platform/ui/text_measurer.h"

namespace {

using ui::Color;
using ui::Image;

// Six distinct RGBA values, with alphas of 0, 128 and 4, make any change to colour or alpha on a
// round trip show up. Value i goes to column i % 3, row i / 3, so i = 4 lands at (1, 1).
ui::ImagePtr checkerboard() {
  ui::PixelBuffer px(3, 2);
  const uint8_t colours[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128},
                                 {10, 20, 30, 0},  {255, 255, 255, 255}, {1, 2, 3, 4}};
  for (int i = 0; i < 6; ++i) std::copy(colours[i], colours[i] + 4, px.at(i % 3, i / 3));
  return Image::withPixels(px);
}

TEST(ImageCoding, PngRoundTripKeepsEveryPixelAndAlpha) {
  auto image = checkerboard();
  auto png = image->pngData();
  ASSERT_TRUE(png);
  auto back = Image::fromData(*png);
  ASSERT_TRUE(back);
  // This compares raw bytes, so even the colour under the fully transparent pixel must survive.
  EXPECT_EQ(back->pixels(), image->pixels());
}

TEST(ImageCoding, JpegRoundTripIsCloseAndQualityMatters) {
  auto image = Image::filled(Color(0.2, 0.6, 0.8, 1), {16, 16});
  auto high = image->jpegData(0.9), low = image->jpegData(0.0);
  ASSERT_TRUE(high && low);
  auto back = Image::fromData(*high);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), (ui::Size{16, 16}));
  const Color c = back->pixelColor(8, 8);
  // JPEG is lossy, so each channel of the flat colour only has to come back within 0.03.
  EXPECT_NEAR(c.r, 0.2, 0.03);
  EXPECT_NEAR(c.g, 0.6, 0.03);
  EXPECT_NEAR(c.b, 0.8, 0.03);

  // The shifted, colour-graded bars give the encoder many edges, so file size depends on quality
  // in a way a flat fill might not show.
  auto noisy = ui::GraphicsImageRenderer(ui::Size{32, 32}).image([](ui::GraphicsContext& g) {
    for (int i = 0; i < 32; ++i) g.fill(ui::Rect(i, (i * 7) % 32, 1, 9), Color(i / 32.0, 0.5, 1 - i / 32.0, 1));
  });
  EXPECT_GT(noisy->jpegData(1.0)->size(), noisy->jpegData(0.1)->size());
  // No alpha in JPEG: a half-transparent white comes back as mid grey over black.
  auto grey = Image::fromData(*Image::filled(Color(1, 1, 1, 0.5), {8, 8})->jpegData(1.0));
  EXPECT_NEAR(grey->pixelColor(4, 4).r, 0.5, 0.03);
  // Alpha must come back exactly 1.0 because JPEG stores none.
  EXPECT_EQ(grey->pixelColor(4, 4).a, 1.0);
}

TEST(ImageCoding, NoDataForNothingAndNoImageForGarbage) {
  EXPECT_FALSE(Image::empty()->pngData());
  EXPECT_FALSE(Image::empty()->jpegData(0.8));
  EXPECT_FALSE(Image::fromData({}));
  // Data whose header is cut off after a few bytes must give no image.
  EXPECT_FALSE(Image::fromData({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3}));
  EXPECT_FALSE(Image::fromData({0xFF, 0xD8, 0xFF, 0xE0, 0, 0}));
  // A PNG source has one frame and no GIF dictionary.
  auto source = ui::ImageSource::create(*checkerboard()->pngData());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->count(), 1u);
  EXPECT_FALSE(source->properties(0)->gif);
}

TEST(Images, AnimatedImageNeedsFrames) {
  // An empty frame list yields no image rather than an empty animation.
  EXPECT_FALSE(Image::animatedImage({}, 1.0));
  auto a = Image::filled(Color::red(), {2, 2}), b = Image::filled(Color::blue(), {2, 2});
  auto animated = Image::animatedImage({a, b}, 0.3);
  ASSERT_TRUE(animated);
  EXPECT_TRUE(animated->isAnimated());
  EXPECT_EQ(animated->images().size(), 2u);
  // The duration passed in is reported unchanged.
  EXPECT_DOUBLE_EQ(animated->duration(), 0.3);
  EXPECT_EQ(animated->size(), (ui::Size{2, 2}));
}

TEST(Images, SymbolsCompareBySymbolAndTint) {
  auto play = Image::systemName("play.fill"), pause = Image::systemName("pause.fill");
  ASSERT_TRUE(play && pause);
  // Two separate systemName calls for one name compare as the same image.
  EXPECT_TRUE(ui::sameImage(play, Image::systemName("play.fill")));
  EXPECT_FALSE(ui::sameImage(play, pause));
  EXPECT_FALSE(Image::systemName("no.such.symbol"));

  auto tinted = play->withTintColor(Color::red(), ui::ImageRenderingMode::AlwaysOriginal);
  EXPECT_EQ(tinted->symbolName(), "play.fill");
  EXPECT_EQ(tinted->renderingMode(), ui::ImageRenderingMode::AlwaysOriginal);
  EXPECT_FALSE(ui::sameImage(play, tinted));
  // The tint on the right is built without a mode argument, yet it still matches the tinted
  // symbol.
  EXPECT_TRUE(ui::sameImage(tinted, Image::systemName("play.fill")->withTintColor(Color::red())));
  // Painted pixels take the tint; empty ones stay empty.
  const auto& px = tinted->pixels();
  bool sawRed = false;
  // Only r and g are checked, so every painted pixel must be pure red in those channels whatever
  // its alpha.
  for (int y = 0; y < px.height; ++y) {
    for (int x = 0; x < px.width; ++x) {
      const Color c = tinted->pixelColor(x, y);
      if (c.a > 0) {
        EXPECT_EQ(c.r, 1.0);
        EXPECT_EQ(c.g, 0.0);
        sawRed = true;
      }
    }
  }
  EXPECT_TRUE(sawRed);
}

TEST(Images, NamedAssetsComeFromTheRegistry) {
  int built = 0;
  // The factory counts its calls. Two lookups that return one pointer with built at 1 show that
  // named reuses the first result.
  Image::registerNamed("test-placeholder", std::function<ui::ImagePtr()>([&] {
                         ++built;
                         return Image::filled(Color::green(), {3, 3});
                       }));
  auto a = Image::named("test-placeholder"), b = Image::named("test-placeholder");
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(a->assetName(), "test-placeholder");
  // After unregistering, lookups fail even though an image was already built, which also keeps the
  // name free for other tests.
  Image::unregisterNamed("test-placeholder");
  EXPECT_FALSE(Image::named("test-placeholder"));
}

TEST(ImageRenderer, FillsAndDrawsScaledImages) {
  auto source = Image::filled(Color::blue(), {2, 2});
  ui::GraphicsImageRenderer renderer(ui::Size{10, 6});
  auto out = renderer.image([&](ui::GraphicsContext& g) {
    g.setFillColor(Color::red());
    g.fill(ui::Rect(0, 0, 10, 6));
    // The 2×2 source is stretched to 6×4 at (2, 1), covering x 2..7 and y 1..4. The checks at (8,
    // 4) and (7, 5) sit one pixel outside.
    source->draw(ui::Rect(2, 1, 6, 4));  // stretched, aspect not kept
  });
  EXPECT_EQ(out->size(), (ui::Size{10, 6}));
  EXPECT_EQ(out->pixelColor(0, 0), Color::red());
  EXPECT_EQ(out->pixelColor(2, 1), Color::blue());
  EXPECT_EQ(out->pixelColor(7, 4), Color::blue());
  EXPECT_EQ(out->pixelColor(8, 4), Color::red());
  EXPECT_EQ(out->pixelColor(7, 5), Color::red());
  // Outside a renderer there is no context: drawing does nothing.
  EXPECT_EQ(ui::GraphicsContext::current(), nullptr);
  source->draw(ui::Rect(0, 0, 1, 1));
}

TEST(ImageRenderer, BoundsOriginAndScale) {
  ui::GraphicsImageRendererFormat format;
  format.scale = 2;
  // The bounds origin (10, 10) is subtracted, so the fill lands at point (0, 0). At scale 2 that
  // is pixels 0..1 of an 8-pixel-wide buffer, which is why (1, 1) is green and (2, 2) is clear.
  auto out = ui::GraphicsImageRenderer(ui::Rect(10, 10, 4, 4), format).image([](ui::GraphicsContext& g) {
    g.fill(ui::Rect(10, 10, 1, 1), Color::green());
  });
  EXPECT_EQ(out->size(), (ui::Size{4, 4}));
  EXPECT_EQ(out->pixels().width, 8);
  EXPECT_EQ(out->pixelColor(1, 1), Color::green());
  EXPECT_EQ(out->pixelColor(2, 2), Color::clear());
}

TEST(ImageRenderer, StringsAreMeasuredWithFixedMetrics) {
  const ui::Font font = ui::Font::systemFont(20);
  // The metrics give half the font size per character and 1.2 times it per line, so "Abc" at 20
  // points is 3 × 10 by 24. The next case has a longest line of 3 characters and two lines, giving
  // 30 by 48.
  EXPECT_EQ(ui::TextMeasurer::size(ui::toUtf16("Abc"), font), (ui::Size{30, 24}));
  // An emoji (a surrogate pair) counts as one character; lines split at line breaks.
  EXPECT_EQ(ui::TextMeasurer::size(ui::toUtf16("a😀\nabc"), font), (ui::Size{30, 48}));

  std::vector<ui::GraphicsContext::DrawnString> drawn;
  ui::TextAttributes attrs;
  attrs.font = font;
  attrs.foregroundColor = Color::white();
  auto out = ui::GraphicsImageRenderer(ui::Size{40, 40}).image(
      [&](ui::GraphicsContext& g) { g.drawString("E", ui::Point{15, 8}, attrs); }, &drawn);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].rect, ui::Rect(15, 8, 10, 24));
  // The glyph's ink lies in the recorded box (with a little room for the face's own width).
  int inkInside = 0, inkOutside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      if (out->pixelColor(x, y).a < 0.5) continue;
      (x >= 13 && x < 29 && y >= 8 && y < 32 ? inkInside : inkOutside)++;
    }
  EXPECT_GT(inkInside, 20);
  EXPECT_EQ(inkOutside, 0);
  EXPECT_EQ(out->pixelColor(5, 5), Color::clear());
}

}  // namespace
