/*
 * Fingerprints a view tree by feeding everything that affects its drawn picture into an FNV-1a
 * hash. It walks depth first through each view's layer properties, the sublayers that no subview
 * owns, the view's own type-specific content and then its subviews. Along the way it raises the
 * live flag for content that changes without any state change, such as animated images, layer
 * contents other than an image, running indicators, or views picked by the registered live test.
 * It also raises the moving flag for layers that are animating. Images and layers are hashed by
 * address, so swapping in a new object changes the hash, while changes inside an image are only
 * seen through the flags.
 */
#include "platform/ui/picture_signature.h"

#include <any>
#include <bit>
#include <string>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

std::function<bool(View&)>& liveTest() {
  static std::function<bool(View&)> test;
  return test;
}

// FNV-1a over the values mixed in, in order.
struct Hasher {
  // Offset basis of 64-bit FNV-1a; each byte is XORed in and then multiplied by the FNV prime.
  uint64_t h = 1469598103934665603ull;
  bool live = false;
  bool moving = false;

  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void u(uint64_t v) { bytes(&v, sizeof v); }
  void d(double v) { u(std::bit_cast<uint64_t>(v)); }
  void ptr(const void* p) { u(reinterpret_cast<uintptr_t>(p)); }
  // Hashing the length first keeps split strings apart: "ab" followed by "c" hashes differently
  // from "a" followed by "bc".
  void s(const std::string& v) {
    u(v.size());
    bytes(v.data(), v.size());
  }
  // The presence flag separates a missing string from an empty one.
  void s(const std::optional<std::string>& v) {
    u(v.has_value());
    if (v) s(*v);
  }
  void rect(const Rect& r) {
    d(r.origin.x), d(r.origin.y), d(r.size.width), d(r.size.height);
  }
  void colour(const std::optional<Color>& c) {
    u(c.has_value());
    if (c) d(c->r), d(c->g), d(c->b), d(c->a);
  }
  void font(const Font& f) {
    s(f.fontName());
    d(f.pointSize());
  }
  void text(const AttributedString& t) {
    bytes(t.utf16().data(), t.utf16().size() * sizeof(char16_t));
    for (const auto& run : t.runs()) {
      u(run.range.location), u(run.range.length);
      colour(run.attributes.foregroundColor);
      if (run.attributes.font) font(*run.attributes.font);
    }
  }
  // Hashed by address: an image object replaced with another changes the signature, but one edited
  // in place does not.
  void image(const ImagePtr& i) {
    ptr(i.get());
    if (i && i->isAnimated()) live = true;
  }

  void layer(const Layer& l, bool withSublayers);
  void view(View& v);
};

void Hasher::layer(const Layer& l, bool withSublayers) {
  ptr(&l);
  u(l.isHidden());
  // A hidden layer contributes only its address and the hidden flag, so nothing beneath it is
  // hashed.
  if (l.isHidden()) return;
  rect(l.frame()), rect(l.bounds());
  d(l.opacity()), d(l.cornerRadius()), u(l.masksToBounds());
  colour(l.backgroundColor()), colour(l.borderColor()), d(l.borderWidth());
  colour(l.shadowColor()), d(l.shadowOpacity()), d(l.shadowRadius()), d(l.shadowOffset().width),
      d(l.shadowOffset().height);
  const AffineTransform t = l.affineTransform();
  d(t.a), d(t.b), d(t.c), d(t.d), d(t.tx), d(t.ty);
  if (l.isMoving()) live = moving = true;  // drawn where its animations have got
  // Image contents are hashed like any image; any other contents mark the picture live without
  // being hashed.
  if (const auto* picture = std::any_cast<ImagePtr>(&l.contents)) image(*picture);
  else if (l.contents.has_value()) live = true;  // a player's frame follows its clock
  if (const auto* g = dynamic_cast<const GradientLayer*>(&l)) {
    for (const Color& c : g->colors) colour(c);
    d(g->startPoint.x), d(g->startPoint.y), d(g->endPoint.x), d(g->endPoint.y);
  }
  if (const auto* shape = dynamic_cast<const ShapeLayer*>(&l)) {
    u(shape->path.has_value());
    if (shape->path)
      for (const auto& e : shape->path->elements()) u(static_cast<uint64_t>(e.kind)), d(e.p.x), d(e.p.y), d(e.c1.x), d(e.c2.y);
    colour(shape->fillColor), colour(shape->strokeColor), d(shape->lineWidth);
    for (double dash : shape->lineDashPattern) d(dash);
  }
  // A mask is always hashed with its whole sublayer tree, even when the caller passes
  // withSublayers false.
  if (l.mask()) layer(*l.mask(), true);
  if (!withSublayers) return;
  for (const auto& sub : l.sublayers()) layer(*sub, true);
}

void Hasher::view(View& v) {
  const auto& own = v.layer();
  // Sublayers that belong to subviews are hashed with their views.
  layer(*own, false);
  // Hidden or below 1% opacity, the view draws nothing: its content and its subviews are skipped,
  // leaving only its layer's own values in the hash.
  if (own->isHidden() || own->opacity() < 0.01) return;
  for (const auto& sub : own->sublayers()) {
    bool ofView = false;
    for (const auto& child : v.subviews()) ofView = ofView || child->layer() == sub;
    if (!ofView) layer(*sub, true);
  }
  colour(v.tintColor());
  // A view that draws itself changes its picture only through setNeedsDisplay, so its count of
  // requests stands in for the drawing.
  u(static_cast<uint64_t>(v.displayRequestCount()));
  if (liveTest() && liveTest()(v)) live = true;
  if (auto* iv = dynamic_cast<ImageView*>(&v)) {
    image(iv->image());
    u(static_cast<uint64_t>(iv->contentMode()));
    if (iv->isAnimating()) live = true;
  } else if (auto* l = dynamic_cast<Label*>(&v)) {
    if (l->attributedText()) text(*l->attributedText());
    s(l->text());
    colour(l->textColor()), font(l->font());
    u(static_cast<uint64_t>(l->textAlignment())), u(static_cast<uint64_t>(l->numberOfLines()));
  } else if (auto* b = dynamic_cast<Button*>(&v)) {
    const ControlState st = b->state();
    u(st);
    s(b->title(st)), colour(b->titleColor(st)), image(b->image(st)), image(b->backgroundImage(st));
    if (auto t = b->attributedTitle(st)) text(*t);
  } else if (auto* f = dynamic_cast<TextField*>(&v)) {
    s(f->text()), s(f->placeholder()), u(f->isSecureTextEntry), colour(f->textColor);
    if (f->attributedPlaceholder) text(*f->attributedPlaceholder);
  } else if (auto* sl = dynamic_cast<Slider*>(&v)) {
    d(sl->value()), d(sl->minimumValue()), d(sl->maximumValue()), u(sl->state());
  } else if (auto* sw = dynamic_cast<Switch*>(&v)) {
    u(sw->isOn());
  } else if (auto* p = dynamic_cast<ProgressView*>(&v)) {
    d(p->progress());
  } else if (auto* a = dynamic_cast<ActivityIndicatorView*>(&v)) {
    if (a->isAnimating()) live = true;
  } else if (auto* tabs = dynamic_cast<TabBar*>(&v)) {
    ptr(tabs->selectedItem().get());
    for (size_t i = 0; i < tabs->items().size(); ++i) {
      const auto& item = *tabs->items()[i];
      s(item.title()), image(item.image()), image(item.selectedImage()), colour(tabs->effectiveTint(i));
    }
  } else if (auto* bar = dynamic_cast<NavigationBar*>(&v)) {
    // The bar's content comes from the top controller of the navigation controller that owns the
    // bar's superview; a bar without one hashes only its layer and subviews.
    auto host = bar->superview();
    if (auto nav = host ? std::dynamic_pointer_cast<NavigationController>(host->owningController()) : nullptr) {
      u(nav->viewControllers().size());
      if (auto top = nav->topViewController()) {
        ptr(top.get());
        s(top->title()), s(top->navigationItem().title());
        ptr(top->navigationItem().leftBarButtonItem().get()), ptr(top->navigationItem().rightBarButtonItem().get());
        ptr(top->navigationItem().titleView().get());
        if (const auto& custom = top->navigationItem().titleView()) view(*custom);
      }
    }
  }
  // Subviews are visited in order, so reordering them changes the hash.
  for (const auto& sub : v.subviews()) view(*sub);
}

}  // namespace

// A fresh hasher each call: equal trees give equal signatures across calls, but because addresses
// are hashed, only for the same objects.
PictureSignature pictureSignature(View& root) {
  Hasher h;
  h.view(root);
  return {h.h, h.live, h.moving};
}

// Replaces any earlier test; an empty function turns the test off, since view() checks it before
// calling.
void setLiveViewTest(std::function<bool(View&)> test) { liveTest() = std::move(test); }

}  // namespace ui
