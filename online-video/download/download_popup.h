#pragma once
// The download result toast: a banner that slides in from the top of the key window, turns green
// with "Saved successfully!" or red with "Saving failed! Try again." and slides away 0.8 s after
// hide. At most one banner is on screen. show() runs on the main queue; hide() may be called from
// any queue and does its work on the main queue.
#include <memory>

#include "online-video/download/download_view.h"

namespace lumora {

class DownloadPopup {
 public:
  static constexpr double kMargin = 30;
  static constexpr double kHeight = 80;
  static constexpr double kShownCenterY = 80;
  static constexpr double kSlideInDuration = 0.5;
  static constexpr double kBodyEntranceDuration = 0.3;
  static constexpr double kHideDelay = 0.8;
  static constexpr double kSlideOutDuration = 0.5;

  static DownloadPopup& shared();

  // The banner on screen, if any.
  std::shared_ptr<DownloadView> activeView() const { return activeView_.lock(); }

  void show();
  void hide(bool success);

 private:
  DownloadPopup() = default;
  std::weak_ptr<DownloadView> activeView_;
};

}  // namespace lumora
