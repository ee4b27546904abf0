#include "platform/ui/layer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/ui/animation.h"

namespace ui {

Layer::~Layer() = default;

void Layer::noteChange(const char* keyPath, std::any from, std::any to) {
  animation::layerPropertyChanged(*this, keyPath, std::move(from), std::move(to));
}

void Layer::setFrame(const Rect& frame) {
  Rect f = frame.standardized();
  if (f.origin != frame_.origin) noteChange("position", position(), Point{f.midX(), f.midY()});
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
  frame_ = Rect(c.x - b.size.width / 2, c.y - b.size.height / 2, b.size.width, b.size.height);
}

void Layer::setPosition(Point center) {
  Point old = position();
  if (old == center) return;
  noteChange("position", old, center);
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
  if (!layer || layer.get() == this) return;
  if (auto old = layer->superlayer()) {
    auto& subs = old->sublayers_;
    auto it = std::find(subs.begin(), subs.end(), layer);
    if (it != subs.end()) {
      size_t pos = static_cast<size_t>(it - subs.begin());
      subs.erase(it);
      if (old.get() == this && pos < index) --index;
    }
  }
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
  layer->superlayer_ = weak_from_this();
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling, bool above) {
  if (!layer) return;
  if (layer->superlayer().get() == this) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    sublayers_.erase(it);
    layer->superlayer_.reset();
  }
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  if (it == sublayers_.end()) {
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
  addedTransitions_.push_back(transition);
  LayerAnimation a;
  a.key = key;
  a.keyPath = key;
  a.transition = transition;
  a.duration = transition.duration;
  addAnimation(std::move(a));
}

void Layer::addAnimation(LayerAnimation animation) {
  if (animation.key.empty()) {
    // Keyless animations never replace one another.
    animation.key = "anonymous-" + std::to_string(animations_.size()) + "-" + std::to_string(animation.animationId);
  }
  removeAnimation(animation.key);
  animations_.push_back(std::move(animation));
}

const LayerAnimation* Layer::animation(const std::string& key) const {
  for (const auto& a : animations_)
    if (a.key == key) return &a;
  return nullptr;
}

AffineTransform Layer::presentedAffineTransform() const {
  AffineTransform shown = affineTransform();
  for (const auto& a : animations_) {
    if (!a.repeats || a.keyPath != "transform" || a.duration <= 0) continue;
    const auto* from = std::any_cast<Transform3D>(&a.fromValue);
    const auto* to = std::any_cast<Transform3D>(&a.toValue);
    if (!from || !to) continue;
    const double elapsed = std::chrono::duration<double>(core::clock().now() - a.beganAt).count() - a.delay;
    const double f = elapsed <= 0 ? 0 : std::fmod(elapsed, a.duration) / a.duration;
    const AffineTransform x = from->affineTransform(), y = to->affineTransform();
    const auto mix = [f](double p, double q) { return p + (q - p) * f; };
    shown = {mix(x.a, y.a), mix(x.b, y.b), mix(x.c, y.c), mix(x.d, y.d), mix(x.tx, y.tx), mix(x.ty, y.ty)};
  }
  return shown;
}

bool Layer::hasRepeatingAnimation() const {
  return std::any_of(animations_.begin(), animations_.end(), [](const LayerAnimation& a) { return a.repeats; });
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
  if (id) animation::layerAnimationRemoved(id);
}

void Layer::removeAllAnimations() {
  auto removed = std::move(animations_);
  animations_.clear();
  for (const auto& a : removed)
    if (a.animationId) animation::layerAnimationRemoved(a.animationId);
}

void Layer::finishAnimations(uint64_t animationId) {
  animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                   [&](const LayerAnimation& a) { return a.animationId == animationId; }),
                    animations_.end());
}

}  // namespace ui
