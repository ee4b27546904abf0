/*
 * Registers two nibs. SplitVideoCVC's cell is clipped, with a rounded thumbnail pinned 3 points
 * inside its content view. SplitVideoVC's screen has a collection view above a row of five buttons
 * choosing 1/2 to 1/6, then the save button and a loader. A live SplitVideoVC owner gets the
 * close, save and part buttons wired to it and receives the collection view and loader as outlets.
 */
#include <memory>
#include <string>

#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/screen.h"
#include "platform/ui/storyboard.h"
#include "resources/nibs/editor_tool_nibs.h"
#include "resources/nibs/nib_kit.h"
#include "resources/scenes/editor_layout.h"
#include "video-editing/split_video_vc.h"

namespace lumora {

void registerSplitVideoVCNibs() {
  ui::Nib::registerNib(SplitVideoCVC::kNibName, [](ui::ViewController*) -> std::shared_ptr<ui::View> {
    // The size the screen gives its cells on the reference screen (half and two thirds of the
    // collection's width); the constraints below follow any other.
    const double collectionWidth = ui::Screen::main().bounds().size.width - 40;
    // On a 390-point screen collectionWidth is 350, so the cell starts at 175 × 233.33 and the
    // thumbnail at 169 × 227.33.
    auto cell = std::make_shared<SplitVideoCVC>(ui::Rect{{0, 0}, {collectionWidth * 0.5, collectionWidth / 1.5}});
    cell->setClipsToBounds(true);
    // The thumbnail fills the cell the screen sizes, a little inside it so neighbours stay apart.
    constexpr double kInset = 3;
    auto thumb = std::make_shared<ui::ImageView>(
        ui::Rect{{kInset, kInset}, {cell->bounds().size.width - 2 * kInset, cell->bounds().size.height - 2 * kInset}});
    thumb->setOutletName("img_thumb");
    thumb->layer()->setCornerRadius(8);
    thumb->setContentMode(ui::ContentMode::ScaleAspectFill);
    thumb->setClipsToBounds(true);
    thumb->setBackgroundColor(ui::Color::darkGray());
    cell->contentView()->addSubview(thumb);
    using Attr = ui::LayoutConstraint::Attribute;
    // The bottom and trailing constants are negative because they run from the thumbnail's edge to
    // the content view's, which keeps all four edges 3 points inside.
    for (const auto& [edge, constant] : {std::pair{Attr::Top, kInset}, std::pair{Attr::Leading, kInset},
                                         std::pair{Attr::Bottom, -kInset}, std::pair{Attr::Trailing, -kInset}})
      ui::LayoutConstraint::make(thumb, edge, ui::LayoutConstraint::Relation::Equal, cell->contentView(), edge, 1,
                                 constant)
          ->setActive(true);
    cell->img_thumb = thumb;
    return cell;
  });

  ui::Nib::registerNib(SplitVideoVC::kNibName, [](ui::ViewController* owner) {
    auto root = editorlayout::makeRoot();
    editorlayout::makeTitle(*root, "Split Video");
    auto close = editorlayout::makeCloseButton(*root, "btn_dismiss");
    const double width = root->bounds().size.width;
    const double rowTop = editorlayout::saveButtonTop(*root) - 24 - 44;
    auto collection = std::make_shared<ui::CollectionView>(ui::Rect{{20, 108}, {width - 40, rowTop - 24 - 108}});
    collection->setOutletName("collectionview");
    // With zero spacing, cells of half the collection's width fit two to a line.
    collection->layout.minimumInteritemSpacing = 0;
    collection->layout.minimumLineSpacing = 0;
    root->addSubview(collection);
    // Each button is a fifth of the inset width (70 points on a 390-point root) and leaves 6
    // points as the gap after it.
    const double buttonWidth = (width - 40) / 5;
    std::vector<std::shared_ptr<ui::Button>> parts;
    // n runs from 2 to 6, so parts[n − 2] is the 1/n button with outlet btn_1by followed by n; the
    // wiring below relies on this order.
    for (int n = 2; n <= 6; ++n)
      parts.push_back(nibkit::makeButton(*root, {{20 + (n - 2) * buttonWidth, rowTop}, {buttonWidth - 6, 44}},
                                         "btn_1by" + std::to_string(n), "1/" + std::to_string(n)));
    auto save = editorlayout::makeSaveButton(*root, "Save Parts");
    // Shows that the parts are exporting; a save (which waits for the parts), another choice or
    // the close button stay at hand under it during a long export.
    auto loader = editorlayout::makeLoader(*root);
    auto weak = nibkit::owner<SplitVideoVC>(owner);
    auto screen = weak.lock();
    // Without a live owner the view comes back unwired.
    if (!screen) return root;
    nibkit::wire<SplitVideoVC>(*close, weak, "action_dismiss:", [](SplitVideoVC& s, ui::Control&) { s.action_dismiss(); });
    nibkit::wire<SplitVideoVC>(*save, weak, "action_save:", [](SplitVideoVC& s, ui::Control&) { s.action_save(); });
    // parts[i] calls action_1by followed by i + 2, matching the title made for it.
    nibkit::wire<SplitVideoVC>(*parts[0], weak, "action_1by2:", [](SplitVideoVC& s, ui::Control&) { s.action_1by2(); });
    nibkit::wire<SplitVideoVC>(*parts[1], weak, "action_1by3:", [](SplitVideoVC& s, ui::Control&) { s.action_1by3(); });
    nibkit::wire<SplitVideoVC>(*parts[2], weak, "action_1by4:", [](SplitVideoVC& s, ui::Control&) { s.action_1by4(); });
    nibkit::wire<SplitVideoVC>(*parts[3], weak, "action_1by5:", [](SplitVideoVC& s, ui::Control&) { s.action_1by5(); });
    nibkit::wire<SplitVideoVC>(*parts[4], weak, "action_1by6:", [](SplitVideoVC& s, ui::Control&) { s.action_1by6(); });
    screen->collectionview = collection;
    screen->view_loader = loader;
    return root;
  });
}

}  // namespace lumora
