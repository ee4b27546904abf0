/*
 * Runs the web editor screen. viewDidLoad builds a web view on the given address, with this screen
 * as its navigation, UI and script-message delegate, and sets up an offline reload that the
 * navigation callbacks feed. After each finished load the page gets a hiding script, chosen by
 * isBoost and isCrop, and the click interceptor. Video addresses then reach downloadVideo by three
 * routes: an intercepted click message, a navigation to an .mp4 address, and a response with a
 * video MIME type. A download is moved into the documents folder under documentsFileName and saved
 * through saveVideoToPhotos, which asks for access when needed; outcomes come back as alerts on
 * the main queue.
 */
#include "video-editing/edit_web_vc.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/uuid.h"
#include "platform/photos/asset_change_request.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "video-editing/editor_services.h"

namespace lumora {
namespace {

// Byte-wise and case-sensitive, so callers lowercase first. An end longer than the text gives
// false before any compare runs.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string lower(std::string text) {
  // Passed through unsigned char, so bytes above 127 reach tolower as 128–255, not as the negative
  // values it does not accept.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// The selector is spliced in as written, inside single quotes. Optional chaining makes a missing
// element a no-op, and the 'important' priority outranks the page's own rules.
std::string EditWebVC::hidingScript(const std::string& selector) {
  return "document.querySelector('" + selector + "')?.style.setProperty('display','none','important');";
}

std::string EditWebVC::boostHidingScript() {
  // Three statements, one per line, each hiding only the first element that matches its selector.
  return hidingScript("#header") + "\n" + hidingScript(".header") + "\n" + hidingScript(".ad.top");
}

const std::string& EditWebVC::clickInterceptor() {
  // The anchor's address is resolved against its document ("/dl/clip.mp4", "my clip.mp4"), as
  // the tap would have followed it. Frames of the page's own origin get the listener too.
  static const std::string script = R"JS((function () {
  var post = window.webkit.messageHandlers.downloadHandler;
  var listen = function (doc) {
    if (!doc || doc.__downloadLinksCaught) return;
    doc.__downloadLinksCaught = true;
    doc.addEventListener('click', function (event) {
      var node = event.target;
      while (node && node.tagName !== 'A' && node.tagName !== 'BUTTON') node = node.parentElement;
      if (!node) return;
      var raw = node.getAttribute('href');
      if (!raw) return;
      var href;
      try {
        href = new URL(raw, doc.baseURI).href;
      } catch (e) {
        return;
      }
      if (href.startsWith('blob:') || href.endsWith('.mp4') || href.endsWith('.mov')) {
        post.postMessage(href);
        event.preventDefault();
      }
    }, true);
  };
  var frame = function (element) {
    try {
      listen(element.contentDocument);
    } catch (e) {
      // A frame of another origin keeps its own clicks.
    }
  };
  listen(document);
  document.querySelectorAll('iframe').forEach(function (element) {
    frame(element);
    element.addEventListener('load', function () { frame(element); });
  });
})();)JS";
  // Built once and returned by reference on each finished load. The __downloadLinksCaught flag
  // stops a second run from adding a second listener to the same document. The listener runs in
  // the capture phase and walks up to the nearest anchor or button, so taps on inner elements
  // count. Only blob:, .mp4 and .mov addresses are posted, and their navigation is stopped.
  return script;
}

bool EditWebVC::isDownloadable(const foundation::URL& url) {
  const std::string scheme = lower(url.scheme());
  // The scheme is compared lowercased, so 'HTTPS' passes, and a host is required. A blob: address
  // posted by the interceptor fails here and ends in the unsupported URL alert.
  return (scheme == "http" || scheme == "https") && !url.host().empty();
}

std::string EditWebVC::documentsFileName(const foundation::URL& remote) {
  std::string name = remote.lastPathComponent();
  // A failed decode keeps the raw component. Example: 'my%20clip' decodes to 'my clip' and leaves
  // as 'my clip.mp4'; a decoded '..' or a name holding a slash is swapped for a UUID.
  if (auto decoded = foundation::percentDecode(name)) name = *decoded;
  // Whatever the address says, the file stays directly in the documents folder.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos || name.empty() || name == "." || name == "..")
    name = foundation::UUID().uuidString();
  // Checked after the UUID swap too, so a UUID name, which has no dot, ends in '.mp4'.
  if (std::filesystem::path(name).extension().empty()) name += ".mp4";
  return name;
}

EditWebVC::EditWebVC() { setNibName(kNibName); }

void EditWebVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // No address, or one without a scheme: the screen stays empty, with no web view and no offline
  // reload.
  if (!urlString) return;
  auto url = foundation::URL::fromString(*urlString);
  if (!url || url->scheme().empty()) return;
  // Kept lowercased to match message frames in userContentControllerDidReceive.
  pageHost_ = lower(url->host());
  auto configuration = web::WebViewConfiguration::make();
  auto self = std::static_pointer_cast<EditWebVC>(shared());
  // Receives the 'downloadHandler' messages that the click interceptor posts.
  configuration->userContentController->add(self, kMessageHandler);
  auto container = view_web.lock();
  webView = web::WebView::make(container ? container->bounds() : ui::Rect{}, configuration);
  // Named as the screen's field is, so the console can touch the page.
  webView->setOutletName("webView");
  webView->setNavigationDelegate(self);
  webView->setUIDelegate(self);
  webView->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
  if (container) container->addSubview(webView);
  // A 60-second timeout and the protocol's cache policy.
  webView->load(foundation::URLRequest(*url, foundation::CachePolicy::useProtocolCachePolicy, 60));
  std::weak_ptr<EditWebVC> weak = self;
  // The reload check reads the screen weakly and reports false once the screen or its web view is
  // gone.
  offlineReload_ = std::make_unique<OfflinePageReload>([weak] {
    auto screen = weak.lock();
    return screen && screen->webView && OfflinePageReload::loadAgain(*screen->webView);
  });
}

void EditWebVC::sction_back() {
  if (auto nav = navigationController()) nav->popViewController(true);
}

void EditWebVC::didStartProvisionalNavigation(web::WebView&) {
  // Start, both failures and finish are all passed on; offlineReload_ is null when viewDidLoad
  // returned early.
  if (offlineReload_) offlineReload_->started();
}

void EditWebVC::didFailNavigation(web::WebView&, const core::Error& error) {
  if (offlineReload_) offlineReload_->failed(error);
}

void EditWebVC::didFailProvisionalNavigation(web::WebView&, const core::Error& error) {
  if (offlineReload_) offlineReload_->failed(error);
}

void EditWebVC::didFinishNavigation(web::WebView& finished) {
  if (offlineReload_) offlineReload_->finished();
  if (webView) {
    // isBoost wins over isCrop; with neither set, '.sticky-wrapper' is hidden.
    const std::string hiding = isBoost ? boostHidingScript() : hidingScript(isCrop ? ".header" : ".sticky-wrapper");
    // A script error is only logged, and the page stays as it is.
    webView->evaluateJavaScript(hiding, [](const web::ScriptValue&, const core::OptionalError& error) {
      if (error) core::print("Error hiding element: " + error->localizedDescription);
    });
  }
  // The loading cover goes at the first finished load and is not shown again here.
  if (auto cover = view_loadaer.lock()) cover->setHidden(true);
  // Run on every finished load, because a newly loaded document carries no listener from the last
  // one.
  finished.evaluateJavaScript(clickInterceptor(), [](const web::ScriptValue&, const core::OptionalError& error) {
    if (error)
      core::print("JS Inject Error: " + error->localizedDescription);
    else
      core::print("✅ JS injected successfully");
  });
}

void EditWebVC::decidePolicyForNavigationAction(web::WebView&, const web::NavigationAction& action,
                                                std::function<void(web::NavigationActionPolicy)> decisionHandler) {
  const foundation::URL& url = action.request.url;
  // An empty address is let through unchecked.
  if (url.absoluteString().empty()) return decisionHandler(web::NavigationActionPolicy::Allow);
  // Matched case-insensitively on the whole address, so 'clip.MP4' matches but 'clip.mp4?x=1' does
  // not. A match is downloaded, and the web view stays on its current page.
  if (endsWith(lower(url.absoluteString()), ".mp4")) {
    downloadVideo(url);
    return decisionHandler(web::NavigationActionPolicy::Cancel);
  }
  decisionHandler(web::NavigationActionPolicy::Allow);
}

void EditWebVC::decidePolicyForNavigationResponse(web::WebView&, const web::NavigationResponse& response,
                                                  std::function<void(web::NavigationResponsePolicy)> decisionHandler) {
  // Non-HTTP responses, and responses missing an address or MIME type, are let through.
  if (!response.isHTTP || !response.url || !response.mimeType)
    return decisionHandler(web::NavigationResponsePolicy::Allow);
  // rfind at position 0 is a prefix test, so 'video/mp4' and 'video/quicktime' both match.
  if (response.mimeType->rfind("video/", 0) == 0) {
    downloadVideo(*response.url);
    return decisionHandler(web::NavigationResponsePolicy::Cancel);
  }
  decisionHandler(web::NavigationResponsePolicy::Allow);
}

void EditWebVC::runJavaScriptAlertPanel(web::WebView&, const std::string&, const web::FrameInfo&,
                                        std::function<void()> completionHandler) {
  // Page alerts are answered at once and never shown, so the page never waits on them.
  completionHandler();
}

void EditWebVC::userContentControllerDidReceive(web::UserContentController&, const web::ScriptMessage& message) {
  if (message.name != kMessageHandler) return;
  // Only the page this screen opened may ask for downloads, not a frame it embeds.
  if (!message.frameInfo.isMainFrame || lower(message.frameInfo.host) != pageHost_) return;
  auto text = message.body.asText();
  // A body that is not text is dropped.
  if (!text) return;
  auto url = foundation::URL::fromString(*text);
  // Text that does not parse, or has no scheme, is dropped. Anything else goes to downloadVideo,
  // which still refuses all but http and https.
  if (!url || url->scheme().empty()) return;
  core::print("Download URL: " + url->absoluteString());
  downloadVideo(*url);
}

void EditWebVC::showAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ui::AlertController>(title, message, ui::AlertController::Style::Alert);
  alert->addAction(std::make_shared<ui::AlertAction>("OK", ui::AlertAction::Style::Default));
  present(alert, true);
}

void EditWebVC::showAlertOnMain(const std::string& title, const std::string& message) {
  std::weak_ptr<EditWebVC> weak = std::static_pointer_cast<EditWebVC>(shared());
  core::onMain(weak, [title, message](EditWebVC& self) { self.showAlert(title, message); });
}

void EditWebVC::downloadVideo(const foundation::URL& from) {
  if (!isDownloadable(from)) {
    // The callers here run on the main thread, so this alert is shown directly, without a queue
    // hop.
    showAlert("Download Failed", "unsupported URL");
    return;
  }
  auto configuration = foundation::URLSessionConfiguration::defaultConfiguration();
  // Each request may take 60 s, and the whole download 120 s.
  configuration.timeoutIntervalForRequest = kRequestTimeout;
  configuration.timeoutIntervalForResource = kResourceTimeout;
  auto session = foundation::URLSession::make(configuration);
  std::weak_ptr<EditWebVC> weak = std::static_pointer_cast<EditWebVC>(shared());
  // The name is fixed before the download, so the callback needs only the weak screen and this
  // name.
  const std::string name = documentsFileName(from);
  auto task = session->downloadTask(foundation::URLRequest(from), [weak, name](const std::optional<foundation::URL>& location,
                                                                               const std::optional<foundation::HTTPURLResponse>&,
                                                                               const core::OptionalError& error) {
    // If the screen is gone by now, nothing is moved or saved.
    if (weak.expired()) return;
    // Only asked whether the screen lives: alerts reach it through the main queue.
    auto alert = [weak](std::string title, std::string message) {
      core::onMain(weak, [title, message](EditWebVC& self) { self.showAlert(title, message); });
    };
    if (error) return alert("Download Failed", error->localizedDescription);
    if (!location) return alert("Download Failed", "File could not be found.");
    auto& files = foundation::FileManager::defaultManager();
    // The same name downloaded twice replaces the first file.
    const foundation::URL destination = files.documentsDirectory().appendingPathComponent(name);
    std::error_code ec;
    // Only a plain file is replaced; a folder or link under that name stays and the move fails.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(destination.filesystemPath(), ec)))
      (void)files.removeItem(destination);
    if (auto moveError = files.moveItem(*location, destination))
      return alert("Error", "Unable to move file: " + moveError->localizedDescription);
    auto size = files.fileSize(destination);
    // An unreadable size or a zero-byte file is reported as empty; the file is left in the
    // documents folder.
    if (!size || *size == 0) return alert("Error", "Downloaded file is empty.");
    // The photo save starts on the main queue.
    core::onMain(weak, [destination](EditWebVC& self) { self.saveVideoToPhotos(destination); });
  });
  task->resume();
  // The session is made fresh for each download; finishTasksAndInvalidate lets this one task run,
  // then releases the session.
  session->finishTasksAndInvalidate();
}

void EditWebVC::performSave(const foundation::URL& url) {
  // Held across the library's answers. Both outcomes end in an alert, and the downloaded file
  // stays in the documents folder either way.
  MainHeld<EditWebVC> self(std::static_pointer_cast<EditWebVC>(shared()));
  photos::PhotoLibrary::shared().performChanges(
      [url] { photos::AssetCreationRequest::forAsset()->addResource(photos::AssetResourceType::Video, url); },
      [self](bool success, std::optional<core::Error> error) {
        core::DispatchQueue::main()->async([self, success, error] {
          if (success)
            self->showAlert("Success", "Video saved to Photos.");
          else
            self->showAlert("Error", "Failed to save video: " + (error ? error->localizedDescription : std::string("Unknown error")));
        });
      });
}

void EditWebVC::saveVideoToPhotos(const foundation::URL& url) {
  using S = photos::AuthorizationStatus;
  // Limited access is enough to save.
  switch (photos::PhotoLibrary::authorizationStatus()) {
    case S::Authorized:
    case S::Limited:
      return performSave(url);
    case S::Denied:
    case S::Restricted:
      // Denied and Restricted go straight to the alert, without asking again.
      return showAlertOnMain("Permission Denied", "Please allow photo library access to save videos.");
    case S::NotDetermined: {
      MainHeld<EditWebVC> self(std::static_pointer_cast<EditWebVC>(shared()));
      // Asked only when undetermined; the answer arrives off the main queue and is posted back to
      // it.
      photos::PhotoLibrary::requestAuthorization([self, url](S status) {
        core::DispatchQueue::main()->async([self, url, status] {
          if (status == S::Authorized || status == S::Limited)
            self->performSave(url);
          else
            self->showAlert("Permission Denied", "Please allow photo library access to save videos.");
        });
      });
      return;
    }
  }
}

}  // namespace lumora
