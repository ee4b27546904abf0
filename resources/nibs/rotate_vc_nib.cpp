/*
 * Registers the rotate tool's nib. Stacked upward from the save button are a row of Rotate, Mirror
 * and Reset buttons, a play button with a duration label, and the preview. A live RotateVC owner
 * gets all six buttons wired to it. It also receives the preview, play button, label, save button
 * and reset button as outlets.
 */
#include <memory>

#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/storyboard.h"
#include "resources/nibs/editor_tool_nibs.h"
#include "resources/nibs/nib_kit.h"
#include "resources/scenes/editor_layout.h"
#include "video-editing/rotate_vc.h"

namespace lumora {

void registerRotateVCNib() {
  ui::Nib::registerNib(RotateVC::kNibName, [](ui::ViewController* owner) {
    auto root = editorlayout::makeRoot();
    editorlayout::makeTitle(*root, "Rotate Video");
    auto close = editorlayout::makeCloseButton(*root, "btn_dismiss");
    const double width = root->bounds().size.width;
    const double rowTop = editorlayout::saveButtonTop(*root) - 24 - 44;
    // The play row sits 16 points above the button row, and the preview ends 12 points above the
    // play button.
    const double playTop = rowTop - 16 - 44;
    auto preview = editorlayout::makePreview(*root, playTop - 12);
    auto play = std::make_shared<ui::Button>(ui::Rect{{20, playTop}, {44, 44}});
    play->setOutletName("btn_play");
    play->setImage(ui::Image::systemName("play.fill"), ui::ControlStates::kNormal);
    root->addSubview(play);
    // The label starts 10 points below the play button's top, so its 24-point height shares the
    // button's centre.
    auto time = std::make_shared<ui::Label>(ui::Rect{{72, playTop + 10}, {160, 24}});
    time->setOutletName("lbl_duration");
    time->setText("00:00 / 00:00");
    time->setTextColor(ui::Color::white());
    root->addSubview(time);
    // Each button is a third of the 40-point-inset width less 8. On a 390-point root a third is
    // 116.67, so the buttons are 108.67 wide and start at 20, 136.67 and 253.33.
    const double third = (width - 40) / 3;
    auto rotate = nibkit::makeButton(*root, {{20, rowTop}, {third - 8, 44}}, "btn_rotate", "Rotate");
    auto mirror = nibkit::makeButton(*root, {{20 + third, rowTop}, {third - 8, 44}}, "btn_horizantal", "Mirror");
    auto reset = nibkit::makeButton(*root, {{20 + 2 * third, rowTop}, {third - 8, 44}}, "btn_reset", "Reset");
    auto save = editorlayout::makeSaveButton(*root, "Save Video");
    auto weak = nibkit::owner<RotateVC>(owner);
    auto screen = weak.lock();
    if (!screen) return root;
    nibkit::wire<RotateVC>(*close, weak, "action_dismiss:", [](RotateVC& s, ui::Control&) { s.action_dismiss(); });
    nibkit::wire<RotateVC>(*play, weak, "action_play:", [](RotateVC& s, ui::Control&) { s.action_play(); });
    nibkit::wire<RotateVC>(*rotate, weak, "action_rotate:", [](RotateVC& s, ui::Control&) { s.action_rotate(); });
    nibkit::wire<RotateVC>(*mirror, weak, "action_horizantal:", [](RotateVC& s, ui::Control&) { s.action_horizantal(); });
    nibkit::wire<RotateVC>(*reset, weak, "action_reset:", [](RotateVC& s, ui::Control&) { s.action_reset(); });
    nibkit::wire<RotateVC>(*save, weak, "action_save:", [](RotateVC& s, ui::Control&) { s.action_save(); });
    screen->view_player = preview;
    screen->btn_play = play;
    screen->lbl_duration = time;
    screen->btn_save = save;
    screen->btn_reset = reset;
    return root;
  });
}

}  // namespace lumora
