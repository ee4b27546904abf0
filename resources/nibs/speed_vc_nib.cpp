/*
 * Registers the speed tool's nib: a preview, a SwiftlySlider with 0.2x and 2.0x end labels under
 * it, and the save button. A live SpeedVC owner gets the close and save buttons wired to it. It
 * also receives the preview, slider, both labels and the save button as outlets.
 */
#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/storyboard.h"
#include "resources/nibs/editor_tool_nibs.h"
#include "resources/nibs/nib_kit.h"
#include "resources/scenes/editor_layout.h"
#include "video-editing/speed_vc.h"
#include "video-editing/swiftly_slider.h"

namespace lumora {

void registerSpeedVCNib() {
  ui::Nib::registerNib(SpeedVC::kNibName, [](ui::ViewController* owner) {
    auto root = editorlayout::makeRoot();
    editorlayout::makeTitle(*root, "Video Speed");
    auto close = editorlayout::makeCloseButton(*root, "btn_dismiss");
    const double width = root->bounds().size.width;
    // The labels sit 24 points above the save button and the 40-point slider 4 points above the
    // labels; the preview ends 24 points above the slider.
    const double labelsTop = editorlayout::saveButtonTop(*root) - 24 - 20;
    const double sliderTop = labelsTop - 4 - 40;
    auto preview = editorlayout::makePreview(*root, sliderTop - 24);
    auto slider = std::make_shared<SwiftlySlider>(ui::Rect{{20, sliderTop}, {width - 40, 40}});
    slider->setOutletName("speedSlider");
    root->addSubview(slider);
    auto slow = std::make_shared<ui::Label>(ui::Rect{{20, labelsTop}, {60, 20}});
    slow->setOutletName("lbl_speed");
    slow->setText("0.2x");
    slow->setTextColor(ui::Color::white());
    // The label is right-aligned in a 60-point frame at width − 80, so its text ends at width −
    // 20, the slider's right edge.
    auto fast = std::make_shared<ui::Label>(ui::Rect{{width - 80, labelsTop}, {60, 20}});
    fast->setOutletName("lbl_speed");
    fast->setText("2.0x");
    fast->setTextColor(ui::Color::white());
    fast->setTextAlignment(ui::TextAlignment::Right);
    root->addSubview(slow);
    root->addSubview(fast);
    auto save = editorlayout::makeSaveButton(*root, "Save Video");
    auto weak = nibkit::owner<SpeedVC>(owner);
    auto screen = weak.lock();
    if (!screen) return root;
    nibkit::wire<SpeedVC>(*close, weak, "action_dismiss:", [](SpeedVC& s, ui::Control&) { s.action_dismiss(); });
    nibkit::wire<SpeedVC>(*save, weak, "action_save:", [](SpeedVC& s, ui::Control&) { s.action_save(); });
    screen->view_player = preview;
    screen->speedSlider = slider;
    // Both labels carry the outlet name lbl_speed and go into the list slow first, then fast.
    screen->lbl_speed = {slow, fast};
    screen->btn_save = save;
    return root;
  });
}

}  // namespace lumora
