/*
 * Drives the reverse screen in two phases from one save button. The first tap runs reverseVideo,
 * which lays the source picture down in 1/30 s slices taken from its end backwards, adds the sound
 * forwards and exports to the temporary folder. handleReverseResult then keeps the file and
 * retitles the button. Later taps ask for photo library authorization and save that file through
 * saveReversedVideo and showSaveResult. The loader view shows while work runs and is hidden at
 * each outcome.
 */
#include "video-editing/repeat_vc.h"

#include "platform/av/asset.h"
#include "platform/av/export_session.h"
#include "platform/av/mutable_composition.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/uuid.h"
#include "video-editing/editor_services.h"

namespace lumora {

RepeatVC::RepeatVC() { setNibName(kNibName); }

void RepeatVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto button = btn_save.lock()) button->titleLabel()->setFont(editorFont("ZalandoSans-Medium", 18));
  std::weak_ptr<RepeatVC> weak = std::dynamic_pointer_cast<RepeatVC>(shared());
  // Queued on the main queue, so the player is set up after viewDidLoad returns. The weak
  // reference keeps the queued work from holding the screen.
  core::onMain(weak, [](RepeatVC& self) { self.setupPlayer(); });
  setLoaderHidden(true);
}

void RepeatVC::setLoaderHidden(bool hidden) {
  if (auto loader = view_loader.lock()) loader->setHidden(hidden);
}

void RepeatVC::setupPlayer() {
  if (!videoURL) return;
  // An existing player and layer are reused, so a second call only re-frames the layer and resumes
  // playback.
  if (!player) player = av::Player::make(*videoURL);
  auto host = view_player.lock();
  if (!playerLayer) {
    playerLayer = av::PlayerLayer::make(player);
    playerLayer->videoGravity = av::VideoGravity::ResizeAspectFill;
    if (host) addPlayerLayer(*host, playerLayer);
  }
  if (host) setPlayerLayerFrame(*host, playerLayer);
  player->play();
}

void RepeatVC::layoutPlayerLayer() {
  if (!playerLayer) return;
  if (auto host = view_player.lock()) setPlayerLayerFrame(*host, playerLayer);
}

void RepeatVC::viewWillLayoutSubviews() {
  ui::ViewController::viewWillLayoutSubviews();
  std::weak_ptr<RepeatVC> weak = std::dynamic_pointer_cast<RepeatVC>(shared());
  // Queued, so the layer is re-framed after this layout pass returns.
  core::onMain(weak, [](RepeatVC& self) { self.layoutPlayerLayer(); });
}

void RepeatVC::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  if (player) player->pause();
}

void RepeatVC::action_back() { dismiss(true); }

void RepeatVC::saveTapped(ui::Button& sender) {
  if (!videoURL) return;
  // One reverse at a time: a second export of the same screen would only race the first.
  if (reversing_) return;
  // The loader shows for either phase, and every outcome path hides it again.
  setLoaderHidden(false);
  auto button = std::dynamic_pointer_cast<ui::Button>(sender.shared());
  // With no reversed copy yet, this tap builds one; the copy is saved only on a later tap.
  if (!reversVideoURL) {
    reversing_ = true;
    std::weak_ptr<RepeatVC> weak = std::dynamic_pointer_cast<RepeatVC>(shared());
    std::weak_ptr<ui::Button> weakButton = button;
    reverseVideo(*videoURL, [weak, weakButton](std::optional<foundation::URL> url) {
      auto self = weak.lock();
      if (!self) {
        // The screen was closed meanwhile: nobody will save this copy.
        if (url) discardExport(*url);
        return;
      }
      // Cleared before the result is handled, so a failed reverse can be retried with the next
      // tap.
      self->reversing_ = false;
      self->handleReverseResult(url, weakButton.lock());
    });
    return;
  }
  // Holds the screen through authorization and saving, so the result still reaches it.
  MainHeld<RepeatVC> self(std::dynamic_pointer_cast<RepeatVC>(shared()));
  const foundation::URL file = *reversVideoURL;
  photos::PhotoLibrary::requestAuthorization(
      [self, file](photos::AuthorizationStatus status) { self->saveReversedVideo(status, file); });
}

std::vector<av::TimeRange> RepeatVC::reverseSliceRanges(av::TimeRange range, av::Time slice) {
  std::vector<av::TimeRange> ranges;
  const av::Time start = range.start, duration = range.duration;
  // Nothing is reversed when either time is not numeric, the duration is not positive, or the
  // duration is shorter than one slice.
  if (!start.isNumeric() || !duration.isNumeric() || !(duration > av::Time::zero()) ||
      duration - slice < av::Time::zero())
    return ranges;
  const av::Time end = start + duration;
  av::Time insertAt = av::Time::zero();
  av::Time begin = end - slice;
  // Worked example: start 0, duration 7/60 s and slice 2/60 s give slices beginning at 5/60, 3/60
  // and 1/60. The next begin, -1/60, falls before start, so the leading 1/60 s is left out. With a
  // duration of exactly 3/30, insertAt reaching 3/30 ends the loop after three slices.
  while (true) {
    ranges.emplace_back(begin, begin + slice <= end ? slice : end - begin);
    insertAt += slice;
    if (!(insertAt < duration)) break;
    begin = end - insertAt - slice;
    if (begin < start) break;
  }
  return ranges;
}

std::vector<av::TimeRange> RepeatVC::reverseSliceRanges(av::Time duration, av::Time slice) {
  return reverseSliceRanges(av::TimeRange(av::Time::zero(), duration), slice);
}

void RepeatVC::reverseVideo(const foundation::URL& url, std::function<void(std::optional<foundation::URL>)> completion) {
  // Cleared so that a toast for this reverse never shows the cause of an earlier failure.
  reverseError_.reset();
  auto asset = av::URLAsset::make(url);
  auto composition = av::MutableComposition::make();
  auto videoTracks = asset->tracks(av::MediaType::Video);
  if (videoTracks.empty()) return completion(std::nullopt);
  auto sourceVideo = videoTracks.front();
  auto videoTrack = composition->addMutableTrack(av::MediaType::Video, av::kInvalidTrackID);
  if (!videoTrack) return completion(std::nullopt);

  // Slices are cut back from the end of the picture itself, so they fall on its frame boundaries:
  // sound that runs past the last picture would otherwise put every edge between two frames and
  // show each picture twice, out of order.
  av::Time insertAt = av::Time::zero();
  for (const av::TimeRange& range : reverseSliceRanges(sourceVideo->timeRange())) {
    if (auto error = videoTrack->insertTimeRange(range, sourceVideo, insertAt)) {
      core::print("Video reverse error: " + error->localizedDescription);
      return completion(std::nullopt);
    }
    // Each slice lands right after the previous one, so slices taken from the end of the source
    // play first.
    insertAt += reverseSlice();
  }

  auto audioTracks = asset->tracks(av::MediaType::Audio);
  if (!audioTracks.empty()) {
    if (auto audioTrack = composition->addMutableTrack(av::MediaType::Audio, av::kInvalidTrackID)) {
      // The sound is inserted whole and forwards, over the asset's full duration.
      if (auto error = audioTrack->insertTimeRange(av::TimeRange(av::Time::zero(), asset->duration()), audioTracks.front(),
                                                   av::Time::zero())) {
        core::print("Audio insert error: " + error->localizedDescription);
        // Without its sound the copy is still worth having.
        composition->removeTrack(audioTrack);
      }
    }
  }

  // The copy keeps the source's orientation, so a portrait recording stays upright.
  videoTrack->setPreferredTransform(sourceVideo->preferredTransform());

  const foundation::URL output = foundation::FileManager::defaultManager().temporaryDirectory().appendingPathComponent(
      "reversed_" + foundation::UUID().uuidString() + ".mov");
  auto session = av::ExportSession::make(composition, av::kExportPresetHighestQuality);
  if (!session) return completion(std::nullopt);
  session->setOutputURL(output);
  session->setOutputFileType(av::kFileTypeQuickTimeMovie);
  session->setShouldOptimizeForNetworkUse(true);
  // Registered with the screen's exports while it runs; the completion block below holds the
  // session only weakly.
  exports_.add(session);
  std::weak_ptr<av::ExportSession> weakSession = session;
  std::weak_ptr<RepeatVC> weak = std::dynamic_pointer_cast<RepeatVC>(shared());
  session->exportAsynchronously([weakSession, weak, completion, output] {
    auto finished = weakSession.lock();
    // The result is moved to the main queue, where reverseError_ and the views are touched.
    core::DispatchQueue::main()->async([finished, weak, completion, output] {
      // Kept for the failure toast, which names the cause.
      if (auto self = weak.lock(); self && finished) self->reverseError_ = finished->error();
      exportedURL(finished, completion, output);
    });
  });
}

void RepeatVC::handleReverseResult(const std::optional<foundation::URL>& url, const std::shared_ptr<ui::Button>& sender) {
  setLoaderHidden(false);
  if (!url) {
    core::print("❌ Video reverse failed");
    showEditorToast("Failed to convert reversed video", components::ToastPosition::Top,
                    reverseError_ ? reverseError_->localizedDescription : std::string());
    setLoaderHidden(true);
    return;
  }
  reversVideoURL = url;
  // From here the copy's file belongs to the screen and goes when the screen does.
  reversed_ = TemporaryExport::make(*url);
  // The new title tells the user that the next tap saves the copy.
  if (sender) sender->setTitle("Download Video", ui::ControlStates::kNormal);
  core::print("✅ Video reversed, now click save again to download");
  setLoaderHidden(true);
}

void RepeatVC::saveReversedVideo(photos::AuthorizationStatus status, const foundation::URL& url) {
  MainHeld<RepeatVC> self(std::dynamic_pointer_cast<RepeatVC>(shared()));
  // Any status other than Authorized only hides the loader; nothing is saved or reported.
  if (status != photos::AuthorizationStatus::Authorized) {
    core::DispatchQueue::main()->async([self] { self->setLoaderHidden(true); });
    return;
  }
  photos::PhotoLibrary::shared().performChanges(
      [url] { createVideoAssetRequest(url); },
      [self](bool success, std::optional<core::Error> error) {
        // The photo library answers on its own queue, so the result is moved to the main queue
        // before any view is touched.
        core::DispatchQueue::main()->async([self, success, error] { self->showSaveResult(success, error); });
      });
}

void RepeatVC::showSaveResult(bool success, const std::optional<core::Error>& error) {
  // Hidden before the closed check, so the loader never stays up.
  setLoaderHidden(true);
  // Closed meanwhile: the user has left, and hears nothing more of it.
  if (isClosed(*this)) return;
  if (success) {
    core::print("✅ Reversed video saved to Photos!");
    showEditorToast("Reversed video saved to Photos!", components::ToastPosition::Top);
    return;
  }
  // A missing or empty description is reported as "Unknown error".
  const std::string description =
      error && !error->localizedDescription.empty() ? error->localizedDescription : std::string("Unknown error");
  core::print("❌ Save failed: " + description);
  showEditorToast("Failed to save reversed video", components::ToastPosition::Top, description);
}

}  // namespace lumora
