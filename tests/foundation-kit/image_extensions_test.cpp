/*
 * Tests the image helpers. animatedGIF decodes frames and their delays: a delay below the minimum
 * becomes 0.1 s, a frame with no control extension takes the caller's default, and a broken frame
 * is dropped together with its delay. gif loads a named file from the gif folder under
 * LUMORA_RESOURCES with a fixed default delay. titleStem and initialImage draw a centred initial
 * from a title's stem. saveToTemporaryFile writes PNG or JPEG files under a given name in the
 * temporary folder. delaysGif builds the shared four-frame fixture through the GIF writer.
 */
#include "foundation-kit/image_extensions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/data.h"
#include "platform/foundation/file_manager.h"
#include "platform/testing/task_environment.h"
#include "tests/platform/ui/media/gif_fixture.h"

namespace lumora {
namespace {

using gif_fixture::ColorMap;
using gif_fixture::Writer;

class ImageExtensionsTest : public ::testing::Test {
 protected:
  // env supplies the home folder used for the bundle and the captured log checked after a failed
  // write.
  testing::TaskEnvironment env;
};

// Frames: 0.01 s, 0.02 s, no control extension, 0.5 s.
std::vector<uint8_t> delaysGif(bool breakSecond = false) {
  // A 2×1 canvas with a two-colour palette; control's first argument is the next frame's delay in
  // hundredths of a second, so 1 gives 0.01 s and 50 gives 0.5 s.
  ColorMap global{{255, 0, 0}, {0, 255, 0}};
  Writer w(2, 1, &global);
  w.control(1, 1);
  w.frame(0, 0, 2, 1, {{0, 0}});
  w.control(2, 1);
  // The second frame's control extension is still written, so a correct decoder must drop its 0.02
  // s together with the broken frame.
  if (breakSecond) {
    w.raw({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x00, 0x02, 0x01, 0x2C, 0x00});  // ends before its pixels
  } else {
    w.frame(0, 0, 2, 1, {{1, 1}});
  }
  // No control extension comes before this frame, so its delay is left to the caller's default.
  w.frame(0, 0, 1, 1, {{0}});
  w.control(50, 1);
  w.frame(1, 0, 1, 1, {{0}});
  return w.finish();
}

TEST_F(ImageExtensionsTest, GifDelaysFollowTheFileWithTheMinimumRule) {
  auto image = animatedGIF(delaysGif(), 0.25);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->images().size(), 4u);
  // 0.01 → 0.1 (the fixed value), 0.02 as read, no extension → the caller's 0.25, 0.5.
  EXPECT_NEAR(image->duration(), 0.1 + 0.02 + 0.25 + 0.5, 1e-9);
}

TEST_F(ImageExtensionsTest, BrokenFrameIsLeftOutWithItsDelay) {
  auto image = animatedGIF(delaysGif(true), 0.25);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->images().size(), 3u);
  // The broken second frame and its 0.02 s are gone: 0.1 + 0.25 + 0.5 = 0.85 s.
  EXPECT_NEAR(image->duration(), 0.1 + 0.25 + 0.5, 1e-9);
}

TEST_F(ImageExtensionsTest, NotAGifOrNoFrames) {
  // Empty data and bytes that are no image both give no image.
  EXPECT_FALSE(animatedGIF({}, 0.1));
  EXPECT_FALSE(animatedGIF({'n', 'o', 'p', 'e', '!', '!'}, 0.1));
  // A still PNG has one frame and no GIF dictionary: the default delay.
  auto png = ui::Image::filled(ui::Color::red(), {2, 2})->pngData();
  auto still = animatedGIF(*png, 0.3);
  ASSERT_TRUE(still);
  EXPECT_DOUBLE_EQ(still->duration(), 0.3);
  // Only broken frames: an empty list gives nothing.
  ColorMap global{{255, 0, 0}, {0, 255, 0}};
  Writer w(2, 1, &global);
  w.raw({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x00, 0x02, 0x01, 0x2C, 0x00});
  // The writer's output holds only the broken frame, so no frame survives and the result is empty.
  EXPECT_FALSE(animatedGIF(w.finish(), 0.1));
}

TEST_F(ImageExtensionsTest, BundledGifUsesTheDefaultDelay) {
  const auto folder = std::filesystem::path(env.home().path()) / "bundle";
  std::filesystem::create_directories(folder / "gif");
  const auto bytes = delaysGif();
  std::ofstream(folder / "gif" / "Loader.gif", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The variable is saved here and restored before any assertion, so a failing ASSERT cannot leave
  // it pointing at the test's folder.
  const char* saved = std::getenv("LUMORA_RESOURCES");
  const std::string keep = saved ? saved : "";
  setenv("LUMORA_RESOURCES", folder.c_str(), 1);
  // gif looks for the name with a .gif extension in the gif subfolder; no Splashy file exists
  // there, so that lookup gives nothing.
  auto loader = gif("Loader");
  auto missing = gif("Splashy");
  if (saved) {
    setenv("LUMORA_RESOURCES", keep.c_str(), 1);
  } else {
    unsetenv("LUMORA_RESOURCES");
  }
  ASSERT_TRUE(loader);
  // The frame with no control extension now takes 0.1 s, gif's own default, where animatedGIF
  // above was given 0.25 s.
  EXPECT_NEAR(loader->duration(), 0.1 + 0.02 + 0.1 + 0.5, 1e-9);
  EXPECT_FALSE(missing);
}

TEST_F(ImageExtensionsTest, TheAppsBundledGifsAnimate) {
  // LUMORA_RESOURCES is not touched here, so these names resolve against the resources the
  // environment already points to.
  for (const char* name : {"Splash", "Loader"}) {
    auto image = gif(name);
    ASSERT_TRUE(image) << name;
    EXPECT_GT(image->images().size(), 1u) << name;
    EXPECT_GT(image->duration(), 0) << name;
  }
}

TEST_F(ImageExtensionsTest, TitleStems) {
  const std::pair<const char*, const char*> cases[] = {
      {"Album - track.mp3", "track"},
      {"Show - Episode 1.final.mov", "Episode 1"},
      {"", ""},
      {".hidden", ""},
      {"a - b - c.d", "c"},
      {"no separator", "no separator"},
      {"trailing - ", ""},
  };
  // The stem is the text after the last " - ", cut at its first '.': "a - b - c.d" gives "c", and
  // ".hidden" gives an empty stem.
  for (const auto& [title, stem] : cases) EXPECT_EQ(titleStem(title), stem) << title;
}

TEST_F(ImageExtensionsTest, InitialImageCentresTheFirstLetter) {
  const ui::Font font = ui::Font::systemFont(20);  // a letter is 10 × 24 in the model's metrics
  auto image = initialImage("Show - Episode 1.final.mov", {60, 40}, ui::Color::blue(), font, ui::Color::white());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (ui::Size{60, 40}));
  EXPECT_EQ(image->pixelColor(0, 0), ui::Color::blue());
  // With a 10 × 24 box on a 60 × 40 image, the box spans x 25–35 and y 8–32, so (30, 20) is inside
  // it and (22, 20) is left of it.
  EXPECT_EQ(image->pixelColor(30, 20), ui::Color::white());  // the letter's box, centred at (25, 8)
  EXPECT_EQ(image->pixelColor(22, 20), ui::Color::blue());

  // An empty title has no initial, so only the background is filled.
  auto blank = initialImage("", {8, 8}, ui::Color::green(), font, ui::Color::white());
  ASSERT_TRUE(blank);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(blank->pixelColor(x, y), ui::Color::green());
  }
  // A first character made of several code points stays whole.
  auto flag = initialImage("🇩🇪 tune", {40, 40}, ui::Color::blue(), font, ui::Color::white());
  ASSERT_TRUE(flag);
  // Both regional indicators are drawn (a box each, 10 wide, centred together): 10–20 and 20–30.
  EXPECT_EQ(flag->pixelColor(12, 14), ui::Color::white());
  EXPECT_EQ(flag->pixelColor(27, 14), ui::Color::white());
  EXPECT_EQ(flag->pixelColor(5, 14), ui::Color::blue());
  EXPECT_EQ(flag->pixelColor(34, 14), ui::Color::blue());
}

TEST_F(ImageExtensionsTest, SaveToTemporaryFileNamesAndReplacement) {
  auto red = ui::Image::filled(ui::Color::red(), {2, 2});
  auto blue = ui::Image::filled(ui::Color::blue(), {2, 2});
  auto first = saveToTemporaryFile(*red, "cover", false, 0.5);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->lastPathComponent(), "cover.png");
  // Saving under the same name gives the same URL and overwrites the file, so reading it back
  // shows the second image's blue.
  auto second = saveToTemporaryFile(*blue, "cover", false, 0.5);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  auto back = ui::Image::fromData(*foundation::dataContentsOf(*second));
  EXPECT_EQ(back->pixelColor(0, 0), ui::Color::blue());

  // With the JPEG flag the extension is .jpg, and the file sits directly in the temporary folder.
  auto jpeg = saveToTemporaryFile(*red, "cover", true, 0.9);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->lastPathComponent(), "cover.jpg");
  EXPECT_EQ(jpeg->filesystemPath().parent_path(),
            foundation::FileManager::defaultManager().temporaryDirectory().filesystemPath());

  // Names that would leave the temporary folder, or name nothing, are refused.
  const std::string badNames[] = {"", ".", "..", "../escape", "a/b", std::string("nul\0x", 5)};
  for (const std::string& bad : badNames) {
    EXPECT_FALSE(saveToTemporaryFile(*red, bad, false, 1)) << bad;
  }
  // The "../escape" attempt must not have written anything one level above the temporary folder.
  EXPECT_FALSE(std::filesystem::exists(
      foundation::FileManager::defaultManager().temporaryDirectory().filesystemPath().parent_path() / "escape.png"));
  // Nothing to encode: nothing saved.
  EXPECT_FALSE(saveToTemporaryFile(*ui::Image::empty(), "empty", true, 1));
}

TEST_F(ImageExtensionsTest, SaveToTemporaryFileWriteFailureIsPrinted) {
  const auto tmp = foundation::FileManager::defaultManager().temporaryDirectory().filesystemPath();
  // A folder at the target path makes the write fail; the failure is printed exactly once.
  std::filesystem::create_directories(tmp / "taken.png");  // a folder where the file should go
  EXPECT_FALSE(saveToTemporaryFile(*ui::Image::filled(ui::Color::red(), {1, 1}), "taken", false, 1));
  EXPECT_EQ(env.log().count("❌ Error saving image to URL: "), 1u);
}

}  // namespace
}  // namespace lumora
