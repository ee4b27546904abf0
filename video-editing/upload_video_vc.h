#pragma once
// The video picker: between the hub and the tool screens. The upload button makes sure of
// photo-library access, shows the system movie picker and presents the tool its edit type names,
// full screen, handing it only the picked file. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app-shell/permission_manager.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class UploadVideoVC : public ui::ViewController, public ui::ImagePickerControllerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "UploadVideoVC";

  UploadVideoVC();
  std::string className() const override { return "UploadVideoVC"; }

  void viewDidLoad() override;
  void action_upload();
  void action_back();

  void imagePickerControllerDidFinishPicking(ui::ImagePickerController& picker, const ui::PickedMediaInfo& info) override;
  void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;

  // The tool screen an edit type opens, with whether it is presented animated; nothing for an
  // edit type without a tool (the comparison is exact).
  struct Route {
    std::shared_ptr<ui::ViewController> tool;
    bool animated = true;
  };
  std::optional<Route> toolFor(const std::string& type) const;

  std::weak_ptr<ui::View> view_upload;
  std::vector<std::weak_ptr<ui::Label>> lbl_upload;
  std::weak_ptr<ui::Label> lbl_chooseVideo;
  std::optional<std::string> editType;
  std::shared_ptr<PermissionManager> objPermission;

 private:
  void showPicker();
};

}  // namespace lumora
