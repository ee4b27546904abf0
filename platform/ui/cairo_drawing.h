#pragma once
// Cairo helpers shared by the drawing context and the view painter: paths, pictures and text.
// Text goes through Pango; the app's named faces ("ZalandoSans-SemiBold") map to the installed
// family of that name with its weight, and to the system face when that family is missing.
#include <cairo.h>

#include <optional>
#include <string>

#include "platform/ui/attributed_string.h"
#include "platform/ui/bezier_path.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paragraph_style.h"
#include "platform/ui/pixel_buffer.h"

namespace ui::draw {

void setColor(cairo_t* cr, Color c, double alpha = 1);
void roundedRect(cairo_t* cr, const Rect& r, double radius);
void path(cairo_t* cr, const BezierPath& p);

// A picture as a Cairo surface (premultiplied); the caller destroys it. Null when empty.
cairo_surface_t* surfaceFrom(const PixelBuffer& pixels);
// Straight RGBA out of an ARGB32 surface.
void readPixels(cairo_surface_t* surface, PixelBuffer& out);

// Draws the picture stretched over `rect`; with `tint`, only its shape, in that colour.
void picture(cairo_t* cr, const PixelBuffer& pixels, const Rect& rect, double alpha = 1,
             std::optional<Color> tint = std::nullopt);

// The Pango font description string's family list for a font.
std::string familyFor(const Font& font);

struct TextBox {
  Rect rect;
  int maxLines = 0;  // 0: no limit
  LineBreakMode lineBreak = LineBreakMode::ByTruncatingTail;
  TextAlignment alignment = TextAlignment::Natural;
  bool centreVertically = false;
  bool wrap = true;  // false: one line as long as the text (draw(at:))
  // A label's box: lines that do not fit its height are left out, the last shown one truncated.
  bool fitHeight = false;
};

// Lays the text out in the box and draws it; attributes missing in a run come from `base`.
// Returns the laid-out size in points.
Size text(cairo_t* cr, const AttributedString& text, const TextAttributes& base, const TextBox& box);
// The same, cut off outside `clip`.
Size clippedText(cairo_t* cr, const Rect& clip, const AttributedString& text, const TextAttributes& base,
                 const TextBox& box);
// The size `text` would take, drawing nothing.
Size measure(const AttributedString& text, const TextAttributes& base, const TextBox& box);
// How many characters of `text` no installed font has a glyph for: each would be drawn as a box.
int missingGlyphs(const AttributedString& text, const TextAttributes& base);

}  // namespace ui::draw
