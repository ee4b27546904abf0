#pragma once
// The speed tool: the preview's rate follows the speed slider; save builds a copy whose picture
// and sound play at the chosen factor (0.2 to 2.0; the sound keeps its pitch) with the source's
// orientation, writes "adjusted_speed_video.mp4" in the temporary folder and adds it to the photo
// library (the change-based save), then closes on success. Main queue; the export and the photo
// library answer on their own queues.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/asset.h"
#include "platform/av/mutable_composition.h"
#include "platform/av/player.h"
#include "platform/core/error.h"
#include "platform/foundation/url.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"
#include "video-editing/editor_services.h"
#include "video-editing/swiftly_slider.h"

namespace lumora {

class SpeedVC : public ui::ViewController, public SwiftlySliderDelegate {
 public:
  static constexpr const char* kNibName = "SpeedVC";
  static constexpr const char* kExportFileName = "adjusted_speed_video.mp4";

  SpeedVC();
  std::string className() const override { return "SpeedVC"; }

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;

  void action_dismiss() { dismiss(true); }
  void action_save();
  void sliderValueChanged(int64_t value) override;

  void setupSlider();
  void setupPlayer();
  // Completion on the main queue: the exported file, or nothing on any failure.
  void exportVideo(const foundation::URL& url, float speed, std::function<void(std::optional<foundation::URL>)> completion);
  // The same, also giving a failure's cause (with no file).
  using ExportCompletion = std::function<void(std::optional<foundation::URL>, std::optional<core::Error>)>;
  void exportVideo(const foundation::URL& url, float speed, ExportCompletion completion);
  void showSaveResult(bool success, const std::optional<core::Error>& error);
  // Adds an audio track to the composition and the source's sound over `whole` into it, scaled to
  // `target`. A failed insertion is logged and leaves the empty track in place: the copy is silent.
  static void insertScaledAudio(av::MutableComposition& composition, const std::shared_ptr<av::AssetTrack>& source,
                                const av::TimeRange& whole, av::Time target);

  bool isSaving() const { return saving_; }

  std::weak_ptr<ui::View> view_player;
  std::weak_ptr<SwiftlySlider> speedSlider;
  std::vector<std::weak_ptr<ui::Label>> lbl_speed;
  std::weak_ptr<ui::Button> btn_save;
  std::optional<foundation::URL> videoURL;
  std::shared_ptr<av::Player> player;
  std::shared_ptr<av::PlayerLayer> playerLayer;
  std::optional<foundation::URL> newVideoURL;

 private:
  bool saving_ = false;
  ScreenExports exports_;
};

}  // namespace lumora
