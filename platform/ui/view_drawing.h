#pragma once
// UIView.drawHierarchy(in:afterScreenUpdates:): paints a view tree into the current drawing
// context as the platform composites it: each view's layer (shadow, background, corner radius,
// border, mask, opacity, the 2-D part of its transform), the layer's own sublayers (gradient and
// shape layers, pictures), the view's content (images with their content mode and the current
// frame of an animated one, labels' attributed text, buttons per state, text fields with their
// placeholder, sliders, switches, progress bars), then the subviews at their frames, clipped
// where the view clips. Hidden views and views with alpha under 0.01 are skipped. Main thread only.
#include <any>
#include <functional>
#include <memory>

#include "platform/ui/geometry.h"
#include "platform/ui/image.h"
#include "platform/ui/view.h"

struct _cairo;
struct _cairo_surface;

namespace ui {

class AlertController;
class Layer;
class View;

// The view's bounds are mapped onto `rect` of the current context. Returns false when there is
// no current context.
bool drawHierarchy(View& view, const Rect& rect, bool afterScreenUpdates = true);

// Paints the view at its frame in the coordinates `cr` draws in (the superview's bounds space);
// with `placed` false, `cr` already draws in the view's own untransformed bounds.
void paintView(View& view, _cairo* cr, bool placed = true);

// What a view's layer shows now, drawn at the screen's scale over its bounds, when the view is on
// a shown window; else nothing. The old picture a fade added to that layer dissolves from.
std::shared_ptr<_cairo_surface> pictureOfLayer(const Layer& layer);

// The view's bounds on its root as the picture shows them at the clock's time: every view on the
// way at its presented frame and bounds (transforms left out, as `View::convert` does).
Rect presentedOnScreen(const View& view);

// Content a view kind owned elsewhere can supply (a web page's screenshot, a video frame): the
// picture to show over the view's bounds, or nothing to fall back to the plain drawing. The
// device registers them; views of other kinds are never asked.
using ViewPictureProvider = std::function<ImagePtr(View&)>;
void setViewPictureProvider(ViewPictureProvider provider);

// An alert presented on a window is drawn at its place among the window's screens: the screen
// beneath dimmed by `kAlertDimming`, the alert's own view, then its panel (title, message and
// actions, which the system draws) by the painter the device registers, in the window's bounds of
// `screen` size. Without a painter only the dimming shows.
inline constexpr double kAlertDimming = 0.2;
using AlertPainter = std::function<void(_cairo* cr, AlertController& alert, Size screen)>;
void setAlertPainter(AlertPainter painter);

// The same for a layer's `contents` that is not an image (a video player's layer): the picture to
// show in the layer's bounds, placed by `gravity` (fit, fill or stretch) and turned by `transform`
// about the bounds' centre; no picture to show nothing.
struct LayerPicture {
  ImagePtr picture;
  ContentMode gravity = ContentMode::ScaleAspectFit;
  AffineTransform transform;
};
using LayerContentsProvider = std::function<LayerPicture(const std::any& contents, Size size)>;
void setLayerContentsProvider(LayerContentsProvider provider);

}  // namespace ui
