#pragma once
// The rotate and mirror tool: the observed preview turns in quarter turns and mirrors at the
// user's taps; save writes a picture-only copy whose track carries the source's orientation, then
// the turn about the displayed centre, then the mirror, and adds it to the photo library (the
// change-based save without its own authorization request). Main queue; the export and the photo
// library answer on their own queues.
#include <memory>
#include <optional>
#include <string>

#include "platform/av/export_session.h"
#include "platform/av/geometry.h"
#include "platform/core/error.h"
#include "video-editing/editor_services.h"
#include "video-editing/observed_preview.h"

namespace lumora {

class RotateVC : public ObservedPreviewVC {
 public:
  static constexpr const char* kNibName = "RotateVC";
  static constexpr const char* kErrorDomain = "VideoRotationError";

  // The transform a track stored with `preferred` and natural size `natural` takes for a turn of
  // `angle` radians and a horizontal scale (−1 mirrored): the source's orientation, then the turn
  // about the displayed centre, then the mirror. No turn and no mirror keep `preferred`.
  static av::AffineTransform exportTransform(av::Size natural, const av::AffineTransform& preferred, double angle,
                                             double flipScale);
  // The preview's transform: the turn, then the mirror.
  static av::AffineTransform previewTransform(double degrees, bool mirrored);

  RotateVC();
  std::string className() const override { return "RotateVC"; }

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;

  void action_dismiss() { dismiss(true); }
  void action_rotate() { rotateBy90(); }
  void action_horizantal() { toggleHorizontalFlip(); }
  void action_reset() { resetRotation(); }
  void action_play() { togglePlayPause(); }
  void action_save() { saveRotatedVideo(); }

  void rotateBy90();
  void toggleHorizontalFlip();
  void resetRotation();
  void applyReset();
  void saveRotatedVideo();
  void exportRotatedVideo(const foundation::URL& url, double angle, double flipScale);
  void handleExportResult(const std::optional<foundation::URL>& url, const std::optional<core::Error>& error);
  void showRotateSaveResult(bool success, const std::optional<core::Error>& error);

  bool isSaving() const { return saving_; }

  std::weak_ptr<ui::Button> btn_save;
  std::weak_ptr<ui::Button> btn_reset;
  double currentRotationAngle = 0;
  bool isFlippedHorizontally = false;

 private:
  void applyPreviewTransform();
  bool saving_ = false;
  ScreenExports exports_;
};

}  // namespace lumora
