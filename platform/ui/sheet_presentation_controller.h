#pragma once
// UISheetPresentationController: the detents and grabber of a page sheet. The model keeps what was
// set and resolves a detent's height against the sheet's largest height. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class SheetDetent {
 public:
  enum class Kind { Medium, Large, Custom };
  // Given the largest height a sheet may take, the detent's height; nothing drops the detent.
  using Resolver = std::function<std::optional<double>(double maximumDetentValue)>;

  static SheetDetent medium() { return SheetDetent(Kind::Medium, "com.apple.UIKit.medium", nullptr); }
  static SheetDetent large() { return SheetDetent(Kind::Large, "com.apple.UIKit.large", nullptr); }
  static SheetDetent custom(std::string identifier, Resolver resolver) {
    return SheetDetent(Kind::Custom, std::move(identifier), std::move(resolver));
  }
  // A custom detent of a fixed height.
  static SheetDetent custom(double height) {
    return custom("custom", [height](double) { return std::optional<double>(height); });
  }

  Kind kind() const { return kind_; }
  const std::string& identifier() const { return identifier_; }
  // Medium is half the maximum, large the maximum; a custom height is capped at the maximum.
  std::optional<double> resolvedHeight(double maximumDetentValue) const;

 private:
  SheetDetent(Kind kind, std::string identifier, Resolver resolver)
      : kind_(kind), identifier_(std::move(identifier)), resolver_(std::move(resolver)) {}
  Kind kind_;
  std::string identifier_;
  Resolver resolver_;
};

class SheetPresentationController {
 public:
  // Detents, smallest first as the caller gives them; empty means large only.
  const std::vector<SheetDetent>& detents() const { return detents_; }
  void setDetents(std::vector<SheetDetent> detents) { detents_ = std::move(detents); }
  bool prefersGrabberVisible() const { return grabber_; }
  void setPrefersGrabberVisible(bool visible) { grabber_ = visible; }
  const std::optional<std::string>& selectedDetentIdentifier() const { return selected_; }
  void setSelectedDetentIdentifier(std::optional<std::string> id) { selected_ = std::move(id); }
  std::optional<double> preferredCornerRadius() const { return cornerRadius_; }
  void setPreferredCornerRadius(std::optional<double> r) { cornerRadius_ = r; }

  // The height the sheet takes: the selected detent, else the smallest one that resolves.
  double currentHeight(double maximumDetentValue) const;

 private:
  std::vector<SheetDetent> detents_;
  bool grabber_ = false;
  std::optional<std::string> selected_;
  std::optional<double> cornerRadius_;
};

}  // namespace ui
