/*
 * Runs the trim screen. viewDidLoad sets up the range slider, then the player, whose periodic
 * observer loops playback back to startTime once endTime is reached and moves the slider's
 * progress line. The slider's callbacks store the new range and seek to its start. Save exports
 * the range to a fixed file in the temporary folder and, from the export's queue, hands it to the
 * album save, whose answer becomes an alert on the main queue. exporting_ keeps a second save out
 * until that chain ends, and callbacks hold the screen only weakly.
 */
#include "video-editing/trim_vc.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app-shell/config/shared_routines.h"
#include "platform/av/asset.h"
#include "platform/components/skeleton.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/file_manager.h"
#include "platform/photos/saved_photos_album.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/color.h"
#include "platform/ui/image.h"
#include "video-editing/editor_services.h"

namespace lumora {
namespace {

// Ticks per second for observer and seek times; the observer's 100000000 ticks are 0.1 s.
constexpr int32_t kObserverTimescale = 1000000000;

// Numbers in their default text form: the shortest text that reads back the same, with ".0" on
// whole numbers ("2.5", "3.0").
std::string numberText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
  // Adds ".0" only to finite values without a point or exponent: 3 reads "3.0", while 2.5, 1e+21
  // and inf stay as they are.
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string trimTimeString(double seconds) {
  if (!std::isfinite(seconds)) return "--:--";
  // Rounded before splitting: 59.5 gives "01:00", 3599.4 gives "59:59" and 3600 gives "01:00:00".
  const long long total = std::llround(seconds);
  char text[64];
  if (total < 3600)
    std::snprintf(text, sizeof text, "%02lld:%02lld", (total % 3600) / 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, (total % 3600) / 60, total % 60);
  return text;
}

TrimVC::TrimVC() { videoRangeSlider = components::VideoRangeSlider::make(); }

void TrimVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The slider is set up before the preview, which hands it the movie; missing outlets are
  // skipped.
  setUpSlider();
  setUpPreview();
  const ui::Font font = editorFont("ZalandoSans-Medium", 15);
  if (auto label = lbl_endTime.lock()) label->setFont(font);
  if (auto label = lbl_startTime.lock()) label->setFont(font);
  if (auto button = btn_save.lock()) button->titleLabel()->setFont(font);
}

void TrimVC::setUpSlider() {
  videoRangeSlider->setDelegate(std::dynamic_pointer_cast<TrimVC>(shared()));
  auto timeView = videoRangeSlider->startTimeView();
  timeView->marginLeft = 1;
  timeView->marginRight = 1;
  components::setSkeletonable(*timeView, true);
  components::showSkeleton(*timeView, ui::Color::gray(), components::kSkeletonTransitionDuration);
  timeView->timeLabel()->setTextColor(ui::Color::white());
  const ui::Color accent = accentColor();
  videoRangeSlider->setStartIndicatorImage(ui::Image::filled(accent, {1, 1}));
  videoRangeSlider->setEndIndicatorImage(ui::Image::filled(accent, {1, 1}));
  videoRangeSlider->setBorderImage(ui::Image::filled(accent, {1, 1}));
  videoRangeSlider->setProgressIndicatorImage(ui::Image::filled(ui::Color::white(), {1, 1}));
}

void TrimVC::setUpPreview() {
  // Without a movie nothing plays and no observer is added. Otherwise the range starts as the
  // whole movie and playback begins at once.
  if (!videoURL) {
    core::print("No video URL found");
    return;
  }
  player = av::Player::make(*videoURL);
  playerLayer = av::PlayerLayer::make(player);
  playerLayer->videoGravity = av::VideoGravity::ResizeAspectFill;
  if (auto host = view_player.lock()) addPlayerLayer(*host, playerLayer);
  player->play();

  videoRangeSlider->setVideoURL(*videoURL);
  const double duration = player->currentItem()->asset()->duration().seconds();
  startTime = 0;
  // An unreadable movie has no duration; the range then stays empty.
  endTime = std::isfinite(duration) ? duration : 0;
  showTimes(startTime, endTime);
  addPeriodicObserver();
}

void TrimVC::showTimes(double start, double end) {
  if (auto label = lbl_startTime.lock()) label->setText(trimTimeString(start));
  if (auto label = lbl_endTime.lock()) label->setText("/ " + trimTimeString(end));
}

void TrimVC::addPeriodicObserver() {
  if (!player) return;
  // Any earlier observer is removed first so only one loops playback; it holds the screen weakly.
  if (timeObserver) player->removeTimeObserver(*timeObserver);
  std::weak_ptr<TrimVC> weak = std::dynamic_pointer_cast<TrimVC>(shared());
  timeObserver = player->addPeriodicTimeObserver(av::Time(100000000, kObserverTimescale), [weak](av::Time time) {
    if (auto self = weak.lock()) self->loopPlaybackInRange(time);
  });
}

void TrimVC::loopPlaybackInRange(av::Time time) {
  const double t = time.seconds();
  // Once a tick reaches endTime the player seeks to startTime with zero tolerance, in the tick's
  // timescale or 1e9 when it has none. It plays again only if the observer still exists, so a seek
  // finishing after viewWillDisappear, which clears it, leaves playback paused. The progress line
  // follows every tick.
  if (player && t >= endTime) {
    const int32_t timescale = time.timescale() > 0 ? time.timescale() : kObserverTimescale;
    std::weak_ptr<TrimVC> weak = std::dynamic_pointer_cast<TrimVC>(shared());
    // At the movie's end the player has stopped: play on after the seek so the loop goes on.
    player->seek(av::Time::withSeconds(startTime, timescale), av::Time::zero(), av::Time::zero(), [weak](bool) {
      if (auto self = weak.lock(); self && self->player && self->timeObserver) self->player->play();
    });
  }
  videoRangeSlider->updateProgressIndicator(t);
}

void TrimVC::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  if (!playerLayer) return;
  if (auto host = view_player.lock()) setPlayerLayerFrame(*host, playerLayer);
}

void TrimVC::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  if (player) {
    player->pause();
    if (timeObserver) player->removeTimeObserver(*timeObserver);
  }
  // Clearing the token also keeps a pending loop seek from restarting playback.
  timeObserver.reset();
}

void TrimVC::action_dismiss() { dismiss(true); }

void TrimVC::didChangeValue(components::VideoRangeSlider&, double start, double end) {
  core::print("Start Time " + numberText(start));
  core::print("End Time " + numberText(end));
  startTime = start;
  endTime = end;
  // Whichever handle moved, playback jumps exactly to the new start.
  if (player) player->seek(av::Time::withSeconds(start, kObserverTimescale), av::Time::zero(), av::Time::zero());
  showTimes(start, end);
}

void TrimVC::indicatorDidChangePosition(components::VideoRangeSlider&, double position) {
  core::print("position of indicator: " + numberText(position));
}

void TrimVC::exportTrimmedVideo(const std::string& fileName,
                                std::function<void(std::optional<foundation::URL>)> completion) {
  // Drops the failure's cause and passes on only the file.
  exportTrimmedVideo(fileName,
                     ExportCompletion([completion](std::optional<foundation::URL> file,
                                                   std::optional<core::Error>) { completion(file); }));
}

void TrimVC::exportTrimmedVideo(const std::string& fileName, ExportCompletion completion) {
  // With no movie the completion runs at once on the caller's queue with neither file nor cause,
  // so a save then ends without an alert.
  if (!videoURL) {
    completion(std::nullopt, std::nullopt);
    return;
  }
  auto asset = av::URLAsset::make(*videoURL);
  const av::Time duration = asset->duration();
  // The range is built in the asset's timescale, or 600 when its duration has none.
  const int32_t timescale = duration.timescale() > 0 ? duration.timescale() : 600;
  const av::TimeRange range = av::TimeRange::fromStartEnd(av::Time::withSeconds(startTime, timescale),
                                                          av::Time::withSeconds(endTime, timescale));
  auto session = av::ExportSession::make(asset, av::kExportPresetHighestQuality);
  if (!session) {
    completion(std::nullopt, core::Error{"", 0, "Failed to create export session"});
    return;
  }
  const foundation::URL output = foundation::FileManager::defaultManager().temporaryDirectory().appendingPathComponent(fileName);
  (void)foundation::FileManager::defaultManager().removeItem(output);
  // Any file at the fixed name was removed just above, whether or not one existed, so the export
  // writes a fresh one.
  session->setOutputURL(output);
  session->setOutputFileType(av::kFileTypeMPEG4);
  session->setTimeRange(range);
  session->setShouldOptimizeForNetworkUse(false);
  exports_.add(session);
  std::weak_ptr<av::ExportSession> weakSession = session;
  // The handler holds the session weakly. If the session is gone or did not complete, the export
  // fails with its cause, or "unknown error" when none is known, so a failure always carries one.
  session->exportAsynchronously([weakSession, output, completion] {
    auto s = weakSession.lock();
    if (s && s->status() == av::ExportStatus::Completed) {
      core::print("Trimmed video exported to: " + output.description());
      completion(output, std::nullopt);
      return;
    }
    auto error = s ? s->error() : std::nullopt;
    core::print("Export failed: " + (error ? error->localizedDescription : std::string("unknown error")));
    completion(std::nullopt, error ? error : core::Error{"", 0, "unknown error"});
  });
}

void TrimVC::action_save() {
  // One save at a time: a second export would rewrite the file the first is adding.
  if (exporting_) return;
  exporting_ = true;
  std::weak_ptr<TrimVC> weak = std::dynamic_pointer_cast<TrimVC>(shared());
  // Clears exporting_ on the main queue while the screen lives; each path below calls it exactly
  // once.
  auto finished = [weak] {
    core::onMain(weak, [](TrimVC& self) { self.exporting_ = false; });
  };
  exportTrimmedVideo(
      kExportFileName,
      ExportCompletion([weak, finished](std::optional<foundation::URL> url, std::optional<core::Error> why) {
        // Only asked whether the screen lives: taking it here could end its life on this queue.
        if (!url || weak.expired()) {
          // A copy for a screen that is gone: nobody will save it.
          if (url) discardExport(*url);
          core::print("Failed to export trimmed video");
          // Only a known cause gives an alert.
          if (why) core::onMain(weak, [why](TrimVC& screen) { screen.exportFailed(*why); });
          finished();
          return;
        }
        core::print("Trimmed video URL: " + url->description());
        // The file is kept only when the library refused it and the screen still lives.
        photos::saveVideoAtPathToSavedPhotosAlbum(
            url->path(), [weak, finished](const std::string& path, std::optional<core::Error> error) {
              // Once the screen is gone the copy is of no more use, whatever the library said.
              removeExportAfterSave(path, !error || weak.expired(), error);
              // videoSaved runs only while the screen lives, so a save answered after it is gone
              // shows nothing.
              core::onMain(weak, [path, error](TrimVC& screen) { screen.videoSaved(path, error); });
              finished();
            });
      }));
}

// Shows the same Error alert a refused save does; videoSaved ignores the path.
void TrimVC::exportFailed(const core::Error& error) { videoSaved("", error); }

void TrimVC::videoSaved(const std::string&, const std::optional<core::Error>& error) {
  // Success whenever there is no error. The alert is presented on a later turn of the main queue,
  // and only if the screen still lives then.
  auto alert = error ? std::make_shared<ui::AlertController>("Error", "Failed to save video: " + error->localizedDescription,
                                                             ui::AlertController::Style::Alert)
                     : std::make_shared<ui::AlertController>("Success", "Video saved successfully!",
                                                             ui::AlertController::Style::Alert);
  alert->addAction(std::make_shared<ui::AlertAction>("OK", ui::AlertAction::Style::Default));
  std::weak_ptr<TrimVC> weak = std::dynamic_pointer_cast<TrimVC>(shared());
  core::DispatchQueue::main()->async([weak, alert] {
    if (auto self = weak.lock()) self->present(alert, true);
  });
}

}  // namespace lumora
