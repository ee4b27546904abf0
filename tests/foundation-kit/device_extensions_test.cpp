/*
 * Tests the device helpers. hasNotch reads the main screen's top safe-area inset, and only once a
 * window exists. mapToDevice turns a model identifier into a name through an exact-match table, or
 * through the SIMULATOR_MODEL_IDENTIFIER variable for simulator identifiers. machineIdentifier
 * turns a fixed-size machine field into text, and modelName works its answer out once per run. The
 * fixture clears that variable around every test, so each case starts with no override.
 */
#include "foundation-kit/device_extensions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/testing/task_environment.h"
#include "platform/ui/application.h"
#include "platform/ui/audio_services.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace lumora {
namespace {

class DeviceExtensionsTest : public ::testing::Test {
 protected:
  // The variable's value is kept before it is cleared, so TearDown can put back exactly what the
  // process had, or clear it again if it was never set.
  void SetUp() override {
    const char* v = std::getenv("SIMULATOR_MODEL_IDENTIFIER");
    saved_ = v ? std::optional<std::string>(v) : std::nullopt;
    unsetenv("SIMULATOR_MODEL_IDENTIFIER");
  }
  void TearDown() override {
    if (saved_) {
      setenv("SIMULATOR_MODEL_IDENTIFIER", saved_->c_str(), 1);
    } else {
      unsetenv("SIMULATOR_MODEL_IDENTIFIER");
    }
  }
  testing::TaskEnvironment env;
  std::optional<std::string> saved_;
};

TEST_F(DeviceExtensionsTest, NotchIsATopInsetOverTwentyPoints) {
  EXPECT_FALSE(hasNotch());  // no window yet
  struct Case {
    double top;
    bool notch;
  };
  // The threshold is strictly above 20: 20 gives false, 20.5 gives true, and no inset at all gives
  // false.
  const Case cases[] = {{20, false}, {20.5, true}, {47, true}, {0, false}};
  auto window = ui::Window::make();
  for (const auto& c : cases) {
    // Each case starts from the notched profile and overrides only the top inset, so only the
    // inset decides the answer.
    ui::ScreenProfile profile = ui::ScreenProfile::notched();
    profile.safeAreaInsets.top = c.top;
    ui::Screen::main().setProfile(profile);
    EXPECT_EQ(hasNotch(), c.notch) << c.top;
  }
}

TEST_F(DeviceExtensionsTest, DeviceNameTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"iPhone10,6", "iPhone X"},
      {"iPhone10,3", "iPhone X"},
      {"iPhone11,8", "iPhone XR"},
      {"iPhone8,4", "iPhone SE"},
      {"iPad6,11", "iPad 5"},
      {"iPad8,8", "iPad Pro (12.9-inch) (3rd generation)"},
      {"iPad2,5", "iPad Mini"},
      {"AppleTV6,2", "Apple TV 4K"},
      {"AudioAccessory1,1", "HomePod"},
      {"iPhone12,1", "iPhone12,1"},   // newer than the table: unchanged
      {"iphone10,6", "iphone10,6"},   // identifiers match exactly
      {"", ""},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(mapToDevice(id), name) << id;
}

TEST_F(DeviceExtensionsTest, SimulatorNamesReadTheEnvironment) {
  EXPECT_EQ(mapToDevice("x86_64"), "Simulator iOS");
  EXPECT_EQ(mapToDevice("i386"), "Simulator iOS");
  // With the variable set, a simulator identifier maps to "Simulator " followed by the table name
  // of the variable's identifier.
  setenv("SIMULATOR_MODEL_IDENTIFIER", "iPhone11,8", 1);
  EXPECT_EQ(mapToDevice("x86_64"), "Simulator iPhone XR");
  // A simulator identifier in the variable must not send the lookup round in circles.
  setenv("SIMULATOR_MODEL_IDENTIFIER", "x86_64", 1);
  // The variable's value is used as given, with the prefix, rather than being looked up a second
  // time.
  EXPECT_EQ(mapToDevice("x86_64"), "Simulator x86_64");
}

TEST_F(DeviceExtensionsTest, MachineFieldBytesBecomeText) {
  // The field is eight bytes with a NUL at index 6; the text stops at the first NUL, so the
  // trailing 'x' never appears.
  const char field[8] = {'i', 'P', 'h', 'o', 'n', 'e', 0, 'x'};
  EXPECT_EQ(machineIdentifier(std::string_view(field, sizeof field)), "iPhone");
  // A single byte above 127 comes out as a two-byte UTF-8 sequence, so each input byte is read as
  // one character rather than copied raw.
  const char high[3] = {'a', static_cast<char>(0xE9), 0};
  EXPECT_EQ(machineIdentifier(std::string_view(high, sizeof high)), "a\xC3\xA9");
}

TEST_F(DeviceExtensionsTest, ModelNameIsWorkedOutOnceForTheRun) {
  setenv("SIMULATOR_MODEL_IDENTIFIER", "iPhone10,6", 1);
  std::string a, b;
  // Two threads ask at the same time; both must get the same string, and it must equal
  // machineModelName worked out directly from the current environment.
  std::thread t([&] { a = modelName(); });
  b = modelName();
  t.join();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, machineModelName());
  // Later changes do not reach the kept value.
  setenv("SIMULATOR_MODEL_IDENTIFIER", "iPhone11,8", 1);
  EXPECT_EQ(modelName(), a);
}

TEST_F(DeviceExtensionsTest, VibratePlaysTheVibrationSound) {
  vibrate();
  vibrate();
  // This counts plays of that sound id in the platform's record; two calls give two plays, so
  // repeated calls are not merged.
  EXPECT_EQ(ui::playedSystemSoundCount(4095), 2u);
}

}  // namespace
}  // namespace lumora
