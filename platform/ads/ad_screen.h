#pragma once
// The full-screen controller a presented ad is shown in: a dark page with the ad's label and a
// close button ("btn_close"). However it leaves (its close button, the console's `close`, a
// dismissal from below, a root switch), its ad hears will-dismiss and did-dismiss once.
// Main thread only.
#include <memory>

#include "platform/ads/full_screen_ad.h"
#include "platform/ui/view_controller.h"

namespace ads {

class AdScreen : public ui::ViewController {
 public:
  static constexpr const char* kClassName = "FullScreenAdVC";

  explicit AdScreen(const std::shared_ptr<FullScreenPresentingAd>& ad);
  std::string className() const override { return kClassName; }

  void loadView() override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // The user taps the close button.
  void close();

 private:
  std::weak_ptr<FullScreenPresentingAd> ad_;
  AdKind kind_;
};

}  // namespace ads
