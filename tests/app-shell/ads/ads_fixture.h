#pragma once
// The advertising code on the test platform: scripted ads, the configuration entries set by the
// test, and a key window over a root screen.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app-shell/ads/native_manager.h"
#include "app-shell/config/ads.h"
#include "platform/ads/scripted_backend.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace lumora::test {

// A screen with native-ad slots that shows and hides them as the app's screens do.
class SlotScreen : public ui::ViewController, public NativeManagerDelegate {
 public:
  explicit SlotScreen(int slots = 1);
  std::string className() const override { return "SlotScreen"; }
  void nativeAdDidLoad(int tag) override;
  void nativeAdDidFail(int tag) override;

  std::vector<std::shared_ptr<ui::View>> native;
  std::vector<std::shared_ptr<NativeManager>> objNative;
  std::vector<std::string> events;  // "load 0", "fail 1", …
};

class AdsTest : public ::testing::Test {
 protected:
  AdsTest();
  ~AdsTest() override;

  // Entries: status 1 and the given count and link, for the kinds the tests use.
  static Ads entry(int64_t status, int64_t count, std::optional<std::string> link = std::string("unit"));
  void setInterstitial(Ads ads);
  void setNative(Ads ads);
  void setOpen(Ads ads);

  // A key, visible window whose root is a plain screen.
  void showWindow();
  // The controllers presented above the window's root, bottom first.
  std::vector<std::shared_ptr<ui::ViewController>> presented() const;

  testing::TaskEnvironment env;
  ads::ScriptedAds scripted;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::ViewController> root;
};

}  // namespace lumora::test
