/*
 * Checks that an image generator reads the picture on screen at a requested time and reports the
 * frame time it used. It turns the picture by the track transform only when asked and shrinks it
 * to fit a maximum size. On a file holding no movie it fails with an error in the AV domain.
 * Frames are identified by bars read back from the picture.
 */
#include "platform/av/image_generator.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/av/av_test_util.h"

namespace {

using av::Time;

// The green channel of a grey picture follows its luma closely enough to read the bars.
int frameIndexOf(const av::RGBAImage& img) {
  // Pixels are four bytes each, so byte 4i+1 is the green of pixel i. The copy makes a tightly
  // packed one-byte plane whose row stride equals the width.
  std::vector<unsigned char> luma(static_cast<size_t>(img.width) * img.height);
  for (size_t i = 0; i < luma.size(); ++i) luma[i] = img.pixels[i * 4 + 1];
  return testing::readFrameIndex(luma.data(), img.width, img.height, img.width);
}

bool bright(const av::RGBAImage& img, int x, int y) { return img.pixels[(static_cast<size_t>(y) * img.width + x) * 4 + 1] > 128; }

class ImageGeneratorTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

TEST_F(ImageGeneratorTest, CopiesThePictureOnScreenAtATime) {
  auto asset = av::URLAsset::make(avtest::makeClipIn(env, "a.mp4", testing::ClipSpec{}));
  av::ImageGenerator gen(asset);
  struct Case {
    Time at;
    int index;
  } cases[] = {{Time::zero(), 0}, {Time(25, 100), 2}, {Time(3, 10), 3}, {Time(95, 100), 9}, {Time(5, 1), 9}};
  for (auto& c : cases) {
    auto r = gen.copyImage(c.at);
    ASSERT_TRUE(r) << c.at.description();
    EXPECT_EQ(r->image.width, 64);
    EXPECT_EQ(r->image.height, 48);
    EXPECT_EQ(frameIndexOf(r->image), c.index) << c.at.description();
    EXPECT_EQ(r->actualTime, Time(c.index, 10));
  }
}

TEST_F(ImageGeneratorTest, AppliesTheTrackTransformAndFitsTheMaximumSize) {
  testing::ClipSpec spec;
  spec.transform = {0, 1, -1, 0, 48, 0};  // stored landscape, shown portrait
  auto asset = av::URLAsset::make(avtest::makeClipIn(env, "p.mov", spec));
  av::ImageGenerator gen(asset);
  auto stored = gen.copyImage(Time::zero());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->image.width, 64);
  EXPECT_TRUE(bright(stored->image, 10, 40));  // the marker at the bottom left

  gen.appliesPreferredTrackTransform = true;
  auto shown = gen.copyImage(Time::zero());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->image.width, 48);
  EXPECT_EQ(shown->image.height, 64);
  // (x, y) -> (48 - y, x): the marker turns to the top left.
  EXPECT_TRUE(bright(shown->image, 8, 10));
  EXPECT_FALSE(bright(shown->image, 8, 50));

  gen.maximumSize = {24, 24};
  auto small = gen.copyImage(Time::zero());
  ASSERT_TRUE(small);
  // Fitting 48 by 64 into 24 by 24 keeps the aspect: the scale is 24 / 64 = 0.375, giving 18 by
  // 24.
  EXPECT_EQ(small->image.width, 18);
  EXPECT_EQ(small->image.height, 24);
}

TEST_F(ImageGeneratorTest, FailsOnFilesWithoutPictures) {
  auto path = env.home().path() / "x.mp4";
  std::ofstream(path) << "not a movie";
  av::ImageGenerator gen(av::URLAsset::make(path));
  core::Error err;
  EXPECT_FALSE(gen.copyImage(Time::zero(), &err));
  EXPECT_EQ(err.domain, av::kAVErrorDomain);
}

}  // namespace
