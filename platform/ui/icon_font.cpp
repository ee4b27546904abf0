/*
 * Draws named pictures from one lazily built table that maps names to glyphs. Badge entries have
 * glyph 0 and use the name's initial on a colour hashed from the name. draw() looks up the entry
 * and chooses the badge path or the glyph path. Both paths go through centred(), which lays text
 * out with Pango on the caller's Cairo context. picture() wraps draw() in a fresh GraphicsContext
 * to produce an image. cairo_save and cairo_restore around each drawing keep the caller's colour
 * and path state.
 */
#include "platform/ui/icon_font.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/ui/cairo_drawing.h"
#include "platform/ui/graphics_context.h"

namespace ui::icons {
namespace {

constexpr const char* kIconFamily = "Material Icons";

struct Entry {
  Icon icon;
  std::optional<Color> backdrop;  // a plain picture behind a small glyph (placeholders)
};

// A plain glyph with no colour of its own, so the view's tint applies.
Entry glyph(char32_t g) { return {{g, std::nullopt, std::nullopt}, std::nullopt}; }
// System blue, replaced by the registered colour named AccentColor when one exists.
Entry accented(char32_t g) { return {{g, Color::systemBlue(), std::string("AccentColor")}, std::nullopt}; }
// A grey glyph on a systemGray5 backdrop that fills the whole rectangle.
Entry placeholder(char32_t g) { return {{g, Color::systemGray(), std::nullopt}, Color::systemGray5()}; }

// Every picture name the app shows: the system symbols it asks for, then its own assets.
const std::map<std::string, Entry>& table() {
  // Built once on first call; the initialisation of a function-local static is thread-safe.
  static const std::map<std::string, Entry> t = [] {
    std::map<std::string, Entry> m = {
        // System symbols (templates: they take the tint of the view that shows them).
        {"checkmark", glyph(U'\ue5ca')},
        {"checkmark.square.fill", glyph(U'\ue834')},
        {"chevron.backward", glyph(U'\ue2ea')},
        {"chevron.left", glyph(U'\ue2ea')},
        {"chevron.right", glyph(U'\ue5e1')},
        {"circle", glyph(U'\ue836')},
        {"circle.fill", glyph(U'\ue061')},
        {"square", glyph(U'\ue835')},
        {"pause.fill", glyph(U'\ue034')},
        {"play.fill", glyph(U'\ue037')},
        {"speaker.slash.fill", glyph(U'\ue04f')},
        {"speaker.wave.2.fill", glyph(U'\ue050')},
        {"xmark", glyph(U'\ue5cd')},
        {"xmark.circle.fill", glyph(U'\ue5c9')},
        {"arrow.left", glyph(U'\ue5c4')},
        {"square.and.arrow.up", glyph(U'\ue6b8')},
        {"gearshape", glyph(U'\ue8b8')},
        {"house", glyph(U'\ue88a')},
        {"house.fill", glyph(U'\ue88a')},
        {"magnifyingglass", glyph(U'\ue8b6')},
        {"star.fill", glyph(U'\ue838')},
        {"heart.fill", glyph(U'\ue87d')},
        {"photo", glyph(U'\ue410')},
        {"play.circle.fill", glyph(U'\ue038')},
        {"plus", glyph(U'\ue145')},
        {"trash", glyph(U'\ue872')},
        {"link", glyph(U'\ue157')},
        // The app's settings icons, in its accent colour.
        {"ic_permission", accented(U'\ue8e8')},
        {"ic_share", accented(U'\ue80d')},
        {"ic_rate", accented(U'\ue838')},
        {"ic_privacy", accented(U'\ue32a')},
        {"ic_terms", accented(U'\ue873')},
        {"ic_eula", accented(U'\ue90e')},
        {"circle_selected", accented(U'\ue837')},
        // Placeholders: a picture frame or a person on grey until the real picture comes.
        {"Placeholder", placeholder(U'\ue3f4')},
        {"placeholder", placeholder(U'\ue853')},
    };
    // Website logos: a badge with the site's initial.
    for (const char* site : {"google", "youtube", "fb", "instagram", "twitter", "linkin", "whatsapp", "snapchat",
                             "tiktok", "reddit", "pinterest", "Quora", "github", "wiki"})
      m[site] = glyph(0);
    return m;
  }();
  return t;
}

// Encodes the code point in one, two or three UTF-8 bytes by range. For example, U+00E9 becomes
// 0xC3 0xA9.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Lays out `text` in `family` at `size` points, centred on `centre`; false when a glyph is missing.
bool centred(cairo_t* cr, const std::string& text, const char* family, PangoWeight weight, double size, Point centre,
             bool byInk) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, family);
  pango_font_description_set_weight(d, weight);
  // The absolute size is given in Pango units and is at least one point.
  pango_font_description_set_absolute_size(d, std::max(1.0, size) * PANGO_SCALE);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  // A missing glyph draws nothing and returns false, so the caller can report failure.
  const bool known = pango_layout_get_unknown_glyphs_count(layout) == 0;
  if (known) {
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // The icon font draws each glyph in its em square: centre the line box. A letter centres by ink.
    const PangoRectangle& box = byInk ? ink : logical;
    const double w = box.width, h = box.height, x0 = box.x, y0 = box.y;
    // Subtracting the box's own offset puts its centre on `centre`. For example, a logical box 24
    // wide starting at x 0, centred at x 50, starts drawing at 38.
    cairo_move_to(cr, centre.x - w / 2 - x0, centre.y - h / 2 - y0);
    pango_cairo_show_layout(cr, layout);
  }
  g_object_unref(layout);
  return known;
}

}  // namespace

std::optional<Icon> find(const std::string& name) {
  const auto& t = table();
  if (auto it = t.find(name); it != t.end()) return it->second.icon;
  return std::nullopt;
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  // std::map iterates by key, so the names come back sorted.
  for (const auto& [name, entry] : table()) out.push_back(name);
  return out;
}

Color badgeColour(const std::string& name) {
  // FNV-1a: the same name gives the same colour on every run.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  // The hue comes from the hash modulo 360, in sixths. The code then converts it from HSL to RGB
  // with saturation 0.6 and lightness 0.42. For example, h % 360 = 200 gives hue 3.33 (case 3): c
  // = 0.504, x = 0.336 and m = 0.168, so RGB is (0.168, 0.504, 0.672).
  const double hue = (h % 360) / 60.0, s = 0.6, l = 0.42;
  const double c = (1 - std::fabs(2 * l - 1)) * s, x = c * (1 - std::fabs(std::fmod(hue, 2) - 1)), m = l - c / 2;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  return Color(r + m, g + m, b + m, 1);
}

bool draw(cairo_t* cr, const std::string& name, const Rect& rect, std::optional<Color> colour) {
  const auto& t = table();
  const auto it = t.find(name);
  // Standardising makes negative widths and heights positive before the emptiness test.
  const Rect r = rect.standardized();
  if (it == t.end() || r.isEmpty()) return false;
  const Entry& e = it->second;
  const double side = std::min(r.width(), r.height());
  const Point centre{r.midX(), r.midY()};
  cairo_save(cr);
  if (e.icon.glyph == 0) {
    // The badge is a square of the shorter side with corners rounded to 22 % of it. The initial is
    // 55 % of the side and centred by its ink.
    draw::roundedRect(cr, Rect(centre.x - side / 2, centre.y - side / 2, side, side), side * 0.22);
    draw::setColor(cr, badgeColour(name));
    cairo_fill(cr);
    std::string initial = name.substr(0, 1);
    initial[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(initial[0])));
    draw::setColor(cr, Color::white());
    centred(cr, initial, "Inter,DejaVu Sans,sans-serif", PANGO_WEIGHT_BOLD, side * 0.55, centre, true);
    cairo_restore(cr);
    // A badge reports success even when no font could render its initial.
    return true;
  }
  double size = side;
  if (e.backdrop) {
    cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    draw::setColor(cr, *e.backdrop);
    cairo_fill(cr);
    // Over a backdrop the glyph shrinks to 45 % of the shorter side.
    size = side * 0.45;
  }
  // The colour order is: the argument first, then a registered named colour, then the entry's
  // colour, then black.
  Color ink = colour.value_or(e.icon.colour.value_or(Color::black()));
  if (!colour && e.icon.namedColour)
    if (auto named = Color::named(*e.icon.namedColour)) ink = *named;
  draw::setColor(cr, ink);
  const bool drawn = centred(cr, utf8(e.icon.glyph), kIconFamily, PANGO_WEIGHT_NORMAL, size, centre, false);
  cairo_restore(cr);
  // A placeholder counts as drawn through its backdrop even when its glyph is missing.
  return drawn || e.backdrop;
}

ImagePtr picture(const std::string& name, Size size, double scale) {
  if (!find(name)) return nullptr;
  GraphicsContext g(size, scale);
  // The result of draw is ignored; the name has already been checked by find.
  draw(g.cairo(), name, Rect({0, 0}, size));
  return Image::withPixels(g.takePixels(), scale);
}

}  // namespace ui::icons
