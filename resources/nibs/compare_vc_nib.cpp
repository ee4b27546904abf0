/*
 * Registers the compress tool's nib under CompareVC::kNibName. The builder lays out a title, a
 * close button, a preview and a compress button. When the owner is a live CompareVC, it wires both
 * buttons to that owner and hands it the preview and the compress button as outlets.
 */
#include <memory>

#include "platform/ui/storyboard.h"
#include "resources/nibs/editor_tool_nibs.h"
#include "resources/nibs/nib_kit.h"
#include "resources/scenes/editor_layout.h"
#include "video-editing/compare_vc.h"

namespace lumora {

void registerCompareVCNib() {
  ui::Nib::registerNib(CompareVC::kNibName, [](ui::ViewController* owner) {
    auto root = editorlayout::makeRoot();
    editorlayout::makeTitle(*root, "Compress Video");
    auto close = editorlayout::makeCloseButton(*root, "btn_dismiss");
    auto preview = editorlayout::makePreview(*root, editorlayout::saveButtonTop(*root) - 24);
    auto compress = editorlayout::makeSaveButton(*root, "Compress Video");
    compress->setOutletName("btn_comprase");
    auto weak = nibkit::owner<CompareVC>(owner);
    auto screen = weak.lock();
    // With no live CompareVC owner the view is returned unwired, with no outlets set.
    if (!screen) return root;
    nibkit::wire<CompareVC>(*close, weak, "action_dismiss:", [](CompareVC& s, ui::Control&) { s.action_dismiss(); });
    nibkit::wire<CompareVC>(*compress, weak, "action_comparse:", [](CompareVC& s, ui::Control&) { s.action_comparse(); });
    screen->view_player = preview;
    screen->btn_comprase = compress;
    return root;
  });
}

}  // namespace lumora
