/*
 * Runs a short-video feed page in a web view and copies its caption and counts into the screen's
 * labels. loadShortsWebView builds the view with the screen as handler for the four message names
 * and as navigation delegate, pins it into the subclass's container and loads pageAddress(). Each
 * finished load injects the page scripts a main-queue turn later. Accepted messages set title,
 * hashtags, likes and comments on the main queue, and a short-change message runs the metadata
 * scripts again. An OfflinePageReload hears each start, failure and finish, and the closed_ flag
 * set by close() stops later loads, scripts and messages.
 */
#include "online-video/shorts/shorts_feed_screen.h"

#include "foundation-kit/device_extensions.h"
#include "online-video/video_site.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/font.h"
#include "platform/ui/regular_expression.h"
#include "platform/web/bundled_script.h"

namespace lumora {
namespace {

// Blanks and line breaks at both ends, Unicode's as well as ASCII's.
std::string trimmed(const std::string& text) {
  // The pattern is built once and reused; NEL and vertical tab are listed beside \s, and if the
  // pattern cannot be built the text comes back unchanged.
  static const auto edges = ui::RegularExpression::make("^[\\s\\u0085\\u000B]+|[\\s\\u0085\\u000B]+$");
  return edges ? edges->replacingMatches(text, "") : text;
}

// Parts are joined with single spaces and nothing at either end: {"#a", "#b"} gives "#a #b", and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

}  // namespace

// Hashtags are kept in the order they appear, then removed, and what is left is trimmed only at
// its ends. "Funny cat #cats #fun" gives title "Funny cat" and hashtags {"#cats", "#fun"}, while
// "a #x b" gives "a  b" with the inner gap kept. If the pattern fails, the whole trimmed text
// becomes the title and there are no hashtags.
ShortCaption splitCaption(const std::string& text) {
  ShortCaption caption;
  core::Error error;
  auto hashtag = ui::RegularExpression::make("#\\S+", ui::RegularExpression::None, &error);
  if (!hashtag) {
    core::print("Regex error: " + error.localizedDescription);
    caption.title = trimmed(text);
    return caption;
  }
  // Match ranges count UTF-16 units, so each hashtag is cut from a UTF-16 copy and converted back,
  // not from the UTF-8 bytes.
  auto utf16 = ui::toUtf16(text);
  for (const auto& match : hashtag->matches(utf16)) {
    caption.hashtags.push_back(ui::toUtf8(std::u16string_view(utf16).substr(match.range.location, match.range.length)));
  }
  caption.title = trimmed(hashtag->replacingMatches(text, ""));
  return caption;
}

// The page is closed here whether or not close() ran, since close() keeps the webView pointer.
ShortsFeedScreen::~ShortsFeedScreen() {
  if (webView) webView->close();
}

void ShortsFeedScreen::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // Outlets exist by now, so the container the page is pinned into can be found.
  loadShortsWebView();
  // The player's bottom sits 50 points up on a device with a notch and 10 points up otherwise.
  if (auto bottom = bottom_of_playerView.lock()) bottom->constant = hasNotch() ? -50 : -10;
  if (auto label = lbl_title.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-SemiBold", 14));
  if (auto label = lbl_subtitle.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 12));
  if (auto label = lbl_like.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 11));
  if (auto label = lbl_comments.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 11));
}

void ShortsFeedScreen::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  // Unmuting runs on every appearance as well as after every finished load; evaluate skips it when
  // there is no page yet.
  runUnmuteScript();
}

// Appends /shorts/ to the configured origin exactly as it is written.
std::string ShortsFeedScreen::shortsPageAddress() const { return videoSiteOrigin() + "/shorts/"; }

void ShortsFeedScreen::loadShortsWebView() {
  // Nothing is built after close(), so a late reload or repost cannot revive the screen.
  if (closed_) return;
  auto configuration = web::WebViewConfiguration::make();
  configuration->allowsInlineMediaPlayback = true;
  configuration->allowsAirPlayForMediaPlayback = true;
  // Only a subclass that answers true lets media start without a tap; otherwise the configuration
  // keeps its default requirement.
  if (playsWithoutUserAction()) configuration->mediaTypesRequiringUserActionForPlayback = web::kMediaTypesNone;
  // The screen registers for all four names; close() and the repost rebuild remove these
  // registrations again.
  auto self = std::dynamic_pointer_cast<web::ScriptMessageHandler>(shared());
  for (const char* name : {kNewShortDetected, kVideoUnmuted, kLikesDetected, kCommentsDetected}) {
    configuration->userContentController->add(self, name);
  }
  // Any earlier pointer is replaced here, and the repost flow closes the old view before calling
  // this.
  webView = web::WebView::make({}, configuration);
  // Named as the screen's field is, so the console can touch the page.
  webView->setOutletName("webView");
  webView->setTranslatesAutoresizingMaskIntoConstraints(false);
  webView->setNavigationDelegate(std::dynamic_pointer_cast<web::NavigationDelegate>(shared()));
  // Without a container the page is still made and loaded, but it is never added to a view.
  if (auto container = pageContainer()) {
    container->addSubview(webView);
    // Until the layout pass places it, the page fills its container.
    webView->setFrame(container->bounds());
    using Attribute = ui::LayoutConstraint::Attribute;
    // Pins one edge of the web view to the same edge of another view, with multiplier 1 and offset
    // 0.
    auto pin = [&](Attribute attribute, const std::shared_ptr<ui::View>& to) {
      return ui::LayoutConstraint::make(webView, attribute, ui::LayoutConstraint::Relation::Equal, to, attribute, 1, 0);
    };
    // Top and bottom follow the container while leading and trailing follow the root view, so the
    // page takes the screen's full width.
    auto root = view();
    ui::LayoutConstraint::activate({pin(Attribute::Top, container), pin(Attribute::Leading, root),
                                    pin(Attribute::Trailing, root), pin(Attribute::Bottom, container)});
  }
  // The reloader is made once per screen and kept across reposts; its closure holds the screen
  // weakly and declines to reload once the screen is closed or has no page.
  if (!offlineReload_) {
    std::weak_ptr<ShortsFeedScreen> weak = std::static_pointer_cast<ShortsFeedScreen>(shared());
    offlineReload_ = std::make_unique<OfflinePageReload>([weak] {
      auto self = weak.lock();
      return self && !self->closed_ && self->webView && OfflinePageReload::loadAgain(*self->webView);
    });
  }
  // An address that does not parse leaves the view empty and the reloader not started.
  if (auto url = foundation::URL::fromString(pageAddress())) {
    webView->load(foundation::URLRequest(*url, foundation::CachePolicy::useProtocolCachePolicy, kTimeout));
    // A new page (a repost) is the one to follow from now on, even before its start is told.
    offlineReload_->started();
  }
}

// Every script goes through here, so none is sent to a missing or closed page; each is looked up
// by name with bundledScript.
void ShortsFeedScreen::evaluate(const char* script, web::ScriptCompletion completion) {
  if (!webView || closed_) return;
  webView->evaluateJavaScript(web::bundledScript(script), std::move(completion));
}

// Each navigation event is passed to the reloader, which no longer exists after close().
void ShortsFeedScreen::didStartProvisionalNavigation(web::WebView&) {
  if (offlineReload_) offlineReload_->started();
}

void ShortsFeedScreen::didFailNavigation(web::WebView&, const core::Error& error) {
  if (offlineReload_) offlineReload_->failed(error);
}

void ShortsFeedScreen::didFailProvisionalNavigation(web::WebView&, const core::Error& error) {
  if (offlineReload_) offlineReload_->failed(error);
}

// The reloader is told first, even for a load without a URL, and such a load injects nothing.
void ShortsFeedScreen::didFinishNavigation(web::WebView& page) {
  if (offlineReload_) offlineReload_->finished();
  if (!page.url()) return;
  core::print("Loaded URL: " + page.url()->absoluteString());
  std::weak_ptr<ShortsFeedScreen> weak = std::static_pointer_cast<ShortsFeedScreen>(shared());
  // Injection waits a main-queue turn and is skipped if the screen is gone by then.
  core::onMain(weak, [](ShortsFeedScreen& self) { self.injectShortsScripts(); });
  // Only the first finished load hides the loader view; later loads leave it as they find it.
  if (!hasReloaded) {
    hasReloaded = true;
    if (auto loader = view_loader.lock()) loader->setHidden(true);
  }
}

// The scripts reach the page in this order: hiding, change observer, unmute, title, likes,
// comments. The like and comment reads log nothing.
void ShortsFeedScreen::injectShortsScripts() {
  evaluate(shorts_script::kHideWithTitle, [](const web::ScriptValue&, const core::OptionalError& error) {
    core::print(error ? "CSS Injection error: " + error->localizedDescription
                      : std::string("CSS injected successfully to hide elements while keeping title visible"));
  });
  evaluate(shorts_script::kChangeObserver, [](const web::ScriptValue&, const core::OptionalError& error) {
    core::print(error ? "MutationObserver error: " + error->localizedDescription
                      : std::string("MutationObserver started successfully"));
  });
  runUnmuteScript();
  evaluate(shorts_script::kTitle, [](const web::ScriptValue&, const core::OptionalError& error) {
    core::print(error ? "Error fetching title: " + error->localizedDescription
                      : std::string("JavaScript executed successfully for fetching title"));
  });
  evaluate(shorts_script::kLikeCount);
  evaluate(shorts_script::kCommentCount);
}

// Runs when the page reports ShortChanged: title, counts and sound are fetched again without
// running the hiding or observer scripts.
void ShortsFeedScreen::refreshShortMetadata() {
  evaluate(shorts_script::kTitle, [](const web::ScriptValue&, const core::OptionalError& error) {
    core::print(error ? "Error fetching title: " + error->localizedDescription
                      : std::string("JavaScript executed successfully for fetching title"));
  });
  evaluate(shorts_script::kLikeCount);
  evaluate(shorts_script::kCommentCount);
  runUnmuteScript();
}

// An empty hashtag string hides the subtitle; any other string shows it.
void ShortsFeedScreen::updateTitle(const std::string& title, const std::string& hashtags) {
  if (auto label = lbl_title.lock()) label->setText(title);
  if (auto label = lbl_subtitle.lock()) {
    label->setText(hashtags);
    label->setHidden(hashtags.empty());
  }
}

void ShortsFeedScreen::userContentControllerDidReceive(web::UserContentController&,
                                                       const web::ScriptMessage& message) {
  // Messages that arrive after close() are dropped.
  if (closed_) return;
  if (!isFromVideoSite(message.frameInfo)) {
    // A frame that posts twice a second would otherwise fill the log: one line per origin.
    const std::string from = (message.frameInfo.isMainFrame ? "" : "a sub-frame of ") + message.frameInfo.origin;
    // try_emplace adds a zero count only for a new origin, so the first message is logged and the
    // rest are only counted: three messages from one origin give one log line and a count of 2.
    auto [entry, first] = ignoredAfterFirst_.try_emplace(from, 0);
    if (first)
      core::print("Ignored page message \"" + message.name + "\" from " + from);
    else
      ++entry->second;
    return;
  }
  std::weak_ptr<ShortsFeedScreen> weak = std::static_pointer_cast<ShortsFeedScreen>(shared());
  // A body that is not text ends handling for every name except videoUnmuted, which does not read
  // it.
  auto text = message.body.asText();
  if (message.name == kNewShortDetected) {
    if (!text) return;
    // The observer's change signal fetches the new metadata instead of being shown as a caption.
    if (*text == "ShortChanged") {
      core::onMain(weak, [](ShortsFeedScreen& self) { self.refreshShortMetadata(); });
      return;
    }
    auto caption = splitCaption(*text);
    // The caption is split here, and the labels change in a later main-queue turn with the
    // hashtags joined by spaces.
    core::onMain(weak, [caption](ShortsFeedScreen& self) { self.updateTitle(caption.title, joined(caption.hashtags)); });
  } else if (message.name == kVideoUnmuted) {
    core::print("Video unmuted successfully");
    // Called directly, not through onMain; the base does nothing with it.
    videoUnmuted();
  } else if (message.name == kLikesDetected) {
    if (!text) return;
    core::print("Likes: " + *text);
    core::onMain(weak, [likes = *text](ShortsFeedScreen& self) {
      if (auto label = self.lbl_like.lock()) label->setText(likes);
    });
  } else if (message.name == kCommentsDetected) {
    if (!text) return;
    core::print("Comments: " + *text);
    core::onMain(weak, [comments = *text](ShortsFeedScreen& self) {
      if (auto label = self.lbl_comments.lock()) label->setText(comments);
    });
  }
}

void ShortsFeedScreen::action_share(ui::Control& sender) {
  // There is nothing to share until the page has a URL.
  if (!webView || !webView->url()) {
    core::print("Error: No URL loaded in WebView");
    return;
  }
  auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::any>{*webView->url()});
  // The sheet is anchored to the tapped control in case it is shown as a popover.
  sheet->popoverPresentationController().sourceView = sender.shared();
  sheet->popoverPresentationController().sourceRect = sender.bounds();
  present(sheet, true);
}

void ShortsFeedScreen::action_reload() {
  if (!webView) return;
  webView->reload();
  // The reloader follows the reloaded page from here on, before its start is reported.
  if (offlineReload_) offlineReload_->started();
}

void ShortsFeedScreen::close() {
  // Only the first call does anything.
  if (closed_) return;
  closed_ = true;
  // Remaining counts are logged, so an origin ignored three times prints "Ignored 2 more page
  // messages from …", and the map is then emptied.
  for (const auto& [from, count] : ignoredAfterFirst_)
    if (count > 0) core::print("Ignored " + std::to_string(count) + " more page messages from " + from);
  ignoredAfterFirst_.clear();
  // Dropping the reloader ends any further automatic reload.
  offlineReload_.reset();
  if (!webView) return;
  // Handlers and the delegate are removed before the page closes, so no later callback reaches the
  // screen.
  webView->configuration().userContentController->removeAllScriptMessageHandlers();
  webView->setNavigationDelegate({});
  webView->close();
  webView->removeFromSuperview();
}

}  // namespace lumora
