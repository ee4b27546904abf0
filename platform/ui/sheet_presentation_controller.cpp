/*
 * Resolves a sheet's detent heights against the largest height the sheet may take, and picks the
 * sheet's current height from its detents and the selected identifier.
 */
#include "platform/ui/sheet_presentation_controller.h"

#include <algorithm>
#include <cmath>

namespace ui {

std::optional<double> SheetDetent::resolvedHeight(double maximumDetentValue) const {
  switch (kind_) {
    case Kind::Medium:
      return maximumDetentValue / 2;
    case Kind::Large:
      return maximumDetentValue;
    case Kind::Custom:
      break;
  }
  // A custom detent with no resolver, or whose result is missing, not finite or negative, is
  // dropped; a larger result is cut to the maximum, so a maximum of 800 and a result of 900 give
  // 800.
  if (!resolver_) return std::nullopt;
  auto height = resolver_(maximumDetentValue);
  if (!height || !std::isfinite(*height) || *height < 0) return std::nullopt;
  return std::min(*height, maximumDetentValue);
}

double SheetPresentationController::currentHeight(double maximumDetentValue) const {
  if (detents_.empty()) return maximumDetentValue;
  std::optional<double> smallest;
  for (const auto& detent : detents_) {
    auto height = detent.resolvedHeight(maximumDetentValue);
    if (!height) continue;
    // A matching selection wins even after a smaller detent; without one the smallest resolved
    // height is used.
    if (selected_ && detent.identifier() == *selected_) return *height;
    if (!smallest || *height < *smallest) smallest = height;
  }
  return smallest.value_or(maximumDetentValue);
}

}  // namespace ui
