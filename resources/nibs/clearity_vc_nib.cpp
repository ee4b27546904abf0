/*
 * Registers the builder for ClearityVC's nib: it lays out the editor root with a title, close
 * button, preview, save button and loader, then, when the owner is a ClearityVC, wires both
 * buttons to its actions and fills its outlets.
 */
#include "resources/nibs/clearity_vc_nib.h"

#include <memory>

#include "platform/ui/storyboard.h"
#include "resources/scenes/editor_layout.h"
#include "video-editing/clearity_vc.h"

namespace lumora {

void registerClearityVCNib() {
  ui::Nib::registerNib(ClearityVC::kNibName, [](ui::ViewController* owner) {
    auto root = editorlayout::makeRoot();
    editorlayout::makeTitle(*root, "Re-save Video");
    auto close = editorlayout::makeCloseButton(*root, "btn_dismiss");
    // The preview's extent is computed from the save button's top less 24 points, taken from the
    // root before the button itself is made.
    auto preview = editorlayout::makePreview(*root, editorlayout::saveButtonTop(*root) - 24);
    auto save = editorlayout::makeSaveButton(*root, "Save Video");
    auto loader = editorlayout::makeLoader(*root);
    auto* screen = dynamic_cast<ClearityVC*>(owner);
    // Any other owner, or none, gets the bare layout with nothing wired.
    if (!screen) return root;
    // The targets capture a weak pointer so the buttons don't keep the screen alive; a tap after
    // it is gone does nothing.
    std::weak_ptr<ClearityVC> weak = std::dynamic_pointer_cast<ClearityVC>(screen->shared());
    close->addTarget(weak, "action_dismiss", [weak](ui::Control&) {
      if (auto s = weak.lock()) s->action_dismiss();
    }, ui::ControlEvent::kTouchUpInside);
    save->addTarget(weak, "action_save", [weak](ui::Control& sender) {
      if (auto s = weak.lock()) s->action_save(static_cast<ui::Button&>(sender));
    }, ui::ControlEvent::kTouchUpInside);
    screen->view_player = preview;
    screen->btn_save = save;
    screen->view_loader = loader;
    return root;
  });
}

}  // namespace lumora
