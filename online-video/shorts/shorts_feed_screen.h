#pragma once
// What the two short-video feed screens share: the feed page in a web view pinned into the
// screen's container, the scripts injected after every finished load, the four page messages and
// the caption labels they fill, share and reload. ShortsVC (the tab) and DefultShortsVC (opened
// from a home shortcut) differ in their container, address, media policy and unmute script.
// Main thread only.
//
// Page messages are acted on only when they come from the main frame of the video site's origin;
// others are ignored: the first from each origin with a log line, the rest counted and the count
// logged when the screen closes. Closing a screen for good (close()) removes its handlers,
// closes its page and leaves nothing holding the screen. A page whose load failed for want of a
// network loads again when the network returns.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app-shell/offline_page_reload.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/web/navigation.h"
#include "platform/web/user_content_controller.h"
#include "platform/web/web_view.h"

namespace lumora {

namespace shorts_script {
inline constexpr const char* kHideWithTitle = "shorts_hide_with_title";
inline constexpr const char* kChangeObserver = "shorts_change_observer";
inline constexpr const char* kUnmuteReportOnce = "shorts_unmute_report_once";
inline constexpr const char* kUnmuteAndPlay = "shorts_unmute_and_play";
inline constexpr const char* kTitle = "shorts_title";
inline constexpr const char* kLikeCount = "shorts_like_count";
inline constexpr const char* kCommentCount = "shorts_comment_count";
}  // namespace shorts_script

// The four message names, in the order they are registered.
inline constexpr const char* kNewShortDetected = "newShortDetected";
inline constexpr const char* kVideoUnmuted = "videoUnmuted";
inline constexpr const char* kLikesDetected = "likesDetected";
inline constexpr const char* kCommentsDetected = "commentsDetected";

// A caption text split into its title and its hashtags ("#" followed by non-blank characters).
struct ShortCaption {
  std::string title;
  std::vector<std::string> hashtags;
};
ShortCaption splitCaption(const std::string& text);

class ShortsFeedScreen : public ui::ViewController,
                         public web::NavigationDelegate,
                         public web::ScriptMessageHandler {
 public:
  static constexpr double kTimeout = 60;

  ~ShortsFeedScreen() override;

  std::weak_ptr<ui::LayoutConstraint> bottom_of_playerView;
  std::weak_ptr<ui::View> view_loader;
  std::weak_ptr<ui::Label> lbl_title;
  std::weak_ptr<ui::Label> lbl_subtitle;
  std::weak_ptr<ui::Label> lbl_like;
  std::weak_ptr<ui::Label> lbl_comments;
  std::shared_ptr<web::WebView> webView;
  bool hasReloaded = false;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void loadShortsWebView();
  void injectShortsScripts();
  void refreshShortMetadata();
  void updateTitle(const std::string& title, const std::string& hashtags);
  void action_share(ui::Control& sender);
  void action_reload();

  void didStartProvisionalNavigation(web::WebView& webView) override;
  void didFinishNavigation(web::WebView& webView) override;
  void didFailNavigation(web::WebView& webView, const core::Error& error) override;
  void didFailProvisionalNavigation(web::WebView& webView, const core::Error& error) override;
  void userContentControllerDidReceive(web::UserContentController& controller,
                                       const web::ScriptMessage& message) override;

  void close();
  bool isClosed() const { return closed_; }

 protected:
  // The screen's page container outlet.
  virtual std::shared_ptr<ui::View> pageContainer() const = 0;
  // The page's address text.
  virtual std::string pageAddress() const = 0;
  // Whether media may start without a user action (DefultShortsVC), or the platform default.
  virtual bool playsWithoutUserAction() const = 0;
  // Evaluates the screen's unmute script with its completion.
  virtual void runUnmuteScript() = 0;
  virtual void videoUnmuted() {}

  void evaluate(const char* script, web::ScriptCompletion completion = nullptr);
  std::string shortsPageAddress() const;

 private:
  bool closed_ = false;
  // Made with the first page; it follows whichever page the screen shows.
  std::unique_ptr<OfflinePageReload> offlineReload_;
  // Messages ignored after the first, by the origin they came from.
  std::map<std::string, size_t> ignoredAfterFirst_;
};

}  // namespace lumora
