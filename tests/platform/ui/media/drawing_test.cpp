// Views drawn on a picture, read back pixel by pixel.
#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/task_environment.h"
#include "platform/ui/button.h"
#include "platform/ui/image_renderer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/ui/view.h"
#include "platform/ui/view_drawing.h"

namespace {

using ui::Color;
using ui::Rect;

ui::ImagePtr draw(ui::View& view, double scale = 1) {
  ui::GraphicsImageRendererFormat format;
  format.scale = scale;
  return ui::GraphicsImageRenderer(view.bounds(), format).image([&](ui::GraphicsContext&) {
    ui::drawHierarchy(view, view.bounds());
  });
}

bool near(Color a, Color b, double tolerance = 0.02) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

// Pixels of a colour close to `c` inside and outside a rectangle (in pixels).
struct Count {
  int inside = 0;
  int outside = 0;
};
Count count(const ui::Image& image, const Rect& box, const std::function<bool(Color)>& match) {
  Count n;
  const auto& px = image.pixels();
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      if (!match(image.pixelColor(x, y))) continue;
      if (x >= box.minX() && x < box.maxX() && y >= box.minY() && y < box.maxY()) ++n.inside;
      else ++n.outside;
    }
  return n;
}

TEST(Drawing, RoundedBorderedMaskedView) {
  auto root = std::make_shared<ui::View>(Rect(0, 0, 60, 60));
  root->setBackgroundColor(Color::white());
  auto card = std::make_shared<ui::View>(Rect(10, 10, 40, 40));
  card->setBackgroundColor(Color::red());
  card->layer()->setCornerRadius(10);
  card->layer()->setBorderWidth(2);
  card->layer()->setBorderColor(Color::blue());
  card->setClipsToBounds(true);
  // A child sticking out of the card is cut at the rounded edge.
  auto child = std::make_shared<ui::View>(Rect(-10, 20, 60, 30));
  child->setBackgroundColor(Color::green());
  card->addSubview(child);
  root->addSubview(card);
  auto image = draw(*root);
  EXPECT_EQ(image->pixelColor(30, 15), Color::red());
  EXPECT_EQ(image->pixelColor(30, 10), Color::blue());   // the border, inside the bounds
  EXPECT_EQ(image->pixelColor(11, 30), Color::blue());
  EXPECT_EQ(image->pixelColor(11, 11), Color::white());  // outside the rounded corner
  EXPECT_EQ(image->pixelColor(30, 40), Color::green());
  EXPECT_EQ(image->pixelColor(5, 40), Color::white());   // the child outside the card is clipped
  EXPECT_EQ(image->pixelColor(12, 48), Color::white());  // and so is its part past the corner
  EXPECT_EQ(image->pixelColor(30, 49), Color::blue());   // the border is drawn over the subviews

  // A mask layer keeps only what it covers.
  auto masked = std::make_shared<ui::View>(Rect(0, 0, 20, 20));
  masked->setBackgroundColor(Color::red());
  auto mask = std::make_shared<ui::ShapeLayer>();
  mask->setFrame(Rect(0, 0, 20, 20));
  mask->path = ui::BezierPath::rect(Rect(0, 0, 10, 20));
  masked->layer()->setMask(mask);
  auto picture = draw(*masked);
  EXPECT_EQ(picture->pixelColor(5, 10), Color::red());
  EXPECT_EQ(picture->pixelColor(15, 10), Color::clear());
}

TEST(Drawing, GradientLayerRunsFromStartToEndWithHalfAlpha) {
  auto view = std::make_shared<ui::View>(Rect(0, 0, 100, 10));
  auto gradient = std::make_shared<ui::GradientLayer>();
  gradient->setFrame(view->bounds());
  gradient->colors = {Color::black(), Color::white()};
  gradient->startPoint = {0, 0.5};
  gradient->endPoint = {1, 0.5};
  view->layer()->addSublayer(gradient);
  view->setAlpha(0.5);
  auto image = draw(*view);
  const Color left = image->pixelColor(0, 5), mid = image->pixelColor(50, 5), right = image->pixelColor(99, 5);
  EXPECT_LT(left.r, 0.03);
  EXPECT_NEAR(mid.r, 0.5, 0.03);
  EXPECT_GT(right.r, 0.97);
  EXPECT_NEAR(mid.a, 0.5, 0.01);
}

TEST(Drawing, LabelGlyphsStayInsideTheirFrame) {
  auto root = std::make_shared<ui::View>(Rect(0, 0, 120, 60));
  root->setBackgroundColor(Color::white());
  auto label = std::make_shared<ui::Label>(Rect(20, 15, 60, 24));
  label->setText("Hello, world and more");  // longer than the frame: truncated, not spilled
  label->setFont(ui::Font::systemFont(17));
  label->setTextColor(Color::red());
  root->addSubview(label);
  for (double scale : {1.0, 2.0}) {
    auto image = draw(*root, scale);
    const Rect frame(20 * scale, 15 * scale, 60 * scale, 24 * scale);
    const auto reddish = count(*image, frame, [](Color c) { return c.r > 0.6 && c.g < 0.5 && c.b < 0.5; });
    EXPECT_GT(reddish.inside, 20 * scale * scale) << "scale " << scale;
    EXPECT_EQ(reddish.outside, 0) << "scale " << scale;
    // Real glyphs are not boxes: the frame's left part holds both ink and white between letters.
    const auto white = count(*image, Rect(frame.minX(), frame.minY(), 20 * scale, frame.height()),
                             [](Color c) { return c == Color::white(); });
    EXPECT_GT(white.inside, 0);
  }
  // Without a line limit the text wraps down the frame instead of being cut after one line.
  auto tall = std::make_shared<ui::View>(Rect(0, 0, 80, 120));
  auto wrapping = std::make_shared<ui::Label>(Rect(0, 0, 80, 120));
  wrapping->setNumberOfLines(0);
  wrapping->setText("one two three four five six seven");
  tall->addSubview(wrapping);
  const auto lowerInk = count(*draw(*tall), Rect(0, 80, 80, 40), [](Color c) { return c.a > 0.5; });
  EXPECT_GT(lowerInk.inside, 10);

  // Underlined attributed text puts ink under the letters, across the run.
  label->setTextColor(Color::black());
  label->setText("ac");
  const auto plainInk = count(*draw(*root), Rect(20, 15, 60, 24), [](Color c) { return c.r < 0.5; }).inside;
  ui::MutableAttributedString underlined("ac");
  underlined.addUnderlineStyle(ui::UnderlineStyle::single, {0, 2});
  label->setAttributedText(underlined);
  const auto underlinedInk = count(*draw(*root), Rect(20, 15, 60, 24), [](Color c) { return c.r < 0.5; }).inside;
  EXPECT_GT(underlinedInk, plainInk + 10);
}

TEST(Drawing, ButtonTitleTakesTheColourOfItsState) {
  auto button = std::make_shared<ui::Button>(Rect(0, 0, 80, 30));
  button->setBackgroundColor(Color::white());
  button->setTitle("Go Go", ui::ControlStates::kNormal);
  button->setTitleColor(Color::red(), ui::ControlStates::kNormal);
  button->setTitleColor(Color::blue(), ui::ControlStates::kDisabled);
  button->setTitleColor(Color::green(), ui::ControlStates::kSelected);
  struct Case {
    bool enabled;
    bool selected;
    Color colour;
  };
  for (const Case& c : {Case{true, false, Color::red()}, Case{false, false, Color::blue()}, Case{true, true, Color::green()}}) {
    button->setEnabled(c.enabled);
    button->setSelected(c.selected);
    auto image = draw(*button);
    const auto ink = count(*image, Rect(0, 0, 80, 30), [&](Color p) { return near(p, c.colour, 0.05); });
    EXPECT_GT(ink.inside, 10);
    // The title is centred: no ink at the button's ends.
    EXPECT_EQ(image->pixelColor(2, 15), Color::white());
    EXPECT_EQ(image->pixelColor(77, 15), Color::white());
  }
}

TEST(Drawing, ImageScaledIntoItsFrameByContentMode) {
  ui::PixelBuffer px(4, 2);  // left half red, right half blue
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = px.at(x, y);
      p[0] = x < 2 ? 255 : 0;
      p[2] = x < 2 ? 0 : 255;
      p[3] = 255;
    }
  auto picture = ui::Image::withPixels(px);
  auto view = std::make_shared<ui::ImageView>(Rect(0, 0, 40, 40));
  view->setImage(picture);
  view->setBackgroundColor(Color::white());
  view->setContentMode(ui::ContentMode::ScaleToFill);
  auto fill = draw(*view);
  EXPECT_EQ(fill->pixelColor(5, 2), Color::red());
  EXPECT_EQ(fill->pixelColor(35, 38), Color::blue());
  view->setContentMode(ui::ContentMode::ScaleAspectFit);  // 40 × 20, centred
  auto fit = draw(*view);
  EXPECT_EQ(fit->pixelColor(5, 5), Color::white());
  EXPECT_EQ(fit->pixelColor(5, 15), Color::red());
  EXPECT_EQ(fit->pixelColor(35, 25), Color::blue());
  EXPECT_EQ(fit->pixelColor(35, 35), Color::white());
}

TEST(Drawing, NavigationBarShowsTheTopScreensTitleAndABackButtonInTheTint) {
  ::testing::TaskEnvironment env;
  auto first = std::make_shared<ui::ViewController>();
  first->setTitle("Home");
  auto second = std::make_shared<ui::ViewController>();
  second->setTitle("Details");
  auto nav = std::make_shared<ui::NavigationController>(first);
  auto window = ui::Window::make();
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  nav->pushViewController(second, false);
  env.runUntilIdle();
  auto bar = nav->navigationBar();
  ASSERT_FALSE(bar->frame().isEmpty());
  auto image = draw(*window);
  const Rect f = bar->frame();
  const Rect titleArea(f.midX() - 40, f.minY(), 80, f.height());
  const Rect backArea(f.minX(), f.minY(), 80, f.height());
  const auto dark = [](Color c) { return c.r < 0.3 && c.g < 0.3 && c.b < 0.3; };
  EXPECT_GT(count(*image, titleArea, dark).inside, 20);
  EXPECT_GT(count(*image, backArea, [](Color c) { return near(c, Color::systemBlue(), 0.08); }).inside, 10);
}

}  // namespace
