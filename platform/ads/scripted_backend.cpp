/*
 * Guards every call with the one mutex, so a test can script outcomes on one thread while the SDK
 * asks for answers on another. Each answer records its request and is built from the scripted
 * state at that moment. The record getters return copies. ScriptedAds creates one back end,
 * installs it on construction and installs null on destruction.
 */
#include "platform/ads/scripted_backend.h"

namespace ads {

Answer ScriptedBackend::answer(const LoadRecord& request) {
  std::lock_guard lock(mutex_);
  loads_.push_back(request);
  Answer a;
  auto it = outcomes_.find(request.adUnitID);
  // A unit with no scripted outcome takes the default, so setOutcome overrides setDefaultOutcome
  // for that ID only.
  a.outcome = it == outcomes_.end() ? defaultOutcome_ : it->second;
  a.delay = delay_;
  // nativeAssets stays default-constructed when none were set for the unit.
  if (auto as = assets_.find(request.adUnitID); as != assets_.end()) a.nativeAssets = as->second;
  return a;
}

void ScriptedBackend::didPresent(const PresentRecord& record) {
  std::lock_guard lock(mutex_);
  presentations_.push_back(record);
}

void ScriptedBackend::setOutcome(const std::string& adUnitID, Outcome outcome) {
  std::lock_guard lock(mutex_);
  outcomes_[adUnitID] = outcome;
}

void ScriptedBackend::setDefaultOutcome(Outcome outcome) {
  std::lock_guard lock(mutex_);
  defaultOutcome_ = outcome;
}

void ScriptedBackend::setDelay(core::Duration delay) {
  std::lock_guard lock(mutex_);
  delay_ = delay;
}

void ScriptedBackend::setNativeAssets(const std::string& adUnitID, NativeAdAssets assets) {
  std::lock_guard lock(mutex_);
  assets_[adUnitID] = std::move(assets);
}

std::vector<LoadRecord> ScriptedBackend::loads() const {
  std::lock_guard lock(mutex_);
  return loads_;
}

std::vector<LoadRecord> ScriptedBackend::loads(AdKind kind) const {
  std::lock_guard lock(mutex_);
  std::vector<LoadRecord> found;
  for (auto& l : loads_)
    if (l.kind == kind) found.push_back(l);
  return found;
}

std::vector<PresentRecord> ScriptedBackend::presentations() const {
  std::lock_guard lock(mutex_);
  return presentations_;
}

ScriptedAds::ScriptedAds() : backend_(std::make_shared<ScriptedBackend>()) { installBackend(backend_); }

ScriptedAds::~ScriptedAds() { installBackend(nullptr); }

}  // namespace ads
