/*
 * Mute tool: a slide-to-mute control over the preview and an export of the video without its
 * sound. The SlideToMute statics are pure geometry. setupSlideToMute builds the track, thumb, icon
 * and label inside view_slider and attaches the pan recognizer. handlePanBody moves the thumb,
 * fades the label and mutes the player live, then snaps the thumb to either end when the gesture
 * ends. saveMutedVideo accepts only a muted player and copies the first video track alone into a
 * composition. It exports that to a temporary file with a unique name, and handleMuteExport saves
 * the file to the photo album and reports with an alert. saving_ allows one save at a time.
 */
#include "video-editing/mute_video_vc.h"

#include <cmath>

#include "foundation-kit/view_extensions.h"
#include "platform/av/asset.h"
#include "platform/av/mutable_composition.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/uuid.h"
#include "platform/photos/saved_photos_album.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/color.h"
#include "platform/ui/image.h"
#include "video-editing/editor_services.h"

namespace lumora {

// Not clamped. An empty, negative or non-finite span gives 0. E.g. low 25, high 275 and centre 150
// give 0.5.
double SlideToMute::progress(double centerX, double low, double high) {
  const double span = high - low;
  if (!(span > 0) || !std::isfinite(centerX) || !std::isfinite(span)) return 0;
  return (centerX - low) / span;
}

// Clamps the dragged centre into [low, high]: start 25 plus translation 400 with high 275 gives
// 275. Non-finite input or high ≤ low gives nothing, and the caller then leaves the thumb where it
// is.
std::optional<double> SlideToMute::centerFor(double startX, double translation, double low, double high) {
  if (!std::isfinite(startX) || !std::isfinite(translation) || !std::isfinite(low) || !std::isfinite(high))
    return std::nullopt;
  if (!(high > low)) return std::nullopt;
  return std::max(std::min(startX + translation, high), low);
}

// The thumb, track and label are made here, so setup, pan handling and animations can use them
// without null checks.
MuteVideoVC::MuteVideoVC()
    : thumbView(std::make_shared<ui::View>()),
      trackView(std::make_shared<ui::View>()),
      slideLabel(std::make_shared<ui::Label>()) {
  setNibName(kNibName);
}

void MuteVideoVC::viewDidLoad() {
  ObservedPreviewVC::viewDidLoad();
  setupPlayer();
  setupSlideToMute();
}

// The rightmost thumb centre: a 300-point-wide slider gives 300 − kThumbSize/2, so the thumb's
// right edge meets the track's end.
double MuteVideoVC::high() const {
  auto slider = view_slider.lock();
  return (slider ? slider->bounds().size.width : 0) - SlideToMute::kThumbSize / 2;
}

void MuteVideoVC::setupSlideToMute() {
  auto slider = view_slider.lock();
  if (!slider) return;
  // The bounds are read once; this method does not lay the views out again when the slider later
  // changes size.
  const double width = slider->bounds().size.width;
  const double height = slider->bounds().size.height;
  const double size = SlideToMute::kThumbSize;
  // Full width, one thumb tall, centred vertically in the slider.
  const ui::Rect track{{0, (height - size) / 2}, {width, size}};

  trackView->setFrame(track);
  trackView->setBackgroundColor(ui::Color::systemGray5());
  // A radius of half the height rounds the track into a pill and the thumb into a circle.
  trackView->layer()->setCornerRadius(size / 2);
  // The track and label take no touches, so the pan only starts on the thumb.
  trackView->setUserInteractionEnabled(false);

  thumbView->setFrame({{0, (height - size) / 2}, {size, size}});
  thumbView->setBackgroundColor(ui::Color::named("AccentColor").value_or(ui::Color::systemBlue()));
  thumbView->layer()->setCornerRadius(size / 2);
  thumbView->setUserInteractionEnabled(true);

  imageView = std::make_shared<ui::ImageView>(ui::Image::systemName("speaker.wave.2.fill"));
  imageView->setFrame({{14, 14}, {22, 22}});
  imageView->setTintColor(ui::Color::white());
  imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
  thumbView->addSubview(imageView);

  slideLabel->setFrame(track);
  slideLabel->setText("Slide to mute");
  slideLabel->setTextColor(ui::Color::systemGray());
  slideLabel->setTextAlignment(ui::TextAlignment::Center);
  slideLabel->setFont(ui::Font::boldSystemFont(16));
  slideLabel->setUserInteractionEnabled(false);

  slider->addSubview(trackView);
  slider->addSubview(thumbView);
  slider->addSubview(slideLabel);
  // The label is added after the thumb and would cover it; this puts the thumb back on top.
  slider->bringSubviewToFront(thumbView);

  std::weak_ptr<MuteVideoVC> weak = std::static_pointer_cast<MuteVideoVC>(shared());
  panGestureRecognizer = std::make_shared<ui::PanGestureRecognizer>();
  // The weak capture keeps the recognizer from keeping the screen alive.
  panGestureRecognizer->addTarget(weak, "handlePan", [weak](ui::GestureRecognizer& r) {
    if (auto self = weak.lock()) self->handlePan(r);
  });
  thumbView->addGestureRecognizer(panGestureRecognizer);
  // Pan translations are measured from this centre; each ended gesture resets it.
  thumbInitialCenterX = thumbView->center().x;
}

void MuteVideoVC::setIcon(const char* name) {
  if (imageView) imageView->setImage(ui::Image::systemName(name));
}

void MuteVideoVC::handlePanBody(ui::PanGestureRecognizer& recognizer) {
  auto slider = view_slider.lock();
  if (!slider) return;
  using State = ui::GestureRecognizer::State;
  const State state = recognizer.state();
  if (state == State::Changed) {
    // A translation is relative to the gesture's start, so it is added to the centre the thumb had
    // then.
    auto centerX = SlideToMute::centerFor(thumbInitialCenterX, recognizer.translation(slider.get()).x, low(), high());
    if (!centerX) return;
    thumbView->setCenter({*centerX, thumbView->center().y});
    const double p = SlideToMute::progress(*centerX, low(), high());
    // The label fades as the thumb moves right and is gone at the end.
    slideLabel->setAlpha(1 - p);
    // The mute state follows the threshold live, so dragging back below it unmutes again.
    const bool mute = p > SlideToMute::kMuteAbove;
    setIcon(mute ? "speaker.slash.fill" : "speaker.wave.2.fill");
    if (player) player->setMuted(mute);
    return;
  }
  if (state == State::Ended || state == State::Cancelled || state == State::Failed) {
    // With a degenerate slider nothing snaps, and the starting centre is kept.
    if (!(high() > low())) return;
    const double p = SlideToMute::progress(thumbView->center().x, low(), high());
    if (p >= SlideToMute::kSnapFrom) {
      snapThumb(high(), 0, "speaker.slash.fill", true);
    } else {
      snapThumb(low(), 1, "speaker.wave.2.fill", false);
      // A snap back always unmutes; a forward snap keeps whatever mute state the drag set.
      if (player) player->setMuted(false);
    }
    // The next gesture starts from where this one left the thumb.
    thumbInitialCenterX = thumbView->center().x;
  }
}

// Animates the thumb, label alpha and icon together. The weak capture skips this work once the
// screen is gone; `completes` only controls the log line.
void MuteVideoVC::snapThumb(double centerX, double alpha, const char* iconName, bool completes) {
  std::weak_ptr<MuteVideoVC> weak = std::static_pointer_cast<MuteVideoVC>(shared());
  ui::View::animate(
      SlideToMute::kSnapDuration,
      [weak, centerX, alpha, iconName] {
        auto self = weak.lock();
        if (!self) return;
        self->thumbView->setCenter({centerX, self->thumbView->center().y});
        self->slideLabel->setAlpha(alpha);
        self->setIcon(iconName);
      },
      [completes](bool) {
        if (completes) core::print("Slide to mute completed");
      });
}

void MuteVideoVC::viewWillLayoutSubviews() {
  ObservedPreviewVC::viewWillLayoutSubviews();
  std::weak_ptr<MuteVideoVC> weak = std::static_pointer_cast<MuteVideoVC>(shared());
  // Deferred to a later main-queue turn, so the views have their laid-out sizes.
  core::onMain(weak, [](MuteVideoVC& self) {
    if (auto bottom = self.view_bottum.lock()) roundCorners(bottom, ui::RectCorner::TopLeft | ui::RectCorner::TopRight, 35);
    if (!self.playerLayer) return;
    if (auto host = self.view_player.lock()) setPlayerLayerFrame(*host, self.playerLayer);
  });
}

void MuteVideoVC::viewDidDisappear(bool animated) {
  ObservedPreviewVC::viewDidDisappear(animated);
  if (player) player->pause();
}

void MuteVideoVC::showAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ui::AlertController>(title, message, ui::AlertController::Style::Alert);
  alert->addAction(std::make_shared<ui::AlertAction>("OK", ui::AlertAction::Style::Default));
  present(alert, true);
}

void MuteVideoVC::saveMutedVideo() {
  if (!player) return;
  if (!player->isMuted()) {
    showAlert("Video Not Muted", "Please mute the video before saving.");
    return;
  }
  if (!videoURL) return;
  // One save at a time: a second tap while this one runs is ignored.
  if (saving_) return;
  auto asset = av::URLAsset::make(*videoURL);
  // Only the video track goes into the composition, which is what leaves the export without sound.
  auto composition = av::MutableComposition::make();
  auto videoTracks = asset->tracks(av::MediaType::Video);
  if (videoTracks.empty()) return;
  const auto& source = videoTracks.front();
  // If the track cannot be added, the composition stays without a video track and the export goes
  // ahead.
  if (auto track = composition->addMutableTrack(av::MediaType::Video, av::kInvalidTrackID)) {
    if (auto error = track->insertTimeRange(av::TimeRange(av::Time::zero(), asset->duration()), source, av::Time::zero())) {
      core::print("Failed to insert video track: " + error->localizedDescription);
      return;
    }
    // Keeps the source's orientation in the copy.
    track->setPreferredTransform(source->preferredTransform());
  }
  // A fresh UUID in each name means separate exports never overwrite each other.
  const foundation::URL output = foundation::URL::fileURL(foundation::temporaryDirectoryPath() /
                                                          ("mutedVideo_" + foundation::UUID().uuidString() + ".mp4"));
  auto session = av::ExportSession::make(composition, av::kExportPresetHighestQuality);
  // Returns before saving_ is set, so a session that cannot be made leaves saving possible.
  if (!session) return;
  session->setOutputURL(output);
  session->setOutputFileType(av::kFileTypeMPEG4);
  session->setShouldOptimizeForNetworkUse(true);
  saving_ = true;
  exports_.add(session);
  std::weak_ptr<MuteVideoVC> weak = std::static_pointer_cast<MuteVideoVC>(shared());
  std::weak_ptr<av::ExportSession> weakSession = session;
  session->exportAsynchronously([weak, weakSession, output] {
    auto finished = weakSession.lock();
    const bool completed = finished && finished->status() == av::ExportStatus::Completed;
    onMainOrDiscard(
        weak, completed ? std::optional(output) : std::nullopt,
        [finished, output](MuteVideoVC& self) { self.handleMuteExport(finished, output.path()); });
  });
}

void MuteVideoVC::handleMuteExport(const std::shared_ptr<av::ExportSession>& session,
                                   const std::string& outputPath) {
  // A session that is already gone counts as failed.
  const auto status = session ? session->status() : av::ExportStatus::Failed;
  if (status == av::ExportStatus::Completed) {
    std::weak_ptr<MuteVideoVC> weak = std::static_pointer_cast<MuteVideoVC>(shared());
    photos::saveVideoAtPathToSavedPhotosAlbum(
        outputPath, [weak](const std::string& path, std::optional<core::Error> error) {
          // Once the screen is gone the copy is of no more use, whatever the library said.
          removeExportAfterSave(path, !error || weak.expired(), error);
          // Runs only while the screen lives; otherwise saving_ and the alert do not matter.
          core::onMain(weak, [error](MuteVideoVC& self) {
            self.saving_ = false;
            self.showSaveAlert(error);
          });
        });
    return;
  }
  // Any status other than Completed ends the save, but only Failed shows an alert; a cancelled
  // export stays silent.
  saving_ = false;
  if (status == av::ExportStatus::Failed) {
    auto error = session ? session->error() : std::nullopt;
    showAlert("Export Failed", error ? error->localizedDescription : "Unknown error");
  }
}

void MuteVideoVC::showSaveAlert(const std::optional<core::Error>& error) {
  if (error)
    showAlert("Save Error", error->localizedDescription);
  else
    showAlert("Saved!", "The muted video has been saved to your Photos.");
}

}  // namespace lumora
