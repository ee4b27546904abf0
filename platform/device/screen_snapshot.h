#pragma once
// Pictures of the screen as the phone shows it: the displayed window's view tree (screens, sheets,
// overlays) drawn at the screen's size, with an alert drawn over a dimmed screen. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/snap_sidecar.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/image.h"

namespace device {

// The screen drawn at `scale` pixels a point (2 or 3; anything else gives the screen's own scale)
// into a surface kept between frames, so a steady redraw touches no fresh memory. The pixels are
// Cairo's opaque native-endian ARGB words and stay valid until the next drawing at that scale.
struct ScreenPixels {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes a row
  double scale = 0;
};
// The texts the picture draws itself (an alert's) are added to `items` when it is given.
const ScreenPixels& drawScreen(double scale = 0, std::vector<SnapItem>* items = nullptr);

// The same as a picture of its own (straight RGBA).
ui::ImagePtr snapScreen(double scale = 0, std::vector<SnapItem>* items = nullptr);

// The alert on top of the displayed window, drawn by the pictures over a dimmed screen (nothing
// when none), and the title of its action under `at` (screen points), as the pictures place them.
std::shared_ptr<ui::AlertController> alertShown();
std::optional<std::string> alertActionAt(ui::Point at);

// What still moves on the displayed window by itself: view animations that end (repeating ones
// never do), screens in a transition (push, pop, present, dismiss), lists still scrolling,
// transitions added to layers (a window's fade to a new root). Empty
// when the screen is still, else what moves ("2 animations, a screen transition"). Animated
// pictures and spinners go on for ever and do not count. Main thread only.
std::string screenMotion();

// Pages on screen are drawn as the browser last drew them. Asks every visible page for a fresh
// picture; `arrived()` holds once each has answered (or gone). Main thread only.
class PagePicturesRequest {
 public:
  static PagePicturesRequest forVisiblePages();
  bool arrived() const;

 private:
  std::vector<std::weak_ptr<ui::View>> asked_;
};

// The console's `snap [FILE]`: writes the PNG and answers one line (where it went, or the error).
// Without FILE the picture goes to snap-N.png in the working folder, N counting up; FILE.json beside
// it lists what the picture shows (see snap_sidecar.h).
std::string snapCommand(const std::vector<std::string>& args);

}  // namespace device
