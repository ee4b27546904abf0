#pragma once
// The layer model (CALayer and friends) without a compositor: it holds what was set, keeps the
// sublayer tree and the animations added under keys. A view's frame, bounds, alpha, hidden flag,
// background colour, clipping and transform are stored here: the layer is their one store.
// Main thread only.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/bezier_path.h"
#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

struct _cairo_surface;

namespace ui {

// CATransition: a record of a transition added to a layer (kCATransition key and friends).
struct Transition {
  enum class Type { Fade, Push, MoveIn, Reveal };
  enum class Subtype { FromRight, FromLeft, FromTop, FromBottom };
  Type type = Type::Fade;
  std::optional<Subtype> subtype;
  double duration = 0.25;
  bool operator==(const Transition&) const = default;
};

inline constexpr const char* kCATransition = "transition";

// How an animation's time maps to its progress: the platform's cubic Béziers, or a spring.
enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear, Spring };

// One animation attached to a layer: either a transition, or a property change made inside a view
// animation (key path with its from and to values).
struct LayerAnimation {
  std::string key;
  std::string keyPath;
  std::optional<Transition> transition;
  std::any fromValue;
  std::any toValue;
  double duration = 0;
  double delay = 0;
  uint64_t animationId = 0;  // the view animation it belongs to (0: added directly)
  bool repeats = false;      // runs until removed, cycle after cycle
  bool autoreverses = false;  // a repeating one runs back every other cycle
  core::Duration beganAt{};  // on the one clock
  AnimationCurve curve = AnimationCurve::EaseInOut;
  double damping = 1;   // spring only: the damping ratio
  double velocity = 0;  // spring only: the initial velocity, in whole distances a second
  // Additive (view animations): the change (from − to) shrinks to nothing over the model value, so
  // several animations of one property add up. Otherwise the value runs from → to in place of the
  // model's, and rests at `to` until removed.
  bool additive = true;
  // A fade's picture of the layer when it was added (the drawing's, ready to paint): the old
  // content it dissolves from. Nothing when the layer's view was on no shown window (the new
  // content then fades in from nothing).
  std::shared_ptr<_cairo_surface> fromPicture;
};

// What a layer shows at the clock's time: its model values moved by the animations running on it.
struct LayerPresentation {
  Rect frame;
  Rect bounds;
  float opacity = 1;
  std::optional<Color> backgroundColor;
  CGFloat cornerRadius = 0;
  AffineTransform transform;
  float shadowOpacity = 0;
  Size shadowOffset;
  CGFloat shadowRadius = 0;
  // A fade part-way from an old picture: the picture and its share of the blend (1 → 0), while
  // the content drawn now takes the rest.
  std::shared_ptr<_cairo_surface> dissolvingFrom;
  float dissolveLeft = 0;
};

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer() = default;
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Geometry. The frame is kept untransformed; bounds.size follows frame.size.
  Rect frame() const { return frame_; }
  void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  Point position() const { return {frame_.midX(), frame_.midY()}; }
  void setPosition(Point center);

  CGFloat cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(CGFloat r);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool v) { masksToBounds_ = v; }
  std::shared_ptr<Layer> mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask) { mask_ = std::move(mask); }

  float opacity() const { return opacity_; }
  void setOpacity(float o);
  bool isHidden() const { return hidden_; }
  void setHidden(bool h) { hidden_ = h; }
  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> c);

  // Shadow: defaults as on the platform (opaque black, opacity 0, offset (0, -3), radius 3).
  std::optional<Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> c) { shadowColor_ = c; }
  float shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(float o);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s);
  CGFloat shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(CGFloat r);
  const std::optional<BezierPath>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<BezierPath> p) { shadowPath_ = std::move(p); }

  std::optional<Color> borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<Color> c) { borderColor_ = c; }
  CGFloat borderWidth() const { return borderWidth_; }
  void setBorderWidth(CGFloat w) { borderWidth_ = w; }

  // The one transform store of a view and its layer.
  const Transform3D& transform() const { return transform_; }
  void setTransform(const Transform3D& t);
  AffineTransform affineTransform() const { return transform_.affineTransform(); }
  AffineTransform presentedAffineTransform() const { return presentation().transform; }
  // Whether the picture keeps moving by itself: an animation part-way (or repeating) runs on it.
  bool isMoving() const;
  // Whether a transition added to the layer itself (not by a view animation, which the engine
  // counts) is part-way.
  bool hasTransitionRunning() const;
  void setAffineTransform(const AffineTransform& t) { setTransform(Transform3D::makeAffine(t)); }

  std::string name;
  CGFloat zPosition = 0;
  // Whatever the layer shows (an image of the media code, a player); not interpreted here.
  std::any contents;

  // Tree.
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  void addSublayer(const std::shared_ptr<Layer>& layer);
  // Index clamped to the current count.
  void insertSublayer(const std::shared_ptr<Layer>& layer, size_t index);
  void insertSublayer(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& below, bool above);
  void removeFromSuperlayer();

  // Animations by key; adding under a used key replaces the earlier one (which is removed, so a
  // view animation it belonged to ends unfinished). A fade keeps the picture the layer shows now
  // and cross-dissolves from it, as the platform does when a window's root is switched under one.
  void add(const Transition& transition, const std::string& key);
  void addAnimation(LayerAnimation animation);
  const LayerAnimation* animation(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  // What the screen shows now (the model values change at once; drawing alone reads these, while
  // layout, hit-testing and the app see the model).
  LayerPresentation presentation() const;
  void removeAnimation(const std::string& key);
  void removeAllAnimations();
  // Every transition ever added, in order (for tests and the console).
  const std::vector<Transition>& addedTransitions() const { return addedTransitions_; }

  // Used by the animation engine when an animation ends by itself (not a removal).
  void finishAnimations(uint64_t animationId);

 private:
  void noteChange(const char* keyPath, std::any from, std::any to);

  Rect frame_;
  Rect bounds_;
  CGFloat cornerRadius_ = 0;
  bool masksToBounds_ = false;
  std::shared_ptr<Layer> mask_;
  float opacity_ = 1;
  bool hidden_ = false;
  std::optional<Color> backgroundColor_;
  std::optional<Color> shadowColor_ = Color::black();
  float shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  CGFloat shadowRadius_ = 3;
  std::optional<BezierPath> shadowPath_;
  std::optional<Color> borderColor_ = Color::black();
  CGFloat borderWidth_ = 0;
  Transform3D transform_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::weak_ptr<Layer> superlayer_;
  std::vector<LayerAnimation> animations_;
  std::vector<Transition> addedTransitions_;
};

class ShapeLayer : public Layer {
 public:
  std::optional<BezierPath> path;
  // The platform's default fill is opaque black; nothing means no fill.
  std::optional<Color> fillColor = Color::black();
  std::optional<Color> strokeColor;
  CGFloat lineWidth = 1;
  std::vector<CGFloat> lineDashPattern;
};

class GradientLayer : public Layer {
 public:
  std::vector<Color> colors;
  // Nothing: spread evenly.
  std::optional<std::vector<double>> locations;
  Point startPoint{0.5, 0};
  Point endPoint{0.5, 1};
};

}  // namespace ui
