/*
 * SpeedVC plays the picked movie with the slider setting its rate, and on save builds a copy whose
 * picture and first sound track are retimed by the same factor, exports it to a temporary file and
 * adds that file to the photo library. A save flows from action_save through the error-giving
 * exportVideo, whose completion always arrives on the main queue, then through saveToPhotoLibrary.
 * saving_ is shared state: it is raised before the export starts and lowered on every path that
 * ends a save. The session list exports_ records each running export.
 */
#include "video-editing/speed_vc.h"

#include <cstdio>

#include "platform/av/asset.h"
#include "platform/av/export_session.h"
#include "platform/av/mutable_composition.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/ui/color.h"
#include "video-editing/editor_services.h"

namespace lumora {

SpeedVC::SpeedVC() { setNibName(kNibName); }

void SpeedVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // Every outlet in the label collection gets the same font; labels already released are skipped.
  for (auto& weak : lbl_speed)
    if (auto label = weak.lock()) label->setFont(editorFont("ZalandoSans-Medium", 10));
  setupSlider();
  setupPlayer();
}

void SpeedVC::setupSlider() {
  auto slider = speedSlider.lock();
  if (!slider) return;
  const ui::Color accent = ui::Color::named("AccentColor").value_or(ui::Color::systemBlue());
  // The slider reports back through sliderValueChanged; its range is 0 to 100 with 50 as the
  // normal mark, and speedFactor turns a position into a rate.
  slider->delegate = std::static_pointer_cast<SpeedVC>(shared());
  slider->direction = SwiftlySlider::PickerDirection::horizontal;
  slider->useNormalIndicator = false;
  slider->minValue = 0;
  slider->maxValue = 100;
  slider->normalValue = 50;
  slider->barColor = accent.withAlphaComponent(0.2);
  slider->bgColor = ui::Color::lightGray();
  slider->labelBackgroundColor = accent;
  slider->labelFontColor = ui::Color::white();
}

void SpeedVC::setupPlayer() {
  // The preview fills its view and may crop the edges.
  buildPreview(*this, av::VideoGravity::ResizeAspectFill);
}

void SpeedVC::viewWillLayoutSubviews() {
  ui::ViewController::viewWillLayoutSubviews();
  // The layout is deferred so the player layer takes the frame the view has after this pass.
  layoutPreviewLater(*this);
}

void SpeedVC::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  // Leaving the screen stops the sound; the player item is kept.
  if (player) player->pause();
}

void SpeedVC::sliderValueChanged(int64_t value) {
  const float factor = speedFactor(value);
  if (player) player->setRate(factor);
  char text[32];
  // Two decimals, so a factor of 1.5 logs as "1.50x".
  std::snprintf(text, sizeof text, "%.2fx", static_cast<double>(factor));
  core::print(std::string("🎬 Playback speed: ") + text);
}

void SpeedVC::action_save() {
  auto slider = speedSlider.lock();
  // With the slider gone its position is taken as 0.
  const float factor = speedFactor(slider ? slider->value() : 0);
  // Without a picked movie the tap does nothing, and saving_ stays untouched.
  if (!videoURL) return;
  // One save at a time: both exports would write the same file.
  if (saving_) return;
  saving_ = true;
  // The export does not keep the screen alive; if the screen is gone when it ends, the written
  // file is removed rather than left behind.
  std::weak_ptr<SpeedVC> weak = std::static_pointer_cast<SpeedVC>(shared());
  exportVideo(*videoURL, factor,
              ExportCompletion([weak](std::optional<foundation::URL> url, std::optional<core::Error> why) {
                auto self = weak.lock();
                if (!self) {
                  if (url) discardExport(*url);
                  return;
                }
                if (!url) {
                  self->saving_ = false;
                  // A failed export is told as a failed save is, with its cause.
                  showEditorToast("Failed to saved to Photos!", components::ToastPosition::Top,
                                  why ? why->localizedDescription : std::string("Unknown error"));
                  return;
                }
                // held keeps the screen reachable from both library callbacks, so saving_ can be
                // lowered and the result shown after the export closure returns.
                MainHeld<SpeedVC> held(self);
                saveToPhotoLibrary(
                    self, *url,
                    [held](photos::AuthorizationStatus) {
                      // A refused permission only logs and frees the button; no toast is shown.
                      core::print("⚠️ Photos permission denied");
                      held->saving_ = false;
                    },
                    [held](bool success, std::optional<core::Error> error) {
                      held->saving_ = false;
                      held->showSaveResult(success, error);
                    });
              }));
}

void SpeedVC::showSaveResult(bool success, const std::optional<core::Error>& error) {
  if (success) {
    core::print("✅ Video saved to Photos!");
    showEditorToast("Video saved to Photos!", components::ToastPosition::Top);
    dismiss(true);
    return;
  }
  core::print("❌ Save failed: " + (error ? error->localizedDescription : std::string("Unknown error")));
  showEditorToast("Failed to saved to Photos!", components::ToastPosition::Top,
                  error ? error->localizedDescription : std::string("Unknown error"));
}

void SpeedVC::insertScaledAudio(av::MutableComposition& composition, const std::shared_ptr<av::AssetTrack>& source,
                                const av::TimeRange& whole, av::Time target) {
  // Without a track to add to, the copy goes on without sound and says nothing.
  auto audioTrack = composition.addMutableTrack(av::MediaType::Audio, av::kInvalidTrackID);
  if (!audioTrack) return;
  // insertTimeRange reports failure through its returned optional error.
  if (auto error = audioTrack->insertTimeRange(whole, source, av::Time::zero())) {
    core::print("⚠️ Skipping audio track due to error: " + error->localizedDescription);
    return;
  }
  // The same scale as the picture keeps sound and picture in step.
  audioTrack->scaleTimeRange(whole, target);
}

void SpeedVC::exportVideo(const foundation::URL& url, float speed,
                          std::function<void(std::optional<foundation::URL>)> completion) {
  // This overload keeps older callers working: the cause of a failure is dropped and only the file
  // or nothing is passed on.
  exportVideo(url, speed,
              ExportCompletion([completion](std::optional<foundation::URL> file, std::optional<core::Error>) {
                completion(file);
              }));
}

void SpeedVC::exportVideo(const foundation::URL& url, float speed, ExportCompletion completion) {
  // The completion is captured by reference, which holds only because failed is called before this
  // method returns, never from the export callback.
  auto failed = [&completion](const std::string& why) { completion(std::nullopt, core::Error{"", 0, why}); };
  auto asset = av::URLAsset::make(url);
  auto composition = av::MutableComposition::make();
  auto videoTracks = asset->tracks(av::MediaType::Video);
  if (videoTracks.empty()) {
    core::print("❌ No video track found");
    return failed("No video track found");
  }
  const auto& source = videoTracks.front();
  const av::Time duration = source->timeRange().duration;
  // The new length is the duration divided by the speed: a 10 s track at 2.0 becomes 5 s, and at
  // 0.5 becomes 20 s.
  const av::Time target = duration.multiplyByFloat64(1.0 / static_cast<double>(speed));
  auto videoTrack = composition->addMutableTrack(av::MediaType::Video, av::kInvalidTrackID);
  if (!videoTrack) {
    core::print("❌ Failed to create composition track");
    return failed("Failed to create composition track");
  }
  const av::TimeRange whole(av::Time::zero(), duration);
  if (auto error = videoTrack->insertTimeRange(whole, source, av::Time::zero())) {
    core::print("❌ Error inserting video track: " + error->localizedDescription);
    return completion(std::nullopt, error);
  }
  videoTrack->scaleTimeRange(whole, target);
  // The copy keeps the source's orientation, so a portrait recording stays upright.
  videoTrack->setPreferredTransform(source->preferredTransform());

  auto audioTracks = asset->tracks(av::MediaType::Audio);
  // A movie with no sound is exported silent with no error; only the first audio track is used.
  if (!audioTracks.empty()) insertScaledAudio(*composition, audioTracks.front(), whole, target);

  auto session = av::ExportSession::make(composition, av::kExportPresetHighestQuality);
  if (!session) {
    core::print("❌ Failed to create export session");
    return failed("Failed to create export session");
  }
  const foundation::URL output = freshTemporaryOutput(kExportFileName);
  session->setOutputURL(output);
  session->setOutputFileType(av::kFileTypeMPEG4);
  session->setShouldOptimizeForNetworkUse(true);
  // The session is recorded in exports_, while the closure below holds it only weakly.
  exports_.add(session);
  std::weak_ptr<av::ExportSession> weakSession = session;
  session->exportAsynchronously([weakSession, completion, output] {
    auto finished = weakSession.lock();
    // A session that is already released counts as a failure with no cause, which then reads
    // "Unknown error".
    const bool completed = finished && finished->status() == av::ExportStatus::Completed;
    auto error = finished ? finished->error() : std::nullopt;
    // The result is passed on through the main queue, because the completion updates saving_ and
    // shows toasts.
    core::DispatchQueue::main()->async([completion, completed, error, output] {
      if (completed) {
        core::print("✅ Exported video with new speed at: " + output.description());
        completion(output, std::nullopt);
        return;
      }
      core::print("❌ Export failed: " + (error ? error->localizedDescription : std::string("Unknown error")));
      completion(std::nullopt, error ? error : core::Error{"", 0, "Unknown error"});
    });
  });
}

}  // namespace lumora
