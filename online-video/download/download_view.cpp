/*
 * Builds the result banner's view: make creates it with a frame and loads the nib's content into
 * it at once, sized to the view's bounds. The three outlets are then looked up by name, and the
 * result text gets its font.
 */
#include "online-video/download/download_view.h"

#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/font.h"
#include "platform/ui/storyboard.h"

namespace lumora {

std::shared_ptr<DownloadView> DownloadView::make(const ui::Rect& frame) {
  auto view = std::make_shared<DownloadView>(frame);
  view->loadContent();
  return view;
}

void DownloadView::loadContent() {
  if (auto content = ui::Nib::load(kNibName)) {
    content->setFrame(bounds());
    addSubview(content);
    // The nib's owner is this view: its outlets are connected by name.
    auto first = [&](const char* outlet) {
      auto found = ui::findViews(content, outlet);
      // An outlet the nib lacks stays empty, and the font step below then does nothing.
      return found.empty() ? nullptr : found.front();
    };
    container = first("container");
    view_alert = first("view_alert");
    lbl_alert = std::dynamic_pointer_cast<ui::Label>(first("lbl_alert"));
  }
  if (auto label = lbl_alert.lock())
    label->setFont(ui::Font::namedOrSystem("ZalandoSans-Bold", 18));
}

}  // namespace lumora
