/*
 * Paints views and their layer trees into a cairo context. paintView marks the layers that belong
 * to subviews, then paintLayerTree places each layer by its presentation values (frame, transform,
 * bounds) and draws its shadow, its body and any opacity group or cross-dissolve. The body draws
 * the background, gradient, shape or contents, the plain sublayers, the view's own content, the
 * border and the mask, in that order. A view's own content is its type-specific drawing from
 * content(), then draw(rect) through a pushed GraphicsContext, then its subviews in zPosition
 * order; a window draws presented sheets and alerts over a dimming layer. Three function-local
 * hooks (view pictures, layer contents, alert painting) are set from outside and read while
 * painting.
 */
#include "platform/ui/view_drawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "platform/core/clock.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/cairo_drawing.h"
#include "platform/ui/graphics_context.h"
#include "platform/ui/icon_font.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/sheet_presentation_controller.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

// Function-local statics exist on first use whatever the order of static initialisation; each hook
// stays empty until its setter is called.
ViewPictureProvider& pictureProvider() {
  static ViewPictureProvider provider;
  return provider;
}

LayerContentsProvider& contentsProvider() {
  static LayerContentsProvider provider;
  return provider;
}

Rect local(const Rect& b) { return Rect(b.origin.x, b.origin.y, b.width(), b.height()); }

// Moves `cr` from the superlayer's bounds space into the layer's bounds space: position, the 2-D
// part of the transform about the centre, then the bounds origin.
void enterLayer(cairo_t* cr, const LayerPresentation& shown) {
  const Rect f = shown.frame;
  const Rect b = shown.bounds;
  // Example: frame (20,10,200,100) with bounds (0,0,200,100) moves to (120,60), applies the
  // transform there, then moves back by (100,50), so bounds (0,0) lands at (20,10) and rotation
  // turns about the centre. A bounds origin of (0,30) shifts the content up 30, so what lies at y
  // 30 shows at the top.
  cairo_translate(cr, f.midX(), f.midY());
  const AffineTransform& t = shown.transform;
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr, &m);
  cairo_translate(cr, -b.width() / 2 - b.origin.x, -b.height() / 2 - b.origin.y);
}

void shadow(cairo_t* cr, const Layer& layer, const LayerPresentation& shown) {
  // No shadow without a positive opacity and a colour.
  if (shown.shadowOpacity <= 0 || !layer.shadowColor()) return;
  const Color c = *layer.shadowColor();
  const Size off = shown.shadowOffset;
  const double radius = std::max(0.0, shown.shadowRadius);
  // A blur as a few widening, fainter copies of the shape.
  const int steps = radius > 0 ? std::clamp(static_cast<int>(radius), 2, 6) : 1;
  // The shadow follows what the layer shows: its own rounded background, or, when it has none (a
  // clear holder), the rounded bodies of the layers it holds, through clear holders inside it too.
  // A holder that shows none of them (its body hidden) casts none; a bare layer casts its bounds.
  std::vector<std::pair<Rect, double>> shapes;
  // A background with any alpha makes the layer's own rounded bounds the shadow shape.
  if (auto bg = shown.backgroundColor; bg && bg->a > 0) {
    shapes.emplace_back(local(shown.bounds), shown.cornerRadius);
  } else if (layer.sublayers().empty()) {
    // A layer with no background and no sublayers still casts the shape of its bounds.
    shapes.emplace_back(local(shown.bounds), shown.cornerRadius);
  } else {
    // Positions are accumulated in the holder's bounds space: each frame is offset by `origin`,
    // and descending into a clear sublayer subtracts that sublayer's bounds origin. Hidden
    // sublayers, and those below 0.01 opacity, are skipped along with everything inside them.
    std::function<void(const Layer&, Point)> collect = [&](const Layer& holder, Point origin) {
      for (const auto& sub : holder.sublayers()) {
        const LayerPresentation in = sub->presentation();
        if (sub->isHidden() || in.opacity < 0.01) continue;
        const Rect f = in.frame;
        const Rect placed(origin.x + f.minX(), origin.y + f.minY(), f.width(), f.height());
        if (auto sbg = in.backgroundColor; sbg && sbg->a > 0)
          shapes.emplace_back(placed, in.cornerRadius);
        else
          collect(*sub, {placed.minX() - in.bounds.minX(), placed.minY() - in.bounds.minY()});
      }
    };
    collect(layer, {0, 0});
    // Nothing visible inside the holder means no shadow at all.
    if (shapes.empty()) return;
  }
  cairo_save(cr);
  // The offset is applied once, for every copy.
  cairo_translate(cr, off.width, off.height);
  // The widest copy is drawn first, each at shadowOpacity/steps. Example: radius 10 gives 6 steps
  // growing by 10, 8.3, 6.7, 5, 3.3 and 1.7; radius 1.5 is clamped up to 2 steps; radius 0 gives
  // one unblurred copy. The inner area is covered by every copy, so it comes out darkest.
  for (int i = steps; i >= 1; --i) {
    const double grow = radius * i / steps;
    // A shadow path is filled and then stroked at twice the growth, so it widens by `grow` on
    // every side.
    if (layer.shadowPath()) {
      draw::path(cr, *layer.shadowPath());
      cairo_set_line_width(cr, grow * 2);
      draw::setColor(cr, c, shown.shadowOpacity / steps);
      cairo_fill_preserve(cr);
      cairo_stroke(cr);
    } else {
      // All shapes go into one path that is filled once per step, so overlapping shapes do not
      // darken each other within a step.
      for (const auto& [r, corner] : shapes) {
        draw::roundedRect(cr, Rect(r.minX() - grow, r.minY() - grow, r.width() + 2 * grow, r.height() + 2 * grow),
                          corner + grow);
      }
      draw::setColor(cr, c, shown.shadowOpacity / steps);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

void gradient(cairo_t* cr, const GradientLayer& g, const LayerPresentation& shown) {
  // No colours, no gradient.
  if (g.colors.empty()) return;
  const Rect b = local(shown.bounds);
  // Start and end points are unit coordinates of the bounds: start (0.5,0) and end (0.5,1) on
  // bounds (0,0,100,40) run from (50,0) to (50,40).
  cairo_pattern_t* p = cairo_pattern_create_linear(b.minX() + g.startPoint.x * b.width(), b.minY() + g.startPoint.y * b.height(),
                                                   b.minX() + g.endPoint.x * b.width(), b.minY() + g.endPoint.y * b.height());
  const size_t n = g.colors.size();
  for (size_t i = 0; i < n; ++i) {
    // Without locations the stops are spread evenly: three colours sit at 0, 0.5 and 1, and a
    // single colour sits at 0.
    double at = n == 1 ? 0 : static_cast<double>(i) / static_cast<double>(n - 1);
    // A given location replaces the even position for its index only; colours past the end of the
    // locations keep their even spacing.
    if (g.locations && i < g.locations->size()) at = (*g.locations)[i];
    const Color c = g.colors[i];
    cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a);
  }
  cairo_set_source(cr, p);
  // The gradient fills only the rounded bounds.
  draw::roundedRect(cr, b, shown.cornerRadius);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void shape(cairo_t* cr, const ShapeLayer& s) {
  // No path, nothing drawn. The fill is done with preserve so the stroke can follow the same path.
  if (!s.path) return;
  draw::path(cr, *s.path);
  if (s.fillColor) {
    draw::setColor(cr, *s.fillColor);
    cairo_fill_preserve(cr);
  }
  if (s.strokeColor && s.lineWidth > 0) {
    draw::setColor(cr, *s.strokeColor);
    cairo_set_line_width(cr, s.lineWidth);
    if (!s.lineDashPattern.empty())
      cairo_set_dash(cr, s.lineDashPattern.data(), static_cast<int>(s.lineDashPattern.size()), 0);
    cairo_stroke_preserve(cr);
    // The dash is reset so later strokes on this context are solid.
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  // Clears the path that the preserve calls left behind.
  cairo_new_path(cr);
}

void border(cairo_t* cr, const Layer& layer, const LayerPresentation& shown) {
  // No border without a positive width and a colour.
  if (layer.borderWidth() <= 0 || !layer.borderColor()) return;
  const Rect b = local(shown.bounds);
  // The stroke is centred on a rect inset by half the width. With width 4 on 100×50 the rect is
  // (2,2,96,46), so the ink covers 0 to 4 from each edge, and the radius shrinks by 2 so the outer
  // edge follows the layer's corners.
  const double w = layer.borderWidth();
  // The border lies inside the bounds.
  draw::roundedRect(cr, Rect(b.minX() + w / 2, b.minY() + w / 2, b.width() - w, b.height() - w),
                    std::max(0.0, shown.cornerRadius - w / 2));
  draw::setColor(cr, *layer.borderColor());
  cairo_set_line_width(cr, w);
  cairo_stroke(cr);
}

// Where a picture of `size` goes in `box` by the content mode.
Rect placed(Size size, const Rect& box, ContentMode mode) {
  // A picture with no width or height simply fills the box.
  if (size.width <= 0 || size.height <= 0) return box;
  const double sx = box.width() / size.width, sy = box.height() / size.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: return box;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // Example: a 200×100 picture in a 100×100 box has sx 0.5 and sy 1. Fit uses 0.5 for 100×50
      // at y 25; fill uses 1 for 200×100 at x −50, spilling past the box.
      const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      const Size d{size.width * s, size.height * s};
      return Rect(box.midX() - d.width / 2, box.midY() - d.height / 2, d.width, d.height);
    }
    // Every other mode keeps the picture's natural size, centred in the box.
    default: return Rect(box.midX() - size.width / 2, box.midY() - size.height / 2, size.width, size.height);
  }
}

// A player layer's frame: placed by its gravity in the layer's bounds, turned about their centre,
// and cut at the bounds (a filled picture does not spill over its neighbours).
void playerPicture(cairo_t* cr, const LayerPicture& shown, const Rect& b) {
  cairo_save(cr);
  cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
  cairo_clip(cr);
  // The frame's transform turns it about the centre of the bounds, inside the clip.
  cairo_translate(cr, b.midX(), b.midY());
  const AffineTransform& t = shown.transform;
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr, &m);
  cairo_translate(cr, -b.midX(), -b.midY());
  // Called only with a result whose picture is set.
  draw::picture(cr, shown.picture->pixels(), placed(shown.picture->size(), b, shown.gravity));
  cairo_restore(cr);
}

// Declared ahead because the body and the tree painters call each other.
void paintLayerTree(cairo_t* cr, Layer& layer, const std::set<const Layer*>& viewLayers,
                    const std::function<void(Layer&)>& ownContent, bool placed = true);

// A picture kept as a surface, stretched over `box` at `alpha`; a cheap filter, as it is drawn in
// every frame of a fade.
void picture(cairo_t* cr, cairo_surface_t* surface, const Rect& box, double alpha) {
  // An empty surface or box draws nothing.
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  if (w <= 0 || h <= 0 || box.isEmpty()) return;
  cairo_save(cr);
  cairo_translate(cr, box.minX(), box.minY());
  // Maps surface pixels onto the box: a 600×300 surface in a 200×100 box is scaled by one third.
  cairo_scale(cr, box.width() / w, box.height() / h);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

// Paints the layer's own drawing (already in its bounds space), its sublayers, mask and border.
// `ownContent` draws what the view shows over its background (text, pictures, subviews).
void paintLayerBody(cairo_t* cr, Layer& layer, const LayerPresentation& shown,
                    const std::set<const Layer*>& viewLayers, const std::function<void(Layer&)>& ownContent) {
  const Rect b = local(shown.bounds);
  const bool masked = layer.mask() != nullptr;
  // With a mask, everything the body draws goes into one group that is masked as a whole at the
  // end.
  if (masked) cairo_push_group(cr);
  if (auto bg = shown.backgroundColor; bg && bg->a > 0) {
    draw::roundedRect(cr, b, shown.cornerRadius);
    draw::setColor(cr, *bg);
    cairo_fill(cr);
  }
  cairo_save(cr);
  // The rounded clip covers the gradient, shape, contents, sublayers and own content, but not the
  // background, which is already rounded, nor the border, drawn after the restore.
  if (layer.masksToBounds()) {
    draw::roundedRect(cr, b, shown.cornerRadius);
    cairo_clip(cr);
  }
  if (auto* g = dynamic_cast<GradientLayer*>(&layer)) gradient(cr, *g, shown);
  if (auto* s = dynamic_cast<ShapeLayer*>(&layer)) shape(cr, *s);
  // An image in contents is stretched over the bounds. Any other value goes to the contents
  // provider with the bounds size, and a returned picture is drawn by playerPicture.
  if (const auto* picture = std::any_cast<ImagePtr>(&layer.contents); picture && *picture) {
    draw::picture(cr, (*picture)->pixels(), b);
  } else if (layer.contents.has_value() && contentsProvider()) {
    if (auto shown = contentsProvider()(layer.contents, b.size); shown.picture) playerPicture(cr, shown, b);
  }
  // Plain sublayers (not the layers of subviews) lie under the view's own content, as the app adds
  // its gradients and shapes below the views it places on top.
  for (const auto& sub : layer.sublayers())
    if (!viewLayers.count(sub.get())) paintLayerTree(cr, *sub, viewLayers, nullptr);
  // Sublayers that belong to subviews were skipped above; ownContent paints them through
  // paintView, in zPosition order.
  if (ownContent) ownContent(layer);
  cairo_restore(cr);
  border(cr, layer, shown);
  if (masked) {
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_push_group(cr);
    // The mask layer is painted in this layer's bounds space with no view layers excluded, so all
    // its sublayers count; only the alpha of that painting masks the content.
    paintLayerTree(cr, *layer.mask(), {}, nullptr);
    cairo_pattern_t* mask = cairo_pop_group(cr);
    cairo_set_source(cr, content);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_pattern_destroy(content);
  }
}

// `placed` false: `cr` already maps the layer's bounds (the root of drawHierarchy).
void paintLayerTree(cairo_t* cr, Layer& layer, const std::set<const Layer*>& viewLayers,
                    const std::function<void(Layer&)>& ownContent, bool placed) {
  const LayerPresentation shown = layer.presentation();
  // Anything below 0.01 opacity counts as invisible.
  const bool seen = !layer.isHidden() && shown.opacity >= 0.01;
  // Mid-fade the old picture still shows, even when the new content shows nothing.
  const bool dissolving = shown.dissolvingFrom && shown.dissolveLeft > 0;
  // An invisible layer that is not dissolving is skipped entirely, with its shadow and sublayers.
  if (!seen && !dissolving) return;
  cairo_save(cr);
  // The root of a paint arrives already placed and only needs its bounds origin applied.
  if (placed)
    enterLayer(cr, shown);
  else
    cairo_translate(cr, -shown.bounds.origin.x, -shown.bounds.origin.y);
  // The new content goes into a group so it can be mixed with the old picture below.
  if (dissolving) cairo_push_group(cr);
  if (seen) {
    shadow(cr, layer, shown);
    // Below full opacity the body is composed first and then faded as one, so an opaque child over
    // an opaque background shows no seam at half opacity.
    const bool group = shown.opacity < 1;
    if (group) cairo_push_group(cr);
    paintLayerBody(cr, layer, shown, viewLayers, ownContent);
    if (group) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, shown.opacity);
    }
  }
  if (dissolving) {
    // A cross-dissolve: the old picture and the new content are summed by their shares, so two
    // opaque screens blend without letting what lies beneath show through.
    cairo_pattern_t* fresh = cairo_pop_group(cr);
    cairo_push_group(cr);
    // Example: dissolveLeft 0.3 draws the old picture at 0.3 and adds the new content at 0.7;
    // where both are opaque the alpha sums to 1.
    picture(cr, shown.dissolvingFrom.get(), local(shown.bounds), shown.dissolveLeft);
    cairo_set_source(cr, fresh);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    cairo_paint_with_alpha(cr, 1 - shown.dissolveLeft);
    cairo_pattern_destroy(fresh);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

// A view with no tint is drawn in system blue.
Color tintOf(const View& v) { return v.tintColor().value_or(Color::systemBlue()); }

// An image is a template when forced so, or when it is a symbol not forced to its original
// colours; a plain asset in automatic mode is not.
bool isTemplate(const Image& image) {
  return image.renderingMode() == ImageRenderingMode::AlwaysTemplate ||
         (image.symbolName() && image.renderingMode() != ImageRenderingMode::AlwaysOriginal);
}

// The frame of an animated image the clock is on.
const Image& currentFrame(const Image& image) {
  // A still image, or an animated one without a positive duration, is its own frame.
  if (!image.isAnimated() || image.duration() <= 0) return image;
  const auto& frames = image.images();
  // Example: duration 1 s, 10 frames, clock at 12.35 s gives t 0.35 and frame 3; the min keeps a
  // rounded t from reaching the frame count.
  const double t = std::fmod(core::toSeconds(core::clock().now()), image.duration());
  const size_t i = std::min(frames.size() - 1, static_cast<size_t>(t / image.duration() * static_cast<double>(frames.size())));
  return *frames[i];
}

// A symbol or an asset the icon table knows is drawn from the icon font by its name: a template
// (or a tinted copy) in its tint, any other in its own colour. False when the table has no picture.
bool pictureByName(cairo_t* cr, const Image& img, const Rect& r, std::optional<Color> tint) {
  // The symbol name is preferred over the asset name.
  const auto& name = img.symbolName() ? img.symbolName() : img.assetName();
  if (!name) return false;
  // The image's own tint wins; the passed tint applies only to templates.
  std::optional<Color> colour = img.tintColor();
  if (!colour && isTemplate(img)) colour = tint;
  return icons::draw(cr, *name, r, colour);
}

void image(cairo_t* cr, const Image& img, const Rect& box, ContentMode mode, std::optional<Color> tint) {
  const Image& frame = currentFrame(img);
  const Rect r = placed(img.size(), box, mode);
  // For aspect fill, a named icon is drawn in the placed rect cut to the box. Named icons use the
  // image itself, not the current frame.
  if (const Rect shown = mode == ContentMode::ScaleAspectFill ? r.intersection(box) : r;
      pictureByName(cr, img, shown, tint))
    return;
  // A pixel picture gets the full placed rect and the current frame, tinted only when it is a
  // template.
  draw::picture(cr, frame.pixels(), r, 1, isTemplate(img) ? tint : std::nullopt);
}

void label(cairo_t* cr, const Label& l, const Rect& b) {
  AttributedString text;
  // Attributed text wins over plain text; a label with neither draws nothing.
  if (l.attributedText()) text = *l.attributedText();
  else if (l.text()) text = AttributedString(*l.text());
  else return;
  // The label's font and colour go in as the base attributes for the text.
  TextAttributes base;
  base.font = l.font();
  base.foregroundColor = l.textColor();
  draw::TextBox box;
  box.rect = b;
  box.maxLines = l.numberOfLines();
  box.lineBreak = l.lineBreakMode();
  box.alignment = l.textAlignment();
  box.centreVertically = true;
  box.fitHeight = true;
  draw::clippedText(cr, b, text, base, box);
}

void button(cairo_t* cr, Button& btn, const Rect& b) {
  const ControlState st = btn.state();
  // The background image is stretched over the bounds, under the title and picture.
  if (auto bg = btn.backgroundImage(st)) image(cr, *bg, b, ContentMode::ScaleToFill, tintOf(btn));
  const auto title = btn.attributedTitle(st);
  const auto plain = btn.title(st);
  auto picture = btn.image(st);
  const bool system = btn.buttonType() == Button::Type::System;
  // A system button's title takes the tint; dimmed while held or disabled.
  Color colour = btn.titleColor(st).value_or(system ? tintOf(btn) : Color::white());
  // Dimming applies only when no title colour is set for the state: held and enabled keeps 0.2 of
  // the alpha, disabled keeps 0.35, so opaque blue becomes 0.2 while held.
  if (system && !btn.titleColor(st) && (btn.isHighlighted() || !btn.isEnabled()))
    colour = colour.withAlphaComponent(colour.a * (btn.isEnabled() ? 0.2 : 0.35));
  Size textSize{0, 0};
  AttributedString text;
  TextAttributes base;
  base.font = Font::systemFont(15);
  // The font of the last label among the subviews replaces the 15-point system font.
  for (const auto& sub : btn.subviews())
    if (auto* l = dynamic_cast<Label*>(sub.get())) base.font = l->font();
  base.foregroundColor = colour;
  if (title) text = *title;
  else if (plain) text = AttributedString(*plain);
  if (text.length() > 0) {
    draw::TextBox probe;
    // Measured without wrapping, to get the width of a single line.
    probe.wrap = false;
    textSize = draw::measure(text, base, probe);
  }
  const Size pic = picture ? picture->size() : Size{0, 0};
  const double gap = picture && text.length() > 0 ? 4 : 0;
  // Example: a 20-point picture, the 4-point gap and 60 points of text in a 200-wide button give a
  // total of 84, starting at midX − 42; the total never exceeds the bounds width.
  const double total = std::min(b.width(), pic.width + gap + textSize.width);
  double x = b.midX() - total / 2;
  if (picture) {
    image(cr, *picture, Rect(x, b.midY() - pic.height / 2, pic.width, pic.height), ContentMode::ScaleToFill,
          tintOf(btn));
    x += pic.width + gap;
  }
  if (text.length() > 0) {
    draw::TextBox box;
    // The text runs from after the picture to the right edge and is clipped to the whole button.
    box.rect = Rect(x, b.minY(), std::max(0.0, b.maxX() - x), b.height());
    box.maxLines = 1;
    box.alignment = TextAlignment::Left;
    box.centreVertically = true;
    draw::clippedText(cr, b, text, base, box);
  }
}

void textField(cairo_t* cr, const TextField& f, const Rect& b) {
  // A rounded-rect field gets a white fill with a half-point grey outline at radius 5.
  if (f.borderStyle == TextBorderStyle::RoundedRect) {
    draw::roundedRect(cr, b, 5);
    draw::setColor(cr, Color::white());
    cairo_fill_preserve(cr);
    draw::setColor(cr, Color::systemGray4());
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
  }
  // Every style other than None insets the text by 7 on each side.
  const double inset = f.borderStyle == TextBorderStyle::None ? 0 : 7;
  TextAttributes base;
  base.font = f.font;
  AttributedString text;
  // Typed text wins over the placeholder, and the attributed placeholder over the plain one; both
  // placeholders are drawn in grey.
  if (!f.text().empty()) {
    base.foregroundColor = f.textColor.value_or(Color::label());
    std::string shown = f.text();
    // One bullet per UTF-16 unit: "ab" gives two bullets, and a character outside the basic plane
    // also gives two.
    if (f.isSecureTextEntry) {
      shown.clear();
      for (size_t i = 0; i < toUtf16(f.text()).size(); ++i) shown += "\u2022";
    }
    text = AttributedString(shown);
  } else if (f.attributedPlaceholder) {
    base.foregroundColor = Color::systemGray3();
    text = *f.attributedPlaceholder;
  } else if (f.placeholder()) {
    base.foregroundColor = Color::systemGray3();
    text = AttributedString(*f.placeholder());
  }
  draw::TextBox box;
  box.rect = Rect(b.minX() + inset, b.minY(), std::max(0.0, b.width() - 2 * inset), b.height());
  box.maxLines = 1;
  box.alignment = f.textAlignment;
  box.centreVertically = true;
  if (text.length() > 0) draw::clippedText(cr, b, text, base, box);
}

void bar(cairo_t* cr, const Rect& b, double fraction, Color done, Color rest, double thickness) {
  // The track is centred vertically with rounded ends. The filled part takes the clamped fraction:
  // 0.25 on a 200-wide track fills 50, and 1.4 fills all of it.
  const Rect track(b.minX(), b.midY() - thickness / 2, b.width(), thickness);
  draw::roundedRect(cr, track, thickness / 2);
  draw::setColor(cr, rest);
  cairo_fill(cr);
  draw::roundedRect(cr, Rect(track.minX(), track.minY(), track.width() * std::clamp(fraction, 0.0, 1.0), thickness),
                    thickness / 2);
  draw::setColor(cr, done);
  cairo_fill(cr);
}

void slider(cairo_t* cr, const Slider& s, const Rect& b) {
  const double span = s.maximumValue() - s.minimumValue();
  // A span of zero or less puts the value at the start.
  const double fraction = span > 0 ? (s.value() - s.minimumValue()) / span : 0;
  const double thumb = std::min(28.0, b.height());
  // The track is inset by half the thumb so the thumb stays inside the bounds: 300 wide and 31
  // high gives a 28-point thumb and a track from 14 to 286.
  const Rect track(b.minX() + thumb / 2, b.minY(), std::max(0.0, b.width() - thumb), b.height());
  bar(cr, track, fraction, s.minimumTrackTintColor.value_or(tintOf(s)), s.maximumTrackTintColor.value_or(Color::systemGray4()), 4);
  const Point c{track.minX() + track.width() * std::clamp(fraction, 0.0, 1.0), b.midY()};
  // A custom thumb picture is drawn at its natural size on the value point and replaces the
  // default disc.
  if (auto picture = s.thumbImage(s.state())) {
    const Size p = picture->size();
    image(cr, *picture, Rect(c.x - p.width / 2, c.y - p.height / 2, p.width, p.height), ContentMode::ScaleToFill, tintOf(s));
    return;
  }
  // A faint dark disc under a white one half a point smaller leaves a thin outline.
  cairo_arc(cr, c.x, c.y, thumb / 2, 0, 2 * M_PI);
  draw::setColor(cr, Color(0, 0, 0, 0.15));
  cairo_fill(cr);
  cairo_arc(cr, c.x, c.y, thumb / 2 - 0.5, 0, 2 * M_PI);
  draw::setColor(cr, s.thumbTintColor.value_or(Color::white()));
  cairo_fill(cr);
}

void toggle(cairo_t* cr, const Switch& s, const Rect& b) {
  // The track is capped at 51×31 and anchored at the top-left of the bounds.
  const Rect track(b.minX(), b.minY(), std::min(b.width(), 51.0), std::min(b.height(), 31.0));
  draw::roundedRect(cr, track, track.height() / 2);
  draw::setColor(cr, s.isOn() ? s.onTintColor.value_or(Color::systemGreen()) : Color::systemGray5());
  cairo_fill(cr);
  // At full height the thumb radius is 31/2 − 2 = 13.5, sitting 2 points inside the end that
  // matches the state.
  const double r = track.height() / 2 - 2;
  const double cx = s.isOn() ? track.maxX() - 2 - r : track.minX() + 2 + r;
  cairo_arc(cr, cx, track.midY(), r, 0, 2 * M_PI);
  draw::setColor(cr, s.thumbTintColor.value_or(Color::white()));
  cairo_fill(cr);
}

void spinner(cairo_t* cr, const ActivityIndicatorView& a, const Rect& b) {
  // Eight spokes 45° apart run from half to 0.95 of the radius. The alpha rises from 0.25 to 1
  // with the spoke index and does not depend on time; a radius of 10 gives 2-point strokes.
  const double r = std::min(b.width(), b.height()) / 2;
  const Color c = a.color.value_or(Color::systemGray());
  cairo_set_line_width(cr, std::max(1.5, r / 5));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 8; ++i) {
    const double angle = i * M_PI / 4;
    cairo_move_to(cr, b.midX() + std::cos(angle) * r * 0.5, b.midY() + std::sin(angle) * r * 0.5);
    cairo_line_to(cr, b.midX() + std::cos(angle) * r * 0.95, b.midY() + std::sin(angle) * r * 0.95);
    draw::setColor(cr, c, 0.25 + 0.75 * i / 7.0);
    cairo_stroke(cr);
  }
}

// The tab bar: a hairline on top, then the items side by side, each its picture over its title in
// the item's current tint.
void tabBar(cairo_t* cr, const TabBar& bar, const Rect& b) {
  // The bar colour is filled only when the view has no background colour of its own, which the
  // layer has already painted.
  if (!bar.backgroundColor()) {
    cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
    draw::setColor(cr, bar.barTintColor().value_or(Color(0.98, 0.98, 0.98, 1)));
    cairo_fill(cr);
  }
  cairo_rectangle(cr, b.minX(), b.minY(), b.width(), 0.5);
  draw::setColor(cr, Color(0, 0, 0, 0.3));
  cairo_fill(cr);
  const auto& items = bar.items();
  if (items.empty()) return;
  // The items share the width equally: four items on 390 points get 97.5 each.
  const double w = b.width() / static_cast<double>(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = *items[i];
    const Color tint = bar.effectiveTint(i);
    const double x = b.minX() + w * static_cast<double>(i);
    const bool selected = bar.selectedItem().get() == &item;
    // The selected item uses its selected picture when it has one.
    if (auto picture = selected && item.selectedImage() ? item.selectedImage() : item.image()) {
      const Size p = picture->size();
      // Pictures shrink to at most 25 high and never grow: 50 high scales by 0.5, 20 high stays as
      // is.
      const double s = p.height > 0 ? std::min(1.0, 25 / p.height) : 1;
      const Rect r(x + w / 2 - p.width * s / 2, b.minY() + 5, p.width * s, p.height * s);
      // Only AlwaysOriginal keeps the picture's colours; every other mode, automatic included,
      // takes the item's tint.
      const auto colour = picture->renderingMode() == ImageRenderingMode::AlwaysOriginal ? std::nullopt : std::optional(tint);
      if (!pictureByName(cr, *picture, r, colour)) draw::picture(cr, currentFrame(*picture).pixels(), r, 1, colour);
    }
    if (item.title()) {
      TextAttributes a;
      a.font = Font::systemFont(10, Font::Weight::Medium);
      a.foregroundColor = tint;
      draw::TextBox box;
      // The title sits in a 14-point row starting 33 points from the top.
      box.rect = Rect(x, b.minY() + 33, w, 14);
      box.maxLines = 1;
      box.alignment = TextAlignment::Center;
      draw::text(cr, AttributedString(*item.title()), a, box);
    }
  }
}

// A bar button: its custom view, picture or title in the tint, placed at `x` (its left edge, or its
// right edge when `fromRight`). Returns its width.
double barItem(cairo_t* cr, const BarButtonItem& item, double x, const Rect& bar, bool fromRight, Color tint) {
  // A custom view wins over a picture, which wins over a title; an item with none of them takes no
  // width.
  if (const auto& custom = item.customView()) {
    const Size s = custom->bounds().size;
    cairo_save(cr);
    // The custom view is painted at its bounds size, centred vertically on the bar.
    cairo_translate(cr, fromRight ? x - s.width : x, bar.midY() - s.height / 2);
    paintView(*custom, cr, false);
    cairo_restore(cr);
    return s.width;
  }
  if (const auto& picture = item.image()) {
    const Size s = picture->size();
    image(cr, *picture, Rect(fromRight ? x - s.width : x, bar.midY() - s.height / 2, s.width, s.height),
          ContentMode::ScaleToFill, tint);
    return s.width;
  }
  if (!item.title()) return 0;
  TextAttributes a;
  a.font = Font::systemFont(17);
  a.foregroundColor = tint;
  const AttributedString text(*item.title());
  draw::TextBox box;
  box.wrap = false;
  // The title is measured unwrapped for its width and then drawn in a box exactly that wide.
  const double w = draw::measure(text, a, box).width;
  box.rect = Rect(fromRight ? x - w : x, bar.minY(), w, bar.height());
  box.maxLines = 1;
  box.wrap = true;
  box.centreVertically = true;
  draw::text(cr, text, a, box);
  return w;
}

// The navigation bar shows its controller's top screen: the title (or title view) in the middle,
// a back button when there is a screen to go back to, and the bar button items at the sides.
void navigationBar(cairo_t* cr, NavigationBar& bar, const Rect& b) {
  const auto& look = *bar.standardAppearance();
  // The background comes from the appearance, then the bar tint, then a light grey, and is filled
  // only when the view has no background colour.
  const Color background = look.backgroundColor.value_or(bar.barTintColor().value_or(Color(0.98, 0.98, 0.98, 1)));
  if (!bar.backgroundColor()) {
    cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
    draw::setColor(cr, background);
    cairo_fill(cr);
  }
  if (look.shadowColor) {
    cairo_rectangle(cr, b.minX(), b.maxY() - 0.5, b.width(), 0.5);
    draw::setColor(cr, *look.shadowColor);
    cairo_fill(cr);
  }
  // The items come from the navigation controller that owns the bar's superview. A bar anywhere
  // else shows only its background and hairline.
  auto host = bar.superview();
  auto nav = host ? std::dynamic_pointer_cast<NavigationController>(host->owningController()) : nullptr;
  auto top = nav ? nav->topViewController() : nullptr;
  if (!top) return;
  const NavigationItem& item = top->navigationItem();
  const Color tint = tintOf(bar);
  // Items sit in the bottom 44 points, so a bar that also covers the status bar keeps them at its
  // foot.
  const Rect row(b.minX(), b.maxY() - 44, b.width(), 44);
  if (const auto& left = item.leftBarButtonItem()) {
    barItem(cr, *left, row.minX() + 16, row, false, tint);
  } else if (nav->viewControllers().size() > 1) {
    BarButtonItem back;
    const auto& previous = nav->viewControllers()[nav->viewControllers().size() - 2];
    back.setTitle("\u2039 " + previous->navigationItem().title().value_or(previous->title().value_or("Back")));
    barItem(cr, back, row.minX() + 8, row, false, tint);
  }
  // The right item's right edge sits 16 points from the bar's right edge.
  if (const auto& right = item.rightBarButtonItem()) barItem(cr, *right, row.maxX() - 16, row, true, tint);
  // A title view wins, centred in the row. Otherwise the item's title, then the controller's
  // title, is drawn in a box inset 80 on each side, so 230 points wide on a 390-point bar.
  if (const auto& titleView = item.titleView()) {
    const Size s = titleView->bounds().size;
    cairo_save(cr);
    cairo_translate(cr, row.midX() - s.width / 2, row.midY() - s.height / 2);
    paintView(*titleView, cr, false);
    cairo_restore(cr);
  } else if (auto title = item.title() ? item.title() : top->title()) {
    TextAttributes a;
    a.font = Font::systemFont(17, Font::Weight::Semibold);
    a.foregroundColor = Color::label();
    // The appearance's title attributes are merged over the semibold 17-point label defaults.
    a.merge(look.titleTextAttributes);
    draw::TextBox box;
    box.rect = Rect(row.minX() + 80, row.minY(), std::max(0.0, row.width() - 160), row.height());
    box.maxLines = 1;
    box.alignment = TextAlignment::Center;
    box.centreVertically = true;
    draw::text(cr, AttributedString(*title), a, box);
  }
}

// What a view shows over its background, in its bounds space.
void content(cairo_t* cr, View& v) {
  const Rect b = local(v.layer()->presentation().bounds);
  // A picture from the provider replaces all type-specific drawing, fitted to the bounds without
  // tint.
  if (const auto& provider = pictureProvider()) {
    if (auto picture = provider(v)) {
      image(cr, *picture, b, ContentMode::ScaleAspectFit, std::nullopt);
      return;
    }
  }
  // The first matching type wins, starting with image views.
  if (auto* iv = dynamic_cast<ImageView*>(&v)) {
    if (iv->isAnimating() && !iv->animationImages().empty()) {
      const auto& frames = iv->animationImages();
      // Without a set duration, frames last 1/30 s each, so 15 frames loop every 0.5 s. An empty
      // frame slot is skipped.
      const double d = iv->animationDuration > 0 ? iv->animationDuration : frames.size() / 30.0;
      const double t = std::fmod(core::toSeconds(core::clock().now()), d);
      const size_t i = std::min(frames.size() - 1, static_cast<size_t>(t / d * static_cast<double>(frames.size())));
      if (frames[i]) image(cr, *frames[i], b, iv->contentMode(), tintOf(v));
    } else if (iv->image()) {
      image(cr, *iv->image(), b, iv->contentMode(), tintOf(v));
    }
  } else if (auto* l = dynamic_cast<Label*>(&v)) {
    label(cr, *l, b);
  } else if (auto* btn = dynamic_cast<Button*>(&v)) {
    button(cr, *btn, b);
  } else if (auto* f = dynamic_cast<TextField*>(&v)) {
    textField(cr, *f, b);
  } else if (auto* s = dynamic_cast<Slider*>(&v)) {
    slider(cr, *s, b);
  } else if (auto* sw = dynamic_cast<Switch*>(&v)) {
    toggle(cr, *sw, b);
  } else if (auto* p = dynamic_cast<ProgressView*>(&v)) {
    // The progress bar is between 1 and 4 points thick, depending on the view's height.
    bar(cr, b, p->progress(), p->progressTintColor.value_or(tintOf(v)), p->trackTintColor.value_or(Color::systemGray5()),
        std::max(1.0, std::min(4.0, b.height())));
  } else if (auto* navBar = dynamic_cast<NavigationBar*>(&v)) {
    navigationBar(cr, *navBar, b);
  } else if (auto* bar = dynamic_cast<TabBar*>(&v)) {
    tabBar(cr, *bar, b);
  } else if (auto* a = dynamic_cast<ActivityIndicatorView*>(&v)) {
    spinner(cr, *a, b);
  }
}

// A presented page sheet's view (its controller presented in a sheet style).
bool isSheet(const View& v) {
  auto controller = std::dynamic_pointer_cast<ViewController>(v.owningController());
  // Only the root view of a controller that has a presenter qualifies. The style tested is the
  // current modal style.
  if (!controller || !controller->presentingViewController() || controller->view().get() != &v) return false;
  const auto style = controller->modalPresentationStyle();
  return style == ModalPresentationStyle::Automatic || style == ModalPresentationStyle::PageSheet ||
         style == ModalPresentationStyle::FormSheet;
}

// A page sheet over the screen dimmed beneath it, its top corners rounded, with the grabber when
// its presentation asks for one.
void sheet(cairo_t* cr, View& window, View& v) {
  constexpr double kRadius = 10;
  const Rect w = local(window.bounds());
  // The dimming deepens as the sheet rises and lightens as it falls.
  const Rect f = v.layer()->presentation().frame;
  // travel is the distance from the sheet's resting top to the window bottom. Example: window 800,
  // rest at y 57, so travel 743; mid-slide at y 428.5, risen is 0.5 and the dimming alpha 0.2. A
  // travel of zero or less means full dimming.
  const double travel = w.maxY() - v.frame().minY();
  const double risen = travel > 0 ? std::clamp((w.maxY() - f.minY()) / travel, 0.0, 1.0) : 1;
  cairo_rectangle(cr, w.minX(), w.minY(), w.width(), w.height());
  draw::setColor(cr, Color(0, 0, 0, 0.4 * risen));
  cairo_fill(cr);
  cairo_save(cr);
  // The bottom corners go below the sheet's bottom edge, so only the top ones show.
  draw::roundedRect(cr, Rect(f.minX(), f.minY(), f.width(), f.height() + kRadius), kRadius);
  cairo_clip(cr);
  // The sheet is painted inside the rounded clip at the place its own layer frame gives it.
  paintView(v, cr, true);
  cairo_restore(cr);
  auto controller = std::dynamic_pointer_cast<ViewController>(v.owningController());
  // Asking creates the sheet controller on demand for sheet styles.
  auto presentation = controller ? controller->sheetPresentationController() : nullptr;
  if (presentation && presentation->prefersGrabberVisible()) {
    // The grabber is a 36×5 pill centred 5 points below the sheet's top.
    draw::roundedRect(cr, Rect(f.midX() - 18, f.minY() + 5, 36, 5), 2.5);
    draw::setColor(cr, Color(0.24, 0.24, 0.26, 0.3));
    cairo_fill(cr);
  }
}

AlertPainter& alertPainter() {
  static AlertPainter painter;
  return painter;
}

// The alert presented with this view: it lies over the screen dimmed beneath it, at its own place
// among the window's screens, so a screen presented over it covers the dimming too.
std::shared_ptr<AlertController> alertOf(const View& v) {
  auto alert = std::dynamic_pointer_cast<AlertController>(v.owningController());
  // Only the alert controller's root view counts, and only while it is presented.
  return alert && alert->isPresented() && alert->view().get() == &v ? alert : nullptr;
}

void alert(cairo_t* cr, View& window, View& v, AlertController& controller) {
  const Rect w = local(window.bounds());
  cairo_rectangle(cr, w.minX(), w.minY(), w.width(), w.height());
  // The whole window is dimmed at the fixed alert strength, then the view is painted, then the
  // painter draws the alert at the window's size.
  draw::setColor(cr, Color(0, 0, 0, kAlertDimming));
  cairo_fill(cr);
  paintView(v, cr, true);
  if (const auto& painter = alertPainter()) {
    cairo_save(cr);
    painter(cr, controller, w.size);
    cairo_restore(cr);
  }
}

}  // namespace

// Each setter replaces its hook; painting reads the hook fresh every time.
void setAlertPainter(AlertPainter painter) { alertPainter() = std::move(painter); }

void setViewPictureProvider(ViewPictureProvider provider) { pictureProvider() = std::move(provider); }
void setLayerContentsProvider(LayerContentsProvider provider) { contentsProvider() = std::move(provider); }

void paintView(View& view, cairo_t* cr, bool placed) {
  // Subview layers are excluded from the plain-sublayer pass, because the loop below paints them
  // as views.
  std::set<const Layer*> viewLayers;
  for (const auto& sub : view.subviews()) viewLayers.insert(sub->layer().get());
  // For a button, the title label and image view it made are left out below.
  const auto* btn = dynamic_cast<const Button*>(&view);
  // This content runs inside the layer body, after the background, the clip and the plain
  // sublayers.
  paintLayerTree(cr, *view.layer(), viewLayers, [&](Layer& layer) {
    content(cr, view);
    {
      // A view that draws itself (draw(rect)) draws in its bounds through the current context.
      const Rect shown = layer.presentation().bounds;
      // The context is pushed only for the draw call, so GraphicsContext::current() inside
      // draw(rect) finds this cairo context in bounds space.
      GraphicsContext own(cr, shown.size);
      GraphicsContext::push(&own);
      view.draw(local(shown));
      GraphicsContext::pop();
    }
    // Siblings are drawn in the order of their layers' zPosition, then of the tree.
    std::vector<std::shared_ptr<View>> order = view.subviews();
    // The stable sort keeps tree order for equal zPosition: values 0, 1, 0 paint the first, then
    // the third, then the second.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a->layer()->zPosition < b->layer()->zPosition; });
    for (const auto& sub : order) {
      // A button draws its own title and picture; the label and image view it made for them are
      // stand-ins. Any other subview of a button is drawn as it is.
      if (btn && (sub.get() == static_cast<const View*>(btn->titleLabelIfMade()) ||
                  sub.get() == static_cast<const View*>(btn->imageViewIfMade())))
        continue;
      // Only a window's subviews are checked for sheets and alerts, which are drawn with their
      // dimming at their own place among the siblings.
      if (view.isWindow() && isSheet(*sub)) {
        sheet(cr, view, *sub);
        continue;
      }
      if (auto presented = view.isWindow() ? alertOf(*sub) : nullptr) {
        alert(cr, view, *sub, *presented);
        continue;
      }
      paintView(*sub, cr, true);
    }
  }, placed);
}

// Searches every window's visible views for the one whose layer this is; a hidden view's subtree
// is skipped and the first match wins. A layer owned by no shown view, or a surface that fails,
// gives nothing.
std::shared_ptr<_cairo_surface> pictureOfLayer(const Layer& layer) {
  View* owner = nullptr;
  std::function<void(View&)> find = [&](View& v) {
    if (owner || v.isHidden()) return;
    if (v.layer().get() == &layer) {
      owner = &v;
      return;
    }
    for (const auto& sub : v.subviews()) find(*sub);
  };
  for (const auto& window : Application::shared().windows())
    if (window) find(*window);
  if (!owner) return nullptr;
  // Kept as a surface ready to paint: the picture is drawn again in every frame of the fade.
  const Size size = owner->layer()->presentation().bounds.size;
  const double scale = Screen::main().scale();
  // The pixel size is rounded up and at least 1: 100.2×50 at scale 3 gives 301×150.
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, std::max(1, static_cast<int>(std::ceil(size.width * scale))),
      std::max(1, static_cast<int>(std::ceil(size.height * scale))));
  // The shared pointer owns the surface from here, so the early return below releases it.
  std::shared_ptr<_cairo_surface> picture(surface, cairo_surface_destroy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_t* cr = cairo_create(surface);
  // Painted unplaced, so the view's bounds origin maps to the surface's top-left corner.
  cairo_scale(cr, scale, scale);
  paintView(*owner, cr, false);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return picture;
}

Rect presentedOnScreen(const View& view) {
  // Accumulates each level's frame origin minus its bounds origin from presentation values.
  // Example: a view at frame (10,20) inside a container at (0,100) in the window gives (10,120).
  const LayerPresentation own = view.layer()->presentation();
  Rect r = own.bounds;
  for (const View* v = &view; v; v = v->superview().get()) {
    const LayerPresentation shown = v == &view ? own : v->layer()->presentation();
    if (!v->superview()) break;  // the root's own frame is the screen
    // The root's own frame is never added.
    r.origin = {r.origin.x - shown.bounds.minX() + shown.frame.minX(),
                r.origin.y - shown.bounds.minY() + shown.frame.minY()};
  }
  return r;
}

bool drawHierarchy(View& view, const Rect& rect, bool) {
  GraphicsContext* g = GraphicsContext::current();
  // Works only inside draw(rect) or another pushed GraphicsContext; otherwise it reports false.
  if (!g) return false;
  cairo_t* cr = g->cairo();
  const Rect b = view.bounds();
  // Standardized so a rect with negative width or height still works.
  const Rect r = rect.standardized();
  cairo_save(cr);
  cairo_translate(cr, r.minX(), r.minY());
  // The bounds are scaled onto the rect: a 100×50 view drawn into a 200×100 rect scales by 2, and
  // an axis with no bounds size is not scaled.
  cairo_scale(cr, b.width() > 0 ? r.width() / b.width() : 1, b.height() > 0 ? r.height() / b.height() : 1);
  paintView(view, cr, false);
  cairo_restore(cr);
  return true;
}

}  // namespace ui
