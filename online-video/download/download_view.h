#pragma once
// The result banner's view: its content comes from the nib "DownloadView" (a container holding
// the coloured body `view_alert` and the result text `lbl_alert`). Main thread only.
#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace lumora {

class DownloadView : public ui::View {
 public:
  static constexpr const char* kNibName = "DownloadView";

  // Makes the view with a frame and loads its content from the nib.
  static std::shared_ptr<DownloadView> make(const ui::Rect& frame);
  using ui::View::View;
  std::string className() const override { return "DownloadView"; }

  std::weak_ptr<ui::View> container;
  std::weak_ptr<ui::View> view_alert;
  std::weak_ptr<ui::Label> lbl_alert;

 private:
  void loadContent();
};

}  // namespace lumora
