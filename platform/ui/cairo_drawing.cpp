/*
 * Turns the toolkit's paths, pictures and attributed text into Cairo drawing. Pictures move both
 * ways between straight-alpha RGBA pixel buffers and Cairo's premultiplied ARGB32 surfaces. Text
 * is laid out by Pango: each run's attributes are merged over a base and become Pango attributes
 * over UTF-8 byte ranges, on a font map and context kept per thread and matched to the target's
 * transformation. text() draws and returns the laid-out size, and measure() and missingGlyphs()
 * run the same layout on a throwaway clipped surface, so measuring draws nothing and agrees with
 * drawing.
 */
#include "platform/ui/cairo_drawing.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/text_measurer.h"

namespace ui::draw {
namespace {

// Installed families tried after a named face; the first is installed by the project's setup.
constexpr const char* kSystemFamilies = "Inter,DejaVu Sans,sans-serif";

// Maps a system font's weight; Regular, and any value the switch does not name, falls through to
// normal.
PangoWeight pangoWeight(Font::Weight w) {
  switch (w) {
    case Font::Weight::Medium: return PANGO_WEIGHT_MEDIUM;
    case Font::Weight::Semibold: return PANGO_WEIGHT_SEMIBOLD;
    case Font::Weight::Bold: return PANGO_WEIGHT_BOLD;
    case Font::Weight::Regular: break;
  }
  return PANGO_WEIGHT_NORMAL;
}

// "ZalandoSans-SemiBold" → weight from the style after the dash.
PangoWeight weightOfFace(const std::string& name) {
  // The last dash splits the style, so "PlainSans-Semi-Bold" reads only "Bold"; a name without a
  // dash has no style and is normal weight.
  const auto dash = name.rfind('-');
  std::string style = dash == std::string::npos ? "" : name.substr(dash + 1);
  for (char& c : style) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Order matters: "semibold" and "extrabold" both contain "bold", so they are tested before the
  // plain bold case.
  if (style.find("semibold") != std::string::npos || style.find("demibold") != std::string::npos)
    return PANGO_WEIGHT_SEMIBOLD;
  if (style.find("extrabold") != std::string::npos || style.find("black") != std::string::npos)
    return PANGO_WEIGHT_ULTRABOLD;
  if (style.find("bold") != std::string::npos) return PANGO_WEIGHT_BOLD;
  if (style.find("medium") != std::string::npos) return PANGO_WEIGHT_MEDIUM;
  if (style.find("light") != std::string::npos) return PANGO_WEIGHT_LIGHT;
  return PANGO_WEIGHT_NORMAL;
}

PangoFontDescription* describe(const Font& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, familyFor(font).c_str());
  pango_font_description_set_weight(d, font.isSystemFont() ? pangoWeight(font.weight()) : weightOfFace(font.fontName()));
  // Absolute size is in device units times PANGO_SCALE, so a 17-point font becomes 17 × 1024;
  // sizes below 1 are raised to 1.
  pango_font_description_set_absolute_size(d, std::max(1.0, font.pointSize()) * PANGO_SCALE);
  return d;
}

// Scales a 0–1 channel to Pango's 16-bit range, clamping first: 0.5 gives lround(32767.5) = 32768,
// and 1.2 gives 65535.
guint16 u16(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

void addAttributes(PangoAttrList* list, const TextAttributes& a, guint start, guint end) {
  auto put = [&](PangoAttribute* attr) {
    attr->start_index = start;
    attr->end_index = end;
    pango_attr_list_insert(list, attr);
  };
  // A run with no font or colour still gets explicit attributes, the default font and black, so
  // nothing is left to Pango's own defaults.
  const Font font = a.font.value_or(TextMeasurer::defaultFont());
  PangoFontDescription* d = describe(font);
  put(pango_attr_font_desc_new(d));
  pango_font_description_free(d);
  const Color c = a.foregroundColor.value_or(Color::black());
  put(pango_attr_foreground_new(u16(c.r), u16(c.g), u16(c.b)));
  // Pango reads an alpha of 0 as "not set" and draws opaque, so a clear colour keeps the least alpha.
  if (c.a < 1) put(pango_attr_foreground_alpha_new(std::max<guint16>(1, u16(c.a))));
  if (a.underlineStyle && *a.underlineStyle != UnderlineStyle::none) {
    const PangoUnderline u = *a.underlineStyle == UnderlineStyle::double_ ? PANGO_UNDERLINE_DOUBLE
                             : *a.underlineStyle == UnderlineStyle::thick ? PANGO_UNDERLINE_SINGLE_LINE
                                                                          : PANGO_UNDERLINE_SINGLE;
    put(pango_attr_underline_new(u));
  }
}

// One Pango font map and context per thread: Pango's maps are not shared across threads.
struct ThreadPango {
  // The map is made before the constructor body runs, since the context is created from it; the
  // destructor releases the context first, then the map.
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = nullptr;
  ThreadPango() {
    context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Metrics unhinted, so a label looks the same at every scale.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // Grayscale antialiasing keeps glyph edges free of colour fringes, so drawn text does not
    // depend on the pixel layout of the target.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
  }
  ~ThreadPango() {
    g_object_unref(context);
    g_object_unref(map);
  }
};

// The thread's context, matched to `cr`'s transformation.
PangoContext* contextFor(cairo_t* cr) {
  // Built on a thread's first call and destroyed when that thread ends; the update matches the
  // context to this particular `cr` before every layout.
  thread_local ThreadPango pango;
  pango_cairo_update_context(cr, pango.context);
  return pango.context;
}

}  // namespace

void setColor(cairo_t* cr, Color c, double alpha) {
  // The given alpha multiplies the colour's own: a colour at 0.5 drawn with alpha 0.4 is painted
  // at 0.2.
  cairo_set_source_rgba(cr, c.r, c.g, c.b, std::clamp(c.a * alpha, 0.0, 1.0));
}

void roundedRect(cairo_t* cr, const Rect& rect, double radius) {
  const Rect r = rect.standardized();
  // The radius is capped at half the shorter side, so a 100×40 rect with radius 30 uses 20; zero
  // or negative gives a plain rectangle.
  const double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (rad <= 0) {
    cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    return;
  }
  // A new sub-path keeps the first arc from being joined by a line to any earlier current point;
  // the four corners run clockwise from the top right.
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.maxX() - rad, r.minY() + rad, rad, -M_PI / 2, 0);
  cairo_arc(cr, r.maxX() - rad, r.maxY() - rad, rad, 0, M_PI / 2);
  cairo_arc(cr, r.minX() + rad, r.maxY() - rad, rad, M_PI / 2, M_PI);
  cairo_arc(cr, r.minX() + rad, r.minY() + rad, rad, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void path(cairo_t* cr, const BezierPath& p) {
  // Tracks the end of the previous element, which a quadratic needs as its start; a Close leaves
  // it unchanged.
  Point current{};
  for (const auto& e : p.elements()) {
    switch (e.kind) {
      case BezierPath::Element::Kind::MoveTo: cairo_move_to(cr, e.p.x, e.p.y); break;
      case BezierPath::Element::Kind::LineTo: cairo_line_to(cr, e.p.x, e.p.y); break;
      case BezierPath::Element::Kind::QuadCurveTo: {
        // A quadratic as the cubic with the same shape.
        const Point a{current.x + 2.0 / 3 * (e.c1.x - current.x), current.y + 2.0 / 3 * (e.c1.y - current.y)};
        const Point b{e.p.x + 2.0 / 3 * (e.c1.x - e.p.x), e.p.y + 2.0 / 3 * (e.c1.y - e.p.y)};
        cairo_curve_to(cr, a.x, a.y, b.x, b.y, e.p.x, e.p.y);
        break;
      }
      case BezierPath::Element::Kind::CurveTo:
        cairo_curve_to(cr, e.c1.x, e.c1.y, e.c2.x, e.c2.y, e.p.x, e.p.y);
        break;
      case BezierPath::Element::Kind::Close: cairo_close_path(cr); break;
    }
    if (e.kind != BezierPath::Element::Kind::Close) current = e.p;
  }
}

cairo_surface_t* surfaceFrom(const PixelBuffer& px) {
  if (px.empty()) return nullptr;
  // Null also comes back when Cairo cannot create the surface, for example for a size it rejects.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px.width, px.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // The flush before writing and mark_dirty after are required whenever a surface's memory is
  // touched directly, so Cairo neither overwrites nor misses the new pixels.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < px.height; ++y) {
    // Rows are addressed by Cairo's stride, which can exceed width × 4.
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const uint8_t* src = px.at(0, y);
    for (int x = 0; x < px.width; ++x, src += 4) {
      const uint32_t a = src[3];
      // Premultiplies with rounding: red 255 at alpha 128 gives (32640 + 127) / 255 = 128; each
      // pixel is then packed as one 32-bit word with alpha in the top byte, as ARGB32 stores it in
      // native byte order.
      const uint32_t r = (src[0] * a + 127) / 255, g = (src[1] * a + 127) / 255, b = (src[2] * a + 127) / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

void readPixels(cairo_surface_t* s, PixelBuffer& out) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // The buffer is replaced only when its size differs, so a caller reusing one buffer per frame
  // keeps its storage.
  if (out.width != w || out.height != h) out = PixelBuffer(w, h);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    uint8_t* dst = out.at(0, y);
    for (int x = 0; x < w; ++x, dst += 4) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      // Opaque and fully clear pixels skip the division; a clear pixel has no recoverable colour
      // and comes out as all zeros.
      if (a == 255) {
        dst[0] = static_cast<uint8_t>(p >> 16);
        dst[1] = static_cast<uint8_t>(p >> 8);
        dst[2] = static_cast<uint8_t>(p);
        dst[3] = 255;
        continue;
      }
      if (a == 0) {
        dst[0] = dst[1] = dst[2] = dst[3] = 0;
        continue;
      }
      // Undoes premultiplication with rounding: 128 at alpha 128 gives (32640 + 64) / 128 = 255;
      // the min guards against channels that exceed their alpha.
      dst[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (((p >> 16) & 0xff) * 255 + a / 2) / a));
      dst[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (((p >> 8) & 0xff) * 255 + a / 2) / a));
      dst[2] = static_cast<uint8_t>(std::min<uint32_t>(255, ((p & 0xff) * 255 + a / 2) / a));
      dst[3] = static_cast<uint8_t>(a);
    }
  }
}

void picture(cairo_t* cr, const PixelBuffer& pixels, const Rect& rect, double alpha, std::optional<Color> tint) {
  const Rect r = rect.standardized();
  if (r.isEmpty()) return;
  cairo_surface_t* s = surfaceFrom(pixels);
  if (!s) return;
  cairo_save(cr);
  cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
  cairo_clip(cr);
  cairo_translate(cr, r.minX(), r.minY());
  // Maps the pixel grid onto the rect: 100×50 pixels into a 200×200 rect scale by 2 across and 4
  // down.
  cairo_scale(cr, r.width() / pixels.width, r.height() / pixels.height);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(s);
  // Padding keeps the edges of a stretched picture from fading out.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // With a tint the picture serves only as a mask: its alpha decides where the tint colour,
  // already weighted by `alpha`, is painted, and its own colours are ignored.
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  if (tint) {
    setColor(cr, *tint, alpha);
    cairo_mask(cr, pattern);
  } else {
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0, 1.0));
  }
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}

std::string familyFor(const Font& font) {
  if (font.isSystemFont()) return kSystemFamilies;
  // "ZalandoSans-SemiBold" → "Zalando Sans": the family is the part before the style, with a
  // blank before each inner capital.
  const std::string name = font.fontName();
  // With no dash, find gives npos and the whole name is the base; an empty name yields an empty
  // family and only the system list.
  const std::string base = name.substr(0, name.find('-'));
  std::string family;
  for (size_t i = 0; i < base.size(); ++i) {
    const bool upper = std::isupper(static_cast<unsigned char>(base[i]));
    // A blank goes in only where a capital follows a lowercase letter, so "PlainSans" becomes
    // "Plain Sans" while a run like "UISans" stays joined.
    if (i > 0 && upper && std::islower(static_cast<unsigned char>(base[i - 1]))) family += ' ';
    family += base[i];
  }
  return family.empty() ? kSystemFamilies : family + "," + kSystemFamilies;
}

namespace {

// A layout of the text with its runs' attributes, `base` filling what a run leaves out.
PangoLayout* layoutOf(cairo_t* cr, const AttributedString& text, const TextAttributes& base) {
  // The text is measured in UTF-16, so each run's range is sliced from the UTF-16 form and
  // converted to learn its length in UTF-8 bytes, the unit Pango attributes use.
  PangoLayout* layout = pango_layout_new(contextFor(cr));
  const std::string utf8 = text.string();
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));

  PangoAttrList* list = pango_attr_list_new();
  // Byte offsets accumulate run after run, so the runs are treated as consecutive and in order
  // from the start of the string.
  guint byte = 0;
  for (const auto& run : text.runs()) {
    const std::string part = toUtf8(std::u16string_view(text.utf16()).substr(run.range.location, run.range.length));
    TextAttributes a = base;
    a.merge(run.attributes);
    addAttributes(list, a, byte, byte + static_cast<guint>(part.size()));
    byte += static_cast<guint>(part.size());
  }
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);
  // The layout-wide font description covers any text no run attribute reaches.
  const Font baseFont = base.font.value_or(TextMeasurer::defaultFont());
  PangoFontDescription* d = describe(baseFont);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  return layout;
}

// A scratch context for measuring, drawing nothing.
template <typename Work>
auto withScratch(Work work) {
  // A 1×1 A8 surface with an empty clip gives the layout a real Cairo context while any drawing it
  // does touches no pixels.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  cairo_rectangle(cr, 0, 0, 0, 0);
  cairo_clip(cr);
  auto result = work(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return result;
}

}  // namespace

Size text(cairo_t* cr, const AttributedString& text, const TextAttributes& base, const TextBox& box) {
  // Empty text returns 0×0 before any layout is built.
  if (text.length() == 0) return {0, 0};
  PangoLayout* layout = layoutOf(cr, text, base);

  TextAlignment align = box.alignment;
  LineBreakMode mode = box.lineBreak;
  // The first character's paragraph style overrides the box's alignment; its line-break mode is
  // taken only when the box is not single-line, so a one-line box keeps its own mode.
  if (text.length() > 0)
    if (auto p = text.attributes(0).paragraphStyle) {
      align = p->alignment;
      if (box.maxLines != 1) mode = p->lineBreakMode;
    }
  const Rect r = box.rect.standardized();
  if (box.wrap && r.width() > 0) {
    // Only a wrapping box with a positive width gets a Pango width; otherwise the width stays
    // unset and the text is one unbroken line per paragraph.
    pango_layout_set_width(layout, static_cast<int>(r.width() * PANGO_SCALE));
    // Word wrapping with character fallback breaks inside a word only when the word alone is wider
    // than the box.
    pango_layout_set_wrap(layout, mode == LineBreakMode::ByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    if (mode == LineBreakMode::ByTruncatingTail) ellipsize = PANGO_ELLIPSIZE_END;
    if (mode == LineBreakMode::ByTruncatingHead) ellipsize = PANGO_ELLIPSIZE_START;
    if (mode == LineBreakMode::ByTruncatingMiddle) ellipsize = PANGO_ELLIPSIZE_MIDDLE;
    // Pango ellipsizes to one line unless told how many: with no limit nothing is cut.
    if (box.maxLines == 0) ellipsize = PANGO_ELLIPSIZE_NONE;
    if (box.maxLines > 0) {
      // A limited label truncates its last line even when it wraps words.
      if (ellipsize == PANGO_ELLIPSIZE_NONE && mode != LineBreakMode::ByClipping) ellipsize = PANGO_ELLIPSIZE_END;
      // A negative height tells Pango how many lines to keep before ellipsizing.
      pango_layout_set_height(layout, -box.maxLines);
      // A single line with no ellipsis loses its width, so it runs past the box and is cut by
      // whatever clip the caller set.
      if (box.maxLines == 1 && ellipsize == PANGO_ELLIPSIZE_NONE) pango_layout_set_width(layout, -1);
    }
    pango_layout_set_ellipsize(layout, ellipsize);
    switch (align) {
      case TextAlignment::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
      case TextAlignment::Right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
      case TextAlignment::Justified: pango_layout_set_justify(layout, TRUE); break;
      default: break;
    }
  }
  int w = 0, h = 0;
  pango_layout_get_size(layout, &w, &h);
  // The half-point slack keeps rounding error from dropping a line that nearly fits; the width
  // test excludes the unwrapped single line.
  if (box.fitHeight && box.wrap && r.width() > 0 && r.height() > 0 && h > (r.height() + 0.5) * PANGO_SCALE &&
      mode != LineBreakMode::ByClipping && pango_layout_get_width(layout) >= 0) {
    // Only whole lines that fit the height are shown (at least one), the last of them ellipsized.
    const int lines = pango_layout_get_line_count(layout);
    const double lineHeight = static_cast<double>(h) / PANGO_SCALE / std::max(1, lines);
    // Example: a 50-point box and four lines totalling 80 points give lineHeight 20 and fit =
    // floor(2.51) = 2; the small addition lets a box exactly three lines tall keep three despite
    // rounding.
    const int fit = std::max(1, static_cast<int>(std::floor(r.height() / lineHeight + 0.01)));
    if (fit < lines) {
      pango_layout_set_height(layout, -fit);
      if (pango_layout_get_ellipsize(layout) == PANGO_ELLIPSIZE_NONE) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      // Remeasured so the returned size and the vertical centring use the shortened layout.
      pango_layout_get_size(layout, &w, &h);
    }
  }
  const Size size{static_cast<double>(w) / PANGO_SCALE, static_cast<double>(h) / PANGO_SCALE};
  double y = r.minY();
  // Text taller than the box gets a negative offset, so it overflows evenly above and below.
  if (box.centreVertically) y += (r.height() - size.height) / 2;
  double x = r.minX();
  // Pango aligns only within a set width, so an unwrapped line in a wrapping box is shifted by
  // hand.
  if (pango_layout_get_width(layout) < 0 && box.wrap && r.width() > 0) {
    // One unwrapped line: place it by the alignment ourselves.
    if (align == TextAlignment::Center) x += (r.width() - size.width) / 2;
    if (align == TextAlignment::Right) x += r.width() - size.width;
  }
  cairo_save(cr);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
  // The size is the layout's own, in points, before any offset from centring or alignment.
  return size;
}

Size clippedText(cairo_t* cr, const Rect& clip, const AttributedString& t, const TextAttributes& base,
                 const TextBox& box) {
  // Save and restore drop the clip afterwards, so later drawing on `cr` is not cut by it.
  cairo_save(cr);
  cairo_rectangle(cr, clip.minX(), clip.minY(), clip.width(), clip.height());
  cairo_clip(cr);
  const Size s = text(cr, t, base, box);
  cairo_restore(cr);
  return s;
}

Size measure(const AttributedString& t, const TextAttributes& base, const TextBox& box) {
  // The same code path as drawing, so a measured size matches what text() would draw in that box.
  return withScratch([&](cairo_t* cr) { return text(cr, t, base, box); });
}

int missingGlyphs(const AttributedString& t, const TextAttributes& base) {
  // Empty text returns 0 without making a scratch surface.
  if (t.length() == 0) return 0;
  return withScratch([&](cairo_t* cr) {
    PangoLayout* layout = layoutOf(cr, t, base);
    const int missing = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    return missing;
  });
}

}  // namespace ui::draw

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its font patterns for the life of the process and never frees them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The suppressed leaks are expected: no table of them after the program's last line.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
