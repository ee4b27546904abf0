#pragma once
// The headless view (UIView): geometry, appearance and hierarchy held as set. Frames are the
// builders' unless active constraints decide them (layout_engine.h). Frame, bounds, alpha, hidden, background
// colour, clipping and transform live in the view's layer. Views are made with std::make_shared.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/animation.h"
#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layer.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/responder.h"

namespace ui {

class GestureRecognizer;
class LayoutConstraint;

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

enum AutoresizingMask : uint32_t {
  kAutoresizingNone = 0,
  kFlexibleLeftMargin = 1 << 0,
  kFlexibleWidth = 1 << 1,
  kFlexibleRightMargin = 1 << 2,
  kFlexibleTopMargin = 1 << 3,
  kFlexibleHeight = 1 << 4,
  kFlexibleBottomMargin = 1 << 5,
};

class View : public Responder {
 public:
  View();
  explicit View(const Rect& frame);
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  std::shared_ptr<View> shared() { return std::static_pointer_cast<View>(shared_from_this()); }

  // Geometry (stored in the layer).
  Rect frame() const { return layer_->frame(); }
  void setFrame(const Rect& frame);
  Rect bounds() const { return layer_->bounds(); }
  void setBounds(const Rect& bounds);
  Point center() const { return layer_->position(); }
  void setCenter(Point center);
  // The 2-D transform is read from and written to the layer's 3-D transform.
  AffineTransform transform() const { return layer_->affineTransform(); }
  void setTransform(const AffineTransform& t) { layer_->setAffineTransform(t); }
  const std::shared_ptr<Layer>& layer() const { return layer_; }

  // Appearance.
  bool isHidden() const { return layer_->isHidden(); }
  // A bar shown or hidden moves the safe area, so the next pass solves again.
  void setHidden(bool hidden) {
    if (hidden == layer_->isHidden()) return;
    layout::geometryChanged();
    layer_->setHidden(hidden);
    if (auto parent = superview()) parent->subviewVisibilityChanged(*this);
  }
  // A subview was shown or hidden; a stack view arranges its views again.
  virtual void subviewVisibilityChanged(View& subview) { (void)subview; }
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double alpha);
  std::optional<Color> backgroundColor() const { return layer_->backgroundColor(); }
  void setBackgroundColor(std::optional<Color> color) { layer_->setBackgroundColor(color); }
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  std::optional<Color> tintColor() const;  // inherited from the superview when unset
  void setTintColor(std::optional<Color> color) { tintColor_ = color; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  uint32_t autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(uint32_t mask) { autoresizingMask_ = mask; }

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // The name the builder gave this view's outlet ("btn_search"); the console shows it.
  const std::string& outletName() const { return outletName_; }
  void setOutletName(std::string name) { outletName_ = std::move(name); }
  const std::string& debugName() const { return outletName_; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
  // As a custom control overrides them: its value as read aloud ("1.0x"), whether it is adjustable
  // like a slider, and where a finger activates it, in its own coordinates (the middle unless
  // overridden, as a thumb does). The console prints and slides self-drawn sliders by these.
  virtual std::optional<std::string> accessibilityValue() const { return std::nullopt; }
  virtual bool isAccessibilityAdjustable() const { return false; }
  virtual Point accessibilityActivationPoint() const { return Point{bounds().midX(), bounds().midY()}; }
  // The type name shown by the console ("UIView", "UILabel", or the app's class).
  virtual std::string className() const { return "UIView"; }

  // Hierarchy.
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  // Adding a view that has another superview moves it; adding an existing subview brings it to the front.
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, size_t index);
  void insertSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling, bool above);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  bool isDescendant(const View& ancestor) const;
  // This view or the first descendant (depth first, in subview order) with the tag.
  std::shared_ptr<View> viewWithTag(int tag);
  // The first view in this subtree with the outlet name.
  std::shared_ptr<View> viewWithOutletName(const std::string& name);
  // The top-most ancestor (this view when it has no superview).
  std::shared_ptr<View> rootView();
  // The nearest ancestor (or this) that is a window; null when not in a window.
  std::shared_ptr<View> window();
  // Windows say so; the window type of the controller code overrides this.
  virtual bool isWindow() const { return false; }

  // Hooks for subclasses. The nib loader calls awakeFromNib once the outlets are connected.
  virtual void awakeFromNib() {}
  virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void didAddSubview(View& subview) { (void)subview; }
  virtual void willRemoveSubview(View& subview) { (void)subview; }

  // Coordinates (transforms are not applied: the model lays out untransformed frames).
  Point convert(Point p, const View* to) const;
  Point convertFrom(Point p, const View* from) const;
  Rect convert(const Rect& r, const View* to) const;
  virtual bool pointInside(Point p) const;
  // The deepest visible, interactive view under `p` (in this view's coordinates).
  virtual std::shared_ptr<View> hitTest(Point p);

  // Layout: a pass first solves the tree's constraints when anything changed (layout_engine.h),
  // then runs layoutSubviews where the view needs layout (setNeedsLayout, a size change or a new
  // subview), outer views first. When code run by the pass changes constraints, it runs again.
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  // Called on every view a pass reaches, after its layoutSubviews: views that follow the safe area
  // (a scroll view's adjusted content inset) bring themselves up to date.
  virtual void safeAreaMayHaveChanged() {}
  // How many times layoutIfNeeded was called on this view (animations with constraints read it).
  int layoutIfNeededCount() const { return layoutIfNeededCount_; }
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();
  virtual Size intrinsicContentSize() const { return {-1, -1}; }
  void setNeedsDisplay() { ++displayRequests_; }
  int displayRequestCount() const { return displayRequests_; }
  virtual void draw(const Rect& rect) { (void)rect; }

  // Active constraints are held by the nearest common ancestor of their items. The flag below is
  // recorded only: a view's frame is kept along any axis its constraints leave open.
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizing_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool v) { translatesAutoresizing_ = v; }
  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
  void addConstraint(const std::shared_ptr<LayoutConstraint>& c);
  void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs);
  void removeConstraint(const std::shared_ptr<LayoutConstraint>& c);
  void removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs);
  // Constraints that name this view as an item, held by this view or an ancestor.
  std::vector<std::shared_ptr<LayoutConstraint>> constraintsAffecting() const;
  std::shared_ptr<LayoutConstraint> constraintWithIdentifier(const std::string& id) const;

  // Gestures.
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);

  // Responder chain.
  std::shared_ptr<Responder> nextResponder() const override;
  // The controller whose root view this is (set by the controller code).
  std::shared_ptr<Responder> owningController() const { return owner_.lock(); }
  void setOwningController(std::weak_ptr<Responder> owner) { owner_ = std::move(owner); }
  // The safe area as insets from the view's edges: the screen's notch and home indicator and the
  // bars of containers above the view.
  EdgeInsets safeAreaInsets() const { return layout::safeAreaInsets(*this); }

  // The first responder of this view's root, if any.
  std::shared_ptr<Responder> currentFirstResponder() const;
  // Makes the first responder inside this subtree resign; `force` ignores its refusal.
  bool endEditing(bool force);

  // Animations (see animation.h): the end state is applied at once; the completion runs once.
  static void animate(double duration, double delay, AnimationOptions options, const AnimationBlock& animations,
                      AnimationCompletion completion = nullptr);
  static void animate(double duration, const AnimationBlock& animations, AnimationCompletion completion = nullptr);
  static void animateWithSpring(double duration, double delay, double damping, double initialVelocity,
                                AnimationOptions options, const AnimationBlock& animations,
                                AnimationCompletion completion = nullptr);
  // Transition of a view's content (cross-dissolve and friends); `animations` may be empty.
  static void transition(const std::shared_ptr<View>& view, double duration, AnimationOptions options,
                         const AnimationBlock& animations = nullptr, AnimationCompletion completion = nullptr);
  // Runs the block with no animation recorded (UIView.performWithoutAnimation).
  static void performWithoutAnimation(const AnimationBlock& block);

  // Focus bookkeeping for first-responder implementations (text fields and the like).
  bool claimFirstResponder();
  void releaseFirstResponder();
  bool isFirstResponder() const override;
  // endEditing(true) on a responder that refused to resign: drop focus without asking.
  virtual void resignForced() { releaseFirstResponder(); }

 protected:
  // Called with the new size after the frame or bounds changed size.
  virtual void boundsSizeChanged() {}

 private:
  friend void layout::updateConstraintsIfNeeded(View&);
  void layoutPass();
  void attach(const std::shared_ptr<View>& view, size_t index);
  void detachFromSuperview();
  void syncSublayer(const std::shared_ptr<View>& view, size_t index);
  View* firstResponderHolder() const;

  std::shared_ptr<Layer> layer_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<View> superview_;
  std::weak_ptr<Responder> owner_;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::weak_ptr<Responder> firstResponder_;  // meaningful on a root view
  std::optional<Color> tintColor_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  bool userInteractionEnabled_ = true;
  uint32_t autoresizingMask_ = kAutoresizingNone;
  int tag_ = 0;
  std::string outletName_;
  std::string accessibilityIdentifier_;
  std::string accessibilityLabel_;
  bool needsLayout_ = true;
  int layoutIfNeededCount_ = 0;
  int displayRequests_ = 0;
  bool translatesAutoresizing_ = true;
  uint64_t solvedGeneration_ = 0;  // on a root: the layout generation its constraints were solved at
};

}  // namespace ui
