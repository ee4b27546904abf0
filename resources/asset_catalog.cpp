// The asset catalog: named colours and the bundled font faces.
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "resources/resources.h"

namespace lumora {

void registerAssetCatalog() {
  ui::Color::registerNamed("AccentColor", ui::Color::rgb255(124, 77, 255));
  for (const char* face : {"ZalandoSans-Regular", "ZalandoSans-Medium", "ZalandoSans-SemiBold", "ZalandoSans-Bold"}) {
    ui::Font::registerFace(face);
  }
}

}  // namespace lumora
