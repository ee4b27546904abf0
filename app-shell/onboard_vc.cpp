/*
 * Runs the two-page onboarding. Loading styles the layout and fills the first native-ad slot. The
 * first button springs in the edit page and fills the second slot, and the next button replaces
 * the window root with the policy screen. Slot tag n pairs native[n] with objNative[n], and the ad
 * callbacks show or hide the matching container.
 */
#include "app-shell/onboard_vc.h"

#include "app-shell/ads/show_native_ad.h"
#include "app-shell/root_switch.h"
#include "foundation-kit/device_extensions.h"
#include "platform/ui/animation.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"

namespace lumora {
namespace {


void setFonts(const std::vector<std::weak_ptr<ui::Label>>& labels, const char* face, double size) {
  for (const auto& weak : labels)
    if (auto label = weak.lock()) label->setFont(ui::Font::namedOrSystem(face, size));
}

}  // namespace

OnboardVC::OnboardVC() {
  // One loader per slot is created with the screen and held for the screen's life.
  objNative = {std::make_shared<NativeManager>(), std::make_shared<NativeManager>()};
}

void OnboardVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
  setupUI();
  fillSlot(0);
}

void OnboardVC::setupUI() {
  const bool notch = hasNotch();
  // Devices with a notch get a lower, taller image: 60 and 180 points, against 30 and 120.
  if (auto top = top_of_img.lock()) top->constant = notch ? 60 : 30;
  if (auto height = height_of_img.lock()) height->constant = notch ? 180 : 120;
  if (auto label = lbl_titleDownload.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 20));
  if (auto label = lbl_titleEdit.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 20));
  setFonts(lbl_count, "ZalandoSans-Medium", 10);
  setFonts(lbl_downloadTitle, "ZalandoSans-Medium", 17);
  setFonts(lbl_downloadSubtitle, "ZalandoSans-Regular", 14);
  // The edit page starts hidden until action_next brings it in.
  if (auto edit = view_edit.lock()) edit->setHidden(true);
}

void OnboardVC::fillSlot(int tag) {
  auto index = static_cast<size_t>(tag);
  // A negative tag casts to a huge index and is rejected here as well.
  if (index >= native.size() || index >= objNative.size()) return;
  showNativeAd(native[index].lock(), shared(), objNative[index], tag);
}

void OnboardVC::action_next(ui::Control& sender) {
  if (sender.tag() != 0) {
    showPolicyRoot();
    return;
  }
  if (auto edit = view_edit.lock()) {
    edit->setAlpha(0);
    // The page starts transparent at 80 percent size, so the spring grows it to full size while it
    // fades in.
    edit->setTransform(ui::AffineTransform::scale(0.8, 0.8));
    edit->setHidden(false);
  }
  fillSlot(1);
  // The screen is captured weakly, so the animation does not keep a closed screen alive.
  std::weak_ptr<OnboardVC> weak = std::static_pointer_cast<OnboardVC>(shared());
  ui::View::animateWithSpring(0.5, 0, 0.8, 0.5, ui::AnimationOption::kNone, [weak] {
    if (auto self = weak.lock()) self->animateEditPageIn();
  });
}

void OnboardVC::animateEditPageIn() {
  if (auto edit = view_edit.lock()) {
    edit->setAlpha(1);
    edit->setTransform(ui::AffineTransform::identity());
  }
}

void OnboardVC::showPolicyRoot() { switchFirstWindowRoot(storyboard(), "PolicyVC"); }

void OnboardVC::setNativeSlotHidden(bool hidden, int tag) {
  // Only the slots 0 and 1 exist; any other tag is ignored.
  if (tag < 0 || static_cast<size_t>(tag) >= native.size()) return;
  if (auto slot = native[static_cast<size_t>(tag)].lock()) slot->setHidden(hidden);
}

}  // namespace lumora
