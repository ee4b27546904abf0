/*
 * Drives the re-save screen. On load it styles the save button, hides the loading cover and builds
 * the movie preview. Each layout pass queues a frame update for the player layer on the main
 * queue, and leaving the screen pauses playback. A save tap asks for photo library access and
 * creates a video asset from the picked file; then, on the main queue, it hides the cover, shows a
 * toast and closes, unless the screen was closed meanwhile. The photo library answers off the main
 * queue, so each UI change in those callbacks is posted back to it.
 */
#include "video-editing/clearity_vc.h"

#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/photos/photo_library.h"
#include "video-editing/editor_services.h"

namespace lumora {

ClearityVC::ClearityVC() { setNibName(kNibName); }

void ClearityVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto button = btn_save.lock()) button->titleLabel()->setFont(editorFont("ZalandoSans-Medium", 17));
  if (auto loader = view_loader.lock()) loader->setHidden(true);
  // The preview fills its host with aspect fill, so the movie's edges may be cropped rather than
  // letterboxed.
  buildPreview(*this, av::VideoGravity::ResizeAspectFill);
}

void ClearityVC::viewWillLayoutSubviews() {
  ui::ViewController::viewWillLayoutSubviews();
  // The frame is set on a later main-queue turn, after this layout pass has settled the host's
  // bounds; the strong copy keeps the screen alive until the block runs.
  auto self = std::dynamic_pointer_cast<ClearityVC>(shared());
  core::DispatchQueue::main()->async([self] {
    // No layer yet: the block does nothing, and a later layout pass tries again.
    if (!self->playerLayer) return;
    if (auto host = self->view_player.lock()) setPlayerLayerFrame(*host, self->playerLayer);
  });
}

void ClearityVC::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  if (player) player->pause();
}

void ClearityVC::action_save(ui::Button& sender) { saveVideo(sender); }

void ClearityVC::action_dismiss() { dismiss(true); }

void ClearityVC::saveVideo(ui::Button& sender) {
  // With no picked movie a tap does nothing, and the cover stays hidden.
  if (!videoURL) return;
  if (auto loader = view_loader.lock()) loader->setHidden(false);
  // The screen is held until the answers are in, as the request holds it.
  MainHeld<ClearityVC> self(std::dynamic_pointer_cast<ClearityVC>(shared()));
  // Held weakly, so a button torn down before the answer simply misses its title change.
  std::weak_ptr<ui::Button> button = std::dynamic_pointer_cast<ui::Button>(sender.shared());
  // Copied at tap time, so the request uses this file even if videoURL changes while permission is
  // pending.
  const foundation::URL file = *videoURL;
  photos::PhotoLibrary::requestAuthorization([self, button, file](photos::AuthorizationStatus status) {
    // Any answer other than Authorized, Limited included, takes this path: the cover is hidden,
    // the button title says so, and the screen stays open.
    if (status != photos::AuthorizationStatus::Authorized) {
      core::DispatchQueue::main()->async([self, button] {
        if (auto loader = self->view_loader.lock()) loader->setHidden(true);
        if (auto b = button.lock()) b->setTitle("Permission Denied", ui::ControlStates::kNormal);
      });
      return;
    }
    photos::PhotoLibrary::shared().performChanges(
        [file] { createVideoAssetRequest(file); },
        [self](bool success, std::optional<core::Error> error) {
          core::DispatchQueue::main()->async([self, success, error] {
            if (auto loader = self->view_loader.lock()) loader->setHidden(true);
            // Closed meanwhile: the user has left, and hears nothing more of it.
            if (isClosed(*self)) return;
            if (success) {
              showEditorToast("Video saved successfully!", components::ToastPosition::Top);
            } else {
              const std::string why = error ? error->localizedDescription : std::string("Unknown error");
              core::print("❌ Save failed: " + why);
              showEditorToast("Failed to save video", components::ToastPosition::Top, why);
            }
            // Success or failure, the screen closes right after its toast.
            self->dismiss(true);
          });
        });
  });
}

}  // namespace lumora
