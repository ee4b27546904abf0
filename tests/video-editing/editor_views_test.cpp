// The speed slider's arithmetic and drawing, and the dashed border view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/testing/task_environment.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/layer.h"
#include "resources/resources.h"
#include "video-editing/rectangular_dashed_view.h"
#include "video-editing/swiftly_slider.h"

namespace {

using lumora::SwiftlySlider;

class Recorder : public lumora::SwiftlySliderDelegate {
 public:
  void sliderValueChanged(int64_t value) override { values.push_back(value); }
  std::vector<int64_t> values;
};

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override { lumora::registerResources(); }
  std::shared_ptr<SwiftlySlider> make(ui::Rect frame = {{0, 0}, {300, 40}}, int64_t min = 0, int64_t max = 100) {
    auto slider = std::make_shared<SwiftlySlider>(frame);
    slider->minValue = min;
    slider->maxValue = max;
    slider->delegate = recorder;
    return slider;
  }
  static std::vector<ui::Touch> at(double x, double y) {
    ui::Touch t;
    t.locationInRoot = {x, y};
    return {t};
  }
  testing::TaskEnvironment env;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST(SpeedFactorTest, MappingIsComputedInSinglePrecision) {
  struct Case {
    int64_t value;
    float factor;
    const char* label;
  };
  for (const Case& c : {Case{0, 0.2f, "0.2x"}, Case{25, 0.65f, "0.6x"}, Case{44, 0.992f, "1.0x"}, Case{50, 1.1f, "1.1x"},
                        Case{53, 1.154f, "1.2x"}, Case{75, 1.55f, "1.5x"}, Case{100, 2.0f, "2.0x"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_FLOAT_EQ(lumora::speedFactor(c.value), c.factor);
    char text[16];
    std::snprintf(text, sizeof text, "%.1fx", static_cast<double>(lumora::speedFactor(c.value)));
    EXPECT_STREQ(text, c.label);
  }
}

TEST_F(SliderTest, ValueWritesClampAndTouchesMapThePositionOntoTheRange) {
  auto slider = make();
  EXPECT_EQ(slider->value(), 0);  // the minimum at creation; later range changes do not move it
  slider->minValue = 10;
  EXPECT_EQ(slider->value(), 0);
  slider->minValue = 0;
  struct Write {
    int64_t written, stored;
  };
  for (const Write& w : {Write{150, 100}, Write{-5, 0}, Write{42, 42}, Write{100, 100}}) {
    slider->setValue(w.written);
    EXPECT_EQ(slider->value(), w.stored) << w.written;
  }
  EXPECT_TRUE(recorder->values.empty());  // writes never tell the delegate

  struct Touch {
    double x;
    int64_t value;
  };
  // A 300 × 40 slider: the thumb's centre runs from 20 to 280.
  for (const Touch& t : {Touch{160, 53}, Touch{20, 0}, Touch{5, 0}, Touch{280, 100}, Touch{400, 100}, Touch{150, 50}}) {
    recorder->values.clear();
    slider->touchesBegan(at(t.x, 20));
    EXPECT_EQ(slider->value(), t.value) << t.x;
    EXPECT_EQ(recorder->values, std::vector<int64_t>{t.value}) << t.x;
  }
  // Ending at the last move's point reports the value again; a cancel reports nothing.
  recorder->values.clear();
  slider->touchesMoved(at(160, 20));
  slider->touchesEnded(at(160, 20));
  slider->touchesMoved(at(200, 20));
  slider->touchesCancelled(at(60, 20));
  EXPECT_EQ(recorder->values, (std::vector<int64_t>{53, 53, 69}));
  EXPECT_EQ(slider->value(), 69);
  EXPECT_DOUBLE_EQ(slider->currentSelectionX(), 200);

  auto vertical = make({{0, 0}, {40, 300}});
  vertical->direction = SwiftlySlider::PickerDirection::vertical;
  vertical->touchesBegan(at(20, 160));
  EXPECT_EQ(vertical->value(), 53);
  EXPECT_EQ(SwiftlySlider::directionFromRaw(1), SwiftlySlider::PickerDirection::vertical);
  EXPECT_FALSE(SwiftlySlider::directionFromRaw(2));
}

// The console prints the slider by the factor it reads and puts a finger on its thumb.
TEST_F(SliderTest, ReadsItsFactorAndIsTakenByItsThumb) {
  auto slider = make();
  EXPECT_TRUE(slider->isAccessibilityAdjustable());
  slider->setValue(25);
  EXPECT_EQ(slider->accessibilityValue(), "0.6x");
  EXPECT_DOUBLE_EQ(slider->accessibilityActivationPoint().x, 85);  // 20 + 260 × 0.25
  EXPECT_DOUBLE_EQ(slider->accessibilityActivationPoint().y, 20);
  slider->touchesBegan(at(200, 20));
  EXPECT_EQ(slider->accessibilityValue(), "1.4x");
  EXPECT_DOUBLE_EQ(slider->accessibilityActivationPoint().x, 200);
}

TEST_F(SliderTest, DegenerateRangesAndTracksAreGuarded) {
  // An empty range places the thumb at the start and a touch gives the one value there is.
  auto empty = make({{0, 0}, {300, 40}}, 7, 7);
  empty->setValue(7);
  EXPECT_EQ(empty->ratio(7), 0);
  empty->layoutSubviews();
  EXPECT_DOUBLE_EQ(empty->currentSelectionX(), 20);
  empty->touchesBegan(at(250, 20));
  EXPECT_EQ(empty->value(), 7);

  // A track no longer than the thumb leaves no room: touches change nothing and tell nobody.
  for (ui::Rect frame : {ui::Rect{{0, 0}, {40, 40}}, ui::Rect{{0, 0}, {30, 40}}}) {
    auto tiny = make(frame);
    recorder->values.clear();
    tiny->touchesBegan(at(35, 20));
    EXPECT_EQ(tiny->value(), 0);
    EXPECT_TRUE(recorder->values.empty());
  }

  // A range wider than 64 bits can hold, and a point that is not a number.
  auto huge = make({{0, 0}, {300, 40}}, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(huge->ratio(0), 0);
  recorder->values.clear();
  huge->touchesBegan(at(160, 20));
  EXPECT_TRUE(recorder->values.empty());
  auto normal = make();
  normal->touchesBegan(at(std::nan(""), 20));
  EXPECT_TRUE(recorder->values.empty());
  EXPECT_EQ(normal->value(), 0);
}

TEST_F(SliderTest, DrawsTheBarTheThumbAndItsFactorLabel) {
  auto slider = make();
  slider->bgColor = ui::Color::lightGray();
  slider->barColor = ui::Color::red();
  slider->labelBackgroundColor = ui::Color::blue();
  slider->setValue(50);
  ASSERT_TRUE(slider->image());
  EXPECT_EQ(slider->image()->size(), (ui::Size{300, 40}));
  // The bar is a fifth of the thickness, centred; above and below it stays clear.
  EXPECT_EQ(slider->image()->pixelColor(150 * 3, 20 * 3).a, 1);
  EXPECT_EQ(slider->image()->pixelColor(150 * 3, 5 * 3).a, 0);

  std::vector<ui::GraphicsContext::DrawnString> strings;
  auto picture = slider->render(&strings);
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0].text, "1.1x");
  EXPECT_NEAR(strings[0].rect.origin.x + strings[0].rect.size.width / 2, 150, 1);
  // The round thumb is centred on its value; the marker is off with useNormalIndicator false.
  EXPECT_EQ(picture->pixelColor(150, 2), ui::Color::blue());
  EXPECT_EQ(picture->pixelColor(150 + 22, 20), ui::Color::red());
  slider->useNormalIndicator = true;
  slider->normalValue = 0;
  slider->setValue(100);
  auto marked = slider->render();
  EXPECT_EQ(marked->pixelColor(20, 14), ui::Color::red());  // the marker's tip over the bar at the normal value
}

TEST(DashedViewTest, OneOutlineLayerFollowsTheCornerRadius) {
  testing::TaskEnvironment env;
  auto view = std::make_shared<lumora::RectangularDashedView>(ui::Rect{{0, 0}, {200, 100}});
  view->layoutSubviews();
  ASSERT_TRUE(view->dashBorder());
  EXPECT_EQ(view->dashBorder()->lineWidth, 0);  // nothing visible with the initial values
  EXPECT_EQ(view->dashBorder()->strokeColor, ui::Color::clear());

  view->setCorner_Radius(12);
  EXPECT_EQ(view->layer()->cornerRadius(), 12);
  EXPECT_TRUE(view->layer()->masksToBounds());
  view->dashWidth = 2;
  view->dashColor = ui::Color::red();
  view->dashLength = 6;
  view->betweenDashesSpace = 3;
  for (int pass = 0; pass < 3; ++pass) view->layoutSubviews();
  size_t outlines = 0;
  for (const auto& layer : view->layer()->sublayers()) outlines += std::dynamic_pointer_cast<ui::ShapeLayer>(layer) != nullptr;
  EXPECT_EQ(outlines, 1u);
  auto border = view->dashBorder();
  EXPECT_EQ(border->lineDashPattern, (std::vector<double>{6, 3}));
  EXPECT_FALSE(border->fillColor);
  EXPECT_EQ(border->frame(), (ui::Rect{{0, 0}, {200, 100}}));
  EXPECT_EQ(*border->path, ui::BezierPath::roundedRect({{0, 0}, {200, 100}}, 12));

  view->setCorner_Radius(0);
  EXPECT_FALSE(view->layer()->masksToBounds());
  view->layoutSubviews();
  EXPECT_EQ(*view->dashBorder()->path, ui::BezierPath::rect({{0, 0}, {200, 100}}));
}

}  // namespace
