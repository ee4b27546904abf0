// The asset catalog: named colours, the bundled font faces and the named images.
#include <cairo.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/graphics_context.h"
#include "platform/ui/icon_font.h"
#include "platform/ui/image.h"
#include "platform/ui/image_renderer.h"
#include "resources/resources.h"

namespace lumora {
namespace {

// The onboarding pages' pictures: a white sign on an accent disc inside a pale halo.
ui::ImagePtr onboardingPicture(ui::Color accent, const std::function<void(cairo_t*)>& sign) {
  ui::GraphicsImageRenderer renderer(ui::Size{180, 180}, ui::GraphicsImageRendererFormat{3, false});
  return renderer.image([&](ui::GraphicsContext& g) {
    g.fill(ui::Rect{0, 0, 180, 180}, ui::Color::clear());
    g.setFillColor(accent.withAlphaComponent(0.14));
    g.fillEllipse(ui::Rect{0, 0, 180, 180});
    g.setFillColor(accent);
    g.fillEllipse(ui::Rect{30, 30, 120, 120});
    cairo_t* cr = g.cairo();
    cairo_set_source_rgb(cr, 1, 1, 1);
    sign(cr);
  });
}

// An arrow down onto a tray.
void downloadSign(cairo_t* cr) {
  const double points[][2] = {{82, 58}, {98, 58}, {98, 88}, {112, 88}, {90, 112}, {68, 88}, {82, 88}};
  cairo_move_to(cr, points[0][0], points[0][1]);
  for (const auto& p : points) cairo_line_to(cr, p[0], p[1]);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_rectangle(cr, 64, 118, 52, 8);
  cairo_fill(cr);
}

// A play sign between two cut marks.
void editSign(cairo_t* cr) {
  cairo_move_to(cr, 80, 66);
  cairo_line_to(cr, 112, 90);
  cairo_line_to(cr, 80, 114);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_line_width(cr, 6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (double x : {62.0, 124.0}) {
    cairo_move_to(cr, x, 64);
    cairo_line_to(cr, x, 116);
  }
  cairo_stroke(cr);
}

// A short video's thumbnail: a dark gradient of a hue of its own under a play sign.
ui::ImagePtr shortThumbnail(int n) {
  ui::GraphicsImageRenderer renderer(ui::Size{108, 180}, ui::GraphicsImageRendererFormat{3, false});
  return renderer.image([n](ui::GraphicsContext& g) {
    cairo_t* cr = g.cairo();
    const double hue = std::fmod(n * 0.137, 1.0);
    const auto channel = [hue](double shift) { return 0.35 + 0.3 * std::cos(2 * M_PI * (hue + shift)); };
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, 0, 180);
    cairo_pattern_add_color_stop_rgb(fade, 0, channel(0), channel(1.0 / 3), channel(2.0 / 3));
    cairo_pattern_add_color_stop_rgb(fade, 1, channel(0) * 0.3, channel(1.0 / 3) * 0.3, channel(2.0 / 3) * 0.3);
    cairo_set_source(cr, fade);
    cairo_rectangle(cr, 0, 0, 108, 180);
    cairo_fill(cr);
    cairo_pattern_destroy(fade);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_move_to(cr, 44, 74);
    cairo_line_to(cr, 70, 90);
    cairo_line_to(cr, 44, 106);
    cairo_close_path(cr);
    cairo_fill(cr);
  });
}

}  // namespace

void registerAssetCatalog() {
  const ui::Color accent = ui::Color::rgb255(124, 77, 255);
  ui::Color::registerNamed("AccentColor", accent);
  ui::Image::registerNamed("onboarding_download", [accent] { return onboardingPicture(accent, downloadSign); });
  ui::Image::registerNamed("onboarding_edit", [accent] { return onboardingPicture(accent, editSign); });
  for (const char* face : {"ZalandoSans-Regular", "ZalandoSans-Medium", "ZalandoSans-SemiBold", "ZalandoSans-Bold"}) {
    ui::Font::registerFace(face);
  }
  // Named pictures come from the platform's icon font where it has them, else a plain tile.
  auto icon = [](const std::string& name, ui::Color fallback, ui::Size size) {
    ui::Image::registerNamed(name, [name, fallback, size] {
      if (auto drawn = ui::icons::picture(name, size)) return drawn;
      return ui::Image::filled(fallback, size, 3);
    });
  };
  icon("Placeholder", ui::Color::lightGray(), {160, 90});
  icon("placeholder", ui::Color::gray(), {40, 40});
  icon("circle_selected", accent, {24, 24});
  for (const char* logo : {"google", "youtube", "fb", "instagram", "twitter", "linkin", "whatsapp", "snapchat", "tiktok",
                           "reddit", "pinterest", "Quora", "github", "wiki"})
    icon(logo, ui::icons::badgeColour(logo), {40, 40});
  // The settings icons come from the platform's icon font.
  for (const char* setting : {"ic_permission", "ic_share", "ic_rate", "ic_privacy", "ic_terms", "ic_eula"})
    ui::Image::registerNamed(setting, [name = std::string(setting)] { return ui::icons::picture(name, {24, 24}); });
  for (int n = 1; n <= 32; ++n) ui::Image::registerNamed(std::to_string(n), [n] { return shortThumbnail(n); });
}

}  // namespace lumora
