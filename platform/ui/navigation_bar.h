/*
 * Holds navigation bar styling as plain data. An appearance object carries title attributes,
 * background and shadow colours, button styles and back-indicator images. The bar keeps three
 * appearance slots plus tint, translucency and large-title settings. The slots hold shared
 * pointers, so one object set into several slots is shared, and changing it changes all of them.
 * The shown code only stores these values and never draws or reads them.
 */
#pragma once
// UINavigationBar and UINavigationBarAppearance: appearance objects are values held as set, shared
// between the standard, scroll-edge and compact slots when the caller passes one object to all
// three. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/attributed_string.h"
#include "platform/ui/color.h"
#include "platform/ui/view.h"

namespace ui {

class Image;

struct BarButtonItemStateAppearance {
  TextAttributes titleTextAttributes;
};

struct BarButtonItemAppearance {
  BarButtonItemStateAppearance normal;
  BarButtonItemStateAppearance highlighted;
  BarButtonItemStateAppearance disabled;
};

class NavigationBarAppearance {
 public:
  NavigationBarAppearance() = default;
  // Default leaves the background unset (nullopt) with a black shadow at 0.3 alpha. Opaque sets
  // the system background colour with the same shadow. Transparent sets both to the clear colour.
  void configureWithDefaultBackground() { backgroundColor = std::nullopt; shadowColor = Color::black().withAlphaComponent(0.3); }
  void configureWithOpaqueBackground() { backgroundColor = Color::systemBackground(); shadowColor = Color::black().withAlphaComponent(0.3); }
  void configureWithTransparentBackground() { backgroundColor = Color::clear(); shadowColor = Color::clear(); }

  TextAttributes titleTextAttributes;
  TextAttributes largeTitleTextAttributes;
  // nullopt means no background colour was chosen, which differs from the explicit clear colour
  // set by configureWithTransparentBackground.
  std::optional<Color> backgroundColor;
  std::optional<Color> shadowColor;
  BarButtonItemAppearance buttonAppearance;
  BarButtonItemAppearance backButtonAppearance;

  const std::shared_ptr<Image>& backIndicatorImage() const { return backIndicator_; }
  const std::shared_ptr<Image>& backIndicatorTransitionMaskImage() const { return backIndicatorMask_; }
  // Both images are replaced together, and passing null for either clears it.
  void setBackIndicatorImage(std::shared_ptr<Image> image, std::shared_ptr<Image> transitionMaskImage) {
    backIndicator_ = std::move(image);
    backIndicatorMask_ = std::move(transitionMaskImage);
  }

 private:
  std::shared_ptr<Image> backIndicator_;
  std::shared_ptr<Image> backIndicatorMask_;
};

class NavigationBar : public View {
 public:
  NavigationBar() = default;
  std::string className() const override { return "UINavigationBar"; }

  const std::shared_ptr<NavigationBarAppearance>& standardAppearance() const { return standard_; }
  void setStandardAppearance(std::shared_ptr<NavigationBarAppearance> a) {
    // Null is replaced by a fresh default appearance, so standardAppearance never returns null.
    // The scroll-edge and compact setters keep null as given.
    standard_ = a ? std::move(a) : std::make_shared<NavigationBarAppearance>();
  }
  const std::shared_ptr<NavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdge_; }
  void setScrollEdgeAppearance(std::shared_ptr<NavigationBarAppearance> a) { scrollEdge_ = std::move(a); }
  const std::shared_ptr<NavigationBarAppearance>& compactAppearance() const { return compact_; }
  void setCompactAppearance(std::shared_ptr<NavigationBarAppearance> a) { compact_ = std::move(a); }

  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color) { barTint_ = color; }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  bool prefersLargeTitles() const { return largeTitles_; }
  void setPrefersLargeTitles(bool large) { largeTitles_ = large; }

 private:
  std::shared_ptr<NavigationBarAppearance> standard_ = std::make_shared<NavigationBarAppearance>();
  std::shared_ptr<NavigationBarAppearance> scrollEdge_;
  std::shared_ptr<NavigationBarAppearance> compact_;
  std::optional<Color> barTint_;
  // Bars start translucent and without large titles.
  bool translucent_ = true;
  bool largeTitles_ = false;
};

}  // namespace ui
