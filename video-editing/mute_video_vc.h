#pragma once
// The mute tool: the observed preview, a slide-to-mute control that silences it, and a save that
// is armed only while the preview is muted: it writes a copy holding the picture only (the
// source's orientation kept) and adds it with the album save, reporting every outcome in an
// alert. Main queue; the export and the album save answer on their own queues.
#include <memory>
#include <optional>
#include <string>

#include "platform/av/export_session.h"
#include "platform/core/error.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "video-editing/editor_services.h"
#include "video-editing/observed_preview.h"

namespace lumora {

// The slide-to-mute arithmetic. The thumb's centre runs from `low` (half the thumb) to `high`
// (the slider's width less half the thumb).
struct SlideToMute {
  static constexpr double kThumbSize = 50;
  static constexpr double kMuteAbove = 0.5;
  static constexpr double kSnapFrom = 0.7;
  static constexpr double kSnapDuration = 0.2;
  // 0 when the track gives the thumb no room.
  static double progress(double centerX, double low, double high);
  // The thumb's centre for a drag of `translation` from `startX`; nothing when the track gives
  // the thumb no room or a value is not finite (the drag then changes nothing).
  static std::optional<double> centerFor(double startX, double translation, double low, double high);
};

class MuteVideoVC : public ObservedPreviewVC {
 public:
  static constexpr const char* kNibName = "MuteVideoVC";

  MuteVideoVC();
  std::string className() const override { return "MuteVideoVC"; }

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;

  void action_dismiss() { dismiss(true); }
  void action_player() { togglePlayPause(); }
  void action_save() { saveMutedVideo(); }
  void handlePan(ui::GestureRecognizer& recognizer) { handlePanBody(static_cast<ui::PanGestureRecognizer&>(recognizer)); }
  void handlePanBody(ui::PanGestureRecognizer& recognizer);
  void setupSlideToMute();
  void snapThumb(double centerX, double alpha, const char* iconName, bool completes);
  void saveMutedVideo();
  void handleMuteExport(const std::shared_ptr<av::ExportSession>& session, const std::string& outputPath);
  void showSaveAlert(const std::optional<core::Error>& error);

  // Whether a save is under way (a further tap is ignored until it ends).
  bool isSaving() const { return saving_; }

  std::weak_ptr<ui::View> view_bottum;
  std::weak_ptr<ui::View> view_slider;

  std::shared_ptr<ui::View> thumbView;
  std::shared_ptr<ui::View> trackView;
  std::shared_ptr<ui::Label> slideLabel;
  std::shared_ptr<ui::PanGestureRecognizer> panGestureRecognizer;
  std::shared_ptr<ui::ImageView> imageView;
  double thumbInitialCenterX = 0;

 private:
  void showAlert(const std::string& title, const std::string& message);
  void setIcon(const char* name);
  double low() const { return SlideToMute::kThumbSize / 2; }
  double high() const;
  bool saving_ = false;
  ScreenExports exports_;
};

}  // namespace lumora
