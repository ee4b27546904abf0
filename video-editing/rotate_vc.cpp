/*
 * Exports a rotated or mirrored copy of the preview's movie and adds it to the photo library.
 * rotateBy90 and toggleHorizontalFlip change currentRotationAngle and isFlippedHorizontally and
 * show them on the player layer through previewTransform. saveRotatedVideo turns that state into
 * an angle in radians and an x scale, then runs exportRotatedVideo. That copies only the video
 * track, using exportTransform as its preferred transform. handleExportResult saves the file and
 * reports in toasts; saving_ blocks a second save until the library answers or a step fails.
 */
#include "video-editing/rotate_vc.h"

#include <cmath>

#include "platform/av/asset.h"
#include "platform/av/mutable_composition.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/uuid.h"
#include "platform/photos/photo_library.h"
#include "video-editing/editor_services.h"

namespace lumora {
namespace {

constexpr double kPi = 3.141592653589793;

// For example, 90 gives kPi / 2 and 270 gives 3 kPi / 2.
double radians(double degrees) { return degrees * kPi / 180; }

core::Error rotationError(const std::string& text) { return core::Error{RotateVC::kErrorDomain, 0, text}; }

}  // namespace

av::AffineTransform RotateVC::exportTransform(av::Size natural, const av::AffineTransform& preferred, double angle,
                                              double flipScale) {
  // With no turn and no mirror, the source's transform is kept as it is.
  if (angle == 0 && flipScale == 1) return preferred;
  // The size as shown. A 90-degree preferred transform swaps the sides and can give negative
  // values, so both are taken as absolute: a 1920 by 1080 track with a quarter-turn transform
  // gives w 1080 and h 1920.
  const av::Size shown = preferred.apply(natural);
  const double w = std::abs(shown.width);
  const double h = std::abs(shown.height);
  // Moving the centre to the origin, turning, then moving back rotates about the shown frame's
  // centre, (w/2, h/2).
  const av::AffineTransform turn = av::AffineTransform::translation(-w / 2, -h / 2)
                                       .concatenating(av::AffineTransform::rotation(angle))
                                       .concatenating(av::AffineTransform::translation(w / 2, h / 2));
  // Applied in this order: the source's own transform, the turn, then the mirror along x when
  // flipScale is -1.
  return preferred.concatenating(turn).concatenating(av::AffineTransform::scale(flipScale, 1));
}

av::AffineTransform RotateVC::previewTransform(double degrees, bool mirrored) {
  // Rotation comes first, then the mirror: 90 degrees mirrored gives a quarter turn followed by an
  // x scale of -1.
  return av::AffineTransform::rotation(radians(degrees)).concatenating(av::AffineTransform::scale(mirrored ? -1 : 1, 1));
}

RotateVC::RotateVC() { setNibName(kNibName); }

void RotateVC::viewDidLoad() {
  ObservedPreviewVC::viewDidLoad();
  setupPlayer();
  if (auto button = btn_save.lock()) button->titleLabel()->setFont(editorFont("ZalandoSans-Medium", 15));
  if (auto button = btn_reset.lock()) button->titleLabel()->setFont(editorFont("ZalandoSans-Medium", 14));
}

void RotateVC::viewWillLayoutSubviews() {
  ObservedPreviewVC::viewWillLayoutSubviews();
  layoutPreviewLater(*this);
}

void RotateVC::viewDidDisappear(bool animated) {
  ObservedPreviewVC::viewDidDisappear(animated);
  if (player) player->pause();
}

void RotateVC::applyPreviewTransform() {
  if (playerLayer) playerLayer->affineTransform = previewTransform(currentRotationAngle, isFlippedHorizontally);
}

void RotateVC::rotateBy90() {
  // Without a layer nothing changes, so the angle that is saved always matches what the preview
  // shows.
  if (!playerLayer) return;
  // Steps through 0, 90, 180 and 270, and 360 wraps back to 0, so the angle stays below 360.
  currentRotationAngle += 90;
  if (currentRotationAngle >= 360) currentRotationAngle = 0;
  applyPreviewTransform();
}

void RotateVC::toggleHorizontalFlip() {
  if (!playerLayer) return;
  isFlippedHorizontally = !isFlippedHorizontally;
  applyPreviewTransform();
}

void RotateVC::resetRotation() {
  std::weak_ptr<RotateVC> weak = std::static_pointer_cast<RotateVC>(shared());
  // Queued on the main queue; the weak reference keeps the queued work from holding the screen.
  core::onMain(weak, [](RotateVC& self) { self.applyReset(); });
}

void RotateVC::applyReset() {
  if (playerLayer) playerLayer->affineTransform = av::AffineTransform::identity();
  currentRotationAngle = 0;
  isFlippedHorizontally = false;
  if (player) player->seek(av::Time::zero());
}

void RotateVC::saveRotatedVideo() {
  if (!videoURL) return;
  // One save at a time: a second tap while this one runs is ignored.
  if (saving_) return;
  // A flip maps to an x scale of -1 and no flip to 1. For example, 180 degrees mirrored gives an
  // angle of kPi and a flipScale of -1.
  exportRotatedVideo(*videoURL, radians(currentRotationAngle), isFlippedHorizontally ? -1 : 1);
}

void RotateVC::exportRotatedVideo(const foundation::URL& url, double angle, double flipScale) {
  auto asset = av::URLAsset::make(url);
  auto videoTracks = asset->tracks(av::MediaType::Video);
  // Failures before the export report at once, before saving_ is set, so the next tap can try
  // again.
  if (videoTracks.empty()) return handleExportResult(std::nullopt, rotationError("No video track found"));
  const auto& source = videoTracks.front();
  auto composition = av::MutableComposition::make();
  auto track = composition->addMutableTrack(av::MediaType::Video, av::kInvalidTrackID);
  if (!track) return handleExportResult(std::nullopt, rotationError("Failed to create composition video track"));
  // Only the video track is copied, over the asset's full duration and starting at 0, so the copy
  // has no sound.
  if (auto error = track->insertTimeRange(av::TimeRange(av::Time::zero(), asset->duration()), source, av::Time::zero()))
    return handleExportResult(std::nullopt, error);
  track->setPreferredTransform(exportTransform(source->naturalSize(), source->preferredTransform(), angle, flipScale));

  auto session = av::ExportSession::make(composition, av::kExportPresetHighestQuality);
  if (!session) return handleExportResult(std::nullopt, rotationError("Failed to create export session"));
  const foundation::URL output =
      foundation::URL::fileURL(foundation::temporaryDirectoryPath() / (foundation::UUID().uuidString() + ".mov"));
  session->setOutputURL(output);
  session->setOutputFileType(av::kFileTypeQuickTimeMovie);
  // Set only once the export is about to start; every failure path clears it again.
  saving_ = true;
  exports_.add(session);
  std::weak_ptr<RotateVC> weak = std::static_pointer_cast<RotateVC>(shared());
  std::weak_ptr<av::ExportSession> weakSession = session;
  session->exportAsynchronously([weak, weakSession, output] {
    auto finished = weakSession.lock();
    // A session that is already gone counts as failed.
    const auto status = finished ? finished->status() : av::ExportStatus::Failed;
    std::optional<foundation::URL> url;
    std::optional<core::Error> error;
    if (status == av::ExportStatus::Completed) {
      url = output;
    } else if (status == av::ExportStatus::Cancelled) {
      error = rotationError("Export cancelled");
    } else {
      error = finished ? finished->error() : std::nullopt;
      // A failure without an error still gets one, so the toast always names a cause.
      if (!error) error = av::makeAVError(av::kAVErrorUnknown, "Unknown error");
    }
    onMainOrDiscard(weak, url, [url, error](RotateVC& self) { self.handleExportResult(url, error); });
  });
}

void RotateVC::handleExportResult(const std::optional<foundation::URL>& url, const std::optional<core::Error>& error) {
  // Any error, or a missing URL, ends the save here with a toast at the bottom.
  if (error || !url) {
    saving_ = false;
    const std::string why = error ? error->localizedDescription : std::string("Unknown error");
    core::print("Rotation failed: " + why);
    showEditorToast("Failed saved to Photo Library", components::ToastPosition::Bottom, why);
    return;
  }
  core::print("Rotated video saved at: " + url->path());
  MainHeld<RotateVC> self(std::static_pointer_cast<RotateVC>(shared()));
  const foundation::URL file = *url;
  photos::PhotoLibrary::shared().performChanges(
      [file] { createVideoAssetRequest(file); },
      [self, file](bool success, std::optional<core::Error> changeError) {
        // Runs on the library's answering queue with the outcome, before the hop to the main
        // queue.
        removeExportAfterSave(file.path(), success, changeError);
        core::DispatchQueue::main()->async([self, file, success, changeError] {
          // Cleared on the main queue whatever the outcome, so the next tap can save again.
          self->saving_ = false;
          // Closed meanwhile: the user has left; the copy is of no more use.
          if (isClosed(*self)) return discardExport(file);
          self->showRotateSaveResult(success, changeError);
        });
      });
}

void RotateVC::showRotateSaveResult(bool success, const std::optional<core::Error>& error) {
  if (success) {
    core::print("Video saved to Photo Library.");
    showEditorToast("Video saved to Photo Library", components::ToastPosition::Top);
    return;
  }
  // A failure that carries no error shows nothing.
  if (!error) return;
  core::print("Error saving to Photo Library: " + error->localizedDescription);
  showEditorToast("Failed saved to Photo Library", components::ToastPosition::Bottom,
                  error->localizedDescription);
}

}  // namespace lumora
