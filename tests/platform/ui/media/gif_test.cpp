#include <gtest/gtest.h>

#include "platform/ui/gif_decoder.h"
#include "platform/ui/image.h"
#include "platform/ui/image_source.h"
#include "tests/platform/ui/media/gif_fixture.h"

namespace {

using gif_fixture::ColorMap;
using gif_fixture::Writer;
using ui::Color;

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1}, kClear{0, 0, 0, 0};

// Five frames on a 4 × 4 screen exercising every compositing rule:
//  0: full red, 1 cs, keep
//  1: local palette, 2 × 2 white at (1,1) with one transparent pixel, 2 cs, restore background
//  2: no control extension, one green pixel at (0,0)
//  3: interlaced full frame, row y in colour y, 10 cs, restore previous
//  4: one blue pixel at (3,3), 0 cs
std::vector<uint8_t> compositingGif() {
  ColorMap global{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  ColorMap local{{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {9, 9, 9}};
  Writer w(4, 4, &global);
  w.loop(0);
  w.control(1, 1);
  w.frame(0, 0, 4, 4, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  w.control(2, 2, 3);
  w.frame(1, 1, 2, 2, {{0, 0}, {0, 3}}, &local);
  w.frame(0, 0, 1, 1, {{1}});
  w.control(10, 3);
  w.frame(0, 0, 4, 4, {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}, nullptr, true);
  w.control(0, 1);
  w.frame(3, 3, 1, 1, {{2}});
  return w.finish();
}

TEST(GifSource, CompositesFramesAndKeepsRawDelays) {
  auto source = ui::ImageSource::create(compositingGif());
  ASSERT_TRUE(source);
  ASSERT_EQ(source->count(), 5u);

  auto f0 = source->createImage(0);
  ASSERT_TRUE(f0);
  EXPECT_EQ(f0->size(), (ui::Size{4, 4}));
  EXPECT_EQ(f0->pixelColor(3, 3), kRed);

  // Local palette on top of the kept red frame; the transparent pixel shows the red below.
  auto f1 = source->createImage(1);
  EXPECT_EQ(f1->pixelColor(1, 1), kWhite);
  EXPECT_EQ(f1->pixelColor(2, 2), kRed);
  EXPECT_EQ(f1->pixelColor(0, 0), kRed);

  // Frame 1's area went back to transparent ("background"), the rest stayed.
  auto f2 = source->createImage(2);
  EXPECT_EQ(f2->pixelColor(0, 0), kGreen);
  EXPECT_EQ(f2->pixelColor(1, 1), kClear);
  EXPECT_EQ(f2->pixelColor(3, 0), kRed);

  // Interlaced rows land on their own rows.
  auto f3 = source->createImage(3);
  EXPECT_EQ(f3->pixelColor(0, 0), kRed);
  EXPECT_EQ(f3->pixelColor(0, 1), kGreen);
  EXPECT_EQ(f3->pixelColor(0, 2), kBlue);
  EXPECT_EQ(f3->pixelColor(0, 3), Color(0, 0, 0, 1));

  // "Previous" disposal: frame 4 draws on frame 2's picture, not frame 3's.
  auto f4 = source->createImage(4);
  EXPECT_EQ(f4->pixelColor(0, 0), kGreen);
  EXPECT_EQ(f4->pixelColor(0, 1), kRed);
  EXPECT_EQ(f4->pixelColor(1, 1), kClear);
  EXPECT_EQ(f4->pixelColor(3, 3), kBlue);

  struct Expect {
    std::optional<double> unclamped, clamped;
  };
  const Expect expected[] = {{0.01, 0.1}, {0.02, 0.02}, {}, {0.1, 0.1}, {0.0, 0.1}};
  for (size_t i = 0; i < 5; ++i) {
    auto props = source->properties(i);
    ASSERT_TRUE(props && props->gif) << i;
    EXPECT_EQ(props->gif->unclampedDelayTime, expected[i].unclamped) << i;
    EXPECT_EQ(props->gif->delayTime, expected[i].clamped) << i;
    EXPECT_EQ(props->gif->loopCount, 0) << i;
  }
  EXPECT_FALSE(source->properties(5));
  EXPECT_FALSE(source->createImage(5));
}

// 2 × 1 frames: the hand-made middle record is broken in one way per case; the frames around it
// must survive. The control case uses the same hand-made bytes, valid, to prove they decode.
TEST(GifSource, BrokenFrameIsDroppedAlone) {
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> record;
    bool decodes;
  };
  const Case cases[] = {
      // separator, (0,0) 2×1, local map of 2 colours, LZW min size 2: clear 0 0 end.
      {"control", {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0x02, 0x02, 0x04, 0x0A, 0x00}, true},
      {"end code too soon", {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0x02, 0x01, 0x2C, 0x00}, false},
      {"code size out of range", {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0x0C, 0x02, 0x04, 0x0A, 0x00}, false},
      {"no colour map at all", {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x00, 0x02, 0x02, 0x04, 0x0A, 0x00}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColorMap local{{255, 0, 0}, {0, 255, 0}};
    Writer w(2, 1, nullptr);
    w.control(5, 1);
    w.frame(0, 0, 2, 1, {{0, 0}}, &local);
    w.control(3, 1);
    w.raw(c.record);
    w.control(7, 1);
    w.frame(1, 0, 1, 1, {{1}}, &local);
    auto source = ui::ImageSource::create(w.finish());
    ASSERT_TRUE(source);
    ASSERT_EQ(source->count(), 3u);
    EXPECT_TRUE(source->createImage(0));
    EXPECT_EQ(static_cast<bool>(source->createImage(1)), c.decodes);
    auto last = source->createImage(2);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->pixelColor(1, 0), kGreen);
    // The last frame lies on frame 0's red (or the control frame's blue), never on garbage.
    EXPECT_EQ(last->pixelColor(0, 0), c.decodes ? kBlue : kRed);
    EXPECT_EQ(source->properties(2)->gif->unclampedDelayTime, 0.07);
  }
}

TEST(GifSource, TruncatedFileKeepsFramesBeforeTheCut) {
  ColorMap global{{255, 0, 0}, {0, 255, 0}};
  Writer w(2, 1, &global);
  w.control(4, 1);
  w.frame(0, 0, 2, 1, {{0, 1}});
  w.control(4, 1);
  w.frame(0, 0, 2, 1, {{1, 0}});
  auto bytes = w.finish();
  bytes.resize(bytes.size() - 6);  // cuts into the second frame's data
  auto source = ui::ImageSource::create(bytes);
  ASSERT_TRUE(source);
  ASSERT_GE(source->count(), 1u);
  EXPECT_EQ(source->createImage(0)->pixelColor(1, 0), kGreen);
  if (source->count() > 1) {
    EXPECT_FALSE(source->createImage(1));
  }
}

TEST(GifSource, RejectsWhatIsNoImage) {
  EXPECT_FALSE(ui::ImageSource::create({}));
  EXPECT_FALSE(ui::ImageSource::create({'G', 'I', 'F', '8', '9', 'a'}));  // header cut short
  EXPECT_FALSE(ui::ImageSource::create({'h', 'e', 'l', 'l', 'o', '!', '!'}));
  // A screen too large to hold is refused instead of allocated.
  EXPECT_FALSE(ui::ImageSource::create({'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x3B}));
}

TEST(GifSource, DecodingStopsAtThePixelBudget) {
  // Each decoded frame holds the whole 4 × 4 screen: a budget of 40 pixels takes two frames.
  auto result = ui::GifDecoder::decode(compositingGif(), 40);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->frames.size(), 2u);
  EXPECT_FALSE(ui::GifDecoder::decode(compositingGif(), 15));  // the screen alone is over it
  EXPECT_EQ(ui::GifDecoder::decode(compositingGif())->frames.size(), 5u);
}

TEST(GifSource, ImageFromGifDataIsTheFirstFrame) {
  auto image = ui::Image::fromData(compositingGif());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelColor(2, 2), kRed);
}

}  // namespace
