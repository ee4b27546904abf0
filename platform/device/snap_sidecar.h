#pragma once
// What a picture of the screen shows, for a machine to check it: every text, picture, self-drawn
// control and named container the eye can see, with where it sits in the picture. `snap FILE` writes it
// beside the PNG as FILE.json. Main thread only.
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace device {

struct SnapItem {
  std::string kind;       // "text", "image", "control" (drawn by itself) or "view" (a named container)
  std::string className;  // the view's class ("alert" for an alert's own texts)
  std::string outlet;
  std::string text;      // texts only: what shows (the placeholder of an empty field)
  ui::Rect frame;        // the part that shows, in screen points
  ui::Rect whole;        // the whole view, in screen points
  bool cut = false;      // texts only: the view shows less than the whole text (an ellipsis)
  double lineWidth = 0;  // texts only: the whole text on one line at its font, in points
  int missingGlyphs = 0; // texts only: characters no installed font can draw (drawn as boxes)
};

// The visible texts, image views with a picture, controls and named views of the displayed window,
// top screen and what sits over it (sheets, overlays). Views under an alert or a permission
// question are left out: the question's panel hides them.
std::vector<SnapItem> visibleSnapItems();

// The items as JSON, frames in picture pixels at `scale`, with the screen's name.
std::string snapItemsJson(const std::vector<SnapItem>& items, double scale);

}  // namespace device
