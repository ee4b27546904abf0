#pragma once
// What every editing tool shares: the photo-library change that adds a video, the export
// completion, the editor banner toast, the preview's player layer and the fonts.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/export_session.h"
#include "platform/av/player.h"
#include "platform/core/dispatch.h"
#include "platform/core/run_loop.h"
#include "platform/components/toast.h"
#include "platform/foundation/url.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/font.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

// Adds the file as a new video asset. Only inside a photo-library change block.
void createVideoAssetRequest(const foundation::URL& fileURL);

// Calls `completion` once, on the calling queue: with `outputURL` when the session completed,
// with nothing for any other status. Writes no log.
void exportedURL(const std::shared_ptr<av::ExportSession>& session,
                 const std::function<void(std::optional<foundation::URL>)>& completion, const foundation::URL& outputURL);

// Whether the user has closed `screen` (it is no longer presented; a save in flight may still hold
// it). What its work ends in is then dropped without a word, and its exports go. Main queue.
bool isClosed(const ui::ViewController& screen);

// The change-based save of an export `screen` made: asks for photo-library access, then adds `file`
// as a new asset, holding the screen until the answers are in. `denied` gets any answer but
// authorized and `finished` the change's outcome, both on the main queue and only while the screen
// is open: once the user has closed it the save ends without a word. The file goes once the library
// holds its copy (removeExportAfterSave), or at the end when the screen was closed meanwhile.
void saveToPhotoLibrary(const std::shared_ptr<ui::ViewController>& screen, const foundation::URL& file,
                        std::function<void(photos::AuthorizationStatus)> denied,
                        std::function<void(bool, std::optional<core::Error>)> finished);

// After a save that a full disk refused, the export at `path` is removed, so it does not hold the
// space the user has to free; any other outcome keeps it. Any queue.
void removeExportWhenDiskFull(const std::string& path, const std::optional<core::Error>& error);

// After the save of an export that the tool makes anew for every save: once the library holds its
// copy (`saved`) the export is of no more use and goes, as it does when a full disk refused it; any
// other outcome keeps it. Any queue.
void removeExportAfterSave(const std::string& path, bool saved, const std::optional<core::Error>& error);

// Removes an export nobody will save any more: its screen was closed before it could. Any queue.
void discardExport(const foundation::URL& file);

// The exports a screen runs. They are cancelled when the screen ends (this member goes with it)
// or starts afresh, so a tool closed mid-export spends no more work on it; a cancelled export
// leaves no file, and one that finished just before finds its screen gone and is discarded.
// Main queue.
class ScreenExports {
 public:
  ScreenExports() = default;
  ~ScreenExports() { cancelAll(); }
  ScreenExports(const ScreenExports&) = delete;
  ScreenExports& operator=(const ScreenExports&) = delete;

  void add(const std::shared_ptr<av::ExportSession>& session);
  void cancelAll();

 private:
  // A running export is held by its own queue; one that ended is of no interest.
  std::vector<std::weak_ptr<av::ExportSession>> sessions_;
};

// Hands an export's end to the main queue: `fn(screen)` runs there while the screen lives; when it
// is gone by then, the file the export wrote (`written`, if any) is discarded. Any queue.
template <typename Screen, typename Fn>
void onMainOrDiscard(std::weak_ptr<Screen> screen, std::optional<foundation::URL> written, Fn fn) {
  core::DispatchQueue::main()->async(
      [screen = std::move(screen), written = std::move(written), fn = std::move(fn)]() mutable {
        auto self = screen.lock();
        if (!self) {
          if (written) discardExport(*written);
          return;
        }
        fn(*self);
      });
}

// An export that a screen keeps while the user may save it again. The file goes when its last
// holder lets it go: the screen when a new export replaces it or the screen closes, a save in
// flight once the library has answered. Any thread.
class TemporaryExport {
 public:
  static std::shared_ptr<TemporaryExport> make(foundation::URL url);
  explicit TemporaryExport(foundation::URL url) : url_(std::move(url)) {}
  ~TemporaryExport();
  TemporaryExport(const TemporaryExport&) = delete;
  TemporaryExport& operator=(const TemporaryExport&) = delete;

  const foundation::URL& url() const { return url_; }
  // Whether the file is still there (a full disk's refusal removes it).
  bool exists() const;

 private:
  foundation::URL url_;
};

// The output address `name` in the temporary folder, any file already there removed first (a
// failure to remove is ignored).
foundation::URL freshTemporaryOutput(const std::string& name);

// The editor banner toast: one-line title, empty subtitle, no icon, 1.2 s, a light haptic tap; a tap
// hides it. A failure's toast names its cause, as the platform states it, in the subtitle. Main queue.
inline constexpr double kEditorToastDuration = 1.2;
inline constexpr const char* kEditorToastAccessibilityMessage = "Alert: title, message";
void showEditorToast(const std::string& title, components::ToastPosition position,
                     const std::string& cause = "");

// The named face, else the system font of the same size.
ui::Font editorFont(const std::string& face, double size);

// The preview's layer lives in `view`'s layer as a sublayer that carries the player layer.
void addPlayerLayer(ui::View& view, const std::shared_ptr<av::PlayerLayer>& playerLayer);
// Sets the player layer's frame (and its carrier's) to `view`'s bounds.
void setPlayerLayerFrame(ui::View& view, const std::shared_ptr<av::PlayerLayer>& playerLayer);
// The player layer `view` shows, if any.
std::shared_ptr<av::PlayerLayer> playerLayerIn(const ui::View& view);

// The preview most tools build on load: player and layer made at once, then on a later turn of
// the main queue (while the screen lives) the layer goes into `view_player` with `gravity` and
// playback starts. Nothing without a picked movie.
template <class Screen>
void buildPreview(Screen& screen, av::VideoGravity gravity) {
  if (!screen.videoURL) return;
  screen.player = av::Player::make(*screen.videoURL);
  screen.playerLayer = av::PlayerLayer::make(screen.player);
  std::weak_ptr<Screen> weak = std::static_pointer_cast<Screen>(screen.shared());
  core::onMain(weak, [gravity](Screen& self) {
    auto host = self.view_player.lock();
    if (!host || !self.playerLayer) return;
    self.playerLayer->videoGravity = gravity;
    addPlayerLayer(*host, self.playerLayer);
    self.player->play();
  });
}

// Keeps the preview on `view_player` after a layout pass, on a later turn of the main queue.
template <class Screen>
void layoutPreviewLater(Screen& screen) {
  std::weak_ptr<Screen> weak = std::static_pointer_cast<Screen>(screen.shared());
  core::onMain(weak, [](Screen& self) {
    if (!self.playerLayer) return;
    if (auto host = self.view_player.lock()) setPlayerLayerFrame(*host, self.playerLayer);
  });
}

// Holds a screen from another queue. The hold is always given up on the main queue, so a screen
// never ends its life off the main thread.
template <typename T>
class MainHeld {
 public:
  explicit MainHeld(std::shared_ptr<T> screen) : screen_(std::move(screen)) {}
  MainHeld(const MainHeld&) = default;
  MainHeld(MainHeld&&) noexcept = default;
  MainHeld& operator=(const MainHeld&) = delete;
  MainHeld& operator=(MainHeld&&) = delete;
  ~MainHeld() {
    if (screen_ && !core::isMainThread()) core::DispatchQueue::main()->async([held = std::move(screen_)] {});
  }
  T* operator->() const { return screen_.get(); }
  T& operator*() const { return *screen_; }

 private:
  std::shared_ptr<T> screen_;
};

}  // namespace lumora
