/*
 * Registers the web editor host's nib: a back button, a page view filling the root below y = 100,
 * and a loader. A live EditWebVC owner gets the back button wired to it and receives the page and
 * the loader as outlets.
 */
#include <memory>

#include "platform/ui/storyboard.h"
#include "resources/nibs/editor_tool_nibs.h"
#include "resources/nibs/nib_kit.h"
#include "resources/scenes/editor_layout.h"
#include "video-editing/edit_web_vc.h"

namespace lumora {

void registerEditWebVCNib() {
  ui::Nib::registerNib(EditWebVC::kNibName, [](ui::ViewController* owner) {
    auto root = editorlayout::makeRoot();
    auto back = editorlayout::makeCloseButton(*root, "btn_back");
    const ui::Rect bounds = root->bounds();
    // The page is full width from y = 100 to the bottom, so on an 844-point-high root it is 744
    // points high.
    auto page = std::make_shared<ui::View>(ui::Rect{{0, 100}, {bounds.size.width, bounds.size.height - 100}});
    page->setOutletName("view_web");
    root->addSubview(page);
    auto cover = editorlayout::makeLoader(*root);
    cover->setOutletName("view_loadaer");
    auto weak = nibkit::owner<EditWebVC>(owner);
    auto screen = weak.lock();
    if (!screen) return root;
    nibkit::wire<EditWebVC>(*back, weak, "sction_back:", [](EditWebVC& s, ui::Control&) { s.sction_back(); });
    screen->view_web = page;
    screen->view_loadaer = cover;
    return root;
  });
}

}  // namespace lumora
