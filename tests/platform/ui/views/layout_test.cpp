/*
 * Tests the constraint layout pass on plain views, stacks, scroll views, tables, grids and
 * windows. Each test builds views and activates constraints, then calls layoutIfNeeded or lets the
 * task environment run the next main turn. It then compares the resulting frames, content sizes
 * and logged lines. The helpers make and size create and activate a constraint in one call, so a
 * test only builds and then lays out. Table-driven cases build under a fresh 390 × 844 root and
 * return the frames they expect.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/log.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/stack_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {

// Readable frames in failure messages.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}
// gtest finds these PrintTo overloads in the ui namespace, so failed comparisons of Rect and Size
// print their numbers.
inline void PrintTo(const Size& s, std::ostream* os) { *os << "(" << s.width << " × " << s.height << ")"; }

namespace {

using A = LayoutConstraint::Attribute;
using R = LayoutConstraint::Relation;

// Builds and activates a.attr = b.battr × multiplier + constant; here the constant comes before
// the multiplier, the reverse of LayoutConstraint::make's order.
std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& a, A attr, const std::shared_ptr<View>& b,
                                       A battr, double constant = 0, double multiplier = 1) {
  auto c = LayoutConstraint::make(a, attr, R::Equal, b, battr, multiplier, constant);
  c->setActive(true);
  return c;
}

// A constant-only constraint such as a width or height, activated at once and returned so a test
// can change its constant, priority or activity.
std::shared_ptr<LayoutConstraint> size(const std::shared_ptr<View>& a, A attr, double constant) {
  auto c = anchor(a, attr).constraint(constant);
  c->setActive(true);
  return c;
}

// Adds a new view under parent and returns it; the frame defaults to empty.
std::shared_ptr<View> child(const std::shared_ptr<View>& parent, Rect frame = {}) {
  auto v = std::make_shared<View>(frame);
  parent->addSubview(v);
  return v;
}

struct Expected {
  std::shared_ptr<View> view;
  Rect frame;
};

struct LayoutCase {
  const char* name;
  // Builds under a 390 × 844 root and says which frames the pass must give.
  std::function<std::vector<Expected>(const std::shared_ptr<View>& root)> build;
};

class LayoutTest : public ::testing::Test {
 protected:
  ::testing::TaskEnvironment env;
  std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, 390, 844));
};

TEST_F(LayoutTest, EqualRelationsSetFramesAndLeaveTheRestAsBuilt) {
  const std::vector<LayoutCase> cases = {
      {"pinned edges with constants",
       [](const std::shared_ptr<View>& r) -> std::vector<Expected> {
         auto v = child(r, {5, 5, 5, 5});
         make(v, A::Top, r, A::Top, 8);
         make(v, A::Leading, r, A::Leading, 16);
         // Written with the root first: root.trailing = v.trailing + 16, so v ends at 374 and is
         // 374 − 16 = 358 wide.
         make(r, A::Trailing, v, A::Trailing, 16);
         // v.bottom = 844 − 8 = 836, so the height is 836 − 8 = 828.
         make(v, A::Bottom, r, A::Bottom, -8);
         return {{v, {16, 8, 358, 828}}};
       }},
      {"only a height: the origin and width stay as built",
       [](const std::shared_ptr<View>& r) -> std::vector<Expected> {
         auto v = child(r, {0, 100, 390, 540});
         // Only the height is constrained: the origin and width keep their built values, and a
         // view with no constraints is not touched.
         size(v, A::Height, 320);
         auto untouched = child(r, {1, 2, 3, 4});
         return {{v, {0, 100, 390, 320}}, {untouched, {1, 2, 3, 4}}};
       }},
      {"centred with a constant size",
       [](const std::shared_ptr<View>& r) -> std::vector<Expected> {
         auto v = child(r);
         size(v, A::Width, 100);
         size(v, A::Height, 50);
         make(v, A::CenterX, r, A::CenterX);
         // x = 195 − 100 / 2 = 145; the centre y is 422 − 22 = 400, so the top is 400 − 25 = 375.
         make(v, A::CenterY, r, A::CenterY, -22);
         return {{v, {145, 375, 100, 50}}};
       }},
      {"multipliers of the superview and an aspect ratio",
       [](const std::shared_ptr<View>& r) -> std::vector<Expected> {
         auto v = child(r, {10, 20, 0, 0});
         // Half of 390 is 195, and the height is 195 × 9 / 16 = 109.6875; the origin is
         // unconstrained and stays at (10, 20).
         make(v, A::Width, r, A::Width, 0, 0.5);
         make(v, A::Height, v, A::Width, 0, 9.0 / 16);
         return {{v, {10, 20, 195, 109.6875}}};
       }},
      {"siblings chained below one another",
       [](const std::shared_ptr<View>& r) -> std::vector<Expected> {
         auto title = child(r, {20, 60, 350, 28});
         auto body = child(r, {0, 0, 390, 0});
         // The body starts at 60 + 28 + 12 = 100 and takes the title's x of 20 and width of 350.
         make(body, A::Top, title, A::Bottom, 12);
         make(body, A::Leading, title, A::Leading);
         make(body, A::Trailing, title, A::Trailing);
         size(body, A::Height, 200);
         return {{title, {20, 60, 350, 28}}, {body, {20, 100, 350, 200}}};
       }},
      {"a web-view host pinned on four edges from an empty frame",
       [](const std::shared_ptr<View>& r) -> std::vector<Expected> {
         auto container = child(r, {0, 120, 390, 600});
         auto web = child(container);
         web->setTranslatesAutoresizingMaskIntoConstraints(false);
         make(web, A::Top, container, A::Top);
         // Leading and trailing are pinned to the root rather than the container; both start at x
         // 0, so within the container the frame is (0, 0, 390, 600).
         make(web, A::Leading, r, A::Leading);
         make(web, A::Trailing, r, A::Trailing);
         make(web, A::Bottom, container, A::Bottom);
         return {{web, {0, 0, 390, 600}}};
       }},
      {"the safe-area guide of a screen-sized view",
       [](const std::shared_ptr<View>& r) -> std::vector<Expected> {
         auto bar = child(r, {0, 0, 390, 0});
         // The expected frame implies a top safe inset of 47 and a bottom one of 34: the bar ends
         // at 844 − 34 − 10 = 800, so it is 800 − 47 = 753 high.
         LayoutConstraint::activate({anchor(bar, A::Top).constraint(safeAreaAnchor(r, A::Top)),
                                     anchor(bar, A::Bottom).constraint(safeAreaAnchor(r, A::Bottom), -10)});
         return {{bar, {0, 47, 390, 753}}};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh root for each case, not the fixture's, so no case sees another's views.
    auto r = std::make_shared<View>(Rect(0, 0, 390, 844));
    auto expected = c.build(r);
    r->layoutIfNeeded();
    for (const auto& e : expected) EXPECT_EQ(e.view->frame(), e.frame);
    // A second pass changes nothing.
    r->layoutIfNeeded();
    for (const auto& e : expected) EXPECT_EQ(e.view->frame(), e.frame);
  }
}

TEST_F(LayoutTest, TheSafeAreaLeavesOutTheNotchTheHomeIndicatorAndAShownNavigationBar) {
  auto screen = std::make_shared<ViewController>();
  std::shared_ptr<View> content;
  // content is assigned inside the builder, so it stays null until the controller builds its view.
  screen->setViewBuilder([&](ViewController&) {
    auto view = std::make_shared<View>(Screen::main().bounds());
    content = child(view);
    LayoutConstraint::activate({anchor(content, A::Top).constraint(safeAreaAnchor(view, A::Top)),
                                anchor(content, A::Bottom).constraint(safeAreaAnchor(view, A::Bottom)),
                                anchor(content, A::Leading).constraint(safeAreaAnchor(view, A::Leading)),
                                anchor(content, A::Trailing).constraint(safeAreaAnchor(view, A::Trailing))});
    return view;
  });
  auto nav = std::make_shared<NavigationController>(screen);
  auto window = Window::make();
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  // The top is 47 plus the 44-point bar, 91, and the height is 844 − 91 − 34 = 719.
  EXPECT_EQ(content->frame(), Rect(0, 47 + 44, 390, 844 - 91 - 34));  // below the bar, above the indicator
  // Hidden without animation; with the view marked and the window laid out at once, the top drops
  // to 47 and the height grows to 763.
  nav->setNavigationBarHidden(true, false);
  screen->view()->setNeedsLayout();
  window->layoutIfNeeded();
  EXPECT_EQ(content->frame(), Rect(0, 47, 390, 844 - 47 - 34));
}

TEST_F(LayoutTest, AFixedHeightTableInAScrollViewSetsTheContentSizeAndFollowsItsConstant) {
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 390, 844));
  root->addSubview(scroll);
  auto title = std::make_shared<View>();
  auto table = std::make_shared<TableView>();
  scroll->addSubview(title);
  scroll->addSubview(table);
  // The title sits 10 below the top and is 40 high, so the table starts at 50; with the table's
  // bottom pinned, the content height is 50 + 2500 = 2550.
  make(title, A::Top, scroll, A::Top, 10);
  make(title, A::Leading, scroll, A::Leading);
  make(title, A::Width, scroll, A::Width);
  size(title, A::Height, 40);
  make(table, A::Top, title, A::Bottom);
  make(table, A::Leading, scroll, A::Leading);
  make(table, A::Trailing, scroll, A::Trailing);
  make(table, A::Width, scroll, A::Width);
  make(table, A::Bottom, scroll, A::Bottom);
  auto height = size(table, A::Height, 2500);  // rows × 250
  root->layoutIfNeeded();
  EXPECT_EQ(table->frame(), Rect(0, 50, 390, 2500));
  EXPECT_EQ(scroll->contentSize(), Size(390, 2550));

  // Off screen a changed constant waits for the next pass, then takes effect.
  height->constant = 37 * 250;
  // 37 × 250 = 9250, and after the next pass the content height is 50 + 9250 = 9300.
  EXPECT_EQ(table->frame().height(), 2500);
  root->layoutIfNeeded();
  EXPECT_EQ(table->frame(), Rect(0, 50, 390, 9250));
  EXPECT_EQ(scroll->contentSize().height, 9300);

  // Deactivated, the height is kept as it was; the scroll view's content still follows the table.
  height->setActive(false);
  root->layoutIfNeeded();
  EXPECT_EQ(table->frame().height(), 9250);
}

// A list under a slot in a vertical stack: the hidden slot takes no room, the list's bottom sets the
// scroll view's content, and showing the slot makes room for it again on the next pass.
TEST_F(LayoutTest, AHiddenViewInAStackTakesNoRoomUntilItIsShown) {
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 390, 844));
  root->addSubview(scroll);
  auto stack = std::make_shared<StackView>(Rect(0, 0, 390, 2620));
  stack->axis = StackView::Axis::Vertical;
  stack->spacing = 10;
  auto slot = std::make_shared<View>(Rect(0, 0, 390, 110));
  slot->setHidden(true);
  auto table = std::make_shared<TableView>(Rect(0, 120, 390, 2500));
  stack->addArrangedSubview(slot);
  stack->addArrangedSubview(table);
  scroll->addSubview(stack);
  make(stack, A::Top, scroll, A::Top);
  make(table, A::Bottom, scroll, A::Bottom);
  // The stack is 120 taller than the table, room for the 110 slot and the 10 spacing.
  make(stack, A::Height, table, A::Height, 120);
  size(table, A::Height, 2500);
  // With the slot hidden, the table comes first in the stack at y 0, and the content is just its
  // 2500.
  root->layoutIfNeeded();
  root->layoutIfNeeded();
  EXPECT_EQ(table->frame(), Rect(0, 0, 390, 2500));
  EXPECT_EQ(scroll->contentSize().height, 2500);

  // Shown again, the 110 slot plus 10 spacing puts the table at 120, and the stack and the content
  // become 120 + 2500 = 2620.
  slot->setHidden(false);
  root->layoutIfNeeded();
  root->layoutIfNeeded();
  EXPECT_EQ(slot->frame(), Rect(0, 0, 390, 110));
  EXPECT_EQ(table->frame(), Rect(0, 120, 390, 2500));
  EXPECT_EQ(scroll->contentSize().height, 2620);
  EXPECT_EQ(stack->frame().height(), 2620);
}

TEST_F(LayoutTest, InAShownWindowAChangedConstantIsLaidOutOnTheNextMainTurn) {
  auto window = Window::make();
  window->makeKeyAndVisible();
  auto v = std::make_shared<View>(Rect(0, 0, 100, 100));
  window->addSubview(v);
  auto width = size(v, A::Width, 200);
  env.runUntilIdle();
  EXPECT_EQ(v->frame().width(), 200);
  // Two changes in one turn; one later pass applies the final 260.
  width->constant = 250;
  width->constant += 10;
  EXPECT_EQ(v->frame().width(), 200);  // nothing inside the call, as on the platform
  env.runUntilIdle();
  EXPECT_EQ(v->frame().width(), 260);
  // Nothing stays queued once the pass has run.
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST_F(LayoutTest, InAShownWindowAStackArrangesAgainOnTheNextMainTurnWhenAViewIsHidden) {
  auto window = Window::make();
  window->makeKeyAndVisible();
  auto stack = std::make_shared<StackView>(Rect(0, 0, 390, 400));
  stack->axis = StackView::Axis::Vertical;
  stack->spacing = 10;
  auto slot = std::make_shared<View>(Rect(0, 0, 390, 110));
  auto list = std::make_shared<View>(Rect(0, 120, 390, 280));
  stack->addArrangedSubview(slot);
  stack->addArrangedSubview(list);
  window->addSubview(stack);
  env.runUntilIdle();
  window->layoutIfNeeded();
  EXPECT_EQ(list->frame().minY(), 120);
  // A slot hidden by a late answer, with nothing else changing: no gap stays where it was.
  slot->setHidden(true);
  EXPECT_EQ(list->frame().minY(), 120);  // nothing inside the call
  env.runUntilIdle();
  // Hiding the slot alone rearranges the stack on the next turn: the list moves up to 0, and
  // returns to 110 + 10 = 120 when the slot is shown.
  EXPECT_EQ(list->frame().minY(), 0);
  slot->setHidden(false);
  env.runUntilIdle();
  EXPECT_EQ(list->frame().minY(), 120);
  EXPECT_EQ(env.pendingTaskCount(), 0u);
}

// The home screen's grid: after each pass the height constraint takes the content's height.
struct GridHost : View {
  std::shared_ptr<CollectionView> grid;
  std::weak_ptr<LayoutConstraint> height;
  int passes = 0;
  // Each pass recomputes the grid and copies its content height into the constraint; height is
  // weak, so once the constraint is gone the pass only counts itself.
  void layoutSubviews() override {
    ++passes;
    grid->invalidateLayout();
    if (auto h = height.lock()) h->constant = grid->contentSize().height;
  }
};

struct Items : CollectionViewDataSource {
  // Seven items whatever the section; cells come from the factory registered for "Cell".
  int numberOfItems(CollectionView&, int) override { return 7; }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) override {
    return cv.dequeueReusableCell("Cell", ip);
  }
};

TEST_F(LayoutTest, AConstantSetByThePassItselfIsLaidOutInTheSameCall) {
  auto host = std::make_shared<GridHost>();
  host->setFrame({0, 0, 390, 844});
  auto items = std::make_shared<Items>();
  host->grid = std::make_shared<CollectionView>(Rect(0, 100, 390, 10));
  host->grid->registerCell("Cell", [] { return std::make_shared<CollectionViewCell>(); });
  host->grid->layout.itemSize = {110, 110};
  host->grid->setDataSource(items);
  host->addSubview(host->grid);
  // Starts at 10; the pass itself sets it to the content height, which must take effect within the
  // same layoutIfNeeded.
  host->height = size(host->grid, A::Height, 10);
  host->grid->reloadData();
  host->layoutIfNeeded();
  // Seven items of 110 in rows of three: three rows apart by 10.
  EXPECT_EQ(host->grid->contentSize().height, 350);
  EXPECT_EQ(host->grid->frame(), Rect(0, 100, 390, 350));
  EXPECT_EQ(host->grid->visibleCells().size(), 7u);
  // Changing the constant inside the pass costs at most three passes in all.
  EXPECT_LE(host->passes, 3);
}

TEST_F(LayoutTest, ConflictsBreakTheLaterConstraintAndAreLoggedOncePerPass) {
  std::vector<std::string> lines;
  auto sink = core::addLogSink([&](core::LogKind kind, const std::string& line) {
    if (kind == core::LogKind::System) lines.push_back(line);
  });
  auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
  v->setOutletName("card");
  root->addSubview(v);
  // Two required widths that cannot both hold: the later one, 200, is broken, and 100 wins.
  size(v, A::Width, 100);
  auto clash = size(v, A::Width, 200);
  root->layoutIfNeeded();
  // After two layoutIfNeeded calls exactly one System line is expected, naming the broken
  // constraint by the view's outlet name.
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 100);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Unable to simultaneously satisfy constraints"), std::string::npos);
  EXPECT_NE(lines[0].find("<card.width == 200>"), std::string::npos);
  // A weaker clash is dropped without a word; a stronger fitting one holds.
  clash->priority = 750;
  // At 750 the clash is no longer required, so it is dropped with no further log line.
  root->layoutIfNeeded();
  EXPECT_EQ(lines.size(), 1u);
  auto height = size(v, A::Height, 30);
  // A 250-priority height with nothing against it still holds, giving 100 × 30.
  height->priority = 250;
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame(), Rect(0, 0, 100, 30));
  core::removeLogSink(sink);
}

TEST_F(LayoutTest, InequalitiesHoldAtTheirBoundOnlyWhenBroken) {
  auto v = child(root, {0, 0, 300, 40});
  // Constant-only inequalities with no second item: width at most 200 and height at least 20.
  auto atMost = LayoutConstraint::make(v, A::Width, R::LessThanOrEqual, nullptr, A::NotAnAttribute, 1, 200);
  auto atLeast =
      LayoutConstraint::make(v, A::Height, R::GreaterThanOrEqual, nullptr, A::NotAnAttribute, 1, 20);
  LayoutConstraint::activate({atMost, atLeast});
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame(), Rect(0, 0, 200, 40));  // the width was too wide; the height was fine
  // Raising the lower bound above the current 40 breaks it, so the height is set to the bound, 60.
  atLeast->constant = 60;
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame(), Rect(0, 0, 200, 60));
}

}  // namespace
}  // namespace ui
