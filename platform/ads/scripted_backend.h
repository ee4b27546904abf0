#pragma once
// The test back end: answers per ad unit ID as the test scripts them (fill, no fill, fail to
// present, neither), after a scripted delay on the clock (0 by default: a later main-queue turn),
// and records every request and presentation. ScriptedAds installs one for its lifetime.
// Thread-safe.
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ads/backend.h"

namespace ads {

class ScriptedBackend : public Backend {
 public:
  Answer answer(const LoadRecord& request) override;
  void didPresent(const PresentRecord& record) override;

  // The answer for one ad unit ID; others get the default (Fill unless changed).
  void setOutcome(const std::string& adUnitID, Outcome outcome);
  void setDefaultOutcome(Outcome outcome);
  void setDelay(core::Duration delay);
  // The assets native ads of this unit carry (the demo creative otherwise).
  void setNativeAssets(const std::string& adUnitID, NativeAdAssets assets);

  std::vector<LoadRecord> loads() const;
  std::vector<LoadRecord> loads(AdKind kind) const;
  size_t loadCount(AdKind kind) const { return loads(kind).size(); }
  std::vector<PresentRecord> presentations() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Outcome> outcomes_;
  std::map<std::string, NativeAdAssets> assets_;
  Outcome defaultOutcome_ = Outcome::Fill;
  core::Duration delay_{};
  std::vector<LoadRecord> loads_;
  std::vector<PresentRecord> presentations_;
};

class ScriptedAds {
 public:
  ScriptedAds();
  ~ScriptedAds();
  ScriptedAds(const ScriptedAds&) = delete;
  ScriptedAds& operator=(const ScriptedAds&) = delete;

  ScriptedBackend* operator->() const { return backend_.get(); }
  ScriptedBackend& backend() { return *backend_; }

 private:
  std::shared_ptr<ScriptedBackend> backend_;
};

}  // namespace ads
