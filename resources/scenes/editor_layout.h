#pragma once
// Pieces the editing tools' scenes and nibs share: a plain screen with a close button, a preview
// area, a wide save button and a busy overlay, laid out on the reference screen.
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace lumora::editorlayout {

std::shared_ptr<ui::View> makeRoot();
std::shared_ptr<ui::Label> makeTitle(ui::View& root, const std::string& text);
std::shared_ptr<ui::Button> makeCloseButton(ui::View& root, const std::string& outlet);
// The preview fills the space between the title and `bottom`.
std::shared_ptr<ui::View> makePreview(ui::View& root, double bottom);
std::shared_ptr<ui::Button> makeSaveButton(ui::View& root, const std::string& title);
// The busy overlay: it dims the tool and spins, and lets every touch through, so the close button
// (and whatever else the tool keeps at hand) answers while the tool works.
std::shared_ptr<ui::View> makeLoader(ui::View& root);
double saveButtonTop(const ui::View& root);

}  // namespace lumora::editorlayout
