/*
 * Styles a navigation bar by installing one appearance object for its standard, scroll-edge and
 * compact states. setTitleAttributes starts from a fresh appearance, so it drops any back
 * indicator set earlier. setBackIndicator copies the current standard appearance, so title
 * attributes set before it are kept. The order therefore matters: set the title first, then the
 * back indicator.
 */
#include "foundation-kit/navigation_bar_extensions.h"

#include <memory>

#include "platform/ui/image.h"

namespace lumora {

void setTitleAttributes(ui::NavigationBar& bar, const ui::Font& font, ui::Color color) {
  auto appearance = std::make_shared<ui::NavigationBarAppearance>();
  appearance->titleTextAttributes.font = font;
  appearance->titleTextAttributes.foregroundColor = color;
  bar.setStandardAppearance(appearance);
  bar.setScrollEdgeAppearance(appearance);
  bar.setCompactAppearance(appearance);
}

void setBackIndicator(ui::NavigationBar& bar, const std::string& systemImageName, ui::Color tintColor) {
  const ui::ImagePtr image = ui::Image::systemName(systemImageName);
  // The bar hands out a copy of its appearance, as the platform does; the old object is untouched.
  auto appearance = std::make_shared<ui::NavigationBarAppearance>(*bar.standardAppearance());
  // The same image serves as both the indicator and its transition mask.
  appearance->setBackIndicatorImage(image, image);
  ui::TextAttributes clearTitle;
  clearTitle.foregroundColor = ui::Color::clear();
  appearance->backButtonAppearance.normal.titleTextAttributes = clearTitle;
  appearance->backButtonAppearance.highlighted.titleTextAttributes = clearTitle;
  bar.setStandardAppearance(appearance);
  bar.setScrollEdgeAppearance(appearance);
  bar.setCompactAppearance(appearance);
  bar.setTintColor(tintColor);
}

}  // namespace lumora
