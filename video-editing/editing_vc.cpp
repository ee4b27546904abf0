/*
 * Runs the editing menu. On load it hides the navigation bar, sets fonts on the title and each
 * group of option labels, and fills the first two native ad slots. A tap on an option maps the
 * control's tag to an edit type through editTypeByTag, then pushes the upload picker from the
 * storyboard with that type set. setSlotHidden shows or hides one ad slot by its tag.
 */
#include "video-editing/editing_vc.h"

#include "app-shell/ads/show_native_ad.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "video-editing/editor_services.h"
#include "video-editing/upload_video_vc.h"

namespace lumora {

// Tag 3 has no entry, so a control with tag 3, or with any tag past 10, does nothing. Tags 0 and 1
// both open Trim.
const std::map<int, std::string>& EditingVC::editTypeByTag() {
  static const std::map<int, std::string> table{
      {0, "Trim"},   {1, "Trim"}, {2, "Split"}, {4, "Repeat"},    {5, "Rotate"},
      {6, "Mute"},   {7, "Frame"}, {8, "Speed"}, {9, "Comparise"}, {10, "Boost"},
  };
  return table;
}

const std::array<std::string, 11> EditingVC::arrEditingOptions = {
    "https://trimmer.example.com/video-trimmer",   "https://images.example.net/crop-image",
    "https://editor.example.org/split-video",      "https://editor.example.org/video-editor",
    "https://editor.example.org/loop-video",       "https://editor.example.org/rotate-video",
    "https://editor.example.org/mute-video",       "https://editor.example.org/resize-video",
    "https://editor.example.org/change-video-speed", "https://editor.example.org/compress-video",
    "https://volume.example.com/volume",
};

// Two managers, one for each of the two ad slots filled in viewDidLoad.
EditingVC::EditingVC() { objNative = {std::make_shared<NativeManager>(), std::make_shared<NativeManager>()}; }

void EditingVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto nav = navigationController()) nav->navigationBar()->setHidden(true);
  if (auto title = lbl_title.lock()) title->setFont(editorFont("ZalandoSans-SemiBold", 20));
  for (auto& weak : lbl_optionName)
    if (auto label = weak.lock()) label->setFont(editorFont("ZalandoSans-Regular", 17));
  for (auto& weak : lbl_editTitle)
    if (auto label = weak.lock()) label->setFont(editorFont("ZalandoSans-Medium", 16));
  for (auto& weak : lbl_editSubTitle)
    if (auto label = weak.lock()) label->setFont(editorFont("ZalandoSans-Regular", 14));
  // At most two slots, and fewer when fewer native views are connected; a released slot view is
  // passed on as null.
  for (int tag = 0; tag < 2 && tag < static_cast<int>(native.size()); ++tag)
    showNativeAd(native[tag].lock(), shared(), objNative[tag], tag);
}

void EditingVC::setSlotHidden(int tag, bool hidden) {
  // Out-of-range tags, negative ones included, are ignored.
  if (tag < 0 || tag >= static_cast<int>(native.size())) return;
  if (auto slot = native[tag].lock()) slot->setHidden(hidden);
}

void EditingVC::action_loadWeb(ui::Control& sender) {
  auto row = editTypeByTag().find(sender.tag());
  if (row == editTypeByTag().end()) return;
  auto nav = navigationController();
  auto board = storyboard();
  // Without a navigation stack or storyboard the tap is ignored, and so is a storyboard entry that
  // is not an UploadVideoVC.
  if (!nav || !board) return;
  auto picker = std::dynamic_pointer_cast<UploadVideoVC>(board->instantiateViewController(UploadVideoVC::kStoryboardIdentifier));
  if (!picker) return;
  picker->editType = row->second;
  nav->pushViewController(picker, true);
}

}  // namespace lumora
