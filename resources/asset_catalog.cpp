// The asset catalog: named colours, the bundled font faces and the named images.
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/icon_font.h"
#include "platform/ui/image.h"
#include "resources/resources.h"

namespace lumora {

void registerAssetCatalog() {
  ui::Color::registerNamed("AccentColor", ui::Color::rgb255(124, 77, 255));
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
  // The settings icons come from the platform's icon font.
  for (const char* icon : {"ic_permission", "ic_share", "ic_rate", "ic_privacy", "ic_terms", "ic_eula"})
    ui::Image::registerNamed(icon, [name = std::string(icon)] { return ui::icons::picture(name, {24, 24}); });
  for (int n = 1; n <= 32; ++n) tile(std::to_string(n), ui::Color::rgb255(20 + 7 * n, 60, 120), {108, 180});
}

}  // namespace lumora
