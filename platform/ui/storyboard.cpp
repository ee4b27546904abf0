/*
 * Keeps one process-wide registry, guarded by a mutex, from storyboard names to scene builders
 * with an optional initial scene, and from nib names to view builders. Storyboard and Nib handles
 * copy their builder out under the lock and call it only after releasing it, so a builder may
 * itself instantiate other scenes or nibs. Controllers made from a storyboard are stamped with it,
 * and every view a nib makes wakes after its builder returns.
 */
#include "platform/ui/storyboard.h"

#include <map>
#include <mutex>

#include "platform/core/log.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace ui {
namespace {

struct StoryboardEntry {
  std::map<std::string, Storyboard::SceneBuilder> scenes;
  std::optional<std::string> initial;
};

struct StoryboardRegistry {
  std::mutex mutex;
  std::map<std::string, StoryboardEntry> storyboards;
  std::map<std::string, Nib::Builder> nibs;
};

StoryboardRegistry& storyboardRegistry() {
  // Never deleted, so it is never destroyed while other statics may still use it.
  static auto* r = new StoryboardRegistry();
  return *r;
}

// Every controller a scene makes comes from the storyboard, its children included.
void adopt(const std::shared_ptr<ViewController>& controller, const std::shared_ptr<Storyboard>& storyboard) {
  // A controller that already has a storyboard keeps it, but the walk still continues into its
  // children.
  if (!controller->storyboard()) controller->setStoryboard(storyboard);
  for (const auto& child : controller->children()) adopt(child, storyboard);
}

}  // namespace

// --- Storyboard -------------------------------------------------------------------------------------

std::shared_ptr<Storyboard> Storyboard::named(const std::string& name) {
  // No lookup happens here: an unregistered name still yields a storyboard, and its scene lookups
  // then fail.
  return std::make_shared<Storyboard>(Key{}, name);
}

bool Storyboard::containsScene(const std::string& identifier) const {
  auto& r = storyboardRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.storyboards.find(name_);
  return it != r.storyboards.end() && it->second.scenes.count(identifier) > 0;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() {
  std::optional<std::string> initial;
  {
    auto& r = storyboardRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.storyboards.find(name_);
    if (it != r.storyboards.end()) initial = it->second.initial;
  }
  if (!initial) return nullptr;
  return instantiateViewController(*initial);
}

std::shared_ptr<ViewController> Storyboard::instantiateViewController(const std::string& identifier) {
  // Copied so it runs outside the lock, where it may take the mutex itself for nested scenes.
  SceneBuilder builder;
  {
    auto& r = storyboardRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.storyboards.find(name_);
    if (it != r.storyboards.end()) {
      auto scene = it->second.scenes.find(identifier);
      if (scene != it->second.scenes.end()) builder = scene->second;
    }
  }
  if (!builder) {
    core::systemLog("Storyboard (" + name_ + ") doesn't contain a view controller with identifier '" + identifier +
                    "'");
    return nullptr;
  }
  auto controller = builder(*this);
  // shared_from_this needs this storyboard to be owned by a shared_ptr, as named() makes it.
  if (controller) adopt(controller, shared_from_this());
  return controller;
}

void Storyboard::registerScene(const std::string& storyboard, const std::string& identifier, SceneBuilder builder) {
  auto& r = storyboardRegistry();
  std::lock_guard lock(r.mutex);
  // operator[] creates the storyboard entry on first use; registering an identifier again replaces
  // its builder.
  r.storyboards[storyboard].scenes[identifier] = std::move(builder);
}

void Storyboard::setInitialScene(const std::string& storyboard, const std::string& identifier) {
  auto& r = storyboardRegistry();
  std::lock_guard lock(r.mutex);
  // The scene need not be registered yet; until it is, instantiateInitialViewController logs and
  // returns null.
  r.storyboards[storyboard].initial = identifier;
}

void Storyboard::unregisterStoryboard(const std::string& storyboard) {
  auto& r = storyboardRegistry();
  std::lock_guard lock(r.mutex);
  r.storyboards.erase(storyboard);
}

bool Storyboard::exists(const std::string& storyboard) {
  auto& r = storyboardRegistry();
  std::lock_guard lock(r.mutex);
  return r.storyboards.count(storyboard) > 0;
}

// --- Nib --------------------------------------------------------------------------------------------

std::shared_ptr<Nib> Nib::named(const std::string& name) {
  auto& r = storyboardRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.nibs.find(name);
  if (it == r.nibs.end()) return nullptr;
  // The handle holds its own copy of the builder, so later registration or unregistration leaves
  // it unchanged.
  return std::make_shared<Nib>(Key{}, name, it->second);
}

std::shared_ptr<View> Nib::instantiate(ViewController* owner) const {
  auto view = builder_ ? builder_(owner) : nullptr;
  if (!view) return nullptr;
  // Every view of the nib wakes once its outlets are connected.
  std::vector<std::shared_ptr<View>> all;
  std::vector<std::shared_ptr<View>> pending{view};
  while (!pending.empty()) {
    auto next = pending.back();
    pending.pop_back();
    all.push_back(next);
    const auto& subviews = next->subviews();
    // Subviews are pushed in reverse so the first is popped next: root R with children A and B, A
    // holding C, is visited R, A, C, B.
    pending.insert(pending.end(), subviews.rbegin(), subviews.rend());
  }
  // Every view is collected before any wakes, so an awakeFromNib that changes the tree doesn't
  // change which views wake.
  for (const auto& v : all) v->awakeFromNib();
  return view;
}

std::shared_ptr<View> Nib::load(const std::string& name, ViewController* owner) {
  auto nib = named(name);
  return nib ? nib->instantiate(owner) : nullptr;
}

void Nib::registerNib(const std::string& name, Builder builder) {
  auto& r = storyboardRegistry();
  std::lock_guard lock(r.mutex);
  r.nibs[name] = std::move(builder);
}

void Nib::unregisterNib(const std::string& name) {
  auto& r = storyboardRegistry();
  std::lock_guard lock(r.mutex);
  r.nibs.erase(name);
}

bool Nib::exists(const std::string& name) {
  auto& r = storyboardRegistry();
  std::lock_guard lock(r.mutex);
  return r.nibs.count(name) > 0;
}

}  // namespace ui
