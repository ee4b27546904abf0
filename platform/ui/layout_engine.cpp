/*
 * Turns the active constraints of a view tree into frames and scroll content sizes, and schedules
 * when that happens. Each constraint or geometry change bumps a global generation, and a change on
 * a visible window posts at most one display cycle. updateConstraintsIfNeeded compares that
 * generation with the one stored on the tree's root and, if it is stale, builds a System. The
 * System gives each constrained view variables for its frame edges and turns each constraint into
 * a linear row. It tries required rows first, then optional rows by priority, then stays holding
 * the current frames, dropping any row that contradicts those before it. Inequalities start
 * ignored and are fixed at their bound one at a time while the solution breaks them.
 */
#include "platform/ui/layout_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/core/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace ui::layout {
namespace {

using Attribute = LayoutConstraint::Attribute;
using Relation = LayoutConstraint::Relation;

// Atomic so that a view made off the main thread (a cell built by a worker) cannot race the count.
std::atomic<uint64_t> gGeneration{1};
// Only constraint changes bump this counter, while geometry changes bump gGeneration too, so
// callers of constraintGeneration can tell the two apart.
std::atomic<uint64_t> gConstraintGeneration{1};
// True while a display cycle is posted but not yet run, so any number of requests in one turn post
// a single task.
bool gCyclePending = false;
// The test environment drops queued tasks, so a pending display cycle is forgotten with them.
const bool kCycleResetRegistered = core::registerResetHook([] { gCyclePending = false; });

void scheduleDisplayCycle() {
  if (gCyclePending) return;
  gCyclePending = true;
  core::RunLoop::main().post([] {
    // Cleared before laying out, so a layout request made during the cycle posts a fresh cycle
    // instead of being lost.
    gCyclePending = false;
    for (const auto& window : Application::shared().windows())
      if (window->isVisible()) window->layoutIfNeeded();
  });
}

// --- Linear algebra ---------------------------------------------------------------------------

constexpr double kEpsilon = 1e-7;

// A linear expression Σ coef · var + k.
struct Expr {
  // Entries are never erased, so cancelled terms remain: a.width == a.width + 5 keeps a's edges
  // with coefficient 0 and reaches elimination as 0 == 5.
  std::map<int, double> coef;
  double k = 0;

  Expr& add(const Expr& o, double factor = 1) {
    for (auto [v, c] : o.coef) coef[v] += c * factor;
    k += o.k * factor;
    return *this;
  }
};

Expr constantExpr(double k) {
  Expr e;
  e.k = k;
  return e;
}

Expr varExpr(int v) {
  Expr e;
  e.coef[v] = 1;
  return e;
}

// Equations added one by one to a reduced row-echelon form; each is kept, found redundant, or
// found contradicting the ones before it.
class Elimination {
 public:
  // Redundant and Conflict rows are not kept, so an earlier row always wins over a later one;
  // solve relies on this by adding rows in priority order.
  enum class Result { Added, Redundant, Conflict };

  // rowOfPivot_ maps a variable to the row where it is the pivot, or -1 if it has none.
  explicit Elimination(int n) : n_(n), rowOfPivot_(static_cast<size_t>(n), -1) {}

  // Adds expr == 0.
  Result add(const Expr& e) {
    // The dense row holds n coefficients plus the right-hand side, with k moved across, so a − 10
    // == 0 is stored as [1, …, 10].
    std::vector<double> r(static_cast<size_t>(n_) + 1, 0);
    for (auto [v, c] : e.coef) r[static_cast<size_t>(v)] += c;
    r[static_cast<size_t>(n_)] = -e.k;
    // Kept rows have 1 at their own pivot and 0 at every other pivot, so one pass clears every
    // known pivot from the new row.
    for (size_t i = 0; i < rows_.size(); ++i) {
      double f = r[static_cast<size_t>(pivots_[i])];
      if (f == 0) continue;
      for (size_t j = 0; j <= static_cast<size_t>(n_); ++j) r[j] -= f * rows_[i][j];
    }
    // The largest remaining coefficient above kEpsilon becomes the pivot, which keeps the division
    // away from tiny numbers.
    int pivot = -1;
    double best = kEpsilon;
    for (int j = 0; j < n_; ++j)
      if (std::fabs(r[static_cast<size_t>(j)]) > best) {
        best = std::fabs(r[static_cast<size_t>(j)]);
        pivot = j;
      }
    // With no coefficient left, the row reads 0 == rhs: redundant if rhs is within 1e-6 of 0,
    // otherwise a contradiction. Example: with a = 10 and b − a = 5 already added, adding b = 20
    // reduces to [0, 0, 5] and conflicts.
    if (pivot < 0) return std::fabs(r[static_cast<size_t>(n_)]) < 1e-6 ? Result::Redundant : Result::Conflict;
    double p = r[static_cast<size_t>(pivot)];
    for (auto& x : r) x /= p;
    // Set to exactly 1 to drop the rounding left by the division.
    r[static_cast<size_t>(pivot)] = 1;
    // Clears the new pivot from earlier rows, keeping every row reduced so that its last entry is
    // its pivot's value.
    for (auto& row : rows_) {
      double f = row[static_cast<size_t>(pivot)];
      if (f == 0) continue;
      for (size_t j = 0; j <= static_cast<size_t>(n_); ++j) row[j] -= f * r[j];
    }
    rowOfPivot_[static_cast<size_t>(pivot)] = static_cast<int>(rows_.size());
    rows_.push_back(std::move(r));
    pivots_.push_back(pivot);
    return Result::Added;
  }

  // The value of a variable once every variable is decided.
  double value(int v) const {
    // A variable that is no row's pivot reads 0.
    int row = rowOfPivot_[static_cast<size_t>(v)];
    return row < 0 ? 0 : rows_[static_cast<size_t>(row)][static_cast<size_t>(n_)];
  }

 private:
  int n_;
  std::vector<std::vector<double>> rows_;
  std::vector<int> pivots_;
  std::vector<int> rowOfPivot_;
};

// --- The constraint system of one tree --------------------------------------------------------

enum Kind { kMinX, kMaxX, kMinY, kMaxY, kContentWidth, kContentHeight };

// Leading and trailing are taken as left and right. Baselines belong to neither axis, so
// attributeExpr rejects them and such constraints have no effect.
bool isHorizontal(Attribute a) {
  return a == Attribute::Left || a == Attribute::Right || a == Attribute::Leading ||
         a == Attribute::Trailing || a == Attribute::Width || a == Attribute::CenterX;
}

bool isVertical(Attribute a) {
  return a == Attribute::Top || a == Attribute::Bottom || a == Attribute::Height || a == Attribute::CenterY;
}

bool isDimension(Attribute a) { return a == Attribute::Width || a == Attribute::Height; }

// Rounds to a millionth, so solver noise such as 99.9999999 becomes 100 and does not count as a
// frame change.
double rounded(double v) { return std::round(v * 1e6) / 1e6; }

struct Equation {
  Expr expr;  // == 0, <= 0 or >= 0
  Relation relation = Relation::Equal;
  float priority = LayoutConstraint::kRequired;
  const LayoutConstraint* constraint = nullptr;
  bool bound = false;  // an inequality held at its bound
};

class System {
 public:
  explicit System(View& root) : root_(root) {}

  // Walks depth-first from the root, pushing subviews in reverse so they pop in order. This
  // collection order decides which of two equal-priority constraints wins a conflict.
  void collect() {
    std::vector<View*> stack{&root_};
    while (!stack.empty()) {
      View* v = stack.back();
      stack.pop_back();
      for (const auto& c : v->constraints()) addConstraint(*c);
      const auto& subs = v->subviews();
      for (auto it = subs.rbegin(); it != subs.rend(); ++it) stack.push_back(it->get());
    }
  }

  bool empty() const { return equations_.empty(); }

  void solveAndApply() {
    std::vector<const LayoutConstraint*> broken;
    std::vector<double> values;
    size_t inequalities = 0;
    for (const auto& e : equations_) inequalities += e.relation != Relation::Equal;
    // Each round binds at most one inequality and none is ever unbound, so inequalities + 1 solves
    // suffice. Example: width >= 100 on a view now 80 wide is left out in round 0, the stay gives
    // 80, and the expression 80 − 100 = −20 breaks it. Round 1 then solves it as the required
    // width == 100.
    for (size_t round = 0; round <= inequalities; ++round) {
      broken.clear();
      values = solve(broken);
      // An inequality the solution breaks is held at its bound, and the system solved again.
      bool changed = false;
      for (auto& e : equations_) {
        if (e.relation == Relation::Equal || e.bound) continue;
        double g = evaluate(e.expr, values);
        if ((e.relation == Relation::LessThanOrEqual && g > 1e-6) ||
            (e.relation == Relation::GreaterThanOrEqual && g < -1e-6)) {
          e.bound = true;
          changed = true;
          break;
        }
      }
      if (!changed) break;
    }
    // Only the last round's broken list is logged, and its solution is applied without the broken
    // constraints.
    if (!broken.empty()) {
      std::string line = "Unable to simultaneously satisfy constraints. Will attempt to recover by breaking";
      for (size_t i = 0; i < broken.size(); ++i)
        line += (i ? "; " : " ") + ("<" + broken[i]->description() + ">");
      core::systemLog(line);
    }
    apply(values);
  }

 private:
  // Variables are a view's frame edges in its superview's coordinates and, for scroll views, the
  // content width and height. Each (view, kind) pair gets one index, made on first use.
  int variable(View* v, Kind kind) {
    auto key = std::make_pair(v, static_cast<int>(kind));
    if (auto it = index_.find(key); it != index_.end()) return it->second;
    // Edges come in pairs so a view's size can stay when only its position is decided.
    if (kind == kMinX || kind == kMaxX) {
      index_[{v, kMinX}] = static_cast<int>(vars_.size());
      vars_.push_back({v, kMinX});
      index_[{v, kMaxX}] = static_cast<int>(vars_.size());
      vars_.push_back({v, kMaxX});
    } else if (kind == kMinY || kind == kMaxY) {
      index_[{v, kMinY}] = static_cast<int>(vars_.size());
      vars_.push_back({v, kMinY});
      index_[{v, kMaxY}] = static_cast<int>(vars_.size());
      vars_.push_back({v, kMaxY});
    } else {
      index_[key] = static_cast<int>(vars_.size());
      vars_.push_back({v, kind});
    }
    // views_ keeps first-use order, which byDepth uses to break ties.
    if (std::find(views_.begin(), views_.end(), v) == views_.end()) views_.push_back(v);
    return index_[key];
  }

  // Where `x`'s own coordinate space starts, in the content space of its ancestor `context`.
  Expr offset(View* x, View* context, bool horizontal) {
    Expr e;
    // Adds each ancestor between x and context, context excluded, as its frame origin minus its
    // bounds origin. Example: x in A in context, with A at minX 20 and bounds.x 5: x.minX = 10
    // sits at 20 − 5 + 10 = 25 in context.
    for (auto a = x->superview(); a && a.get() != context; a = a->superview()) {
      e.add(varExpr(variable(a.get(), horizontal ? kMinX : kMinY)));
      e.k -= horizontal ? a->bounds().origin.x : a->bounds().origin.y;
    }
    return e;
  }

  std::optional<Expr> attributeExpr(View* x, bool safeArea, Attribute a, View* context) {
    bool h = isHorizontal(a);
    if (!h && !isVertical(a)) return std::nullopt;
    // Insets are read from the current geometry and enter the row as constants, not variables.
    EdgeInsets in = safeArea ? safeAreaInsets(*x) : EdgeInsets{};
    double inLow = h ? in.left : in.top, inHigh = h ? in.right : in.bottom;
    Expr low = varExpr(variable(x, h ? kMinX : kMinY));
    Expr high = varExpr(variable(x, h ? kMaxX : kMaxY));
    Expr size = high;
    size.add(low, -1);
    // A size ignores context; through the safe area it shrinks by both insets.
    if (isDimension(a)) return size.add(constantExpr(-inLow - inHigh));
    // x is the context when the other item lies inside it, or when it is the same view.
    if (x == context) {
      // Seen from inside, a view's edges are its bounds; a scroll view's are its content.
      low = constantExpr(0);
      // Pinning content to a scroll view's trailing edge therefore decides the content width, not
      // the scroll view's frame.
      if (dynamic_cast<ScrollView*>(x) && !safeArea)
        high = varExpr(variable(x, h ? kContentWidth : kContentHeight));
      else
        high = size;
    } else {
      Expr off = offset(x, context, h);
      low.add(off);
      high.add(off);
    }
    low.k += inLow;
    high.k -= inHigh;
    switch (a) {
      case Attribute::Left:
      case Attribute::Leading:
      case Attribute::Top:
        return low;
      case Attribute::Right:
      case Attribute::Trailing:
      case Attribute::Bottom:
        return high;
      default: {
        Expr centre;
        // CenterX and CenterY are the midpoint of the low and high edges.
        centre.add(low, 0.5).add(high, 0.5);
        return centre;
      }
    }
  }

  static View* commonAncestor(View* a, View* b) {
    // Starts at a itself, so when a is related to its own descendant, a is the context.
    for (View* v = a; v; v = v->superview().get())
      if (v == b || b->isDescendant(*v)) return v;
    return nullptr;
  }

  void addConstraint(const LayoutConstraint& c) {
    auto first = c.firstItem();
    auto second = c.secondItem();
    Attribute fa = c.firstAttribute(), sa = c.secondAttribute();
    if (!first) return;
    bool hasSecond = sa != Attribute::NotAnAttribute;
    if (hasSecond && !second) return;  // the other view is gone
    // A position with no second item is dropped, since only width and height can equal a constant.
    if (!hasSecond && !isDimension(fa)) return;
    // Positions relate along one axis; sizes also across (an aspect ratio).
    if (hasSecond && isDimension(fa) != isDimension(sa)) return;
    // Dimensions may cross axes, so width == 0.5 × height is kept, while positions must share an
    // axis.
    if (hasSecond && !isDimension(fa) && isHorizontal(fa) != isHorizontal(sa)) return;
    View* context = hasSecond ? commonAncestor(first.get(), second.get()) : first.get();
    if (!context) return;
    auto lhs = attributeExpr(first.get(), c.firstItemIsSafeArea(), fa, context);
    if (!lhs) return;
    Equation eq;
    eq.expr = *lhs;
    if (hasSecond) {
      auto rhs = attributeExpr(second.get(), c.secondItemIsSafeArea(), sa, context);
      if (!rhs) return;
      // The row is first − multiplier × second − constant. Example: img.top == view.top + 60, with
      // img a direct subview of view, has view as context. Its top from inside is 0, so the row is
      // img.minY − 60 == 0.
      eq.expr.add(*rhs, -c.multiplier());
    }
    eq.expr.k -= c.constant;
    eq.relation = c.relation();
    eq.priority = c.priority;
    eq.constraint = &c;
    // A priority of 0 or below leaves the constraint out entirely.
    if (eq.priority <= 0) return;
    // Records the first item and its axis for the stay order; width counts as horizontal and
    // height as vertical.
    positioned_.insert({first.get(), isHorizontal(fa)});
    equations_.push_back(std::move(eq));
  }

  static double evaluate(const Expr& e, const std::vector<double>& values) {
    double sum = e.k;
    for (auto [v, c] : e.coef) sum += c * values[static_cast<size_t>(v)];
    return sum;
  }

  // Every equation in the order it is tried: required ones, optional ones by priority, then the
  // stays. Views that no equation links are solved apart, so a screen of many independent cells
  // stays as cheap as one cell.
  std::vector<double> solve(std::vector<const LayoutConstraint*>& broken) {
    struct Row {
      Expr expr;
      const LayoutConstraint* required = nullptr;  // set for a required constraint
    };
    std::vector<Row> rows;
    // An inequality takes part only once bound, and then as an equality at its bound.
    auto holds = [](const Equation& e) { return e.relation == Relation::Equal || e.bound; };
    for (const auto& e : equations_)
      if (e.priority >= LayoutConstraint::kRequired && holds(e)) rows.push_back({e.expr, e.constraint});
    std::vector<const Equation*> optional;
    for (const auto& e : equations_)
      if (e.priority < LayoutConstraint::kRequired && holds(e)) optional.push_back(&e);
    // The sort is stable, so equal priorities keep collection order.
    std::stable_sort(optional.begin(), optional.end(),
                     [](const Equation* a, const Equation* b) { return a->priority > b->priority; });
    for (const auto* e : optional) rows.push_back({e->expr, nullptr});
    // What no constraint decides stays as it is: sizes, then positions; views that are only
    // anchors for others first, then outer views before inner ones.
    std::vector<std::pair<View*, bool>> order;
    for (View* v : byDepth())
      for (bool h : {true, false}) order.push_back({v, h});
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
      // positioned_.count is 0 or 1, so this only splits pairs into two classes and the depth
      // order holds within each class.
      return positioned_.count(a) < positioned_.count(b);
    });
    for (auto [v, h] : order) {
      auto lo = index_.find({v, h ? kMinX : kMinY});
      if (lo == index_.end()) continue;
      Rect f = v->frame();
      int hi = index_[{v, h ? kMaxX : kMaxY}];
      Expr size = varExpr(hi);
      size.add(varExpr(lo->second), -1);
      // The size row comes before the position row, so when both cannot hold the size survives and
      // the view moves.
      size.k = -(h ? f.size.width : f.size.height);
      rows.push_back({size, nullptr});
      Expr pos = varExpr(lo->second);
      pos.k = -(h ? f.origin.x : f.origin.y);
      rows.push_back({pos, nullptr});
    }
    // Scroll content sizes stay only after every frame stay.
    for (View* v : views_) {
      auto* scroll = dynamic_cast<ScrollView*>(v);
      if (!scroll) continue;
      for (bool h : {true, false}) {
        auto it = index_.find({v, h ? kContentWidth : kContentHeight});
        if (it == index_.end()) continue;
        Expr stay = varExpr(it->second);
        stay.k = -(h ? scroll->contentSize().width : scroll->contentSize().height);
        rows.push_back({stay, nullptr});
      }
    }

    // Groups of variables tied by some row.
    const size_t n = vars_.size();
    std::vector<size_t> parent(n);
    for (size_t i = 0; i < n; ++i) parent[i] = i;
    // Union-find with path halving. Each row merges all its variables into one group, so unlinked
    // views become separate, smaller eliminations.
    auto find = [&](size_t i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    for (const auto& row : rows) {
      if (row.expr.coef.empty()) continue;
      size_t first = find(static_cast<size_t>(row.expr.coef.begin()->first));
      for (auto [v, c] : row.expr.coef) parent[find(static_cast<size_t>(v))] = first;
    }
    std::map<size_t, std::vector<size_t>> groups;
    for (size_t i = 0; i < n; ++i) groups[find(i)].push_back(i);
    std::map<size_t, std::vector<const Row*>> rowsOf;
    for (const auto& row : rows) {
      if (row.expr.coef.empty()) {
        // Nothing to decide: only a required one that is false matters.
        if (row.required && std::fabs(row.expr.k) > 1e-6) broken.push_back(row.required);
        continue;
      }
      rowsOf[find(static_cast<size_t>(row.expr.coef.begin()->first))].push_back(&row);
    }

    std::vector<double> values(n);
    std::vector<int> local(n, -1);
    // Each group uses its own local numbering. rowsOf keeps rows in tried order, so priority order
    // holds within every group.
    for (const auto& [group, members] : groups) {
      for (size_t i = 0; i < members.size(); ++i) local[members[i]] = static_cast<int>(i);
      Elimination el(static_cast<int>(members.size()));
      for (const Row* row : rowsOf[group]) {
        Expr e;
        e.k = row->expr.k;
        for (auto [v, c] : row->expr.coef) e.coef[local[static_cast<size_t>(v)]] = c;
        // An optional row or stay that conflicts is dropped silently, and a redundant one changes
        // nothing.
        if (el.add(e) == Elimination::Result::Conflict && row->required) broken.push_back(row->required);
      }
      for (size_t i = 0; i < members.size(); ++i) values[members[i]] = el.value(static_cast<int>(i));
    }
    // Broken constraints are named in the order they were tried.
    std::vector<const LayoutConstraint*> ordered;
    // Constant-only rows were flagged before the groups, so this puts broken constraints back in
    // row order and removes repeats.
    for (const auto& row : rows)
      if (row.required && std::find(broken.begin(), broken.end(), row.required) != broken.end() &&
          std::find(ordered.begin(), ordered.end(), row.required) == ordered.end())
        ordered.push_back(row.required);
    broken = std::move(ordered);
    return values;
  }

  // Outer views come first, and an axis without variables keeps the frame's current values there.
  void apply(const std::vector<double>& values) {
    auto value = [&](View* v, Kind k) -> std::optional<double> {
      auto it = index_.find({v, static_cast<int>(k)});
      if (it == index_.end()) return std::nullopt;
      return rounded(values[static_cast<size_t>(it->second)]);
    };
    for (View* v : byDepth()) {
      Rect f = v->frame();
      Rect next = f;
      if (auto lo = value(v, kMinX)) {
        next.origin.x = *lo;
        // A max edge left of the min edge gives width 0, not a negative width.
        next.size.width = std::max(0.0, *value(v, kMaxX) - *lo);
      }
      if (auto lo = value(v, kMinY)) {
        next.origin.y = *lo;
        next.size.height = std::max(0.0, *value(v, kMaxY) - *lo);
      }
      // setFrame is called only when a value actually changed.
      if (next != f) v->setFrame(next);
      if (auto* scroll = dynamic_cast<ScrollView*>(v)) {
        Size content = scroll->contentSize();
        if (auto w = value(v, kContentWidth)) content.width = std::max(0.0, *w);
        if (auto h = value(v, kContentHeight)) content.height = std::max(0.0, *h);
        if (content != scroll->contentSize()) scroll->setContentSize(content);
      }
    }
  }

  // The views with variables, outer ones first.
  std::vector<View*> byDepth() const {
    std::vector<View*> order = views_;
    auto depth = [](View* v) {
      int d = 0;
      for (auto s = v->superview(); s; s = s->superview()) ++d;
      return d;
    };
    std::stable_sort(order.begin(), order.end(), [&](View* a, View* b) { return depth(a) < depth(b); });
    return order;
  }

  View& root_;
  std::set<std::pair<View*, bool>> positioned_;  // first items of constraints, by axis
  std::vector<Equation> equations_;
  std::map<std::pair<View*, int>, int> index_;
  std::vector<std::pair<View*, Kind>> vars_;
  std::vector<View*> views_;
};

}  // namespace

void constraintsChanged(const LayoutConstraint& constraint) {
  // Both counters move even for an inactive constraint, so the next updateConstraintsIfNeeded
  // re-solves.
  ++gGeneration;
  ++gConstraintGeneration;
  auto holder = constraint.holder();
  if (!holder) return;
  // Marks the holder and each item's superview; a display cycle is posted only when the holder
  // sits in a visible window.
  holder->setNeedsLayout();
  for (const auto& item : {constraint.firstItem(), constraint.secondItem()})
    if (item)
      if (auto s = item->superview()) s->setNeedsLayout();
  if (auto window = std::dynamic_pointer_cast<Window>(holder->rootView()); window && window->isVisible())
    scheduleDisplayCycle();
}

// Bumps only the general counter, so frames are re-solved while the constraint generation stays
// put.
void geometryChanged() { ++gGeneration; }

void layoutRequested(View& view) {
  if (auto window = std::dynamic_pointer_cast<Window>(view.rootView()); window && window->isVisible())
    scheduleDisplayCycle();
}

uint64_t constraintGeneration() { return gConstraintGeneration; }

// Solves the whole tree of the view's root, whatever view is given. The counter is global, so a
// change in any tree makes every root re-solve once.
void updateConstraintsIfNeeded(View& view) {
  View* root = &view;
  while (auto s = root->superview()) root = s.get();
  const uint64_t generation = gGeneration.load();
  if (root->solvedGeneration_ == generation) return;
  System system(*root);
  system.collect();
  if (!system.empty()) system.solveAndApply();
  // Re-read after applying, so bumps made during the solve and apply do not mark the tree stale
  // again.
  root->solvedGeneration_ = gGeneration.load();
}

namespace {

// The insets of `view` from the unsafe bands in root coordinates: the screen's (when asked for),
// then the bars of containers above it.
EdgeInsets insetsFromBands(const View& view, bool screenEdges) {
  // Bands start from the screen's safe-area insets in root coordinates, with the top band ending
  // at the top inset and the bottom band starting at screen height minus the bottom inset.
  const Rect screen = Screen::main().bounds();
  EdgeInsets unsafe = screenEdges ? Screen::main().safeAreaInsets() : EdgeInsets{};
  double top = unsafe.top, bottom = screen.height() - unsafe.bottom;
  double left = unsafe.left, right = screen.width() - unsafe.right;
  for (auto v = view.superview(); v; v = v->superview()) {
    auto owner = v->owningController();
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(owner);
        nav && !nav->isNavigationBarHidden()) {
      const auto& bar = nav->navigationBar();
      // A visible navigation bar pushes the top band down to its bottom edge in root coordinates;
      // max keeps the lowest reach.
      top = std::max(top, bar->convert(Point{0, bar->bounds().height()}, nullptr).y);
    }
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(owner);
        tabs && tabs->tabBar() && !tabs->tabBar()->isHidden()) {
      const auto& bar = tabs->tabBar();
      // A tab bar counts only while it has a superview, and raises the bottom band to its top
      // edge.
      if (bar->superview()) bottom = std::min(bottom, bar->convert(Point{0, 0}, nullptr).y);
    }
  }
  Point origin = view.convert(Point{view.bounds().origin.x, view.bounds().origin.y}, nullptr);
  Size size = view.bounds().size;
  EdgeInsets out;
  // Each inset is the view's overlap with a band, clamped to its size. Example: on a screen 800
  // high, with the top band ending at 100 and the bottom band starting at 740, a full-screen view
  // gets top 100 and bottom 60. A view starting at y 200 gets top 0.
  out.top = std::clamp(top - origin.y, 0.0, size.height);
  out.left = std::clamp(left - origin.x, 0.0, size.width);
  out.bottom = std::clamp(origin.y + size.height - bottom, 0.0, size.height);
  out.right = std::clamp(origin.x + size.width - right, 0.0, size.width);
  return out;
}

}  // namespace

EdgeInsets safeAreaInsets(const View& view) { return insetsFromBands(view, true); }

// Same as safeAreaInsets without the screen's insets, so only the bars and the screen edges count.
EdgeInsets barInsets(const View& view) { return insetsFromBands(view, false); }

}  // namespace ui::layout
