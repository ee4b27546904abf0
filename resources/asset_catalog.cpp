// The asset catalog: named colours, the bundled font faces and the named images.
#include <cairo.h>

#include <functional>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/graphics_context.h"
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

}  // namespace

void registerAssetCatalog() {
  const ui::Color accent = ui::Color::rgb255(124, 77, 255);
  ui::Color::registerNamed("AccentColor", accent);
  ui::Image::registerNamed("onboarding_download", [accent] { return onboardingPicture(accent, downloadSign); });
  ui::Image::registerNamed("onboarding_edit", [accent] { return onboardingPicture(accent, editSign); });
  for (const char* face : {"ZalandoSans-Regular", "ZalandoSans-Medium", "ZalandoSans-SemiBold", "ZalandoSans-Bold"}) {
    ui::Font::registerFace(face);
  }
  // Pictures are plain tiles here: what the screens test is which image a view shows.
  auto tile = [](const std::string& name, ui::Color color, ui::Size size) {
    ui::Image::registerNamed(name, [color, size] { return ui::Image::filled(color, size, 3); });
  };
  tile("Placeholder", ui::Color::lightGray(), {160, 90});
  tile("placeholder", ui::Color::gray(), {40, 40});
  tile("circle_selected", ui::Color::rgb255(124, 77, 255), {24, 24});
  int shade = 0;
  for (const char* logo : {"google", "youtube", "fb", "instagram", "twitter", "linkin", "whatsapp", "snapchat", "tiktok",
                           "reddit", "pinterest", "Quora", "github", "wiki"}) {
    tile(logo, ui::Color::rgb255(40 + 12 * shade, 90, 200 - 10 * shade), {40, 40});
    ++shade;
  }
  for (int n = 1; n <= 32; ++n) tile(std::to_string(n), ui::Color::rgb255(20 + 7 * n, 60, 120), {108, 180});
}

}  // namespace lumora
