/*
 * Shared helpers for the editing tools: photo-library saving of exports, removal of export files,
 * per-screen export tracking, temporary outputs, the editor toast, fonts and the preview's player
 * layer. A save runs saveToPhotoLibrary: authorization, then a change block that calls
 * createVideoAssetRequest, then removeExportAfterSave on the library's queue, and finally a hop to
 * the main queue through `answer`, which drops the reply and discards the file when the screen has
 * closed. The player layer is stored as the std::any contents of a carrier sublayer named
 * kPlayerLayerName. carrierOf finds that carrier, and addPlayerLayer, setPlayerLayerFrame and
 * playerLayerIn all rely on that name and type.
 */
#include "video-editing/editor_services.h"

#include <filesystem>
#include <system_error>

#include "app-shell/config/hide_current_toast.h"
#include "platform/foundation/file_manager.h"
#include "platform/photos/asset_change_request.h"
#include "platform/photos/saved_photos_album.h"
#include "platform/ui/haptics.h"
#include "platform/ui/layer.h"

namespace lumora {
namespace {

// carrierOf matches carriers by this name, so a carrier with any other name is never found.
constexpr const char* kPlayerLayerName = "AVPlayerLayer";

// Returns the first carrier that holds a player layer. With a null `playerLayer` any such carrier
// matches (playerLayerIn uses this); otherwise only the one holding that very pointer matches.
// Returns null when none does.
std::shared_ptr<ui::Layer> carrierOf(const ui::View& view, const std::shared_ptr<av::PlayerLayer>& playerLayer) {
  for (const auto& sub : view.layer()->sublayers()) {
    if (sub->name != kPlayerLayerName) continue;
    // The pointer form of any_cast yields null instead of throwing when the contents hold another
    // type, so a same-named layer with other contents is skipped.
    auto* held = std::any_cast<std::shared_ptr<av::PlayerLayer>>(&sub->contents);
    if (held && (!playerLayer || *held == playerLayer)) return sub;
  }
  return nullptr;
}

}  // namespace

// The returned request is dropped; making it inside the change block is what registers the new
// asset.
void createVideoAssetRequest(const foundation::URL& fileURL) {
  (void)photos::AssetChangeRequest::creationRequestForAssetFromVideo(fileURL);
}

void exportedURL(const std::shared_ptr<av::ExportSession>& session,
                 const std::function<void(std::optional<foundation::URL>)>& completion, const foundation::URL& outputURL) {
  // A null session is reported the same as a failed one.
  if (session && session->status() == av::ExportStatus::Completed)
    completion(outputURL);
  else
    completion(std::nullopt);
}

bool isClosed(const ui::ViewController& screen) { return !screen.isPresented(); }

void saveToPhotoLibrary(const std::shared_ptr<ui::ViewController>& screen, const foundation::URL& file,
                        std::function<void(photos::AuthorizationStatus)> denied,
                        std::function<void(bool, std::optional<core::Error>)> finished) {
  // Every callback copies `held`, so releases that happen on library queues still give the screen
  // up on the main queue.
  MainHeld<ui::ViewController> held(screen);
  // On the main queue, where the screen may be asked whether it is still open.
  auto answer = [held, file](std::function<void()> tell) {
    core::DispatchQueue::main()->async([held, file, tell = std::move(tell)] {
      // The file may already be gone through removeExportAfterSave; removing with an ignored
      // error_code tolerates that.
      if (isClosed(*held)) return discardExport(file);
      tell();
    });
  };
  photos::PhotoLibrary::requestAuthorization(
      [file, denied, finished, answer](photos::AuthorizationStatus status) {
        // Every status but Authorized is passed to `denied`; the file stays until a closed screen
        // discards it.
        if (status != photos::AuthorizationStatus::Authorized) {
          answer([denied, status] {
            if (denied) denied(status);
          });
          return;
        }
        photos::PhotoLibrary::shared().performChanges(
            [file] { createVideoAssetRequest(file); },
            [file, finished, answer](bool success, std::optional<core::Error> error) {
              // Runs on the library's queue before the hop, so the file is handled even if the
              // screen closes meanwhile.
              removeExportAfterSave(file.path(), success, error);
              answer([finished, success, error] {
                if (finished) finished(success, error);
              });
            });
      });
}

void discardExport(const foundation::URL& file) {
  // The error_code overload neither throws nor reports a missing file.
  std::error_code ignored;
  std::filesystem::remove(file.filesystemPath(), ignored);
}

void ScreenExports::add(const std::shared_ptr<av::ExportSession>& session) {
  // Pruning expired entries on each add keeps the list short; the weak pointers never extend a
  // session's life.
  std::erase_if(sessions_, [](const auto& weak) { return weak.expired(); });
  sessions_.push_back(session);
}

void ScreenExports::cancelAll() {
  // Only sessions still alive get cancelled; the list is then emptied either way.
  for (const auto& weak : sessions_)
    if (auto session = weak.lock()) session->cancelExport();
  sessions_.clear();
}

void removeExportWhenDiskFull(const std::string& path, const std::optional<core::Error>& error) {
  if (!error) return;
  // Both error domains are checked, so either way the platform reports a full disk counts.
  const bool full = (error->domain == photos::kPhotosErrorDomain && error->code == photos::kPhotosErrorNotEnoughSpace) ||
                    (error->domain == photos::kAssetsLibraryErrorDomain && error->code == photos::kAssetsLibraryWriteDiskSpace);
  if (!full) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void removeExportAfterSave(const std::string& path, bool saved, const std::optional<core::Error>& error) {
  // A failed save removes the file only when the disk was full; a successful one always removes
  // it.
  if (!saved) return removeExportWhenDiskFull(path, error);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::shared_ptr<TemporaryExport> TemporaryExport::make(foundation::URL url) {
  return std::make_shared<TemporaryExport>(std::move(url));
}

// The file goes with the last shared_ptr holder, whichever that is.
TemporaryExport::~TemporaryExport() { discardExport(url_); }

bool TemporaryExport::exists() const {
  std::error_code ignored;
  // A missing file or any error yields false.
  return std::filesystem::is_regular_file(url_.filesystemPath(), ignored);
}

foundation::URL freshTemporaryOutput(const std::string& name) {
  const foundation::URL output = foundation::FileManager::defaultManager().temporaryDirectory().appendingPathComponent(name);
  (void)foundation::FileManager::defaultManager().removeItem(output);
  return output;
}

void showEditorToast(const std::string& title, components::ToastPosition position, const std::string& cause) {
  // The tap closure hides whichever toast is current.
  auto toast = components::Toast::make(
      title, 1, cause, 1, nullptr, [] { hideCurrentToast(); }, position, kEditorToastDuration,
      kEditorToastAccessibilityMessage);
  ui::ImpactFeedbackGenerator(ui::ImpactFeedbackGenerator::Style::Light).impactOccurred();
  toast->show();
}

ui::Font editorFont(const std::string& face, double size) { return ui::Font::namedOrSystem(face, size); }

void addPlayerLayer(ui::View& view, const std::shared_ptr<av::PlayerLayer>& playerLayer) {
  // A new carrier is added on each call; calling twice leaves two carriers.
  auto carrier = std::make_shared<ui::Layer>();
  carrier->name = kPlayerLayerName;
  carrier->contents = playerLayer;
  view.layer()->addSublayer(carrier);
  // Sizes the layer at once, before any layout pass.
  setPlayerLayerFrame(view, playerLayer);
}

void setPlayerLayerFrame(ui::View& view, const std::shared_ptr<av::PlayerLayer>& playerLayer) {
  if (!playerLayer) return;
  const ui::Rect b = view.bounds();
  playerLayer->frame = {b.origin.x, b.origin.y, b.size.width, b.size.height};
  // The carrier is resized only when this exact player layer is found in it.
  if (auto carrier = carrierOf(view, playerLayer)) carrier->setFrame(b);
}

std::shared_ptr<av::PlayerLayer> playerLayerIn(const ui::View& view) {
  auto carrier = carrierOf(view, nullptr);
  // carrierOf returns only carriers whose contents hold this type, so the by-value cast does not
  // throw.
  return carrier ? std::any_cast<std::shared_ptr<av::PlayerLayer>>(carrier->contents) : nullptr;
}

}  // namespace lumora
