#pragma once
// Styling and entrance animations for every view: corner radius, rounded chosen corners, shadows,
// borders, fade masks, gradients, arched masks, a snapshot and seven entrance animations. All
// state lives in the view's layer. Main thread only.
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/bezier_path.h"
#include "platform/ui/color.h"
#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace lumora {

enum class UIViewFadeStyle { bottom, top, left, right, vertical, horizontal };

enum class GradientDirection {
  vertical,
  horizontal,
  topLeftToBottomRight,
  bottomLeftToTopRight,
  topRightToBottomLeft,
  bottomRightToTopLeft,
};

enum class TransitionAnimation { fade, slideFromLeft, slideFromRight, slideUp, slideDown, scale, flip };

// `cornerRadius`: reads the layer's radius; writing also turns clipping on (even for 0). Scene
// builders set it the way interface files set the user-defined attribute.
double cornerRadius(const ui::View& view);
void setCornerRadius(ui::View& view, double radius);

// Masks the given corners on the next main-queue turn, with the bounds the view has then.
void roundCorners(const std::shared_ptr<ui::View>& view, ui::RectCorner corners, double radius);

void addShadow(ui::View& view, ui::Color color, float opacity, ui::Size offset, double radius);
// Radius, border colour and width; clipping is left as it is.
void setBorder(ui::View& view, ui::Color color, double cornerRadius, double width);
// `percentage` is the faded fraction, 0…1.
void applyFade(ui::View& view, UIViewFadeStyle style, double percentage);
// Adds a gradient layer below every other sublayer; each call adds one more.
void applyGradient(ui::View& view, ui::Color startColor, std::optional<ui::Color> middleColor, ui::Color endColor,
                   GradientDirection direction);

// Puts the view in the preset's start state and animates it to rest; the completion (if any)
// runs once when the animation ends, finished or interrupted.
void animateTransition(const std::shared_ptr<ui::View>& view, TransitionAnimation animation, double duration,
                       std::function<void()> completion = nullptr);

void applyCurvedTopMask(ui::View& view);
void applyCurvedBottomMask(ui::View& view);
void applyCurvedTopMask(ui::View& view, double widthDivisor);
void applyCurvedBottomMask(ui::View& view, double widthDivisor);

// A shadow ring around the view (nothing is cast under it).
void addOuterShadow(ui::View& view, ui::Color color, double radius, float opacity);
void removeShadow(ui::View& view);

ui::ImagePtr snapshotImage(ui::View& view);

}  // namespace lumora
