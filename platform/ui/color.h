#pragma once
// Colours as RGBA components in 0…1, compared by value. The system colours are the light-mode
// values. Named colours come from the asset catalog, which the app's resources fill at start-up.
#include <optional>
#include <string>

namespace ui {

struct Color {
  double r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(double red, double green, double blue, double alpha = 1) : r(red), g(green), b(blue), a(alpha) {}
  static constexpr Color white(double white, double alpha = 1) { return {white, white, white, alpha}; }
  // 0…255 components.
  static constexpr Color rgb255(int red, int green, int blue, double alpha = 1) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
  }

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
  static constexpr Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static constexpr Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 1, 0, 1}; }
  static constexpr Color orange() { return {1, 0.5, 0, 1}; }
  static constexpr Color label() { return {0, 0, 0, 1}; }
  static constexpr Color secondaryLabel() { return rgb255(60, 60, 67, 0.6); }
  static constexpr Color systemBackground() { return {1, 1, 1, 1}; }
  static constexpr Color systemGray() { return rgb255(142, 142, 147); }
  static constexpr Color systemGray2() { return rgb255(174, 174, 178); }
  static constexpr Color systemGray3() { return rgb255(199, 199, 204); }
  static constexpr Color systemGray4() { return rgb255(209, 209, 214); }
  static constexpr Color systemGray5() { return rgb255(229, 229, 234); }
  static constexpr Color systemGray6() { return rgb255(242, 242, 247); }
  static constexpr Color systemRed() { return rgb255(255, 59, 48); }
  static constexpr Color systemGreen() { return rgb255(52, 199, 89); }
  static constexpr Color systemBlue() { return rgb255(0, 122, 255); }
  static constexpr Color systemOrange() { return rgb255(255, 149, 0); }
  static constexpr Color systemYellow() { return rgb255(255, 204, 0); }

  constexpr Color withAlphaComponent(double alpha) const { return {r, g, b, alpha}; }
  // The layer model takes the same value.
  constexpr const Color& cgColor() const { return *this; }

  // A colour of the asset catalog; nothing when the catalog has no such name.
  static std::optional<Color> named(const std::string& name);
  // Asset catalog filling (resources at start-up; tests). Thread-safe.
  static void registerNamed(const std::string& name, Color color);
  static void unregisterNamed(const std::string& name);

  bool operator==(const Color&) const = default;
};

using CGColor = Color;

}  // namespace ui
