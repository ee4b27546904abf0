/*
 * Implements the view tree. It stores geometry in the layer, keeps a subview list mirrored by
 * sublayers, owns constraints and gesture recognizers, and handles coordinate conversion, hit
 * testing, the layout pass and first-responder focus. Subviews are owned and superview links are
 * weak. Geometry and hierarchy changes call layout::geometryChanged, and constraint changes call
 * layout::constraintsChanged, so the next layoutIfNeeded solves again. Focus is stored on the root
 * view, so each tree has one first-responder slot. Removing a subtree resigns its focus and strips
 * constraints that tie it to its former ancestors.
 */
#include "platform/ui/view.h"

#include <algorithm>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/layout_constraint.h"

namespace ui {

// Without a target view, or once the touched view is gone, the root coordinates come back
// unchanged. Otherwise they are converted from the touched view's root.
Point Touch::location(const View* in) const {
  auto v = view.lock();
  if (!in || !v) return locationInRoot;
  return in->convertFrom(locationInRoot, v->rootView().get());
}

Point Touch::previousLocation(const View* in) const {
  auto v = view.lock();
  if (!in || !v) return previousLocationInRoot;
  return in->convertFrom(previousLocationInRoot, v->rootView().get());
}

void Responder::touchesBegan(const std::vector<Touch>& t) {
  if (auto n = nextResponder()) n->touchesBegan(t);
}
void Responder::touchesMoved(const std::vector<Touch>& t) {
  if (auto n = nextResponder()) n->touchesMoved(t);
}
void Responder::touchesEnded(const std::vector<Touch>& t) {
  if (auto n = nextResponder()) n->touchesEnded(t);
}
void Responder::touchesCancelled(const std::vector<Touch>& t) {
  if (auto n = nextResponder()) n->touchesCancelled(t);
}

View::View() : layer_(std::make_shared<Layer>()) {}

View::View(const Rect& frame) : View() { layer_->setFrame(frame); }

// Children still held elsewhere end up with an empty superview link.
View::~View() {
  for (auto& sub : subviews_) sub->superview_.reset();
}

// The frame is read back after setting, so the layer's stored value is what gets compared. Any
// move marks geometry changed. Only a size change marks this view for layout and calls
// boundsSizeChanged.
void View::setFrame(const Rect& frame) {
  Rect before = layer_->frame();
  Size old = before.size;
  layer_->setFrame(frame);
  if (layer_->frame() != before) layout::geometryChanged();
  if (layer_->frame().size != old) {
    needsLayout_ = true;
    boundsSizeChanged();
  }
}

// Only a size change counts here. Moving the bounds origin (scrolling) neither asks for a new
// solve nor marks layout.
void View::setBounds(const Rect& bounds) {
  Size old = layer_->bounds().size;
  layer_->setBounds(bounds);
  if (layer_->bounds().size != old) {
    layout::geometryChanged();
    needsLayout_ = true;
    boundsSizeChanged();
  }
}

void View::setCenter(Point center) {
  layer_->setPosition(center);
  layout::geometryChanged();
}

void View::setAlpha(double alpha) { layer_->setOpacity(static_cast<float>(alpha)); }

// Walks up the superviews until one has a tint set, and falls back to system blue past the root.
std::optional<Color> View::tintColor() const {
  if (tintColor_) return tintColor_;
  if (auto s = superview()) return s->tintColor();
  return Color::systemBlue();
}

// Hierarchy ---------------------------------------------------------------------------------

void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view) return;
  attach(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
  if (!view) return;
  attach(view, index);
}

// When sibling is not a subview (null included), the view goes on top if above is set, and to the
// bottom otherwise.
void View::insertSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling, bool above) {
  if (!view) return;
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) {
    attach(view, above ? subviews_.size() : 0);
    return;
  }
  size_t pos = static_cast<size_t>(it - subviews_.begin());
  attach(view, above ? pos + 1 : pos);
}

// Attaching an existing subview only reorders it: no move hooks, no geometry change and no
// needsLayout. The index is lowered because the erase shifts later positions. For example, moving
// B (at 1) in [A,B,C,D] with index 4 erases it to [A,C,D], lowers the index to 3 and appends,
// giving [A,C,D,B].
void View::attach(const std::shared_ptr<View>& view, size_t index) {
  // A view cannot hold itself or one of its ancestors.
  if (view.get() == this || isDescendant(*view)) return;
  if (view->superview().get() == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    size_t pos = static_cast<size_t>(it - subviews_.begin());
    subviews_.erase(it);
    if (pos < index) --index;
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    syncSublayer(view, index);
    return;
  }
  // A view with another parent leaves it first, so that parent's removal path (focus, constraints,
  // hooks) runs before this view's add hooks.
  if (view->superview()) view->removeFromSuperview();
  view->willMoveToSuperview(this);
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  // The back link is set after insertion and before didMoveToSuperview, so the hook sees the new
  // superview.
  view->superview_ = std::static_pointer_cast<View>(shared_from_this());
  syncSublayer(view, index);
  needsLayout_ = true;
  layout::geometryChanged();
  view->didMoveToSuperview();
  didAddSubview(*view);
}

// Otherwise the layer is placed relative to the layer of the subview that now follows it.
void View::syncSublayer(const std::shared_ptr<View>& view, size_t index) {
  // Subview layers keep the subviews' order; a view added at the end goes on top of every sublayer.
  if (index + 1 >= subviews_.size()) {
    layer_->addSublayer(view->layer_);
  } else {
    layer_->insertSublayer(view->layer_, subviews_[index + 1]->layer_, false);
  }
}

// Both reorder through attach's existing-subview path. A view that is not a subview of this one is
// ignored.
void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  if (view && view->superview().get() == this) attach(view, subviews_.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  if (view && view->superview().get() == this) attach(view, 0);
}

void View::removeFromSuperview() {
  auto parent = superview();
  if (!parent) return;
  // Held for the rest of the call, so erasing the parent's owning pointer cannot destroy this view
  // partway through removal.
  auto self = std::static_pointer_cast<View>(shared_from_this());
  // Focus does not leave with the view.
  if (auto fr = std::dynamic_pointer_cast<View>(currentFirstResponder()); fr && (fr == self || fr->isDescendant(*this))) {
    if (!fr->resignFirstResponder()) fr->resignForced();
  }
  // Constraints that tie this subtree to the old hierarchy go with it.
  auto involvesMe = [&](const std::shared_ptr<LayoutConstraint>& c) {
    for (auto item : {c->firstItem(), c->secondItem()})
      if (item && (item == self || item->isDescendant(*this))) return true;
    return false;
  };
  for (auto a = parent; a; a = a->superview()) {
    // Iterates a copy because removeConstraint erases from the list being scanned. Every former
    // ancestor is checked, since any of them may hold a constraint naming this subtree.
    auto cs = a->constraints_;
    for (auto& c : cs)
      if (involvesMe(c)) a->removeConstraint(c);
  }
  parent->willRemoveSubview(*this);
  willMoveToSuperview(nullptr);
  auto& subs = parent->subviews_;
  subs.erase(std::remove(subs.begin(), subs.end(), self), subs.end());
  // The layer is detached only if it still sits under the parent's layer.
  if (layer_->superlayer() == parent->layer_) layer_->removeFromSuperlayer();
  superview_.reset();
  layout::geometryChanged();
  didMoveToSuperview();
}

// Strict: a view is not its own descendant. Only superview links are walked.
bool View::isDescendant(const View& ancestor) const {
  for (auto v = superview(); v; v = v->superview())
    if (v.get() == &ancestor) return true;
  return false;
}

// Depth first, checking this view before its subviews. Returns null when no view in the subtree
// has the tag.
std::shared_ptr<View> View::viewWithTag(int tag) {
  if (tag_ == tag) return std::static_pointer_cast<View>(shared_from_this());
  for (auto& s : subviews_)
    if (auto v = s->viewWithTag(tag)) return v;
  return nullptr;
}

std::shared_ptr<View> View::viewWithOutletName(const std::string& name) {
  if (outletName_ == name) return std::static_pointer_cast<View>(shared_from_this());
  for (auto& s : subviews_)
    if (auto v = s->viewWithOutletName(name)) return v;
  return nullptr;
}

std::shared_ptr<View> View::rootView() {
  auto v = std::static_pointer_cast<View>(shared_from_this());
  while (auto s = v->superview()) v = s;
  return v;
}

std::shared_ptr<View> View::window() {
  for (auto v = std::static_pointer_cast<View>(shared_from_this()); v; v = v->superview())
    if (v->isWindow()) return v;
  return nullptr;
}

// Coordinates -------------------------------------------------------------------------------

namespace {
// Adds each frame origin and subtracts each bounds origin, from this view up to but not including
// the root. For example, a child at frame origin (10,20) maps its point (1,1) to (11,21) in the
// root, whatever the root's own bounds origin.
Point toRoot(const View* v, Point p, const View** root) {
  const View* cur = v;
  while (auto s = cur->superview()) {
    p = {p.x - cur->bounds().origin.x + cur->frame().origin.x, p.y - cur->bounds().origin.y + cur->frame().origin.y};
    cur = s.get();
  }
  if (root) *root = cur;
  return p;
}
}  // namespace

Point View::convert(Point p, const View* to) const {
  Point inRoot = toRoot(this, p, nullptr);
  if (!to) return inRoot;
  return to->convertFrom(inRoot, nullptr);
}

// Both sides go through the shared root: the point is taken to root coordinates, then this view's
// root offset is subtracted. With from null, p is treated as already in root coordinates. Results
// are correct only for views under the same root.
Point View::convertFrom(Point p, const View* from) const {
  Point inRoot = from ? toRoot(from, p, nullptr) : p;
  // Undo this view's own offsets from the root.
  Point origin = toRoot(this, Point{0, 0}, nullptr);
  return {inRoot.x - origin.x, inRoot.y - origin.y};
}

// Only the origin is mapped; the size is kept.
Rect View::convert(const Rect& r, const View* to) const {
  Point o = convert(r.origin, to);
  return Rect(o, r.size);
}

bool View::pointInside(Point p) const { return bounds().contains(p); }

// Hidden, non-interactive and nearly transparent (alpha below 0.01) views are skipped along with
// their subtrees. Subviews are tried last-added first, each with p moved into its bounds
// coordinates. The first hit wins, otherwise this view is the hit. Points outside this view's
// bounds never reach its subviews.
std::shared_ptr<View> View::hitTest(Point p) {
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
  if (!pointInside(p)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const auto& s = *it;
    Point q{p.x - s->frame().origin.x + s->bounds().origin.x, p.y - s->frame().origin.y + s->bounds().origin.y};
    if (auto hit = s->hitTest(q)) return hit;
  }
  return std::static_pointer_cast<View>(shared_from_this());
}

// Layout ------------------------------------------------------------------------------------

void View::layoutIfNeeded() {
  // Counted on every call, even when nothing needs layout.
  ++layoutIfNeededCount_;
  auto self = weak_from_this().lock();  // kept alive while its own pass runs
  // Code run by a pass (viewDidLayoutSubviews setting a constant) may ask for another; a few
  // rounds settle what a screen does, and a screen that keeps changing cannot hang the pass.
  constexpr int kRounds = 4;
  // Each round solves constraints, then runs the pass. The loop stops as soon as a round leaves
  // the constraint generation unchanged, or after four rounds.
  for (int round = 0; round < kRounds; ++round) {
    uint64_t constraints = layout::constraintGeneration();
    layout::updateConstraintsIfNeeded(*this);
    layoutPass();
    if (layout::constraintGeneration() == constraints) break;
  }
}

// needsLayout_ is cleared before layoutSubviews, so a request made during it stays set for a later
// pass. The owning controller is told before and after. The subviews are walked from a copy, so
// changes to the list during the walk do not disturb it.
void View::layoutPass() {
  if (needsLayout_) {
    needsLayout_ = false;
    auto owner = owner_.lock();
    if (owner) owner->willLayoutOwnedView(*this);
    layoutSubviews();
    if (owner) owner->didLayoutOwnedView(*this);
  }
  safeAreaMayHaveChanged();
  auto subs = subviews_;
  for (auto& s : subs) s->layoutPass();
}

// The default returns the current size, so sizeToFit changes nothing unless a subclass overrides
// this.
Size View::sizeThatFits(Size) const { return bounds().size; }

void View::sizeToFit() {
  Size s = sizeThatFits(bounds().size);
  Rect f = frame();
  setFrame(Rect(f.origin, s));
}

// Constraints -------------------------------------------------------------------------------

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& c) {
  if (!c) return;
  if (auto h = c->holder(); h && h.get() != this) h->removeConstraint(c);
  if (std::find(constraints_.begin(), constraints_.end(), c) == constraints_.end()) constraints_.push_back(c);
  c->holder_ = std::static_pointer_cast<View>(shared_from_this());
  layout::constraintsChanged(*c);
}

void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (auto& c : cs) addConstraint(c);
}

// Constraints this view does not hold are ignored. The holder link is cleared last.
void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& c) {
  auto it = std::find(constraints_.begin(), constraints_.end(), c);
  if (it == constraints_.end()) return;
  constraints_.erase(it);
  layout::constraintsChanged(*c);
  c->holder_.reset();
}

void View::removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (auto& c : cs) removeConstraint(c);
}

// Collects matches from this view first, then from each ancestor, nearest first.
std::vector<std::shared_ptr<LayoutConstraint>> View::constraintsAffecting() const {
  std::vector<std::shared_ptr<LayoutConstraint>> out;
  auto check = [&](const View& holder) {
    for (auto& c : holder.constraints_)
      if (c->firstItem().get() == this || c->secondItem().get() == this) out.push_back(c);
  };
  check(*this);
  for (auto v = superview(); v; v = v->superview()) check(*v);
  return out;
}

// Searches this view's own constraints, then those affecting it that ancestors hold, then each
// subview subtree depth first. The first match wins.
std::shared_ptr<LayoutConstraint> View::constraintWithIdentifier(const std::string& id) const {
  for (auto& c : constraints_)
    if (c->identifier == id) return c;
  for (auto& c : constraintsAffecting())
    if (c->identifier == id) return c;
  for (auto& s : subviews_)
    if (auto c = s->constraintWithIdentifier(id)) return c;
  return nullptr;
}

// Gestures ----------------------------------------------------------------------------------

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& r) {
  // A recognizer has one view: it is taken from any former view and is never listed twice.
  if (!r) return;
  if (auto old = r->view(); old && old.get() != this) old->removeGestureRecognizer(r);
  if (std::find(recognizers_.begin(), recognizers_.end(), r) == recognizers_.end()) recognizers_.push_back(r);
  r->view_ = std::static_pointer_cast<View>(shared_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& r) {
  auto it = std::find(recognizers_.begin(), recognizers_.end(), r);
  if (it == recognizers_.end()) return;
  recognizers_.erase(it);
  r->view_.reset();
}

// Responder chain ---------------------------------------------------------------------------

std::shared_ptr<Responder> View::nextResponder() const {
  // An owning controller comes before the superview in the chain.
  if (auto o = owner_.lock()) return o;
  return superview();
}

// The root view holds the focus slot for the whole tree.
View* View::firstResponderHolder() const {
  const View* v = this;
  while (auto s = v->superview()) v = s.get();
  return const_cast<View*>(v);
}

std::shared_ptr<Responder> View::currentFirstResponder() const { return firstResponderHolder()->firstResponder_.lock(); }

// Succeeds at once when this view already has focus. Fails, keeping the current holder, when that
// holder refuses to resign.
bool View::claimFirstResponder() {
  View* root = firstResponderHolder();
  auto current = root->firstResponder_.lock();
  if (current.get() == this) return true;
  // The one first responder of this root must let go first.
  if (current && !current->resignFirstResponder()) return false;
  root->firstResponder_ = weak_from_this();
  return true;
}

void View::releaseFirstResponder() {
  View* root = firstResponderHolder();
  if (root->firstResponder_.lock().get() == this) root->firstResponder_.reset();
}

bool View::isFirstResponder() const { return firstResponderHolder()->firstResponder_.lock().get() == this; }

// True when no first responder is inside this subtree (this view included) or when it resigns.
// With force, a refusal is overridden by resignForced and still returns true.
bool View::endEditing(bool force) {
  auto fr = std::dynamic_pointer_cast<View>(currentFirstResponder());
  if (!fr || !(fr.get() == this || fr->isDescendant(*this))) return true;
  if (fr->resignFirstResponder()) return true;
  if (!force) return false;
  fr->resignForced();
  return true;
}

}  // namespace ui
