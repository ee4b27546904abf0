/*
 * Drives the download sheet: it shows a video's title, thumbnail and quality rows, checks gallery
 * permission, downloads the first media file through its own URL session, and saves it to
 * Documents and then the photo library. The screen is the session's delegate, and a mutex-guarded
 * weak pointer to the current session lets callbacks from a replaced session be ignored. Every end
 * of a started transfer (a refused file, a transfer error, a failed copy or the library's answer)
 * goes through finishDownload on the main queue, which drops the session, closes the sheet and
 * runs the toast. Background work reaches the screen only through weak pointers, so a closed
 * screen is not kept alive.
 */
#include "online-video/download/download_vc.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app-shell/ads/show_native_ad.h"
#include "app-shell/config/shared_routines.h"
#include "foundation-kit/view_extensions.h"
#include "online-video/download/download_popup.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/data.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/uuid.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/haptics.h"
#include "platform/ui/image.h"
#include "video-editing/editor_services.h"

namespace lumora {
namespace {

// Only web addresses are fetched: anything else counts as an address that does not parse.
std::optional<foundation::URL> webURL(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto url = foundation::URL::fromString(*text);
  if (!url || !url->isRequestable()) return std::nullopt;
  return url;
}

void impact(ui::ImpactFeedbackGenerator::Style style) { ui::ImpactFeedbackGenerator(style).impactOccurred(); }

// Why a finished transfer is not saved, for the log; nothing when it is a video to save. A file
// that is no video is told by the type it was served as and its size (an error page, a sign-in
// page, nothing at all).
std::optional<std::string> refusalCause(const std::optional<foundation::HTTPURLResponse>& response,
                                        const std::filesystem::path& file) {
  // Checked in this order: a missing reply, then a status outside 2xx (a 404 gives "HTTP 404"),
  // then the file's content. A 2xx reply carrying a supported video yields nothing.
  if (!response) return std::string("no reply");
  const int status = response->statusCode();
  if (status < 200 || status >= 300) return "HTTP " + std::to_string(status);
  if (photos::PhotoLibrary::isSupportedVideo(file)) return std::nullopt;
  std::error_code ec;
  // The error_code overload keeps a missing file from throwing; such a file is reported as "no
  // file" instead of a size.
  const auto size = std::filesystem::file_size(file, ec);
  return "the file is not a video (" + response->value("Content-Type").value_or("no type") + ", " +
         (ec ? std::string("no file") : std::to_string(size) + " bytes") + ")";
}

}  // namespace

void DownloadVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto label = lbl_videoTitle.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-SemiBold", 15));
  for (const auto& weak : lbl_HD)
    if (auto label = weak.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 15));
  if (auto button = btn_download.lock()) button->titleLabel()->setFont(ui::Font::namedOrSystem("ZalandoSans-SemiBold", 19));
  if (auto label = lbl_process.lock()) {
    label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 12));
    // The progress labels stay hidden until startDownload shows them.
    label->setHidden(true);
  }
  if (auto label = lbl_count.lock()) {
    label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 14));
    label->setHidden(true);
  }
  configure();
  selectQuality(0);
  showNativeAd(native.lock(), shared(), objNative, 0);
}

void DownloadVC::configure() {
  // Without a video nothing is filled in. The thumbnail is fetched on a global queue, since
  // dataContentsOf returns the bytes synchronously, and it is set on main only if the screen still
  // exists.
  if (!video) return;
  std::weak_ptr<DownloadVC> weak = std::static_pointer_cast<DownloadVC>(shared());
  core::onMain(weak, [weak](DownloadVC& self) {
    if (!self.video) return;
    if (auto label = self.lbl_videoTitle.lock()) label->setText(self.video->title);
    // An unusable thumbnail address leaves the image as it is.
    auto address = webURL(self.video->thumbnail);
    if (!address) return;
    core::DispatchQueue::global()->async([weak, address = *address] {
      auto bytes = foundation::dataContentsOf(address);
      if (!bytes) return;
      auto image = ui::Image::fromData(*bytes);
      if (!image) return;
      core::onMain(weak, [image](DownloadVC& screen) {
        if (auto view = screen.img_videoThumb.lock()) view->setImage(image);
      });
    });
  });
}

void DownloadVC::selectQuality(int index) {
  const auto accent = accentColor();
  for (size_t row = 0; row < view_select.size(); ++row) {
    auto view = view_select[row].lock();
    // The index is compared with each row's position, so an out-of-range index such as -1 leaves
    // every row unselected, with a clear zero-width border.
    const bool chosen = static_cast<int>(row) == index;
    if (view) setBorder(*view, chosen ? accent : ui::Color::clear(), 13, chosen ? 1.3 : 0);
    // img_selectCircle may be shorter than view_select; rows beyond its end get only the border.
    if (row >= img_selectCircle.size()) continue;
    auto mark = img_selectCircle[row].lock();
    if (!mark) continue;
    if (chosen) {
      mark->setImage(ui::Image::named("circle_selected"));
    } else {
      auto circle = ui::Image::systemName("circle");
      // If the system circle image is missing, the mark is cleared rather than left showing an old
      // selection.
      mark->setImage(circle ? circle->withTintColor(ui::Color::systemGray(), ui::ImageRenderingMode::AlwaysOriginal)
                            : nullptr);
    }
  }
}

void DownloadVC::action_download() {
  std::weak_ptr<DownloadVC> weak = std::static_pointer_cast<DownloadVC>(shared());
  // The permission answer may arrive after the screen has closed; the weak pointer then drops it.
  manager->checkGalleryPermission([weak](bool granted) {
    auto self = weak.lock();
    if (!self) return;
    if (granted)
      self->startDownload();
    else
      self->presentGalleryAlert();
  });
}

void DownloadVC::presentGalleryAlert() {
  auto alert = std::make_shared<ui::AlertController>(
      "Gallery Access Needed", "Please allow access to your Photos in Settings to save videos.",
      ui::AlertController::Style::Alert);
  alert->addAction(std::make_shared<ui::AlertAction>("Cancel", ui::AlertAction::Style::Cancel));
  alert->addAction(std::make_shared<ui::AlertAction>("Open Settings", ui::AlertAction::Style::Default, [](ui::AlertAction&) {
    auto url = foundation::URL::fromString(ui::Application::openSettingsURLString);
    if (url && ui::Application::shared().canOpenURL(*url)) ui::Application::shared().open(*url);
  }));
  present(alert, true);
}

void DownloadVC::startDownload() {
  // Only the first media entry is downloaded. A missing video or an empty media list just logs,
  // and the labels stay hidden.
  if (!video || !video->medias || video->medias->empty()) {
    core::print("❌ Invalid video URL");
    return;
  }
  auto address = webURL(video->medias->front().url);
  // A non-web address returns silently, with no toast.
  if (!address) return;
  if (auto label = lbl_process.lock()) label->setHidden(false);
  if (auto label = lbl_count.lock()) {
    label->setHidden(false);
    // The percent label is blanked so that an earlier run's value is not shown before the first
    // progress callback.
    label->setText("");
  }
  beginDownload(*address);
}

void DownloadVC::beginDownload(const foundation::URL& url) {
  // A running session is cancelled before the new one is recorded, so only one transfer reports to
  // this screen.
  if (auto previous = videoDownloadSession()) previous->invalidateAndCancel();
  // The session keeps its delegate until it is invalidated, which clearSession arranges.
  auto delegate = std::dynamic_pointer_cast<foundation::URLSessionDelegate>(shared());
  auto session = foundation::URLSession::make(foundation::URLSessionConfiguration::defaultConfiguration(), delegate);
  {
    std::lock_guard lock(sessionMutex_);
    session_ = session;
  }
  session->downloadTask(foundation::URLRequest(url))->resume();
}

std::shared_ptr<foundation::URLSession> DownloadVC::videoDownloadSession() const {
  std::lock_guard lock(sessionMutex_);
  return session_.lock();
}

bool DownloadVC::isCurrentSession(const foundation::URLSession& session) const {
  std::lock_guard lock(sessionMutex_);
  // Compares by identity, so callbacks from a cancelled or replaced session no longer match and
  // are dropped.
  return session_.lock().get() == &session;
}

void DownloadVC::clearSession() {
  std::shared_ptr<foundation::URLSession> session;
  {
    std::lock_guard lock(sessionMutex_);
    session = session_.lock();
    session_.reset();
  }
  // Lets the session release this screen once its transfer is over.
  if (session) session->finishTasksAndInvalidate();
}

void DownloadVC::didWriteData(foundation::URLSession& session, foundation::URLSessionDownloadTask&, std::int64_t,
                              std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
  // An unknown total (zero or negative) shows no percentage. For example, 3 MB written of 12 MB
  // gives a fraction of 0.25, so the label reads "25%".
  if (totalBytesExpectedToWrite <= 0 || !isCurrentSession(session)) return;
  const float fraction = static_cast<float>(totalBytesWritten) / static_cast<float>(totalBytesExpectedToWrite);
  const int percent = static_cast<int>(fraction * 100);
  std::weak_ptr<DownloadVC> weak = std::static_pointer_cast<DownloadVC>(shared());
  core::onMain(weak, [percent](DownloadVC& self) {
    if (auto label = self.lbl_count.lock()) label->setText(std::to_string(percent) + "%");
    impact(ui::ImpactFeedbackGenerator::Style::Soft);
  });
}

void DownloadVC::didFinishDownloadingTo(foundation::URLSession& session, foundation::URLSessionDownloadTask& task,
                                        const foundation::URL& location) {
  // The file at location is copied synchronously in saveDownloadedFile, because the session's
  // temporary file may not outlive this call.
  if (!isCurrentSession(session)) return;
  std::weak_ptr<DownloadVC> weak = std::static_pointer_cast<DownloadVC>(shared());
  // An error page or a file that is not a video never reaches Documents or the library, and the
  // log says which it was.
  auto response = task.response();
  if (auto why = refusalCause(response, location.filesystemPath())) {
    core::DispatchQueue::main()->async([weak, why = *why] {
      core::print("Download failed: " + why);
      finishDownload(weak, false);
    });
    return;
  }
  saveDownloadedFile(location);
}

void DownloadVC::didCompleteWithError(foundation::URLSession& session, foundation::URLSessionTask&,
                                      const core::OptionalError& error) {
  // A completion without an error is the success path, which didFinishDownloadingTo already
  // handled.
  if (!error || !isCurrentSession(session)) return;
  // A failed transfer (network, a cut body, a stall, a full disk) must not leave the user waiting,
  // and the log says why.
  std::weak_ptr<DownloadVC> weak = std::static_pointer_cast<DownloadVC>(shared());
  const std::string why = error->localizedDescription;
  core::DispatchQueue::main()->async([weak, why] {
    core::print("Download failed: " + why);
    finishDownload(weak, false);
  });
}

void DownloadVC::saveDownloadedFile(const foundation::URL& location) {
  std::weak_ptr<DownloadVC> weak = std::static_pointer_cast<DownloadVC>(shared());
  auto documents = foundation::FileManager::defaultManager().documentsDirectory().filesystemPath();
  // Each save gets a fresh UUID name, so downloads do not overwrite each other; the remove below
  // matters only on a name clash.
  const std::string name = foundation::UUID().uuidString() + ".mp4";
  const std::filesystem::path destination = documents / name;
  // Written beside its name and renamed when complete, so Documents never holds half a file.
  const std::filesystem::path partial = documents / ("." + name + ".part");
  std::error_code ec;
  // A failure to create Documents is ignored here; the copy into it then fails and reports the
  // error.
  std::filesystem::create_directories(documents, ec);
  ec.clear();
  // Each step runs only if the previous one left ec clear: remove the old file, copy into the
  // hidden part file, then rename it.
  if (std::filesystem::exists(destination)) std::filesystem::remove(destination, ec);
  if (!ec) ec = foundation::copyFileContents(location.filesystemPath(), partial);
  if (!ec) std::filesystem::rename(partial, destination, ec);
  if (ec) {
    std::error_code ignored;
    // The part file is deleted whichever step failed, and any error from that delete is ignored.
    std::filesystem::remove(partial, ignored);
    const std::string message = ec.message();
    // A copy that fails (a full disk) ends as every other failed save does, so the user learns of it.
    core::DispatchQueue::main()->async([weak, message] {
      core::print("Failed to copy file to documents directory: " + message);
      finishDownload(weak, false);
    });
    return;
  }
  auto fileURL = foundation::URL::fileURL(destination);
  auto saved = [weak](bool success, std::optional<core::Error> error) {
    // A failure without an error object is logged as "Unknown error"; on success, why stays empty
    // and unused.
    const std::string why = success ? std::string() : error ? error->localizedDescription : "Unknown error";
    core::DispatchQueue::main()->async([weak, success, why] {
      // A refusal (a full disk) is named in the log, as the editing tools name theirs.
      if (!success) core::print("Failed to save video to Photos: " + why);
      finishDownload(weak, success);
    });
  };
  // The library receives the Documents copy, which this code does not delete afterwards.
  photos::PhotoLibrary::shared().performChanges([fileURL] { createVideoAssetRequest(fileURL); }, saved);
}

void DownloadVC::finishDownload(const std::weak_ptr<DownloadVC>& screen, bool success) {
  auto self = screen.lock();
  // The screen may already be gone; the toast still runs without it.
  if (self) self->clearSession();
  // On failure the banner is shown here as well as in showToastSequence; the second show is
  // ignored while this banner is still on screen.
  if (!success) DownloadPopup::shared().show();
  // The sheet closes first and the toast follows; when there is no sheet to close (it was
  // swiped away, or it is not presented any more) the toast runs at once, so it is always hidden.
  auto presenter = self && self->isPresented() ? self->presentingViewController() : nullptr;
  if (presenter) {
    presenter->dismiss(true, [success] { showToastSequence(success); });
  } else {
    showToastSequence(success);
  }
  // Success gets a medium tap here; both outcomes also get a light tap in showToastSequence.
  if (success) impact(ui::ImpactFeedbackGenerator::Style::Medium);
}

void DownloadVC::showToastSequence(bool success) {
  // show and hide are called back to back. hide defers its work to the main queue, so the banner
  // already exists when it is coloured.
  DownloadPopup::shared().show();
  impact(ui::ImpactFeedbackGenerator::Style::Light);
  DownloadPopup::shared().hide(success);
}

void DownloadVC::setNativeSlotHidden(bool hidden) {
  if (auto slot = native.lock()) slot->setHidden(hidden);
}

}  // namespace lumora
