#pragma once
// The frame-size tool: a row of frame-size buttons reshapes the preview; save renders the upright
// picture into a frame of the chosen aspect at 30 frames a second, centred (cut to its middle
// band, or set between empty bands), writes "frame_export.mp4" in the temporary folder and adds
// it to the photo library (the change-based save), reporting with the editor toast. Main queue;
// the export and the photo library answer on their own queues.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/geometry.h"
#include "platform/av/player.h"
#include "platform/av/video_composition.h"
#include "platform/core/error.h"
#include "platform/foundation/url.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"
#include "video-editing/editor_services.h"

namespace lumora {

class FrameVC : public ui::ViewController {
 public:
  static constexpr const char* kNibName = "FrameVC";
  static constexpr const char* kExportFileName = "frame_export.mp4";

  // Height over width of a tag's preview area, and of its exported frame (nothing: the frame
  // keeps the track's size).
  static double previewRatio(int tag);
  static std::optional<double> exportRatio(int tag);
  // The render size and layer transform for a track: the upright picture (the track's own
  // orientation applied), moved up by the offset that centres it in the chosen frame.
  struct Framing {
    av::Size renderSize;
    av::AffineTransform transform;
  };
  static Framing framing(av::Size natural, const av::AffineTransform& preferred, int tag);

  FrameVC();
  std::string className() const override { return "FrameVC"; }

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;

  void action_selectFrame(ui::Button& sender) { selectFrame(sender); }
  void action_save() { exportFramedVideo(); }
  void action_dismiss() { dismiss(true); }
  virtual void selectFrame(ui::Button& sender);
  void exportFramedVideo();
  void showSaveResult(bool success, const std::optional<core::Error>& error);

  bool isSaving() const { return saving_; }

  std::vector<std::weak_ptr<ui::Button>> btn_frameSize;
  std::weak_ptr<ui::View> view_player;
  std::optional<foundation::URL> videoURL;
  std::shared_ptr<av::Player> player;
  std::shared_ptr<av::PlayerLayer> playerLayer;
  int selectedFrameTag = 0;

 private:
  bool saving_ = false;
  ScreenExports exports_;
};

}  // namespace lumora
