#include "platform/ui/animation.h"

#include <map>

#include "platform/core/dispatch.h"
#include "platform/core/module_state.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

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
  uint64_t generation = 0;
};

Engine& engine() {
  static Engine e;
  return e;
}

const bool kResetRegistered = core::registerResetHook([] {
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
  Running r = std::move(it->second);
  e.running.erase(it);
  if (auto rec = e.records.find(id); rec != e.records.end()) rec->second.finished = finished;
  for (auto& weak : r.layers)
    if (auto layer = weak.lock()) layer->finishAnimations(id);
  if (r.completion) r.completion(finished);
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
    auto& layer = call.transitionView->layer();
    layer->addAnimation(std::move(a));
    auto& r = e.running[id];
    r.layers.push_back(layer);
    ++r.liveEntries;
  }

  e.open.push_back(id);
  if (animations) animations();
  engine().open.pop_back();

  if (call.options & AnimationOption::kRepeat) return;  // ends only by removal
  uint64_t generation = e.generation;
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

bool isInsideAnimationBlock() {
  auto& e = engine();
  return !e.open.empty() && e.open.back() != 0;
}

void layerPropertyChanged(Layer& layer, const char* keyPath, std::any from, std::any to) {
  auto& e = engine();
  if (e.open.empty() || e.open.back() == 0) return;
  uint64_t id = e.open.back();
  auto it = e.running.find(id);
  if (it == e.running.end()) return;
  double duration = 0, delay = 0;
  core::Duration beganAt{};
  if (auto rec = e.records.find(id); rec != e.records.end()) {
    rec->second.changes.push_back({layer.weak_from_this(), keyPath, from, to});
    duration = rec->second.duration;
    delay = rec->second.delay;
    beganAt = rec->second.startedAt;
  }

  LayerAnimation a;
  // Additive: a second animation of the same key path gets its own key.
  a.key = layer.animation(keyPath) ? std::string(keyPath) + "-" + std::to_string(id) : std::string(keyPath);
  a.keyPath = keyPath;
  a.fromValue = std::move(from);
  a.toValue = std::move(to);
  a.duration = duration;
  a.delay = delay;
  a.animationId = id;
  a.repeats = it->second.repeats;
  a.beganAt = beganAt;
  layer.addAnimation(std::move(a));
  it->second.layers.push_back(layer.weak_from_this());
  ++it->second.liveEntries;
}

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

void View::performWithoutAnimation(const AnimationBlock& block) {
  engine().open.push_back(0);
  if (block) block();
  engine().open.pop_back();
}

}  // namespace ui
