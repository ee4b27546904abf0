#pragma once
// The reverse tool. The first tap on save builds a copy whose picture runs backwards (the sound
// stays forward) in the temporary folder; every later tap adds that copy to the photo library
// (the change-based save). The copy is kept for those taps and goes when the screen ends; a
// reverse still running then is cancelled, and a save that ends after the user closed the screen
// says nothing. Main queue; exports and the photo library answer on their own queues.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/player.h"
#include "platform/av/time.h"
#include "platform/core/error.h"
#include "platform/foundation/url.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"
#include "video-editing/editor_services.h"

namespace lumora {

class RepeatVC : public ui::ViewController {
 public:
  static constexpr const char* kNibName = "RepeatVC";
  // One thirtieth of a second: the piece of picture that plays forwards within the reversed copy.
  static av::Time reverseSlice() { return av::Time(1, 30); }
  // The source ranges the reversed picture is made of, in the order they are laid down: slices
  // from the end of `range` backwards; a leading remainder shorter than a slice is left out.
  static std::vector<av::TimeRange> reverseSliceRanges(av::TimeRange range, av::Time slice = reverseSlice());
  // The same over [0, duration).
  static std::vector<av::TimeRange> reverseSliceRanges(av::Time duration, av::Time slice = reverseSlice());

  RepeatVC();
  std::string className() const override { return "RepeatVC"; }

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;

  void action_back();
  void action_save(ui::Button& sender) { saveTapped(sender); }
  void saveTapped(ui::Button& sender);

  void setupPlayer();
  void layoutPlayerLayer();
  // Calls `completion` once with the reversed file, or nothing. Early failures answer at once on
  // the calling queue; the export's result arrives on the main queue.
  void reverseVideo(const foundation::URL& url, std::function<void(std::optional<foundation::URL>)> completion);
  void handleReverseResult(const std::optional<foundation::URL>& url, const std::shared_ptr<ui::Button>& sender);
  void saveReversedVideo(photos::AuthorizationStatus status, const foundation::URL& url);
  void showSaveResult(bool success, const std::optional<core::Error>& error);

  // Whether this screen's reverse is still exporting (a save tapped meanwhile is ignored).
  bool isReversing() const { return reversing_; }

  std::weak_ptr<ui::Label> lbl_title;
  std::weak_ptr<ui::View> view_player;
  std::weak_ptr<ui::Button> btn_save;
  std::weak_ptr<ui::View> view_loader;

  std::optional<foundation::URL> videoURL;
  std::shared_ptr<av::Player> player;
  std::shared_ptr<av::PlayerLayer> playerLayer;
  std::optional<foundation::URL> reversVideoURL;

 private:
  void setLoaderHidden(bool hidden);
  bool reversing_ = false;
  // The reversed copy, removed with the screen (a save in flight holds the screen).
  std::shared_ptr<TemporaryExport> reversed_;
  // Why the last reverse's export failed, if it did. Main queue.
  std::optional<core::Error> reverseError_;
  ScreenExports exports_;
};

}  // namespace lumora
