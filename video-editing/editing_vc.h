#pragma once
// The editing hub: the Editing tab's first screen. One button per editing option, all on
// action_loadWeb; the button's tag picks the edit type and the video picker is pushed with it.
// Two native-ad slots are filled once, when the screen loads. Main thread only.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app-shell/ads/native_manager.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class EditingVC : public ui::ViewController, public NativeManagerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "EditingVC";

  // Button tag → edit type; tag 3 has no row.
  static const std::map<int, std::string>& editTypeByTag();
  // Outside editor pages, index parallel to the button tags. Nothing opens them.
  static const std::array<std::string, 11> arrEditingOptions;

  EditingVC();
  std::string className() const override { return "EditingVC"; }

  void viewDidLoad() override;
  void action_loadWeb(ui::Control& sender);

  void nativeAdDidLoad(int tag) override { setSlotHidden(tag, false); }
  void nativeAdDidFail(int tag) override { setSlotHidden(tag, true); }

  std::weak_ptr<ui::Label> lbl_title;
  std::vector<std::weak_ptr<ui::Label>> lbl_optionName;
  std::vector<std::weak_ptr<ui::Label>> lbl_editTitle;
  std::vector<std::weak_ptr<ui::Label>> lbl_editSubTitle;
  std::vector<std::weak_ptr<ui::View>> native;
  std::array<std::shared_ptr<NativeManager>, 2> objNative;

 private:
  void setSlotHidden(int tag, bool hidden);
};

}  // namespace lumora
