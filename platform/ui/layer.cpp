/*
 * Layer keeps geometry, appearance properties, a sublayer tree and a list of running animations.
 * Each setter that changes a value passes the old and new value through noteChange to the
 * animation module before storing the new one. presentation() starts from the model values and
 * applies each animation in list order on top of them, so later ones build on the result of
 * earlier ones. Sublayers are held strongly and the superlayer weakly.
 */
#include "platform/ui/layer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/dispatch.h"
#include "platform/ui/animation.h"
#include "platform/ui/view_drawing.h"

namespace ui {

Layer::~Layer() = default;

// Forwards the key path with the old and new values to animation::layerPropertyChanged.
void Layer::noteChange(const char* keyPath, std::any from, std::any to) {
  animation::layerPropertyChanged(*this, keyPath, std::move(from), std::move(to));
}

void Layer::setFrame(const Rect& frame) {
  // The position is the frame's midpoint: frame (10, 20, 100, 50) has position (60, 45).
  Rect f = frame.standardized();
  if (f.origin != frame_.origin) noteChange("position", position(), Point{f.midX(), f.midY()});
  // The bounds keep their origin; only their size follows the frame.
  if (f.size != frame_.size) noteChange("bounds", bounds_, Rect(bounds_.origin, f.size));
  frame_ = f;
  bounds_.size = f.size;
}

void Layer::setBounds(const Rect& bounds) {
  Rect b = bounds.standardized();
  if (b == bounds_) return;
  noteChange("bounds", bounds_, b);
  // The centre stays where it is.
  Point c = position();
  bounds_ = b;
  // Re-centres the frame: at centre (60, 45) with new bounds 40 × 30, the frame becomes (40, 30,
  // 40, 30).
  frame_ = Rect(c.x - b.size.width / 2, c.y - b.size.height / 2, b.size.width, b.size.height);
}

void Layer::setPosition(Point center) {
  Point old = position();
  if (old == center) return;
  noteChange("position", old, center);
  // The size is unchanged; only the origin moves so the midpoint lands on the new centre.
  frame_.origin = {center.x - frame_.size.width / 2, center.y - frame_.size.height / 2};
}

void Layer::setCornerRadius(CGFloat r) {
  if (r != cornerRadius_) noteChange("cornerRadius", cornerRadius_, r);
  cornerRadius_ = r;
}

void Layer::setOpacity(float o) {
  if (o != opacity_) noteChange("opacity", opacity_, o);
  opacity_ = o;
}

void Layer::setShadowOpacity(float o) {
  if (o != shadowOpacity_) noteChange("shadowOpacity", shadowOpacity_, o);
  shadowOpacity_ = o;
}

void Layer::setShadowOffset(Size s) {
  if (s != shadowOffset_) noteChange("shadowOffset", shadowOffset_, s);
  shadowOffset_ = s;
}

void Layer::setShadowRadius(CGFloat r) {
  if (r != shadowRadius_) noteChange("shadowRadius", shadowRadius_, r);
  shadowRadius_ = r;
}

void Layer::setBackgroundColor(std::optional<Color> c) {
  if (c != backgroundColor_) noteChange("backgroundColor", backgroundColor_, c);
  backgroundColor_ = c;
}

void Layer::setTransform(const Transform3D& t) {
  if (t != transform_) noteChange("transform", transform_, t);
  transform_ = t;
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
  insertSublayer(layer, sublayers_.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, size_t index) {
  // A null layer, or an attempt to add a layer to itself, is ignored.
  if (!layer || layer.get() == this) return;
  if (auto old = layer->superlayer()) {
    auto& subs = old->sublayers_;
    auto it = std::find(subs.begin(), subs.end(), layer);
    if (it != subs.end()) {
      size_t pos = static_cast<size_t>(it - subs.begin());
      subs.erase(it);
      // When a layer moves within this same parent to a later index, erasing it shifts later
      // entries down. In [A, B, C, D], moving B to 3 erases it to give [A, C, D], the index drops
      // to 2, and the result is [A, C, B, D].
      if (old.get() == this && pos < index) --index;
    }
  }
  // An index past the end appends.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
  layer->superlayer_ = weak_from_this();
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling, bool above) {
  if (!layer) return;
  // The layer is taken out of this layer first, so the sibling's position found next is measured
  // without it.
  if (layer->superlayer().get() == this) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    sublayers_.erase(it);
    layer->superlayer_.reset();
  }
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  if (it == sublayers_.end()) {
    // If the sibling is not a sublayer here, above puts the layer on top (the end) and below puts
    // it at the bottom (index 0).
    insertSublayer(layer, above ? sublayers_.size() : 0);
    return;
  }
  size_t pos = static_cast<size_t>(it - sublayers_.begin());
  insertSublayer(layer, above ? pos + 1 : pos);
}

void Layer::removeFromSuperlayer() {
  auto parent = superlayer();
  if (!parent) return;
  auto& subs = parent->sublayers_;
  auto keep = shared_from_this();  // the parent may hold the last reference
  subs.erase(std::remove(subs.begin(), subs.end(), keep), subs.end());
  superlayer_.reset();
}

void Layer::add(const Transition& transition, const std::string& key) {
  // Every transition is recorded in addedTransitions_, even when a later animation with the same
  // key replaces this one.
  addedTransitions_.push_back(transition);
  LayerAnimation a;
  a.key = key;
  a.keyPath = key;
  a.transition = transition;
  a.duration = transition.duration;
  a.beganAt = core::clock().now();
  a.curve = AnimationCurve::Linear;  // a transition's default timing
  // The old picture is taken before this animation joins the layer, so a fade that replaces a
  // running one starts from what that one shows.
  if (transition.type == Transition::Type::Fade) a.fromPicture = pictureOfLayer(*this);
  if (a.fromPicture) {
    // A screen-sized picture is let go once its fade is over.
    const _cairo_surface* picture = a.fromPicture.get();
    // The callback holds the layer weakly and the picture's address only for comparison. After the
    // duration, it drops the picture from any animation still holding it.
    core::DispatchQueue::main()->asyncAfter(core::seconds(a.duration), [weak = weak_from_this(), picture] {
      if (auto layer = weak.lock())
        for (auto& running : layer->animations_)
          if (running.fromPicture.get() == picture) running.fromPicture.reset();
    });
  }
  addAnimation(std::move(a));
}

void Layer::addAnimation(LayerAnimation animation) {
  if (animation.key.empty()) {
    // Keyless animations never replace one another.
    animation.key = "anonymous-" + std::to_string(animations_.size()) + "-" + std::to_string(animation.animationId);
  }
  // An animation already under the same key is removed first, which reports its id, so the new one
  // replaces it.
  removeAnimation(animation.key);
  animations_.push_back(std::move(animation));
}

const LayerAnimation* Layer::animation(const std::string& key) const {
  for (const auto& a : animations_)
    if (a.key == key) return &a;
  return nullptr;
}

namespace {

// The value an animation shows at `f` of its way: its change fading over `base` when additive,
// else the way from its from value to its to value in place of `base`.
double mix(const LayerAnimation& a, double f, double base, double from, double to) {
  // Non-additive, from 0 to 10 at f = 0.3 gives 3. Additive with base 20 gives 20 + (0 − 10) × 0.7
  // = 13, so the offset shrinks to nothing at f = 1.
  return a.additive ? base + (from - to) * (1 - f) : from + (to - from) * f;
}

// An absent colour is blended as clear.
Color colourOf(const std::optional<Color>& c) { return c.value_or(Color::clear()); }

}  // namespace

LayerPresentation Layer::presentation() const {
  LayerPresentation p;
  p.frame = frame_;
  p.bounds = bounds_;
  p.opacity = opacity_;
  p.backgroundColor = backgroundColor_;
  p.cornerRadius = cornerRadius_;
  p.transform = affineTransform();
  p.shadowOpacity = shadowOpacity_;
  p.shadowOffset = shadowOffset_;
  p.shadowRadius = shadowRadius_;
  // With no animations, the model values are the presentation.
  if (animations_.empty()) return p;
  const auto now = core::clock().now();
  Point centre = position();
  Rect b = bounds_;
  for (const auto& a : animations_) {
    const double f = animation::progress(a, now);
    const std::string& k = a.keyPath;
    if (a.transition) {
      // left runs from 1 at the start to 0 at the end, with progress clamped to 0…1.
      const double left = 1 - std::clamp(f, 0.0, 1.0);
      switch (a.transition->type) {
        case Transition::Type::Fade:
          // A cross-fade: the old picture gives way to the new content; without one the new
          // content comes up over what lies beneath.
          if (a.fromPicture) {
            // The old picture is no longer offered once the fade is over.
            p.dissolvingFrom = left > 0 ? a.fromPicture : nullptr;
            p.dissolveLeft = static_cast<float>(left);
          } else {
            // Without a picture, an opacity of 1 at f = 0.25 (left 0.75) shows as 0.25.
            p.opacity = static_cast<float>(p.opacity * (1 - left));
          }
          break;
        case Transition::Type::Push:
        case Transition::Type::MoveIn:
          // The new content comes in from its side (from the right unless told), a whole size away.
          switch (a.transition->subtype.value_or(Transition::Subtype::FromRight)) {
            case Transition::Subtype::FromRight:
              // Example: width 300 at left 0.5 shifts the centre 150 to the right.
              centre.x += b.width() * left;
              break;
            case Transition::Subtype::FromLeft:
              centre.x -= b.width() * left;
              break;
            case Transition::Subtype::FromTop:
              centre.y -= b.height() * left;
              break;
            case Transition::Subtype::FromBottom:
              centre.y += b.height() * left;
              break;
          }
          break;
        case Transition::Type::Reveal:
          break;  // the new content lies still as the old leaves
      }
      // Transitions only adjust the picture, opacity or centre; they never take part in property
      // interpolation.
      continue;
    }
    const auto m = [&](double base, double from, double to) { return mix(a, f, base, from, to); };
    if (k == "position") {
      const auto *from = std::any_cast<Point>(&a.fromValue), *to = std::any_cast<Point>(&a.toValue);
      // An animation whose values are not both Points is ignored, and the same holds for each
      // typed branch below.
      if (from && to) centre = {m(centre.x, from->x, to->x), m(centre.y, from->y, to->y)};
    } else if (k == "bounds") {
      const auto *from = std::any_cast<Rect>(&a.fromValue), *to = std::any_cast<Rect>(&a.toValue);
      if (from && to)
        b = Rect(m(b.minX(), from->minX(), to->minX()), m(b.minY(), from->minY(), to->minY()),
                 std::max(0.0, m(b.width(), from->width(), to->width())),
                 std::max(0.0, m(b.height(), from->height(), to->height())));
    } else if (k == "opacity" || k == "shadowOpacity") {
      const auto *from = std::any_cast<float>(&a.fromValue), *to = std::any_cast<float>(&a.toValue);
      float& v = k == "opacity" ? p.opacity : p.shadowOpacity;
      // Opacities are held within 0…1 after blending.
      if (from && to) v = static_cast<float>(std::clamp(m(v, *from, *to), 0.0, 1.0));
    } else if (k == "cornerRadius" || k == "shadowRadius") {
      const auto *from = std::any_cast<CGFloat>(&a.fromValue), *to = std::any_cast<CGFloat>(&a.toValue);
      CGFloat& v = k == "cornerRadius" ? p.cornerRadius : p.shadowRadius;
      if (from && to) v = std::max(0.0, m(v, *from, *to));
    } else if (k == "shadowOffset") {
      const auto *from = std::any_cast<Size>(&a.fromValue), *to = std::any_cast<Size>(&a.toValue);
      if (from && to)
        p.shadowOffset = {m(p.shadowOffset.width, from->width, to->width),
                          m(p.shadowOffset.height, from->height, to->height)};
    } else if (k == "backgroundColor") {
      const auto* from = std::any_cast<std::optional<Color>>(&a.fromValue);
      const auto* to = std::any_cast<std::optional<Color>>(&a.toValue);
      if (!from || !to) continue;
      const Color base = colourOf(p.backgroundColor), x = colourOf(*from), y = colourOf(*to);
      const auto c = [](double v) { return std::clamp(v, 0.0, 1.0); };
      p.backgroundColor = Color(c(m(base.r, x.r, y.r)), c(m(base.g, x.g, y.g)), c(m(base.b, x.b, y.b)),
                                c(m(base.a, x.a, y.a)));
    } else if (k == "transform") {
      const auto *from = std::any_cast<Transform3D>(&a.fromValue),
                 *to = std::any_cast<Transform3D>(&a.toValue);
      if (!from || !to) continue;
      // 3D transforms are blended through their affine parts, component by component.
      const AffineTransform x = from->affineTransform(), y = to->affineTransform();
      AffineTransform& t = p.transform;
      t = {m(t.a, x.a, y.a), m(t.b, x.b, y.b),    m(t.c, x.c, y.c),
           m(t.d, x.d, y.d), m(t.tx, x.tx, y.tx), m(t.ty, x.ty, y.ty)};
    }
  }
  p.bounds = b;
  // The frame is rebuilt around the animated centre with the animated size.
  p.frame = Rect(centre.x - b.width() / 2, centre.y - b.height() / 2, b.width(), b.height());
  return p;
}

bool Layer::hasTransitionRunning() const {
  const auto now = core::clock().now();
  return std::any_of(animations_.begin(), animations_.end(), [&](const LayerAnimation& a) {
    // Only transitions with no animationId count, and only until their delay plus duration has
    // passed.
    return a.transition && !a.animationId && now < a.beganAt + core::seconds(a.delay + a.duration);
  });
}

bool Layer::isMoving() const {
  const auto now = core::clock().now();
  return std::any_of(animations_.begin(), animations_.end(), [&](const LayerAnimation& a) {
    // A repeating animation counts as moving for as long as it is in the list.
    return a.repeats || now < a.beganAt + core::seconds(a.delay + a.duration);
  });
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& a : animations_) keys.push_back(a.key);
  return keys;
}

void Layer::removeAnimation(const std::string& key) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](const LayerAnimation& a) { return a.key == key; });
  if (it == animations_.end()) return;
  uint64_t id = it->animationId;
  animations_.erase(it);
  // An id of zero is not reported to the animation module.
  if (id) animation::layerAnimationRemoved(id);
}

void Layer::removeAllAnimations() {
  // The list is moved out and cleared before the removals are reported, so callbacks see the layer
  // with no animations.
  auto removed = std::move(animations_);
  animations_.clear();
  for (const auto& a : removed)
    if (a.animationId) animation::layerAnimationRemoved(a.animationId);
}

// Removes every animation with this id without reporting the removal to the animation module.
void Layer::finishAnimations(uint64_t animationId) {
  animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                   [&](const LayerAnimation& a) { return a.animationId == animationId; }),
                    animations_.end());
}

}  // namespace ui
