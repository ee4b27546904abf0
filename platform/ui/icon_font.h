#pragma once
// The pictures behind system symbols and the app's asset names, drawn from an open icon font
// (Material Icons, installed by scripts/install-deps.sh) through Pango by glyph: one table from a
// picture's name to its glyph, or to a badge (a website without a logo: its initial on a colour of
// its own, derived from the name). Safe on any thread; each thread draws with its own Pango context.
#include <cairo.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/image.h"

namespace ui::icons {

struct Icon {
  char32_t glyph = 0;            // 0: a badge with the name's initial
  std::optional<Color> colour;   // the picture's own colour; nothing: black, or the tint of a template
  std::optional<std::string> namedColour;  // an asset colour that wins over `colour` when registered
};

// The table's entry for a symbol or asset name; nothing for names it does not know.
std::optional<Icon> find(const std::string& name);

// Every name in the table.
std::vector<std::string> names();

// The badge colour of a name: a hue of its own, always dark enough for a white initial.
Color badgeColour(const std::string& name);

// Draws the named picture to fit `rect` (centred, aspect kept); `colour` overrides the entry's own
// (a template's tint). False, drawing nothing, when the name is not in the table or the font has
// no such glyph.
bool draw(cairo_t* cr, const std::string& name, const Rect& rect, std::optional<Color> colour = std::nullopt);

// The named picture as an image of `size` points at `scale` (for the asset catalog); nothing when
// the table has no such name.
ImagePtr picture(const std::string& name, Size size, double scale = 3);

}  // namespace ui::icons
