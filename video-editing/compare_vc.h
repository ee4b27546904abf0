#pragma once
// The compress tool: re-encodes the picked movie with the medium-quality preset under a
// file-length limit drawn from the source's data rate, writes "compressedVideo.mp4" in the
// temporary folder, adds it to the photo library (the change-based save) and closes one second
// after a successful save. The button's title is the progress display, and it stays disabled
// while a compression runs. Main queue; the export and the photo library answer on their own
// queues.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/av/player.h"
#include "platform/core/error.h"
#include "platform/foundation/url.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"
#include "video-editing/editor_services.h"

namespace lumora {

class CompareVC : public ui::ViewController {
 public:
  static constexpr const char* kNibName = "CompareVC";
  static constexpr const char* kExportFileName = "compressedVideo.mp4";
  static constexpr const char* kErrorDomain = "CompressionError";
  static constexpr std::chrono::seconds kDismissDelay{1};

  using Result = std::variant<foundation::URL, core::Error>;

  // Half the source's data rate, never under 500 000 b/s, over the whole duration, in bytes;
  // nothing (no limit) for a duration that is not a positive finite number or a limit past 64 bits.
  static std::optional<int64_t> fileLengthLimit(double durationSeconds, float estimatedDataRate);

  CompareVC();
  std::string className() const override { return "CompareVC"; }

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;

  void action_dismiss() { dismiss(true); }
  void action_comparse();
  void compressVideo(const foundation::URL& inputURL, std::function<void(Result)> completion);

  std::weak_ptr<ui::View> view_player;
  std::weak_ptr<ui::Button> btn_comprase;
  std::optional<foundation::URL> videoURL;
  std::shared_ptr<av::Player> player;
  std::shared_ptr<av::PlayerLayer> playerLayer;
  std::optional<foundation::URL> compressedVideoURL;

  // Whether a compression or its save is under way (a further tap is ignored until it ends).
  bool isCompressing() const { return busy_; }

 private:
  void setButton(const std::string& title, std::optional<bool> enabled = std::nullopt);
  bool busy_ = false;
  ScreenExports exports_;
};

}  // namespace lumora
