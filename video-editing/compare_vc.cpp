/*
 * Runs the compress screen. A tap starts an export of the picked movie to a temporary MPEG-4 file.
 * When that export answers on the main queue, the file goes to the shared photo-library save,
 * which ends in a toast and, on success, a delayed close. The busy flag and the button title carry
 * the state through these steps: the flag is set at the tap and cleared when the export fails,
 * permission is refused or the save answers. fileLengthLimit caps the output size from the
 * source's data rate.
 */
#include "video-editing/compare_vc.h"

#include <algorithm>
#include <cmath>

#include "platform/av/asset.h"
#include "platform/av/export_session.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "video-editing/editor_services.h"

namespace lumora {

std::optional<int64_t> CompareVC::fileLengthLimit(double t, float estimatedDataRate) {
  // Zero, negative, infinite or NaN durations set no limit.
  if (!std::isfinite(t) || !(t > 0)) return std::nullopt;
  const double rate = static_cast<double>(estimatedDataRate);
  const double bytes = t * std::max(rate * 0.5, 500000.0) * 0.125;
  // A product at or past the int64_t range (about 9.2e18) would overflow the cast, so no limit is
  // set. A NaN or infinite rate also ends here, because std::max passes a NaN first argument
  // through.
  if (!std::isfinite(bytes) || bytes >= 9.2e18) return std::nullopt;
  return static_cast<int64_t>(bytes);
}

CompareVC::CompareVC() { setNibName(kNibName); }

void CompareVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto button = btn_comprase.lock()) button->titleLabel()->setFont(editorFont("ZalandoSans-Medium", 18));
  buildPreview(*this, av::VideoGravity::ResizeAspectFill);
}

void CompareVC::viewWillLayoutSubviews() {
  ui::ViewController::viewWillLayoutSubviews();
  layoutPreviewLater(*this);
}

void CompareVC::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  if (player) player->pause();
}

// An empty enabled leaves the enabled state as it is; only the title changes.
void CompareVC::setButton(const std::string& title, std::optional<bool> enabled) {
  auto button = btn_comprase.lock();
  if (!button) return;
  button->setTitle(title, ui::ControlStates::kNormal);
  if (enabled) button->setEnabled(*enabled);
}

void CompareVC::action_comparse() {
  if (!videoURL) return;
  // One compression at a time, even when the button is driven from code.
  if (busy_) return;
  busy_ = true;
  // Disabled so the title can serve as the progress display while the export runs.
  setButton("Compressing...", false);
  // Weak, so a running export does not keep a closed screen alive.
  std::weak_ptr<CompareVC> weak = std::static_pointer_cast<CompareVC>(shared());
  compressVideo(*videoURL, [weak](Result result) {
    auto self = weak.lock();
    if (!self) {
      // Screen gone before the export answered: the exported file goes to discardExport and
      // nothing else happens.
      if (auto* file = std::get_if<foundation::URL>(&result)) discardExport(*file);
      return;
    }
    // Re-enabled on both paths; after a success the title reads Saving... while the save runs, and
    // busy_ still turns taps away.
    if (auto button = self->btn_comprase.lock()) button->setEnabled(true);
    if (auto* error = std::get_if<core::Error>(&result)) {
      self->busy_ = false;
      self->setButton("Compress Video");
      core::print("❌ Compression failed: " + error->localizedDescription);
      // A failed export (a full disk) is told, not only logged: the user may tap again.
      showEditorToast("Compression failed", components::ToastPosition::Top, error->localizedDescription);
      return;
    }
    const foundation::URL file = std::get<foundation::URL>(result);
    self->compressedVideoURL = file;
    self->setButton("Saving...");
    // From here the screen is held rather than weak, so the save's answers below find it.
    MainHeld<CompareVC> held(self);
    saveToPhotoLibrary(
        self, file,
        [held](photos::AuthorizationStatus) {
          core::print("Photos permission denied");
          held->busy_ = false;
          held->setButton("Compress Video");
        },
        [held](bool success, std::optional<core::Error> error) {
          // A strong pointer, so the delayed dismissal below can capture the screen.
          std::shared_ptr<CompareVC> s = std::static_pointer_cast<CompareVC>(held->shared());
          s->busy_ = false;
          if (success) {
            showEditorToast("Video saved successfully!", components::ToastPosition::Top);
            // The pending dismissal keeps the screen until it runs.
            core::DispatchQueue::main()->asyncAfter(kDismissDelay, [s] { s->dismiss(true); });
            return;
          }
          const std::string why = error ? error->localizedDescription : std::string("Unknown error");
          core::print("Save failed: " + why);
          s->setButton("Compress Video");
          // Told as the failed compression is: the user may free room and tap again.
          showEditorToast("Save failed", components::ToastPosition::Top, why);
        });
  });
}

// Completion runs on the main queue once the export ends Completed or Failed. When no session can
// be made, it runs at once on the calling thread instead.
void CompareVC::compressVideo(const foundation::URL& inputURL, std::function<void(Result)> completion) {
  auto asset = av::URLAsset::make(inputURL);
  auto session = av::ExportSession::make(asset, av::kExportPresetMediumQuality);
  if (!session) return completion(core::Error{kErrorDomain, 0, "Failed to create export session."});
  const foundation::URL output = freshTemporaryOutput(kExportFileName);
  session->setOutputURL(output);
  session->setOutputFileType(av::kFileTypeMPEG4);
  session->setShouldOptimizeForNetworkUse(true);
  exports_.add(session);
  auto videoTracks = asset->tracks(av::MediaType::Video);
  // A movie with no video track exports with no size limit.
  if (!videoTracks.empty()) {
    if (auto limit = fileLengthLimit(asset->duration().seconds(), videoTracks.front()->estimatedDataRate()))
      session->setFileLengthLimit(*limit);
  }
  std::weak_ptr<av::ExportSession> weakSession = session;
  session->exportAsynchronously([weakSession, completion, output] {
    auto finished = weakSession.lock();
    // A session already released reads as Failed and reports the generic unknown error.
    const auto status = finished ? finished->status() : av::ExportStatus::Failed;
    if (status == av::ExportStatus::Completed) {
      core::DispatchQueue::main()->async([completion, output] { completion(Result(output)); });
      return;
    }
    // Any other end state returns without calling completion.
    if (status != av::ExportStatus::Failed) return;
    auto error = finished ? finished->error() : std::nullopt;
    core::Error reported = error ? *error : core::Error{kErrorDomain, 1, "Unknown error"};
    core::DispatchQueue::main()->async([completion, reported] { completion(Result(reported)); });
  });
}

}  // namespace lumora
