#pragma once
// View animations on the one clock. The end state is applied at once (the model value), every
// call is recorded, and the completion runs exactly once: with finished = true after delay +
// duration, or with finished = false on a later main-queue turn when every property animation of
// the call was removed from its layer first. Animations are additive: a later animation of the same
// property does not cut an earlier one short. Repeating animations end only by removal.
// Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/geometry.h"

namespace ui {

class View;
class Layer;
struct LayerAnimation;

using AnimationOptions = uint32_t;
namespace AnimationOption {
inline constexpr AnimationOptions kNone = 0;
inline constexpr AnimationOptions kLayoutSubviews = 1u << 0;
inline constexpr AnimationOptions kAllowUserInteraction = 1u << 1;
inline constexpr AnimationOptions kBeginFromCurrentState = 1u << 2;
inline constexpr AnimationOptions kRepeat = 1u << 3;
inline constexpr AnimationOptions kAutoreverse = 1u << 4;
inline constexpr AnimationOptions kCurveEaseInOut = 0;
inline constexpr AnimationOptions kCurveEaseIn = 1u << 16;
inline constexpr AnimationOptions kCurveEaseOut = 2u << 16;
inline constexpr AnimationOptions kCurveLinear = 3u << 16;
inline constexpr AnimationOptions kTransitionNone = 0;
inline constexpr AnimationOptions kTransitionFlipFromLeft = 1u << 20;
inline constexpr AnimationOptions kTransitionFlipFromRight = 2u << 20;
inline constexpr AnimationOptions kTransitionCurlUp = 3u << 20;
inline constexpr AnimationOptions kTransitionCurlDown = 4u << 20;
inline constexpr AnimationOptions kTransitionCrossDissolve = 5u << 20;
inline constexpr AnimationOptions kTransitionFlipFromTop = 6u << 20;
inline constexpr AnimationOptions kTransitionFlipFromBottom = 7u << 20;
}  // namespace AnimationOption

using AnimationBlock = std::function<void()>;
using AnimationCompletion = std::function<void(bool finished)>;

// One recorded animation call.
struct AnimationRecord {
  enum class Kind { Standard, Spring, Transition };
  struct Change {
    std::weak_ptr<Layer> layer;
    std::string keyPath;  // "position", "bounds", "opacity", "transform", "backgroundColor", "cornerRadius"
    std::any from;
    std::any to;
  };

  uint64_t id = 0;
  Kind kind = Kind::Standard;
  double duration = 0;
  double delay = 0;
  AnimationOptions options = 0;
  double damping = 0;   // spring only
  double velocity = 0;  // spring only
  std::weak_ptr<View> transitionView;  // transition only
  std::vector<Change> changes;
  core::Duration startedAt{};
  bool hasCompletion = false;
  // Set when the animation ended: whether it finished (its completion got the same flag).
  std::optional<bool> finished;

  // The changes of one layer's key path, in order.
  std::vector<Change> changesOf(const std::shared_ptr<Layer>& layer, const std::string& keyPath) const;
};

namespace animation {

// Recorded calls of this run, oldest first (reset between tests).
std::vector<AnimationRecord> records();
std::optional<AnimationRecord> last();
void clearRecords();
// Animations that have not ended yet.
size_t runningCount();
// Of those, the ones that end by themselves (not repeating).
size_t endingCount();

// Used by the layer model: a property changed (recorded when an animation block is open).
void layerPropertyChanged(Layer& layer, const char* keyPath, std::any from, std::any to);
// Used by the layer model: one of the animation's entries was removed before its end.
void layerAnimationRemoved(uint64_t animationId);
// Whether an animation block is running right now.
bool isInsideAnimationBlock();

// How far the animation has got at `now` under its curve: 0 before its delay is over, 1 from its
// end on (a spring passes 1 on the way when it overshoots); a repeating one where its cycle is.
double progress(const LayerAnimation& animation, core::Duration now);
// The spring's share of the way at `t` seconds, as the platform's spring animation settles within
// `duration`: damping ratio `damping` (1 and over: no overshoot), starting at `velocity` whole
// distances a second.
double springAt(double t, double duration, double damping, double velocity);
// A screen's view moving in a controller transition (a push, a modal rising): arriving, it comes
// from `offset` away to its place; leaving, it goes from its place to `offset` away and rests there
// until the key returned is removed, which the transition does when it ends. The model stays put.
std::string slideScreen(View& view, Point offset, bool arriving, double duration);

// The platform's cubic Bézier timing curve through (x1, y1) and (x2, y2), at `t` in 0…1.
double bezierAt(double t, double x1, double y1, double x2, double y2);

}  // namespace animation

}  // namespace ui
