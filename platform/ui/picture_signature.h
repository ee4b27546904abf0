#pragma once
// A cheap fingerprint of what drawHierarchy would show for a view tree, so a live window redraws
// only when its picture changed: equal signatures draw the same picture, except for content that
// moves by itself (animated images, spinning indicators, video frames, web pages), which is
// reported as live instead. A view that draws itself counts its setNeedsDisplay calls. Main thread.
#include <cstdint>
#include <functional>

namespace ui {

class View;

struct PictureSignature {
  uint64_t hash = 0;
  bool live = false;  // something on screen changes with the clock alone
  bool moving = false;  // of that, an animation of a view or layer: it changes every frame
  bool operator==(const PictureSignature&) const = default;
};

PictureSignature pictureSignature(View& root);

// Views owned elsewhere whose picture changes by itself (a web page); the device registers it.
void setLiveViewTest(std::function<bool(View&)> test);

}  // namespace ui
