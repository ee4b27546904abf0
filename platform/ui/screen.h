#pragma once
// UIScreen.main. The reference screen is 390 × 844 points at scale 3 with a notch (safe-area top
// 47, bottom 34); tests may switch to a 375 × 667 screen without a notch (top 20, bottom 0,
// scale 2). Windows take their size from the screen when made and read its safe area live.
// Main thread only.
#include "platform/ui/geometry.h"

namespace ui {

struct ScreenProfile {
  Size size;
  double scale = 1;
  EdgeInsets safeAreaInsets;

  static ScreenProfile notched() { return {{390, 844}, 3, {47, 0, 34, 0}}; }
  static ScreenProfile noNotch() { return {{375, 667}, 2, {20, 0, 0, 0}}; }
  bool operator==(const ScreenProfile&) const = default;
};

class Screen {
 public:
  static Screen& main();

  Rect bounds() const;
  double scale() const;
  double nativeScale() const { return scale(); }
  EdgeInsets safeAreaInsets() const;
  ScreenProfile profile() const;
  // Reset to the reference (notched) screen between tests.
  void setProfile(const ScreenProfile& profile);

 private:
  Screen() = default;
};

}  // namespace ui
