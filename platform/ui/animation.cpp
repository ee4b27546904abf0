/*
 * Drives view animations from one main-thread engine. Each animate, spring or transition call gets
 * a rising id, a record and a running entry, and its id sits on the open-block stack while its
 * block runs. Layer property changes made inside the block arrive through layerPropertyChanged,
 * which adds a LayerAnimation to that layer and counts it as a live entry of the call. A call ends
 * once: by its timer after delay plus duration, or when layerAnimationRemoved sees its last live
 * entry go.
 */
#include "platform/ui/animation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

// Bookkeeping for a call that has not ended. Layers are held weakly so an animation never keeps
// one alive. liveEntries counts the call's layer animations still attached, and interrupted is set
// on the first removal, which makes the timed end report false.
struct Running {
  AnimationCompletion completion;
  std::vector<std::weak_ptr<Layer>> layers;
  int liveEntries = 0;
  bool interrupted = false;
  bool repeats = false;
};

// Main-thread state of the engine; a new run (or test) starts empty.
struct Engine {
  std::map<uint64_t, AnimationRecord> records;  // by id, so clearing them leaves running calls intact
  std::map<uint64_t, Running> running;
  // Open animation blocks, innermost last; 0 marks a block that records nothing.
  std::vector<uint64_t> open;
  uint64_t nextId = 1;
  // Bumped by each reset. Delayed callbacks capture it and do nothing once it has changed, so work
  // queued before a reset never touches the next run's calls.
  uint64_t generation = 0;
};

Engine& engine() {
  static Engine e;
  return e;
}

const bool kAnimationResetRegistered = core::registerResetHook([] {
  auto& e = engine();
  e.records.clear();
  e.running.clear();
  e.open.clear();
  e.nextId = 1;
  ++e.generation;
});

void endAnimation(uint64_t id, bool finished) {
  auto& e = engine();
  auto it = e.running.find(id);
  if (it == e.running.end()) return;
  // The entry is moved out and erased before layers or the completion are told, so a completion
  // that starts or inspects animations already sees this call as ended.
  Running r = std::move(it->second);
  e.running.erase(it);
  if (auto rec = e.records.find(id); rec != e.records.end()) rec->second.finished = finished;
  for (auto& weak : r.layers)
    if (auto layer = weak.lock()) layer->finishAnimations(id);
  if (r.completion) r.completion(finished);
}

AnimationCurve curveOf(const AnimationRecord& rec) {
  if (rec.kind == AnimationRecord::Kind::Spring) return AnimationCurve::Spring;
  // The curve sits in bits 16 and 17. For example, kCurveEaseOut | kRepeat masks to 2 << 16 and
  // gives EaseOut, while 0 (kCurveEaseInOut) takes the default branch.
  switch (rec.options & (3u << 16)) {
    case AnimationOption::kCurveEaseIn:
      return AnimationCurve::EaseIn;
    case AnimationOption::kCurveEaseOut:
      return AnimationCurve::EaseOut;
    case AnimationOption::kCurveLinear:
      return AnimationCurve::Linear;
    default:
      return AnimationCurve::EaseInOut;
  }
}

struct Call {
  AnimationRecord::Kind kind = AnimationRecord::Kind::Standard;
  double duration = 0;
  double delay = 0;
  AnimationOptions options = 0;
  double damping = 0;
  double velocity = 0;
  std::shared_ptr<View> transitionView;
};

void run(const Call& call, const AnimationBlock& animations, AnimationCompletion completion) {
  auto& e = engine();
  uint64_t id = e.nextId++;
  AnimationRecord rec;
  rec.id = id;
  rec.kind = call.kind;
  rec.duration = call.duration;
  rec.delay = call.delay;
  rec.options = call.options;
  rec.damping = call.damping;
  rec.velocity = call.velocity;
  rec.transitionView = call.transitionView;
  rec.startedAt = core::clock().now();
  rec.hasCompletion = static_cast<bool>(completion);
  e.records.emplace(id, std::move(rec));
  Running running;
  running.completion = std::move(completion);
  running.repeats = (call.options & AnimationOption::kRepeat) != 0;
  e.running.emplace(id, std::move(running));

  // A transition adds one CATransition animation to the view's layer and counts it as a live
  // entry, so removing it can end the call early.
  if (call.transitionView) {
    LayerAnimation a;
    a.key = kCATransition;
    a.keyPath = kCATransition;
    Transition t;
    t.duration = call.duration;
    a.transition = t;
    a.duration = call.duration;
    a.delay = call.delay;
    a.animationId = id;
    a.beganAt = core::clock().now();
    auto& layer = call.transitionView->layer();
    layer->addAnimation(std::move(a));
    auto& r = e.running[id];
    r.layers.push_back(layer);
    ++r.liveEntries;
  }

  // While the block runs, this id is the innermost open block, so every layer change inside it
  // attaches to this call. Nested calls push and pop their own ids above it.
  e.open.push_back(id);
  if (animations) animations();
  engine().open.pop_back();

  if (call.options & AnimationOption::kRepeat) return;  // ends only by removal
  uint64_t generation = e.generation;
  // Fires after delay + duration; for example, 0.2 + 0.3 gives 0.5 seconds. If some entries were
  // removed but others remain, the completion gets false. A block that changed nothing still ends
  // here with true.
  core::DispatchQueue::main()->asyncAfter(core::seconds(call.delay + call.duration), [id, generation] {
    if (engine().generation != generation) return;
    auto it = engine().running.find(id);
    if (it == engine().running.end()) return;
    endAnimation(id, !it->second.interrupted);
  });
}

}  // namespace

std::vector<AnimationRecord::Change> AnimationRecord::changesOf(const std::shared_ptr<Layer>& layer,
                                                                const std::string& keyPath) const {
  std::vector<Change> out;
  for (const auto& c : changes)
    if (c.layer.lock() == layer && c.keyPath == keyPath) out.push_back(c);
  return out;
}

namespace animation {

std::vector<AnimationRecord> records() {
  std::vector<AnimationRecord> out;
  for (const auto& [id, r] : engine().records) out.push_back(r);
  return out;
}

std::optional<AnimationRecord> last() {
  auto& r = engine().records;
  if (r.empty()) return std::nullopt;
  return r.rbegin()->second;
}

// Running animations keep going; only the records are forgotten.
void clearRecords() { engine().records.clear(); }

size_t runningCount() { return engine().running.size(); }

size_t endingCount() {
  size_t n = 0;
  for (const auto& [id, r] : engine().running) n += r.repeats ? 0 : 1;
  return n;
}

// A 0 on top, pushed by performWithoutAnimation, counts as outside any block even when an animate
// call is open further down.
bool isInsideAnimationBlock() {
  auto& e = engine();
  return !e.open.empty() && e.open.back() != 0;
}

// Only the innermost open block counts: under a 0 marker, or under a call already ended, nothing
// is recorded or added.
void layerPropertyChanged(Layer& layer, const char* keyPath, std::any from, std::any to) {
  auto& e = engine();
  if (e.open.empty() || e.open.back() == 0) return;
  uint64_t id = e.open.back();
  auto it = e.running.find(id);
  if (it == e.running.end()) return;
  LayerAnimation a;
  // If the records were cleared mid-block, the change goes unrecorded and the animation keeps
  // LayerAnimation's own timing defaults.
  if (auto rec = e.records.find(id); rec != e.records.end()) {
    rec->second.changes.push_back({layer.weak_from_this(), keyPath, from, to});
    a.duration = rec->second.duration;
    a.delay = rec->second.delay;
    a.beganAt = rec->second.startedAt;
    a.curve = curveOf(rec->second);
    a.damping = rec->second.damping;
    a.velocity = rec->second.velocity;
    a.autoreverses = (rec->second.options & AnimationOption::kAutoreverse) != 0;
  }
  // Additive: a second animation of the same key path gets its own key.
  a.key = layer.animation(keyPath) ? std::string(keyPath) + "-" + std::to_string(id) : std::string(keyPath);
  // For example, call 7 changing opacity while opacity is already animating stores its animation
  // under opacity-7, so both run.
  a.keyPath = keyPath;
  a.fromValue = std::move(from);
  a.toValue = std::move(to);
  a.animationId = id;
  a.repeats = it->second.repeats;
  layer.addAnimation(std::move(a));
  // layerAnimationRemoved counts these entries down to learn when every part of the call is gone.
  it->second.layers.push_back(layer.weak_from_this());
  ++it->second.liveEntries;
}

double bezierAt(double t, double x1, double y1, double x2, double y2) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const auto at = [](double s, double p1, double p2) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  // x grows with s for the platform's curves: halve the interval until x(s) meets t.
  double lo = 0, hi = 1, s = t;
  // Forty halvings pin s to within 2^-40. For ease-in-out (0.42, 0, 0.58, 1) at t = 0.5, symmetry
  // gives s = 0.5 and y = 0.5.
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    (at(s, x1, x2) < t ? lo : hi) = s;
  }
  return at(s, y1, y2);
}

// A closed-form damped spring whose starting slope equals velocity. Below damping 1, the envelope
// e^(−ζwt) with w = ln 1000 / (ζ·duration) reaches one thousandth exactly at t = duration. Damping
// is clamped to at least 0.01 so w stays finite.
double springAt(double t, double duration, double damping, double velocity) {
  if (t <= 0) return 0;
  if (duration <= 0 || t >= duration) return 1;
  // A unit mass pulled to 1 from 0: its stiffness makes the swing die down to a thousandth of the
  // distance by the end of the duration, when the value rests at 1.
  const double zeta = std::max(0.01, damping);
  const double settle = std::log(1000.0);
  if (zeta >= 1) {
    const double w = settle * 1.5 / duration;  // (1 + wt)·e^(−wt) is a thousandth near wt ≈ 9.2
    return 1 - std::exp(-w * t) * (1 + (w - velocity) * t);
  }
  const double w = settle / (zeta * duration);
  const double wd = w * std::sqrt(1 - zeta * zeta);
  return 1 - std::exp(-zeta * w * t) * (std::cos(wd * t) + (zeta * w - velocity) / wd * std::sin(wd * t));
}

// Each key is numbered by a counter shared across every call, so two slides on one layer never
// replace each other. The animation belongs to no engine call and gets no timer.
std::string slideScreen(View& view, Point offset, bool arriving, double duration) {
  static uint64_t count = 0;
  auto& layer = *view.layer();
  const Point at = layer.position();
  const Point away{at.x + offset.x, at.y + offset.y};
  LayerAnimation a;
  a.key = "screen-transition-" + std::to_string(++count);
  a.keyPath = "position";
  a.fromValue = arriving ? away : at;
  a.toValue = arriving ? at : away;
  a.additive = arriving;
  a.duration = duration;
  a.beganAt = core::clock().now();
  std::string key = a.key;
  layer.addAnimation(std::move(a));
  return key;
}

// t is the seconds past beganAt, minus the delay. For a repeating, autoreversing animation of 2
// seconds at t = 3.5, cycles is 1.75 and fmod leaves 1.5. The odd cycle reverses that to 0.5, so f
// is 0.25.
double progress(const LayerAnimation& a, core::Duration now) {
  double t = std::chrono::duration<double>(now - a.beganAt).count() - a.delay;
  // An animation of no length is at its end from the instant it starts.
  if (a.duration <= 0) return t >= 0 ? 1 : 0;
  if (t <= 0) return 0;
  if (a.repeats) {
    const double cycles = t / a.duration;
    t = std::fmod(t, a.duration);
    if (a.autoreverses && static_cast<long long>(cycles) % 2 == 1) t = a.duration - t;
  } else if (t >= a.duration) {
    return 1;
  }
  const double f = t / a.duration;
  switch (a.curve) {
    case AnimationCurve::Linear:
      return f;
    case AnimationCurve::EaseIn:
      return bezierAt(f, 0.42, 0, 1, 1);
    case AnimationCurve::EaseOut:
      return bezierAt(f, 0, 0, 0.58, 1);
    case AnimationCurve::EaseInOut:
      return bezierAt(f, 0.42, 0, 0.58, 1);
    case AnimationCurve::Spring:
      return springAt(t, a.duration, a.damping, a.velocity);
  }
  return f;
}

// Every removal marks the call interrupted, so its timed end would report false. Only the last
// removal ends the call here, and its completion is deferred to a later main-queue turn and
// dropped if a reset came first.
void layerAnimationRemoved(uint64_t id) {
  auto& e = engine();
  auto it = e.running.find(id);
  if (it == e.running.end()) return;
  it->second.interrupted = true;
  if (--it->second.liveEntries > 0) return;
  // Every part was removed: the call ends now, and its completion hears so on a later turn.
  Running r = std::move(it->second);
  e.running.erase(it);
  if (auto rec = e.records.find(id); rec != e.records.end()) rec->second.finished = false;
  if (r.completion) {
    uint64_t generation = e.generation;
    core::DispatchQueue::main()->async([completion = std::move(r.completion), generation] {
      if (engine().generation == generation) completion(false);
    });
  }
}

}  // namespace animation

void View::animate(double duration, double delay, AnimationOptions options, const AnimationBlock& animations,
                   AnimationCompletion completion) {
  Call call;
  call.duration = duration;
  call.delay = delay;
  call.options = options;
  run(call, animations, std::move(completion));
}

void View::animate(double duration, const AnimationBlock& animations, AnimationCompletion completion) {
  animate(duration, 0, AnimationOption::kNone, animations, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double damping, double initialVelocity,
                             AnimationOptions options, const AnimationBlock& animations,
                             AnimationCompletion completion) {
  Call call;
  call.kind = AnimationRecord::Kind::Spring;
  call.duration = duration;
  call.delay = delay;
  call.options = options;
  call.damping = damping;
  call.velocity = initialVelocity;
  run(call, animations, std::move(completion));
}

void View::transition(const std::shared_ptr<View>& view, double duration, AnimationOptions options,
                      const AnimationBlock& animations, AnimationCompletion completion) {
  Call call;
  call.kind = AnimationRecord::Kind::Transition;
  call.duration = duration;
  call.options = options;
  call.transitionView = view;
  run(call, animations, std::move(completion));
}

// Pushing 0 keeps changes in the block unrecorded even inside an enclosing animation block. An
// animate call nested in the block pushes its own id and records again.
void View::performWithoutAnimation(const AnimationBlock& block) {
  engine().open.push_back(0);
  if (block) block();
  engine().open.pop_back();
}

}  // namespace ui
