#pragma once
// The speed slider: a custom-drawn view with an integer value. It draws a rounded track bar, an
// optional marker at a "normal" value and a round thumb labelled with the playback factor the
// value stands for. Touches place the thumb, set the value and tell the delegate. Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/graphics_context.h"
#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace lumora {

class SwiftlySliderDelegate {
 public:
  virtual ~SwiftlySliderDelegate() = default;
  virtual void sliderValueChanged(int64_t value) = 0;
};

// The playback factor of a slider value, in single precision: v / 100 × 1.8 + 0.2.
float speedFactor(int64_t value);

class SwiftlySlider : public ui::View {
 public:
  enum class PickerDirection : int { horizontal = 0, vertical = 1 };
  static std::optional<PickerDirection> directionFromRaw(int raw);

  SwiftlySlider();
  explicit SwiftlySlider(const ui::Rect& frame);
  std::string className() const override { return "SwiftlySlider"; }

  std::weak_ptr<SwiftlySliderDelegate> delegate;
  PickerDirection direction = PickerDirection::horizontal;
  int64_t minValue = 0;
  int64_t maxValue = 20;
  int64_t normalValue = 0;
  ui::Color labelFontColor = ui::Color::white();
  ui::Color labelBackgroundColor;
  std::optional<ui::Font> labelFont;
  ui::Color bgColor = ui::Color::white();
  double bgCornerRadius = 30;
  ui::Color barColor;
  ui::ImagePtr sliderImage;
  ui::Point sliderImageOffset{0, 0};
  ui::Size sliderSize{0, 0};
  bool useNormalIndicator = false;
  ui::Color minTrackColor = ui::Color::systemBlue();
  ui::Color maxTrackColor = ui::Color::lightGray();

  int64_t value() const { return value_; }
  // Clamped to the range, then the thumb is placed and the view redrawn; the delegate is not told.
  void setValue(int64_t v);

  ui::ImagePtr image() const { return image_; }
  double currentSelectionX() const { return currentSelectionX_; }
  double currentSelectionY() const { return currentSelectionY_; }

  // (value − min) / (max − min); 0 when the range is empty or does not fit in 64 bits.
  double ratio(int64_t v) const;
  ui::ImagePtr makeTrackImage(ui::Size size) const;
  void updateSelectionFromValue();
  void updateValue(ui::Point at);

  void layoutSubviews() override;
  void draw(const ui::Rect& rect) override;
  void touchesBegan(const std::vector<ui::Touch>& touches) override;
  void touchesMoved(const std::vector<ui::Touch>& touches) override;
  void touchesEnded(const std::vector<ui::Touch>& touches) override;
  void touchesCancelled(const std::vector<ui::Touch>&) override {}

  // Read as the playback factor its thumb shows ("1.0x"); the thumb is where a finger takes hold of it.
  std::optional<std::string> accessibilityValue() const override;
  bool isAccessibilityAdjustable() const override { return true; }
  ui::Point accessibilityActivationPoint() const override;

  // Draws the view into a picture of its bounds (tests and the console's snapshot).
  ui::ImagePtr render(std::vector<ui::GraphicsContext::DrawnString>* strings = nullptr);

 private:
  void setUp();
  double thickness() const;
  double length() const;
  void touch(const std::vector<ui::Touch>& touches);

  int64_t value_ = 0;
  ui::ImagePtr image_;
  double currentSelectionX_ = 0;
  double currentSelectionY_ = 0;
};

}  // namespace lumora
