#pragma once
// The re-save tool: previews the picked movie and adds the file itself, unchanged, to the photo
// library as a new asset (the change-based save), then reports with the editor toast and
// closes. Main queue; the photo library answers on its own queues.
#include <memory>
#include <optional>
#include <string>

#include "platform/av/player.h"
#include "platform/foundation/url.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class ClearityVC : public ui::ViewController {
 public:
  static constexpr const char* kNibName = "ClearityVC";

  ClearityVC();
  std::string className() const override { return "ClearityVC"; }

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;

  void action_save(ui::Button& sender);
  void action_dismiss();
  virtual void saveVideo(ui::Button& sender);

  std::weak_ptr<ui::Button> btn_save;
  std::weak_ptr<ui::View> view_player;
  std::weak_ptr<ui::View> view_loader;

  std::optional<foundation::URL> videoURL;
  std::shared_ptr<av::Player> player;
  std::shared_ptr<av::PlayerLayer> playerLayer;
};

}  // namespace lumora
