#pragma once
// The trim tool: plays the picked movie in a loop between a start and an end time chosen with the
// range slider, and on save exports that range as an MPEG-4 file into the temporary folder and
// adds it to the photo library (the album save), answering with an alert. Main queue, except the
// export's end and the album save's start, which run on the export session's queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/av/player.h"
#include "platform/components/video_range_slider.h"
#include "platform/core/error.h"
#include "platform/foundation/url.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"
#include "video-editing/editor_services.h"

namespace lumora {

class TrimVC : public ui::ViewController, public components::VideoRangeSliderDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "TrimVC";
  static constexpr const char* kExportFileName = "myTrimmedVideo.mp4";

  TrimVC();
  std::string className() const override { return "TrimVC"; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;

  void action_dismiss();
  void action_save();

  // The album save's callback: the result alert.
  void videoSaved(const std::string& videoPath, const std::optional<core::Error>& error);
  // A failed export is told as a failed save is: the "Error" alert with its cause.
  void exportFailed(const core::Error& error);

  // The range slider's callbacks.
  void didChangeValue(components::VideoRangeSlider& slider, double startTime, double endTime) override;
  void indicatorDidChangePosition(components::VideoRangeSlider& slider, double position) override;

  void exportTrimmedVideo(const std::string& fileName, std::function<void(std::optional<foundation::URL>)> completion);
  // The same, also giving a failure's cause (with no file). On the export session's queue.
  using ExportCompletion = std::function<void(std::optional<foundation::URL>, std::optional<core::Error>)>;
  void exportTrimmedVideo(const std::string& fileName, ExportCompletion completion);
  void loopPlaybackInRange(av::Time time);

  // Whether this screen's export is still running (a save tapped meanwhile is ignored).
  bool isExporting() const { return exporting_; }

  // Outlets (the storyboard connects them).
  std::weak_ptr<ui::View> view_player;
  std::shared_ptr<components::VideoRangeSlider> videoRangeSlider;
  std::weak_ptr<ui::Label> lbl_startTime;
  std::weak_ptr<ui::Label> lbl_endTime;
  std::weak_ptr<ui::Button> btn_save;

  std::optional<foundation::URL> videoURL;
  std::shared_ptr<av::Player> player;
  std::shared_ptr<av::PlayerLayer> playerLayer;
  double startTime = 0;
  double endTime = 0;
  std::optional<av::Player::ObserverToken> timeObserver;

 private:
  void setUpSlider();
  void setUpPreview();
  void addPeriodicObserver();
  void showTimes(double start, double end);

  bool exporting_ = false;
  ScreenExports exports_;
};

// The trim screen's time text: mm:ss, or hh:mm:ss from one hour on; the seconds rounded half away
// from zero. A time that is not a finite number reads "--:--".
std::string trimTimeString(double seconds);

}  // namespace lumora
