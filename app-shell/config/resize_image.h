#pragma once
// The player's slider knob is drawn from a symbol image at a fixed size.
#include "platform/ui/image.h"

namespace lumora {

// A new image of width × height points with the source drawn into all of it (the aspect ratio is
// not kept). A missing source gives a transparent image of that size.
ui::ImagePtr resizeImage(const ui::ImagePtr& image, double width, double height);

}  // namespace lumora
