#include "platform/ui/view_drawing.h"

#include "platform/ui/graphics_context.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

// `origin` is where the view's bounds origin lands; `sx`, `sy` scale points of the view.
void paint(View& view, GraphicsContext& g, Point origin, double sx, double sy, double alpha) {
  if (view.isHidden()) return;
  alpha *= view.alpha();
  if (alpha <= 0) return;
  const Rect b = view.bounds();
  const Rect area(origin.x, origin.y, b.width() * sx, b.height() * sy);
  if (auto bg = view.backgroundColor()) g.fill(area, bg->withAlphaComponent(bg->a * alpha));
  if (auto* imageView = dynamic_cast<ImageView*>(&view); imageView && imageView->image()) {
    imageView->image()->draw(area);
  }
  if (auto* label = dynamic_cast<Label*>(&view)) {
    if (label->attributedText() || label->text()) {
      const std::string text = label->attributedText() ? label->attributedText()->string() : *label->text();
      TextAttributes attrs;
      attrs.font = label->font().withSize(label->font().pointSize() * sy);
      const Color c = label->textColor();
      attrs.foregroundColor = c.withAlphaComponent(c.a * alpha);
      attrs.paragraphStyle = ParagraphStyle{label->textAlignment()};
      g.drawString(text, area, attrs);
    }
  }
  for (const auto& sub : view.subviews()) {
    const Rect f = sub->frame();
    const Point o{origin.x + (f.origin.x - b.origin.x) * sx, origin.y + (f.origin.y - b.origin.y) * sy};
    paint(*sub, g, o, sx, sy, alpha);
  }
}

}  // namespace

bool drawHierarchy(View& view, const Rect& rect, bool) {
  GraphicsContext* g = GraphicsContext::current();
  if (!g) return false;
  const Rect b = view.bounds();
  const Rect r = rect.standardized();
  const double sx = b.width() > 0 ? r.width() / b.width() : 1;
  const double sy = b.height() > 0 ? r.height() / b.height() : 1;
  paint(view, *g, r.origin, sx, sy, 1.0);
  return true;
}

}  // namespace ui
