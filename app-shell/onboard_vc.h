#pragma once
// The onboarding screen of the first use: a page about downloading, then a page about editing
// that springs in over it, each with its own native-ad slot (tags 0 and 1). The second page's
// button makes the policy screen the window's root. Comes from the "Main" storyboard as
// "OnboardVC". Main thread only.
#include <array>
#include <memory>
#include <vector>

#include "app-shell/ads/native_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class OnboardVC : public ui::ViewController, public NativeManagerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "OnboardVC";

  OnboardVC();
  std::string className() const override { return "OnboardVC"; }

  // Outlets.
  std::weak_ptr<ui::View> view_download;
  std::weak_ptr<ui::Label> lbl_titleDownload;
  std::vector<std::weak_ptr<ui::Label>> lbl_count;
  std::vector<std::weak_ptr<ui::Label>> lbl_downloadTitle;
  std::vector<std::weak_ptr<ui::Label>> lbl_downloadSubtitle;
  std::weak_ptr<ui::View> view_edit;
  std::weak_ptr<ui::LayoutConstraint> top_of_img;
  std::weak_ptr<ui::LayoutConstraint> height_of_img;
  std::weak_ptr<ui::Label> lbl_titleEdit;
  // The two slot containers, indexed by slot tag.
  std::vector<std::weak_ptr<ui::View>> native;

  // One native-ad loader per slot, index = slot tag.
  std::array<std::shared_ptr<NativeManager>, 2> objNative;

  void viewDidLoad() override;
  void setupUI();
  // Both buttons: tag 0 brings the second page in, any other tag goes on to the policy screen.
  void action_next(ui::Control& sender);
  void animateEditPageIn();
  void showPolicyRoot();
  void setNativeSlotHidden(bool hidden, int tag);

  void nativeAdDidLoad(int tag) override { setNativeSlotHidden(false, tag); }
  void nativeAdDidFail(int tag) override { setNativeSlotHidden(true, tag); }

 private:
  void fillSlot(int tag);
};

}  // namespace lumora
