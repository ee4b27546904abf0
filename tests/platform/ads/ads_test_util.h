/*
 * Ad tests build a ShownWindow as a place to present and attach a RecordingContentDelegate, then
 * compare its events list against the expected callback order.
 */
#pragma once
// A key window over a plain root screen and recording delegates for the ad tests.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/full_screen_ad.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ads::test {

struct ShownWindow {
  std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::Window> window = ui::Window::make();
  ShownWindow() {
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
};

class RecordingContentDelegate : public FullScreenContentDelegate {
 public:
  // Each callback appends one entry, "will", "did", or "fail: " plus the error text, so tests
  // compare the whole sequence.
  void adWillDismissFullScreenContent(FullScreenPresentingAd&) override { events.push_back("will"); }
  void adDidDismissFullScreenContent(FullScreenPresentingAd&) override { events.push_back("did"); }
  void adDidFailToPresentFullScreenContent(FullScreenPresentingAd&, const core::Error& e) override {
    events.push_back("fail: " + e.localizedDescription);
  }
  std::vector<std::string> events;
};

}  // namespace ads::test
