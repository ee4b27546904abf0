/*
 * Registers the mute tool's nib: a preview, a play button with a duration label beside it, a
 * 240-point bottom panel holding the slider area, and the save button. A live MuteVideoVC owner
 * gets the close, play and save buttons wired to it. It also receives the preview, panel, slider
 * area, play button and label as outlets.
 */
#include <memory>

#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/storyboard.h"
#include "resources/nibs/editor_tool_nibs.h"
#include "resources/nibs/nib_kit.h"
#include "resources/scenes/editor_layout.h"
#include "video-editing/mute_video_vc.h"

namespace lumora {

void registerMuteVideoVCNib() {
  ui::Nib::registerNib(MuteVideoVC::kNibName, [](ui::ViewController* owner) {
    auto root = editorlayout::makeRoot();
    editorlayout::makeTitle(*root, "Mute Video");
    auto close = editorlayout::makeCloseButton(*root, "btn_dismiss");
    const double width = root->bounds().size.width;
    const double height = root->bounds().size.height;
    auto bottom = std::make_shared<ui::View>(ui::Rect{{0, height - 240}, {width, 240}});
    bottom->setOutletName("view_bottum");
    bottom->setBackgroundColor(ui::Color::systemBackground());
    // This frame is in the panel's coordinates: 24 points below the panel's top and inset 20 at
    // each side.
    auto slider = std::make_shared<ui::View>(ui::Rect{{20, 24}, {width - 40, 60}});
    slider->setOutletName("view_slider");
    bottom->addSubview(slider);
    auto play = std::make_shared<ui::Button>(ui::Rect{{20, height - 240 - 56}, {44, 44}});
    play->setOutletName("btn_play");
    play->setImage(ui::Image::systemName("play.fill"), ui::ControlStates::kNormal);
    // The label starts 10 points below the play button's top, so its 24-point height shares the
    // button's vertical centre at height − 274.
    auto time = std::make_shared<ui::Label>(ui::Rect{{72, height - 240 - 46}, {160, 24}});
    time->setOutletName("lbl_duration");
    time->setText("00:00 / 00:00");
    time->setTextColor(ui::Color::white());
    // The preview ends 12 points above the play button, at height − 308.
    auto preview = editorlayout::makePreview(*root, height - 240 - 68);
    root->addSubview(play);
    root->addSubview(time);
    root->addSubview(bottom);
    auto save = editorlayout::makeSaveButton(*root, "Save Video");
    auto weak = nibkit::owner<MuteVideoVC>(owner);
    auto screen = weak.lock();
    if (!screen) return root;
    nibkit::wire<MuteVideoVC>(*close, weak, "action_dismiss:", [](MuteVideoVC& s, ui::Control&) { s.action_dismiss(); });
    nibkit::wire<MuteVideoVC>(*play, weak, "action_player:", [](MuteVideoVC& s, ui::Control&) { s.action_player(); });
    nibkit::wire<MuteVideoVC>(*save, weak, "action_save:", [](MuteVideoVC& s, ui::Control&) { s.action_save(); });
    screen->view_player = preview;
    screen->view_bottum = bottom;
    screen->view_slider = slider;
    screen->btn_play = play;
    screen->lbl_duration = time;
    return root;
  });
}

}  // namespace lumora
