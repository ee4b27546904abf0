// Views drawn on a picture, read back pixel by pixel.
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/task_environment.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/graphics_context.h"
#include "platform/ui/icon_font.h"
#include "platform/ui/image_renderer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/sheet_presentation_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/view_drawing.h"
#include "platform/ui/window.h"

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

// Text colours a scene leaves unset come from the platform: the tint for a system button, white for
// a custom one, black for a label; a clear colour draws nothing.
TEST(Drawing, TextColoursFollowThePlatformDefaultsAndClearIsInvisible) {
  const Color tint = Color::rgb255(124, 77, 255);
  auto system = std::make_shared<ui::Button>(ui::Button::Type::System);
  system->setTitle("Next", ui::ControlStates::kNormal);
  system->setTintColor(tint);
  auto custom = std::make_shared<ui::Button>(ui::Button::Type::Custom);
  custom->setTitle("Next", ui::ControlStates::kNormal);
  auto label = std::make_shared<ui::Label>();
  label->setText("Next");
  auto clear = std::make_shared<ui::Label>();
  clear->setText("Next");
  clear->setTextColor(Color::clear());
  struct Case {
    std::shared_ptr<ui::View> view;
    Color background;
    std::optional<Color> ink;  // nothing: no ink at all
  };
  const Color grey(0.5, 0.5, 0.5, 1);
  for (const Case& c : {Case{system, Color::white(), tint}, Case{custom, grey, Color::white()},
                        Case{label, Color::white(), Color::black()}, Case{clear, grey, std::nullopt}}) {
    c.view->setFrame(Rect(0, 0, 80, 30));
    c.view->setBackgroundColor(c.background);
    auto image = draw(*c.view, 2);
    const auto changed = count(*image, Rect(0, 0, 160, 60), [&](Color p) { return !near(p, c.background, 0.05); });
    if (!c.ink) {
      EXPECT_EQ(changed.inside, 0) << c.view->className();
      continue;
    }
    EXPECT_GT(count(*image, Rect(0, 0, 160, 60), [&](Color p) { return near(p, *c.ink, 0.05); }).inside, 20)
        << c.view->className();
  }
}

// A button's own title label stands in for its title, but labels and pictures the app adds to it are
// drawn as they are (a card made of a button with a name and a subtitle).
TEST(Drawing, EverySubviewOfAButtonIsDrawn) {
  auto card = std::make_shared<ui::Button>(Rect(0, 0, 100, 60));
  card->setBackgroundColor(Color::white());
  card->titleLabel()->setFont(ui::Font::systemFont(15));
  auto name = std::make_shared<ui::Label>(Rect(5, 5, 90, 20));
  name->setText("Trim");
  name->setTextColor(Color::red());
  auto mark = std::make_shared<ui::ImageView>(Rect(5, 35, 20, 20));
  mark->setImage(ui::Image::filled(Color::blue(), {20, 20}));
  card->addSubview(name);
  card->addSubview(mark);
  auto image = draw(*card);
  EXPECT_GT(count(*image, Rect(5, 5, 90, 20), [](Color p) { return near(p, Color::red(), 0.1); }).inside, 10);
  EXPECT_EQ(image->pixelColor(15, 45), Color::blue());
}

// A view that overrides draw(rect) draws through the current context, in its own bounds.
class Stripe : public ui::View {
 public:
  using ui::View::View;
  void draw(const Rect& rect) override {
    auto* g = ui::GraphicsContext::current();
    if (g) g->fill(Rect(0, 0, rect.width() / 2, rect.height()), Color::red());
  }
};

TEST(Drawing, AViewThatDrawsItselfIsDrawnThroughItsDraw) {
  auto root = std::make_shared<ui::View>(Rect(0, 0, 60, 40));
  root->setBackgroundColor(Color::white());
  auto stripe = std::make_shared<Stripe>(Rect(20, 10, 40, 20));
  auto child = std::make_shared<ui::View>(Rect(30, 0, 10, 20));
  child->setBackgroundColor(Color::green());
  stripe->addSubview(child);
  root->addSubview(stripe);
  auto image = draw(*root);
  EXPECT_EQ(image->pixelColor(25, 20), Color::red());    // its own drawing, at its place
  EXPECT_EQ(image->pixelColor(45, 20), Color::white());  // only the half it filled
  EXPECT_EQ(image->pixelColor(55, 20), Color::green());  // its subviews lie over its drawing
  EXPECT_EQ(image->pixelColor(10, 20), Color::white());
}

// A player's picture: four coloured quarters (red top left, green top right, blue bottom left,
// white bottom right), twice as wide as high.
ui::ImagePtr quarters() {
  ui::PixelBuffer px(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = px.at(x, y);
      const Color c = y < 2 ? (x < 4 ? Color::red() : Color::green()) : (x < 4 ? Color::blue() : Color::white());
      p[0] = static_cast<uint8_t>(c.r * 255);
      p[1] = static_cast<uint8_t>(c.g * 255);
      p[2] = static_cast<uint8_t>(c.b * 255);
      p[3] = 255;
    }
  return ui::Image::withPixels(std::move(px));
}

TEST(Drawing, APlayerPictureFollowsItsGravityAndTransform) {
  struct Shown {
    ui::ContentMode gravity;
    ui::AffineTransform transform;
  };
  auto shown = std::make_shared<Shown>();
  ui::setLayerContentsProvider([shown](const std::any&, ui::Size) {
    return ui::LayerPicture{quarters(), shown->gravity, shown->transform};
  });
  auto view = std::make_shared<ui::View>(Rect(0, 0, 80, 80));
  view->setBackgroundColor(Color::black());
  auto carrier = std::make_shared<ui::Layer>();
  carrier->contents = 1;
  carrier->setFrame(view->bounds());
  view->layer()->addSublayer(carrier);
  struct Case {
    ui::ContentMode gravity;
    ui::AffineTransform transform;
    Color topLeft, topRight, bottomLeft, band;  // at (10,30), (70,30), (10,50), (25,5)
  };
  const auto mirror = ui::AffineTransform::scale(-1, 1);
  const auto turn = ui::AffineTransform::rotation(M_PI / 2);
  const Case cases[] = {
      // Fit: bands above and below a 80 × 40 picture.
      {ui::ContentMode::ScaleAspectFit, {}, Color::red(), Color::green(), Color::blue(), Color::black()},
      // Fill: 160 × 80, cut at the bounds, no band.
      {ui::ContentMode::ScaleAspectFill, {}, Color::red(), Color::green(), Color::blue(), Color::red()},
      // Mirrored: left and right change places.
      {ui::ContentMode::ScaleAspectFit, mirror, Color::green(), Color::red(), Color::white(), Color::black()},
      // Turned a quarter clockwise: the picture stands 40 wide and 80 high, its top on the right.
      {ui::ContentMode::ScaleAspectFit, turn, Color::black(), Color::black(), Color::black(), Color::blue()},
  };
  for (const Case& c : cases) {
    shown->gravity = c.gravity;
    shown->transform = c.transform;
    auto image = draw(*view);
    EXPECT_TRUE(near(image->pixelColor(10, 30), c.topLeft, 0.05)) << static_cast<int>(c.gravity);
    EXPECT_TRUE(near(image->pixelColor(70, 30), c.topRight, 0.05)) << static_cast<int>(c.gravity);
    EXPECT_TRUE(near(image->pixelColor(10, 50), c.bottomLeft, 0.05)) << static_cast<int>(c.gravity);
    EXPECT_TRUE(near(image->pixelColor(25, 5), c.band, 0.05)) << static_cast<int>(c.gravity);
  }
  ui::setLayerContentsProvider(nullptr);
}

TEST(Drawing, APageSheetLiesOverADimmedScreenWithARoundedTopAndItsGrabber) {
  ::testing::TaskEnvironment env;
  auto root = std::make_shared<ui::ViewController>();
  auto window = ui::Window::make();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  root->view()->setBackgroundColor(Color::white());
  auto sheet = std::make_shared<ui::ViewController>();
  sheet->view()->setBackgroundColor(Color::white());
  auto presentation = sheet->sheetPresentationController();
  ASSERT_TRUE(presentation);
  presentation->setDetents({ui::SheetDetent::custom(300)});
  presentation->setPrefersGrabberVisible(true);
  root->present(sheet, false);
  env.runUntilIdle();
  const Rect f = sheet->view()->frame();
  ASSERT_GT(f.minY(), 100);
  auto image = draw(*window);
  const Color above = image->pixelColor(static_cast<int>(f.midX()), static_cast<int>(f.minY()) - 20);
  EXPECT_LT(above.r, 0.8);  // the screen beneath is dimmed
  EXPECT_GT(above.r, 0.3);
  EXPECT_TRUE(near(image->pixelColor(static_cast<int>(f.midX()), static_cast<int>(f.minY()) + 40), Color::white()));
  // The top corner is cut round: the dimmed screen shows there.
  EXPECT_TRUE(near(image->pixelColor(static_cast<int>(f.minX()) + 1, static_cast<int>(f.minY()) + 1), above));
  EXPECT_TRUE(near(image->pixelColor(static_cast<int>(f.minX()) + 1, static_cast<int>(f.maxY()) - 2), Color::white()));
  const auto grabber = count(*image, Rect(f.midX() - 18, f.minY() + 5, 36, 5), [](Color p) { return p.r < 0.9; });
  EXPECT_GT(grabber.inside, 60);
  // Without the grabber asked for, the sheet's top is plain.
  presentation->setPrefersGrabberVisible(false);
  image = draw(*window);
  EXPECT_EQ(count(*image, Rect(f.midX() - 18, f.minY() + 5, 36, 5), [](Color p) { return p.r < 0.9; }).inside, 0);
}

// Symbols and the app's pictures come from the icon font by name: a glyph in the tint over what
// lies beneath, not a flat square; a website without a logo shows its initial on its own colour.
TEST(Drawing, SymbolsAndAssetsAreDrawnFromTheIconFontByName) {
  for (const auto& name : ui::icons::names()) {
    ui::GraphicsContext g({24, 24}, 2);
    EXPECT_TRUE(ui::icons::draw(g.cairo(), name, Rect(0, 0, 24, 24), Color::black())) << name << " has no glyph";
  }
  auto view = std::make_shared<ui::ImageView>(Rect(0, 0, 48, 48));
  view->setBackgroundColor(Color::white());
  view->setTintColor(Color::red());
  view->setContentMode(ui::ContentMode::ScaleAspectFit);
  view->setImage(ui::Image::systemName("play.fill"));
  auto image = draw(*view, 2);
  const auto red = count(*image, Rect(0, 0, 96, 96), [](Color p) { return near(p, Color::red(), 0.1); });
  const auto white = count(*image, Rect(0, 0, 96, 96), [](Color p) { return near(p, Color::white(), 0.1); });
  EXPECT_GT(red.inside, 400);
  EXPECT_GT(white.inside, 1000);
  EXPECT_TRUE(near(image->pixelColor(48, 48), Color::red(), 0.1));  // the triangle's middle
  EXPECT_TRUE(near(image->pixelColor(20, 8), Color::white(), 0.1));  // beside its point

  // A site's logo without a picture of its own: a badge of the name's colour with a white initial.
  ui::Image::registerNamed("github", ui::Image::filled(Color::black(), {40, 40}));
  view->setImage(ui::Image::named("github"));
  image = draw(*view, 2);
  const Color badge = ui::icons::badgeColour("github");
  EXPECT_FALSE(near(badge, ui::icons::badgeColour("reddit"), 0.05));
  EXPECT_GT(count(*image, Rect(0, 0, 96, 96), [&](Color p) { return near(p, badge, 0.03); }).inside, 2000);
  EXPECT_GT(count(*image, Rect(24, 24, 48, 48), [](Color p) { return near(p, Color::white(), 0.1); }).inside, 50);
  ui::Image::unregisterNamed("github");
}

// Wrapped text taller than its label shows the lines that fit, whole, never a line cut in half at the
// frame's edge.
TEST(Drawing, ALabelShowsTheWholeLinesThatFitItsHeight) {
  auto root = std::make_shared<ui::View>(Rect(0, 0, 200, 44));
  root->setBackgroundColor(Color::white());
  auto label = std::make_shared<ui::Label>(Rect(0, 10, 200, 24));
  label->setNumberOfLines(0);
  label->setFont(ui::Font::systemFont(15));
  label->setText("Keep the part you want and let the rest of the clip go, all of it, every frame");
  root->addSubview(label);
  auto image = draw(*root, 2);
  const auto dark = [](Color c) { return c.r < 0.6; };
  EXPECT_GT(count(*image, Rect(0, 20, 400, 48), dark).inside, 100);
  EXPECT_EQ(count(*image, Rect(0, 20, 400, 4), dark).inside, 0);  // the frame's top rows
  EXPECT_EQ(count(*image, Rect(0, 64, 400, 4), dark).inside, 0);  // and its bottom rows
}

// A shadow takes the shape the layer shows: a clear holder's shadow is its rounded body's, not a
// square around it.
TEST(Drawing, AShadowFollowsTheRoundedShapeItIsCastBy) {
  auto root = std::make_shared<ui::View>(Rect(0, 0, 100, 100));
  root->setBackgroundColor(Color::white());
  auto holder = std::make_shared<ui::View>(Rect(10, 10, 80, 60));
  holder->layer()->setShadowColor(Color::black());
  holder->layer()->setShadowOpacity(1);
  holder->layer()->setShadowOffset({0, 10});
  holder->layer()->setShadowRadius(0);
  auto body = std::make_shared<ui::View>(holder->bounds());
  body->setBackgroundColor(Color::blue());
  body->layer()->setCornerRadius(20);
  holder->addSubview(body);
  root->addSubview(holder);
  auto image = draw(*root);
  EXPECT_EQ(image->pixelColor(50, 75), Color::black());   // under the body's straight bottom edge
  EXPECT_EQ(image->pixelColor(11, 78), Color::white());   // beside its rounded corner
  EXPECT_EQ(image->pixelColor(11, 12), Color::white());   // the body's own corner is round too
}

// A banner whose rounded body sits in a clear content view casts the body's rounded shadow, and
// none while the body is hidden (a clear holder showing nothing has nothing to shade).
TEST(Drawing, AShadowFollowsBodiesInsideClearContentAndIsGoneWhileTheyAreHidden) {
  auto root = std::make_shared<ui::View>(Rect(0, 0, 100, 100));
  root->setBackgroundColor(Color::white());
  auto banner = std::make_shared<ui::View>(Rect(10, 10, 80, 60));
  banner->layer()->setShadowColor(Color::black());
  banner->layer()->setShadowOpacity(1);
  banner->layer()->setShadowOffset({0, 10});
  banner->layer()->setShadowRadius(0);
  auto content = std::make_shared<ui::View>(banner->bounds());
  auto body = std::make_shared<ui::View>(content->bounds());
  body->setBackgroundColor(Color::blue());
  body->layer()->setCornerRadius(20);
  content->addSubview(body);
  banner->addSubview(content);
  root->addSubview(banner);
  auto image = draw(*root);
  EXPECT_EQ(image->pixelColor(50, 75), Color::black());  // under the body's straight bottom edge
  EXPECT_EQ(image->pixelColor(11, 78), Color::white());  // beside its rounded corner
  body->setHidden(true);
  image = draw(*root);
  EXPECT_EQ(image->pixelColor(50, 75), Color::white());
  EXPECT_EQ(image->pixelColor(50, 40), Color::white());
}

// A loading bar that slides across its track for ever: the picture shows it where the cycle has got
// to, not at the cycle's end (past the track, clipped away), and a plain animation shows its end
// once its time is over.
TEST(Drawing, ARepeatingSlideIsDrawnWhereItsCycleHasGot) {
  ::testing::TaskEnvironment env;
  auto track = std::make_shared<ui::View>(Rect(0, 0, 100, 10));
  track->setBackgroundColor(Color::white());
  track->setClipsToBounds(true);
  auto bar = std::make_shared<ui::View>(Rect(0, 0, 20, 10));
  bar->setBackgroundColor(Color::blue());
  track->addSubview(bar);
  bar->setTransform(ui::AffineTransform::translation(-20, 0));
  ui::View::animate(2.0, 0, ui::AnimationOption::kRepeat | ui::AnimationOption::kCurveLinear,
                    [&] { bar->setTransform(ui::AffineTransform::translation(100, 0)); });
  auto blueIn = [&](const ui::Image& image, int x) { return near(image.pixelColor(x, 5), Color::blue()); };
  env.fastForwardBy(std::chrono::milliseconds(1000));  // half a cycle: the bar spans 40…60
  auto image = draw(*track);
  EXPECT_TRUE(blueIn(*image, 50));
  EXPECT_FALSE(blueIn(*image, 30));
  env.fastForwardBy(std::chrono::milliseconds(1500));  // a quarter into the next cycle: 10…30
  image = draw(*track);
  EXPECT_TRUE(blueIn(*image, 20));
  EXPECT_FALSE(blueIn(*image, 50));

  auto once = std::make_shared<ui::View>(Rect(0, 0, 20, 10));
  once->setBackgroundColor(Color::red());
  track->addSubview(once);
  ui::View::animate(2.0, [&] { once->setTransform(ui::AffineTransform::translation(70, 0)); });
  env.fastForwardBy(2.0);
  image = draw(*track);
  EXPECT_TRUE(near(image->pixelColor(80, 5), Color::red()));
}

// A card sliding in while it fades in and turns from red to blue is drawn in between: at a quarter
// and half of its time where its linear curve has got, at the end where the model has it.
TEST(Drawing, AnAnimatedViewIsDrawnWhereItsAnimationHasGot) {
  ::testing::TaskEnvironment env;
  auto root = std::make_shared<ui::View>(Rect(0, 0, 200, 20));
  root->setBackgroundColor(Color::white());
  auto card = std::make_shared<ui::View>(Rect(0, 0, 20, 20));
  card->setBackgroundColor(Color::red());
  card->setAlpha(0);
  root->addSubview(card);
  ui::View::animate(1.0, 0, ui::AnimationOption::kCurveLinear, [&] {
    card->setFrame(Rect(160, 0, 20, 20));
    card->setAlpha(1);
    card->setBackgroundColor(Color::blue());
  });
  struct Step {
    double seconds;  // since the last step
    int x;           // the card's middle
    Color shown;     // its colour over white
  };
  const Step steps[] = {{0.25, 50, Color(0.9375, 0.75, 0.8125)},  // 3/4 red, 1/4 blue at a quarter alpha
                        {0.25, 90, Color(0.75, 0.5, 0.75)},
                        {0.5, 170, Color::blue()}};
  for (const auto& step : steps) {
    env.fastForwardBy(step.seconds);
    auto image = draw(*root);
    SCOPED_TRACE(step.x);
    EXPECT_TRUE(near(image->pixelColor(step.x, 10), step.shown, 0.03)) << image->pixelColor(step.x, 10).r;
    EXPECT_TRUE(near(image->pixelColor(step.x - 15, 10), Color::white()));
    EXPECT_TRUE(near(image->pixelColor(step.x + 15, 10), Color::white()));
  }
  EXPECT_EQ(card->frame(), Rect(160, 0, 20, 20));  // the model moved at once
}

}  // namespace

namespace {

// Screens move while their transition runs, both drawn: a push slides the new screen in from the
// right over the old one, a pop slides it out again on top, a full-screen modal rises from the
// bottom and a page sheet falls with its dimming fading; at the end only the model's picture shows.
TEST(Drawing, ScreensSlideRiseAndFallWhileTheirTransitionRuns) {
  ::testing::TaskEnvironment env;
  auto first = std::make_shared<ui::ViewController>();
  first->view()->setBackgroundColor(Color::red());
  auto second = std::make_shared<ui::ViewController>();
  second->view()->setBackgroundColor(Color::blue());
  auto nav = std::make_shared<ui::NavigationController>(first);
  auto window = ui::Window::make();
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  const double w = window->bounds().width(), h = window->bounds().height();
  const int y = static_cast<int>(h * 0.6);
  const auto at = [&](const ui::Image& image, double x) { return image.pixelColor(static_cast<int>(x), y); };
  const double half = ui::kTransitionDuration / 2;  // the ease in-out curve is half-way too

  nav->pushViewController(second, true);
  env.fastForwardBy(half);
  auto image = draw(*window);
  EXPECT_TRUE(near(at(*image, w * 0.25), Color::red()));  // the old screen, a sixth of the way left
  EXPECT_TRUE(near(at(*image, w * 0.45), Color::red()));
  EXPECT_TRUE(near(at(*image, w * 0.55), Color::blue()));  // the new one, half-way in
  env.fastForwardBy(half);
  image = draw(*window);
  EXPECT_TRUE(near(at(*image, w * 0.25), Color::blue()));

  nav->popViewController(true);
  env.fastForwardBy(half);
  image = draw(*window);
  EXPECT_TRUE(near(at(*image, w * 0.25), Color::red()));
  EXPECT_TRUE(near(at(*image, w * 0.7), Color::blue()));  // the leaving screen stays on top
  // Only in the picture: a touch mid-way follows the model and lands on the screen that comes.
  EXPECT_EQ(window->hitTest(ui::Point{w * 0.7, h * 0.6}), first->view());
  env.fastForwardBy(half);
  image = draw(*window);
  EXPECT_TRUE(near(at(*image, w * 0.7), Color::red()));

  auto modal = std::make_shared<ui::ViewController>();
  modal->view()->setBackgroundColor(Color::green());
  modal->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  nav->present(modal, true);
  env.fastForwardBy(half);
  image = draw(*window);
  EXPECT_TRUE(near(image->pixelColor(static_cast<int>(w / 2), static_cast<int>(h * 0.4)), Color::red()));
  EXPECT_TRUE(near(image->pixelColor(static_cast<int>(w / 2), static_cast<int>(h * 0.6)), Color::green()));
  env.fastForwardBy(half);
  image = draw(*window);
  EXPECT_TRUE(near(image->pixelColor(static_cast<int>(w / 2), static_cast<int>(h * 0.4)), Color::green()));
  nav->dismiss(false);
  env.runUntilIdle();

  auto sheet = std::make_shared<ui::ViewController>();
  sheet->view()->setBackgroundColor(Color::white());
  nav->present(sheet, false);
  env.runUntilIdle();
  const Rect f = sheet->view()->frame();
  image = draw(*window);
  const double dimmed = image->pixelColor(static_cast<int>(w / 2), static_cast<int>(f.minY()) - 5).r;
  nav->dismiss(true);
  env.fastForwardBy(half);
  image = draw(*window);
  const Color top = image->pixelColor(static_cast<int>(w / 2), static_cast<int>(f.minY()) + 20);
  EXPECT_GT(top.r, dimmed + 0.1);  // the sheet has fallen from there, the dimming lighter
  EXPECT_LT(top.r, 0.99);
  EXPECT_TRUE(near(image->pixelColor(static_cast<int>(w / 2), static_cast<int>(h - 20)), Color::white()));
}

// An alert lies over the screen dimmed beneath it, at its place among the window's screens: a
// screen presented over it (the app-open screen an answered question brings) covers the dimming
// too, and once that screen has fallen away the alert shows over its dimming again.
TEST(Drawing, AnAlertLiesOverItsDimmingWhateverCameAndWentOverIt) {
  ::testing::TaskEnvironment env;
  auto root = std::make_shared<ui::ViewController>();
  root->view()->setBackgroundColor(Color::red());
  auto window = ui::Window::make();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto alert =
      std::make_shared<ui::AlertController>("Update Available", "Later?", ui::AlertController::Style::Alert);
  root->present(alert, true);
  env.runUntilIdle();
  // The panel is the system's: a green square in the middle stands in for it here.
  ui::setAlertPainter([](cairo_t* cr, ui::AlertController&, ui::Size screen) {
    cairo_rectangle(cr, screen.width / 2 - 10, screen.height / 2 - 10, 20, 20);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_fill(cr);
  });
  const double w = window->bounds().width(), h = window->bounds().height();
  const Color dimmed(1 - ui::kAlertDimming, 0, 0, 1);
  const auto at = [](const ui::Image& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
  };
  env.fastForwardBy(ui::kTransitionDuration);
  auto image = draw(*window);
  EXPECT_TRUE(near(at(*image, 10, 10), dimmed));
  EXPECT_TRUE(near(at(*image, w / 2, h / 2), Color::green()));

  auto cover = std::make_shared<ui::ViewController>();
  cover->view()->setBackgroundColor(Color::blue());
  cover->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  alert->present(cover, false);
  env.runUntilIdle();
  image = draw(*window);
  EXPECT_TRUE(near(at(*image, 10, 10), Color::blue()));
  EXPECT_TRUE(near(at(*image, w / 2, h / 2), Color::blue()));
  cover->dismiss(true);
  env.fastForwardBy(ui::kTransitionDuration / 2);
  image = draw(*window);
  EXPECT_TRUE(near(at(*image, 10, 10), dimmed));
  EXPECT_TRUE(near(at(*image, 10, h - 10), Color::blue()));  // the falling screen, over the dimming
  env.fastForwardBy(ui::kTransitionDuration / 2);
  image = draw(*window);
  EXPECT_TRUE(near(at(*image, 10, h - 10), dimmed));
  EXPECT_TRUE(near(at(*image, w / 2, h / 2), Color::green()));
  ui::setAlertPainter(nullptr);
}

// A window's root switched under a fade cross-dissolves from the old screen to the new one: part-way
// the picture is a blend of both, never the new one over nothing; the old picture goes at the end.
TEST(Drawing, ARootSwitchUnderAFadeDissolvesFromTheOldScreen) {
  ::testing::TaskEnvironment env;
  auto old = std::make_shared<ui::ViewController>();
  old->view()->setBackgroundColor(Color::red());
  auto window = ui::Window::make();
  window->setRootViewController(old);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  auto fresh = std::make_shared<ui::ViewController>();
  fresh->view()->setBackgroundColor(Color::blue());
  ui::Transition fade;
  fade.duration = 0.5;
  window->layer()->add(fade, ui::kCATransition);
  window->setRootViewController(fresh);
  const auto middle = [&] {
    auto image = draw(*window);
    return image->pixelColor(image->pixels().width / 2, image->pixels().height / 2);
  };
  EXPECT_TRUE(near(middle(), Color::red()));
  env.fastForwardBy(0.2);
  EXPECT_TRUE(near(middle(), Color(0.6, 0, 0.4, 1))) << middle().r << " " << middle().b << " " << middle().a;
  env.fastForwardBy(0.3);
  EXPECT_TRUE(near(middle(), Color::blue()));
  EXPECT_FALSE(window->layer()->animation(ui::kCATransition)->fromPicture);
}

}  // namespace
