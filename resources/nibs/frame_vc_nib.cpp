/*
 * Registers the frame-size tool's nib: a clipped preview inside a frame area, a white plate
 * holding seven ratio buttons tagged 0 to 6, and the save button. When the owner is a live
 * FrameVC, the close, save and ratio buttons are wired to it. The ratio buttons also go into its
 * btn_frameSize list, and the preview becomes its view_player.
 */
#include <memory>
#include <string>

#include "platform/ui/storyboard.h"
#include "resources/nibs/editor_tool_nibs.h"
#include "resources/nibs/nib_kit.h"
#include "resources/scenes/editor_layout.h"
#include "video-editing/frame_vc.h"

namespace lumora {

void registerFrameVCNib() {
  ui::Nib::registerNib(FrameVC::kNibName, [](ui::ViewController* owner) {
    auto root = editorlayout::makeRoot();
    editorlayout::makeTitle(*root, "Frame Size");
    auto close = editorlayout::makeCloseButton(*root, "btn_dismiss");
    const double width = root->bounds().size.width;
    // The ratio row is 44 points high and ends 24 points above the save button; the frame area
    // stops 24 points above the row.
    const double rowTop = editorlayout::saveButtonTop(*root) - 24 - 44;
    // The preview reshapes inside this area.
    auto area = std::make_shared<ui::View>(ui::Rect{{20, 108}, {width - 40, rowTop - 24 - 108}});
    area->setOutletName("view_frameArea");
    root->addSubview(area);
    auto preview = std::make_shared<ui::View>(area->bounds());
    preview->setOutletName("view_player");
    preview->setBackgroundColor(ui::Color::darkGray());
    preview->setClipsToBounds(true);
    area->addSubview(preview);
    // The ratios sit on a light plate: the tool writes their titles in dark grey and the chosen one
    // in the accent, and both read on it where they would not on the black screen.
    auto plate = std::make_shared<ui::View>(ui::Rect{{12, rowTop - 4}, {width - 24, 52}});
    plate->setOutletName("view_frameSizes");
    plate->setBackgroundColor(ui::Color::white());
    plate->layer()->setCornerRadius(14);
    root->addSubview(plate);
    static const char* const kTitles[] = {"9:16", "4:5", "5:7", "3:4", "3:5", "2:3", "Original"};
    constexpr double kInset = 6, kGap = 4, kRatioWidth = 44;
    // "Original" takes the room the six short ratios leave.
    const double originalWidth = plate->bounds().size.width - 2 * kInset - 6 * (kRatioWidth + kGap);
    std::vector<std::shared_ptr<ui::Button>> buttons;
    double x = kInset;
    for (int tag = 0; tag < 7; ++tag) {
      const double buttonWidth = tag < 6 ? kRatioWidth : originalWidth;
      auto button = nibkit::makeButton(*plate, {{x, 6}, {buttonWidth, 40}}, "btn_frameSize", kTitles[tag]);
      // These two lines replace makeButton's white title and half-height radius of 20 with dark
      // grey and a radius of 10.
      button->setTitleColor(ui::Color::darkGray(), ui::ControlStates::kNormal);
      button->layer()->setCornerRadius(10);
      // The tag equals the button's index into kTitles, so it names the ratio on the button that
      // action_selectFrame receives; tag 6 is Original.
      button->setTag(tag);
      buttons.push_back(button);
      x += buttonWidth + kGap;
    }
    auto save = editorlayout::makeSaveButton(*root, "Save Video");
    auto weak = nibkit::owner<FrameVC>(owner);
    auto screen = weak.lock();
    if (!screen) return root;
    nibkit::wire<FrameVC>(*close, weak, "action_dismiss:", [](FrameVC& s, ui::Control&) { s.action_dismiss(); });
    nibkit::wire<FrameVC>(*save, weak, "action_save:", [](FrameVC& s, ui::Control&) { s.action_save(); });
    for (const auto& button : buttons) {
      nibkit::wire<FrameVC>(*button, weak, "action_selectFrame:",
                            [](FrameVC& s, ui::Control& sender) { s.action_selectFrame(static_cast<ui::Button&>(sender)); });
      // Buttons are appended in tag order, so a button's position in btn_frameSize equals its tag.
      screen->btn_frameSize.push_back(button);
    }
    screen->view_player = preview;
    return root;
  });
}

}  // namespace lumora
