/*
 * Registers the reverse tool's nib: a title, a back button, a preview, a save button and a loader.
 * A live RepeatVC owner gets the back and save buttons wired to it and receives the title,
 * preview, save button and loader as outlets.
 */
#include "resources/nibs/repeat_vc_nib.h"

#include <memory>

#include "platform/ui/storyboard.h"
#include "resources/scenes/editor_layout.h"
#include "video-editing/repeat_vc.h"

namespace lumora {

void registerRepeatVCNib() {
  ui::Nib::registerNib(RepeatVC::kNibName, [](ui::ViewController* owner) {
    auto root = editorlayout::makeRoot();
    auto title = editorlayout::makeTitle(*root, "Reverse Video");
    auto back = editorlayout::makeCloseButton(*root, "btn_back");
    auto preview = editorlayout::makePreview(*root, editorlayout::saveButtonTop(*root) - 24);
    auto save = editorlayout::makeSaveButton(*root, "Reverse Video");
    auto loader = editorlayout::makeLoader(*root);
    auto* screen = dynamic_cast<RepeatVC*>(owner);
    if (!screen) return root;
    // The owner's shared pointer is down-cast and held weakly, and each handler locks it, so a tap
    // after the screen is gone calls nothing.
    std::weak_ptr<RepeatVC> weak = std::dynamic_pointer_cast<RepeatVC>(screen->shared());
    back->addTarget(weak, "action_back", [weak](ui::Control&) {
      if (auto s = weak.lock()) s->action_back();
    }, ui::ControlEvent::kTouchUpInside);
    save->addTarget(weak, "action_save", [weak](ui::Control& sender) {
      // The save handler passes the tapped button itself to action_save.
      if (auto s = weak.lock()) s->action_save(static_cast<ui::Button&>(sender));
    }, ui::ControlEvent::kTouchUpInside);
    screen->lbl_title = title;
    screen->view_player = preview;
    screen->btn_save = save;
    screen->view_loader = loader;
    return root;
  });
}

}  // namespace lumora
