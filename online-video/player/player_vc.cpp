/*
 * Plays a video by loading its watch page from videoSiteOrigin into a web view and steering it
 * with the bundled page scripts. Loading runs clearWebsiteData, then loadVideo, then
 * loadWatchPage. A finished page is told to autoplay and hide elements, and the duration is probed
 * until the page has a video, which sets the slider's range and starts a timer reading position
 * and playing state. The closed flag, the load generation and the posted-task list are the shared
 * state: close sets, bumps and cancels them, and most delayed or asynchronous steps check them
 * before touching the screen.
 */
#include "online-video/player/player_vc.h"

#include <cmath>
#include <limits>

#include "app-shell/ads/show_native_ad.h"
#include "app-shell/config/resize_image.h"
#include "app-shell/config/shared_routines.h"
#include "foundation-kit/device_extensions.h"
#include "foundation-kit/image_extensions.h"
#include "online-video/api/video_lists.h"
#include "online-video/api/yt_api_manager.h"
#include "online-video/player/player_scripts.h"
#include "online-video/row_pictures.h"
#include "online-video/trending_tcv.h"
#include "online-video/video_site.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/font.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/web/navigation.h"
#include "platform/ui/storyboard.h"
#include "platform/web/website_data_store.h"

namespace lumora {
namespace {

void logPageScriptError(const std::weak_ptr<PlayerVC>& screen, const core::OptionalError& error) {
  // Without an error nothing is logged. While the screen lives, the error goes through its
  // dead-page counting; once the screen is gone, it is printed directly.
  if (!error) return;
  if (auto self = screen.lock()) return self->logScriptError(*error);
  core::print("JavaScript Error: " + error->localizedDescription);
}

}  // namespace

PlayerVC::~PlayerVC() {
  // Timers and posted tasks are stopped here as well, for a screen freed without close having run;
  // after close, the task list is already empty.
  if (sliderUpdateTimer) sliderUpdateTimer->invalidate();
  if (hideTimer) hideTimer->invalidate();
  for (auto id : pendingTasks_) core::RunLoop::main().cancel(id);
}

std::weak_ptr<PlayerVC> PlayerVC::weakSelf() { return std::static_pointer_cast<PlayerVC>(shared()); }

// Posts a task to the main run loop after a delay, holding the screen only weakly. The task
// removes its own id from pendingTasks_ when it runs, so close and the destructor cancel only what
// is still waiting. A task that fires after close does nothing.
void PlayerVC::after(double delay, std::function<void(PlayerVC&)> task) {
  if (closed_) return;
  // The id lives in a shared cell because post returns it only after the closure has been built,
  // and the closure needs it to unlist itself.
  auto id = std::make_shared<core::TaskId>(0);
  std::weak_ptr<PlayerVC> weak = weakSelf();
  *id = core::RunLoop::main().post(
      [weak, id, task = std::move(task)] {
        auto self = weak.lock();
        if (!self) return;
        std::erase(self->pendingTasks_, *id);
        if (!self->closed_) task(*self);
      },
      core::seconds(delay));
  pendingTasks_.push_back(*id);
}

void PlayerVC::evaluate(const char* script, web::ScriptCompletion completion) {
  // With no web view or a closed screen, the script does not run and its completion is never
  // called.
  if (!webView || closed_) return;
  webView->evaluateJavaScript(player_script::text(script), std::move(completion));
}

// --- Set-up -------------------------------------------------------------------------------------

void PlayerVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // setupControls adds the tap recognizer and fades in the overlay before setupWebView inserts the
  // web view beneath it in the same host.
  setupControls();
  setupWebView();
}

void PlayerVC::setupUI() {
  // The bottom container's top offset is 200 points on notched devices and 215 otherwise.
  if (auto top = top_of_bottomContainer.lock()) top->constant = hasNotch() ? 200 : 215;
  if (auto label = lbl_currentTime.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Regular", 10));
  if (auto label = lbl_duration.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Regular", 10));
  if (auto label = lbl_currentTime.lock()) label->setText("00:00");
  // The slider's thumb is the system filled circle at 16 by 16, tinted with the accent colour. If
  // any step fails, the default thumb stays.
  if (auto knob = ui::Image::systemName("circle.fill")) {
    if (auto resized = resizeImage(knob, 16, 16)) {
      if (auto bar = slider.lock()) {
        bar->setThumbImage(resized->withTintColor(accentColor(), ui::ImageRenderingMode::AlwaysOriginal),
                           ui::ControlStates::kNormal);
      }
    }
  }
  if (auto loading = img_loading.lock()) loading->setImage(gif("Loader"));
  if (auto label = lbl_videoTitle.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 16));
  if (auto label = lbl_views.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Regular", 11));
  if (auto label = lbl_release.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Regular", 11));
  if (auto table = table_related.lock()) {
    table->registerNib(ui::Nib::named(TrendingTCV::kNibName), TrendingTCV::kReuseIdentifier);
    auto self = shared();
    table->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(self));
    table->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(self));
  }
}

void PlayerVC::setupControls() {
  setupUI();
  if (auto host = playerView.lock()) {
    std::weak_ptr<PlayerVC> weak = weakSelf();
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The recognizer's action captures the screen weakly, so the host view never keeps the screen
    // alive.
    tap->addTarget(weak, "handleControlTap", [weak](ui::GestureRecognizer&) {
      if (auto self = weak.lock()) self->handleControlTap();
    });
    host->addGestureRecognizer(tap);
    host->setUserInteractionEnabled(true);
  }
  // The overlay starts transparent so that showControls fades it in and starts the hide countdown.
  if (auto overlay = view_control.lock()) overlay->setAlpha(0);
  showControls();
  showNativeAd(native.lock(), shared(), objNative, 0);
}

void PlayerVC::setupWebView() {
  auto host = playerView.lock();
  auto configuration = web::WebViewConfiguration::make();
  // Inline playback with no user action needed lets the autoplay script start the video inside the
  // host view.
  configuration->allowsInlineMediaPlayback = true;
  configuration->mediaPlaybackRequiresUserAction = false;
  webView = web::WebView::make(host ? host->bounds() : ui::Rect{}, configuration);
  // Named as the screen's field is, so the console can touch the page.
  webView->setOutletName("webView");
  webView->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
  // The page neither scrolls nor takes touches: taps reach playerView's recognizer, and play, seek
  // and full screen go through scripts instead.
  webView->scrollView()->isScrollEnabled = false;
  webView->setUserInteractionEnabled(false);
  // Beneath the control overlay the scene puts into the same host.
  if (host) host->insertSubview(webView, 0);
  std::weak_ptr<PlayerVC> weak = weakSelf();
  // The handler given to OfflinePageReload loads the watch page again and answers false when the
  // screen is gone or no load could start.
  offlineReload_ = std::make_unique<OfflinePageReload>([weak] {
    auto self = weak.lock();
    return self && self->loadWatchPage();
  });
  // The first load waits until all website data has been removed, so the page starts without old
  // cookies or cache.
  clearWebsiteData([weak] {
    if (auto self = weak.lock()) self->loadVideo(self->video);
  });
  webView->setNavigationDelegate(std::dynamic_pointer_cast<web::NavigationDelegate>(shared()));
}

// --- Overlay and timers -------------------------------------------------------------------------

void PlayerVC::showControls() {
  if (closed_) return;
  // Each tap restarts the countdown, so the overlay stays for a full kHideDelay after the last
  // tap.
  if (hideTimer) hideTimer->invalidate();
  if (auto overlay = view_control.lock()) {
    ui::View::animate(kFadeDuration, [overlay] { overlay->setAlpha(1); });
  }
  std::weak_ptr<PlayerVC> weak = weakSelf();
  hideTimer = core::Timer::scheduledTimer(core::seconds(kHideDelay), false, [weak](core::Timer&) {
    if (auto self = weak.lock()) self->hideControls();
  });
}

void PlayerVC::hideControls() {
  if (auto overlay = view_control.lock()) {
    ui::View::animate(kFadeDuration, [overlay] { overlay->setAlpha(0); });
  }
}

void PlayerVC::handleControlTap() { showControls(); }

void PlayerVC::startSliderUpdateTimer() {
  auto bar = slider.lock();
  // The negated test also refuses a NaN maximum; without a positive range there is no position to
  // track.
  if (!bar || !(bar->maximumValue() > 0)) {
    core::print("⚠️ Slider maximum value is 0. Timer not started.");
    return;
  }
  // A later duration probe can call this again, so the earlier ticking timer is invalidated first
  // and only one ever runs.
  if (sliderUpdateTimer) sliderUpdateTimer->invalidate();
  // A closed screen keeps its old timer invalidated and gets no new one.
  if (closed_) return;
  std::weak_ptr<PlayerVC> weak = weakSelf();
  sliderUpdateTimer = core::Timer::scheduledTimer(core::seconds(kTickInterval), true, [weak](core::Timer&) {
    if (auto self = weak.lock()) self->updateProgress();
  });
}

void PlayerVC::updateProgress() {
  std::weak_ptr<PlayerVC> weak = weakSelf();
  evaluate(player_script::kPosition, [weak](const web::ScriptValue& value, const core::OptionalError& error) {
    if (error) return logPageScriptError(weak, error);
    auto position = value.asNumber();
    // A page may answer NaN or Infinity: neither is a position to show or convert.
    if (!position || !std::isfinite(*position) || std::abs(*position) >= 1e15 || *position == -1) return;
    core::onMain(weak, [position = *position](PlayerVC& self) {
      if (auto bar = self.slider.lock()) bar->setValue(static_cast<float>(position));
      if (auto label = self.lbl_currentTime.lock()) {
        // The label takes whole seconds: a position of 75.9 is shown as formatDuration(75).
        label->setText(formatDuration(static_cast<int64_t>(std::trunc(position))));
      }
    });
  });
  evaluate(player_script::kPlayingState, [weak](const web::ScriptValue& value, const core::OptionalError& error) {
    if (error) return logPageScriptError(weak, error);
    auto playing = value.asBoolean();
    // A missing or non-boolean answer leaves isPlaying and the button as they were.
    if (!playing) return;
    core::onMain(weak, [playing = *playing](PlayerVC& self) {
      self.isPlaying = playing;
      self.setPlayImage(playing);
    });
  });
}

// --- Page ---------------------------------------------------------------------------------------

void PlayerVC::clearWebsiteData(std::function<void()> completion) {
  // Fetches every record of every data type from the default store and removes them all, then runs
  // the completion. The store and types are captured so they live until the removal finishes, and
  // an empty completion is allowed.
  auto store = web::WebsiteDataStore::defaultDataStore();
  const auto types = web::WebsiteDataStore::allWebsiteDataTypes();
  store->fetchDataRecords(types, [store, types, completion = std::move(completion)](auto records) {
    store->removeData(types, records, [completion] {
      core::print("✅ Cleared all web cookies & cache");
      if (completion) completion();
    });
  });
}

void PlayerVC::loadVideo(const std::optional<Video>& next) {
  if (closed_) return;
  // Bumping the generation first makes every related-videos reply or retry of the previous video
  // fail its generation check.
  ++loadGeneration_;
  video = next;
  if (auto label = lbl_currentTime.lock()) label->setText("00:00");
  loadWatchPage();
  std::weak_ptr<PlayerVC> weak = weakSelf();
  // Details are filled on a later main-queue turn, with the video as it was at this call.
  core::onMain(weak, [shown = video](PlayerVC& self) {
    if (!self.closed_) self.updateVideoDetails(shown);
  });
  // An absent video still fetches, with an empty id.
  fetchRelated(video ? video->videoId : std::string(), 1);
}

// Returns whether a load started. It is false when the screen is closed, has no video or web view,
// or when the id yields no valid address.
bool PlayerVC::loadWatchPage() {
  if (closed_ || !video || !webView) return false;
  auto url = foundation::URL::fromString(videoSiteOrigin() + "/watch?v=" + video->videoId);
  if (!url) return false;
  webView->load(foundation::URLRequest(*url, foundation::CachePolicy::useProtocolCachePolicy, kTimeout));
  // This load is the one to follow from now on, even before its start is told.
  if (offlineReload_) offlineReload_->started();
  return true;
}

void PlayerVC::showLoader() {
  if (auto loader = view_loader.lock()) loader->setAlpha(1);
  // The play button is refreshed from the last known playing state, since the page may be
  // reloading.
  setPlayImage(isPlaying);
}

void PlayerVC::setPlayImage(bool playing) {
  if (auto button = btn_play.lock()) {
    button->setImage(ui::Image::systemName(playing ? "pause.fill" : "play.fill"), ui::ControlStates::kNormal);
  }
}

void PlayerVC::didStartProvisionalNavigation(web::WebView&) {
  if (offlineReload_) offlineReload_->started();
  showLoader();
}

void PlayerVC::didFailNavigation(web::WebView&, const core::Error& error) {
  if (offlineReload_) offlineReload_->failed(error);
  showLoader();
}

void PlayerVC::didFailProvisionalNavigation(web::WebView&, const core::Error& error) {
  // A failure before the page commits only reaches the offline reload; the loader stays as
  // didStartProvisionalNavigation left it.
  if (offlineReload_) offlineReload_->failed(error);
}

void PlayerVC::didFinishNavigation(web::WebView&) {
  if (offlineReload_) offlineReload_->finished();
  // A page that loads again has a live process: its next death is told again.
  reportDeadPageErrors();
  // Autoplay is requested without a completion, so its errors go unseen.
  evaluate(player_script::kAutoplay);
  if (auto loader = view_loader.lock()) loader->setAlpha(0);
  evaluate(player_script::kHideElements, [](const web::ScriptValue&, const core::OptionalError& error) {
    if (error) {
      core::print("CSS Injection error: " + error->localizedDescription);
    } else {
      core::print("CSS injected successfully to hide elements");
    }
  });
  // The duration probe waits kProbeDelay for the page's player, and the posted task is dropped if
  // the screen closes first.
  after(kProbeDelay, [](PlayerVC& self) { self.fetchVideoDuration(); });
}

// The probe's answer picks the case: NaN is ignored, -1 logs that the page has no video, -2 probes
// again after kProbeDelay with no cap on tries, and any other number is the length.
void PlayerVC::fetchVideoDuration() {
  std::weak_ptr<PlayerVC> weak = weakSelf();
  evaluate(player_script::kDurationProbe, [weak](const web::ScriptValue& value, const core::OptionalError& error) {
    auto self = weak.lock();
    if (!self || self->closed_) return;
    if (error) return logPageScriptError(weak, error);
    auto answer = value.asNumber();
    if (!answer || std::isnan(*answer)) return;
    if (*answer == -1) {
      core::print("⚠️ No video found on the page");
      return;
    }
    if (*answer == -2) {
      self->after(kProbeDelay, [](PlayerVC& screen) { screen.fetchVideoDuration(); });
      return;
    }
    core::onMain(weak, [length = *answer](PlayerVC& screen) {
      // A live stream's length is infinite, and one beyond a float's range would become so: the
      // seek bar keeps a finite maximum.
      if (std::isfinite(length) && std::abs(length) <= std::numeric_limits<float>::max()) {
        if (auto bar = screen.slider.lock()) bar->setMaximumValue(static_cast<float>(length));
      }
      // The timer starts even when no maximum was set; it then refuses unless an earlier probe
      // left a positive one.
      screen.startSliderUpdateTimer();
    });
  });
}

// The page's answer is read as text: only "playing" counts as playing, any other text as paused,
// and an answer that is not text changes nothing.
void PlayerVC::togglePlayPause() {
  showControls();
  std::weak_ptr<PlayerVC> weak = weakSelf();
  evaluate(player_script::kToggle, [weak](const web::ScriptValue& value, const core::OptionalError& error) {
    if (error) return logPageScriptError(weak, error);
    auto state = value.asText();
    if (!state) return;
    core::onMain(weak, [playing = *state == "playing"](PlayerVC& self) {
      self.isPlaying = playing;
      self.setPlayImage(playing);
    });
  });
}

// Stores the position read into duration only when it is a finite number. Errors are printed
// straight away, not passed through the dead-page counter.
void PlayerVC::getCurrentVideoDuration() {
  std::weak_ptr<PlayerVC> weak = weakSelf();
  evaluate(player_script::kPositionRead, [weak](const web::ScriptValue& value, const core::OptionalError& error) {
    if (error) return core::print("Error fetching video duration: " + error->localizedDescription);
    auto number = value.asNumber();
    if (!number || !std::isfinite(*number)) return core::print("Error fetching video duration: Unknown error");
    if (auto self = weak.lock()) self->duration = *number;
  });
}

// --- Controls -----------------------------------------------------------------------------------

void PlayerVC::action_dismiss() {
  std::weak_ptr<PlayerVC> weak = weakSelf();
  // close runs from the dismissal's completion, and only while the screen still exists.
  dismiss(true, [weak] {
    if (auto self = weak.lock()) self->close();
  });
}

void PlayerVC::action_play() { togglePlayPause(); }

void PlayerVC::action_sliderValueChanged(ui::Slider& sender) {
  if (!webView || closed_) return;
  // Each change seeks at once; the seek script receives the value in plain decimals, such as
  // 75.25.
  webView->evaluateJavaScript(player_script::seek(sender.value()),
                              [weak = weakSelf()](const web::ScriptValue&, const core::OptionalError& error) {
                                logPageScriptError(weak, error);
                              });
}

void PlayerVC::action_fullScreen() { evaluate(player_script::kFullScreen); }

void PlayerVC::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  // Only an appearance after viewDidDisappear emptied the list fetches again; the first appearance
  // relies on the fetch made by loadVideo.
  if (!relatedEmptied_ || closed_) return;
  relatedEmptied_ = false;
  // Back from under another screen without having been closed: the list went as the screen did,
  // so it is asked for again as a load does. A reply still on its way for the same video counts
  // too; one for a video before is dropped by its load's generation.
  fetchRelated(video ? video->videoId : std::string(), 1);
}

void PlayerVC::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  arrRelayed.clear();
  relatedEmptied_ = true;
  // The table and its height follow the emptied list at once: no row is ever read past its end
  // and no empty band is left under the details.
  if (auto height = height_of_table.lock()) height->constant = 0;
  if (auto table = table_related.lock()) table->reloadData();
}

void PlayerVC::logScriptError(const core::Error& error) {
  // A dead page fails every script twice a second until the screen closes: the first line
  // says so, the rest are counted.
  if (error.domain == web::kWKErrorDomain && error.code == web::kWKErrorWebContentProcessTerminated) {
    // The post-increment lets the first such error print (count 0 to 1) and silences the rest, so
    // three errors leave the count at 3.
    if (deadPageErrors_++ > 0) return;
  }
  core::print("JavaScript Error: " + error.localizedDescription);
}

// A count of 3 reports two silenced lines, while 0 or 1 prints nothing; either way the count
// restarts at 0.
void PlayerVC::reportDeadPageErrors() {
  if (deadPageErrors_ > 1)
    core::print("Ignored " + std::to_string(deadPageErrors_ - 1) + " more script errors: The web content process terminated");
  deadPageErrors_ = 0;
}

void PlayerVC::close() {
  // A second call returns at once, so the dismissal's completion and any other caller close only
  // one time.
  if (closed_) return;
  closed_ = true;
  reportDeadPageErrors();
  // The generation bump drops any related-videos reply or retry still on its way.
  ++loadGeneration_;
  if (sliderUpdateTimer) sliderUpdateTimer->invalidate();
  if (hideTimer) hideTimer->invalidate();
  sliderUpdateTimer = nullptr;
  hideTimer = nullptr;
  for (auto id : pendingTasks_) core::RunLoop::main().cancel(id);
  pendingTasks_.clear();
  offlineReload_.reset();
  if (webView) {
    webView->setNavigationDelegate({});
    webView->close();
    webView->removeFromSuperview();
  }
}

// --- Details and related videos -----------------------------------------------------------------

void PlayerVC::updateVideoDetails(const std::optional<Video>& shown) {
  // Absent fields show as empty text. The duration label reads "/ 00:00" without a length, and the
  // release label keeps its bullet even when empty.
  if (auto label = lbl_videoTitle.lock()) label->setText(shown ? shown->title : std::nullopt);
  if (auto label = lbl_views.lock()) label->setText(shown ? shown->viewCountText : std::nullopt);
  if (auto label = lbl_duration.lock()) {
    label->setText("/ " + (shown && shown->lengthText ? *shown->lengthText : std::string("00:00")));
  }
  if (auto label = lbl_release.lock()) {
    label->setText(" • " + (shown && shown->publishedTimeText ? *shown->publishedTimeText : std::string()));
  }
  if (auto thumb = img_thumb.lock()) {
    // The last thumbnail's address is used. With no thumbnails, or no address from them, the
    // placeholder image shows.
    bool hasThumbnails = shown && shown->thumbnails && !shown->thumbnails->empty();
    auto address = hasThumbnails ? lastThumbnailURL(shown->thumbnails) : std::nullopt;
    if (address) {
      setRemoteImage(thumb, address);
    } else {
      thumb->setImage(ui::Image::named("Placeholder"));
    }
  }
}

// Drops videos without lengthText and fetches a channel avatar for each video that has a
// channelId, sharing rows and the group. The table is filled once the group is done. An empty
// result with attempts left retries after kRelatedRetryDelay with one fewer, so a call with 1
// makes at most two requests.
void PlayerVC::fetchRelated(const std::string& videoId, int remainingAttempts) {
  if (closed_) return;
  core::print("🔍 Fetching related videos for ID: " + videoId);
  std::weak_ptr<PlayerVC> weak = weakSelf();
  const int generation = loadGeneration_;
  YTApiManager::shared()->fetchRelatedVideos(videoId, [weak, generation, videoId, remainingAttempts](
                                                          std::optional<std::vector<Video>> videos) {
    // A nil reply ends the fetch with no retry, unlike an empty list.
    if (!videos) {
      core::print("⚠️ Failed to fetch related videos (nil response)");
      return;
    }
    auto self = weak.lock();
    // A reply for an earlier video (or a closed screen) is dropped.
    if (!self || self->closed_ || self->loadGeneration_ != generation) return;
    core::print("✅ Successfully fetched " + std::to_string(videos->size()) + " related videos");
    auto rows = std::make_shared<VideoRows>();
    core::DispatchGroup group;
    for (const auto& related : *videos) {
      if (!related.lengthText) {
        core::print("⚠️ Skipping video without lengthText: " + related.title.value_or(""));
        continue;
      }
      if (related.channelId) {
        group.enter();
        // fetchChannelAvatar receives the group and the shared rows, so the notify below waits for
        // the row it adds.
        YTApiManager::shared()->fetchChannelAvatar(*related.channelId, related, rows, group);
      } else {
        rows->update([&](auto& list) { list.push_back({related, std::nullopt}); });
      }
    }
    group.notify(core::DispatchQueue::main(), [weak, generation, rows, videoId, remainingAttempts] {
      auto self = weak.lock();
      if (!self || self->closed_ || self->loadGeneration_ != generation) return;
      auto collected = rows->get();
      core::print("✅ Updating arrRelayed with " + std::to_string(collected.size()) + " videos");
      arrRelayed.set(collected);
      // The table is kRowHeight tall per row, so 8 rows give 8 × kRowHeight and no rows give 0.
      if (auto height = self->height_of_table.lock()) height->constant = collected.size() * kRowHeight;
      if (auto table = self->table_related.lock()) table->reloadData();
      if (collected.empty() && remainingAttempts >= 1) {
        core::print("🔄 Retrying fetchRelated after 2 seconds (remaining attempts: " +
                    std::to_string(remainingAttempts - 1) + ")");
        self->after(kRelatedRetryDelay, [videoId, remainingAttempts, generation](PlayerVC& screen) {
          // The retry checks the generation again, because another video may have loaded during
          // the delay.
          if (screen.loadGeneration_ == generation) screen.fetchRelated(videoId, remainingAttempts - 1);
        });
      }
    });
  });
}

int PlayerVC::numberOfRows(ui::TableView&, int) { return static_cast<int>(arrRelayed.size()); }

std::shared_ptr<ui::TableViewCell> PlayerVC::cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCell(TrendingTCV::kReuseIdentifier, indexPath);
  auto rows = arrRelayed.get();
  // A row past the list (emptied meanwhile) is an empty cell.
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size()) return cell;
  if (auto row = std::dynamic_pointer_cast<TrendingTCV>(cell)) {
    row->configure(rows[static_cast<size_t>(indexPath.row)]);
    // The player is dark: its related rows read light on it.
    for (const auto& label : {row->lbl_title.lock(), row->lbl_channelName.lock()})
      if (label) label->setTextColor(ui::Color::white());
    if (auto views = row->lbl_views.lock()) views->setTextColor(ui::Color::systemGray2());
  }
  return cell;
}

void PlayerVC::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
  // The picked video is copied out of the list before any reload can change it, then loaded as a
  // new video after the website data is cleared.
  auto rows = arrRelayed.get();
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size()) return;
  Video picked = rows[static_cast<size_t>(indexPath.row)].video;
  std::weak_ptr<PlayerVC> weak = weakSelf();
  clearWebsiteData([weak, picked] {
    if (auto self = weak.lock()) self->loadVideo(picked);
  });
  // The ad slot reloads and the scroll view jumps to the top at once, without waiting for the new
  // page.
  showNativeAd(native.lock(), shared(), objNative, 0);
  if (auto scroll = scrollView.lock()) scroll->setContentOffset({0, 0}, false);
}

void PlayerVC::nativeAdDidLoad(int) {
  // The ad slot shows when its ad loads and hides below when loading fails.
  if (auto slot = native.lock()) slot->setHidden(false);
}

void PlayerVC::nativeAdDidFail(int) {
  if (auto slot = native.lock()) slot->setHidden(true);
}

}  // namespace lumora
