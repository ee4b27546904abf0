#pragma once
// The video player screen: the video site's watch page in a web view that takes no touches,
// covered by the app's own controls (play/pause, seek bar with position and length, full screen),
// with the video's details, a native-ad slot and the related videos below. A related pick plays
// in the same screen. Main thread only.
//
// Closing the screen (action_dismiss) ends it for good once the dismissal is done: its timers,
// its duration probes, its related-videos retry and any reply still on its way stop, its page is
// closed, and nothing holds the screen any more.
//
// A watch page whose load failed for want of a network loads again when the network returns: the
// page alone, for the video it was loading (no clearing, details or related request again).
#include <memory>
#include <optional>

#include "app-shell/ads/native_manager.h"
#include "app-shell/offline_page_reload.h"
#include "online-video/api/video.h"
#include "online-video/api/video_with_channel.h"
#include "platform/core/run_loop.h"
#include "platform/core/timer.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "platform/web/navigation.h"
#include "platform/web/web_view.h"

namespace lumora {

class PlayerVC : public ui::ViewController,
                 public web::NavigationDelegate,
                 public ui::TableViewDataSource,
                 public ui::TableViewDelegate,
                 public NativeManagerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "PlayerVC";
  static constexpr double kFadeDuration = 0.3;
  static constexpr double kHideDelay = 5.0;
  static constexpr double kTickInterval = 1.0;
  static constexpr double kProbeDelay = 0.5;
  static constexpr double kRelatedRetryDelay = 2.0;
  static constexpr double kRowHeight = 250;
  static constexpr double kTimeout = 60;

  ~PlayerVC() override;
  std::string className() const override { return "PlayerVC"; }

  // Outlets.
  std::weak_ptr<ui::View> playerView;
  std::weak_ptr<ui::LayoutConstraint> top_of_bottomContainer;
  std::weak_ptr<ui::View> view_control;
  std::weak_ptr<ui::Label> lbl_duration;
  std::weak_ptr<ui::Label> lbl_currentTime;
  std::weak_ptr<ui::Button> btn_play;
  std::weak_ptr<ui::Slider> slider;
  std::weak_ptr<ui::View> view_loader;
  std::weak_ptr<ui::ImageView> img_loading;
  std::weak_ptr<ui::ImageView> img_thumb;
  std::weak_ptr<ui::Label> lbl_videoTitle;
  std::weak_ptr<ui::Label> lbl_views;
  std::weak_ptr<ui::Label> lbl_release;
  std::weak_ptr<ui::ScrollView> scrollView;
  std::weak_ptr<ui::TableView> table_related;
  std::weak_ptr<ui::LayoutConstraint> height_of_table;
  std::weak_ptr<ui::View> native;

  std::optional<Video> video;
  std::shared_ptr<web::WebView> webView;
  std::shared_ptr<core::Timer> sliderUpdateTimer;
  std::shared_ptr<core::Timer> hideTimer;
  double duration = 0;
  bool isPlaying = false;
  std::shared_ptr<NativeManager> objNative = std::make_shared<NativeManager>();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  void action_dismiss();
  void action_play();
  void action_sliderValueChanged(ui::Slider& sender);
  void action_fullScreen();
  void handleControlTap();

  void setupUI();
  void setupControls();
  void setupWebView();
  void showControls();
  void hideControls();
  void startSliderUpdateTimer();
  void updateProgress();
  void updateVideoDetails(const std::optional<Video>& video);
  void clearWebsiteData(std::function<void()> completion);
  void loadVideo(const std::optional<Video>& video);
  void fetchVideoDuration();
  void togglePlayPause();
  void getCurrentVideoDuration();
  void fetchRelated(const std::string& videoId, int remainingAttempts);

  // Ends the screen's work for good (see the header comment). Done by the dismissal; safe twice.
  void close();
  bool isClosed() const { return closed_; }
  // Logs a script's error; a dead page's are logged once and then counted (main thread).
  void logScriptError(const core::Error& error);

  // Navigation.
  void didStartProvisionalNavigation(web::WebView& webView) override;
  void didFailNavigation(web::WebView& webView, const core::Error& error) override;
  // Leaves the loader as the start left it; only remembered for the network's return.
  void didFailProvisionalNavigation(web::WebView& webView, const core::Error& error) override;
  void didFinishNavigation(web::WebView& webView) override;

  // Related list.
  int numberOfRows(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<ui::CGFloat> heightForRow(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
  void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  void nativeAdDidLoad(int tag) override;
  void nativeAdDidFail(int tag) override;

 private:
  std::weak_ptr<PlayerVC> weakSelf();
  void showLoader();
  void setPlayImage(bool playing);
  // Runs `task` on the main queue after `delay` while the screen is open; forgotten on close.
  void after(double delay, std::function<void(PlayerVC&)> task);
  void evaluate(const char* script, web::ScriptCompletion completion = nullptr);
  // Loads the watch page of `video` into the web view; false when there is nothing to load.
  bool loadWatchPage();

  // Logs how many more dead-page errors came after the first, and starts the count again.
  void reportDeadPageErrors();

  bool closed_ = false;
  // The related list was emptied when the screen went out of sight; it is asked for again when the
  // screen shows again (main thread).
  bool relatedEmptied_ = false;
  // Script errors of a dead page since it was last told (main thread).
  int deadPageErrors_ = 0;
  // Counts loads; a reply or retry that belongs to an earlier load is dropped.
  int loadGeneration_ = 0;
  std::vector<core::TaskId> pendingTasks_;
  // Loads the page again when the network returns after its load failed offline (main thread).
  std::unique_ptr<OfflinePageReload> offlineReload_;
};

}  // namespace lumora
