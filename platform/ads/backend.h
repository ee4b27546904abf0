#pragma once
// Where ads come from. Every request asks the installed back end for an answer (fill, no fill,
// an ad that fails to present, or neither ad nor error) and the delay after which it arrives.
// The host installs the demo back end, whose answers come from settings; tests install a
// scripted one (scripted_backend.h). Installing and asking are thread-safe.
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/native_ad.h"
#include "platform/ads/request.h"
#include "platform/core/clock.h"

namespace ui {
class ViewController;
}

namespace ads {

enum class Outcome {
  Fill,           // the ad arrives
  NoFill,         // the request fails with "no ad to show"
  FailToPresent,  // the ad arrives but cannot be presented
  Empty,          // the completion gets neither ad nor error
};

struct LoadRecord {
  AdKind kind = AdKind::Interstitial;
  std::string adUnitID;
  std::weak_ptr<ui::ViewController> rootViewController;  // native and banner requests
  int numberOfAds = 1;                                    // native requests
};

struct PresentRecord {
  AdKind kind = AdKind::Interstitial;
  std::string adUnitID;
  std::string presenterClassName;
};

struct Answer {
  Outcome outcome = Outcome::NoFill;
  core::Duration delay{};
  // The native ad's assets on a fill (a back end's own creative otherwise).
  std::optional<NativeAdAssets> nativeAssets;
  // The failure a no-fill answer reports (the no-fill error when unset).
  std::optional<core::Error> error;

  core::Error failure() const { return error.value_or(makeError(kErrorNoFill)); }
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Called once per request, on the thread that sent it.
  virtual Answer answer(const LoadRecord& request) = 0;
  // Told when a full-screen ad is shown. Main thread.
  virtual void didPresent(const PresentRecord& record) { (void)record; }
};

// The settings the demo back end reads, fresh on every request: the outcome of every kind
// ("fill", "no_fill", "fail_to_present"; "no_fill" when unset) and a kind's own outcome, which
// wins; the load delay in seconds (0.5 when unset).
namespace setting {
inline constexpr const char* kOutcome = "ads_outcome";
inline constexpr const char* kAppOpenOutcome = "ads_outcome_app_open";
inline constexpr const char* kInterstitialOutcome = "ads_outcome_interstitial";
inline constexpr const char* kNativeOutcome = "ads_outcome_native";
inline constexpr const char* kBannerOutcome = "ads_outcome_banner";
inline constexpr const char* kLoadDelay = "ads_load_delay";
}  // namespace setting

class DemoBackend : public Backend {
 public:
  Answer answer(const LoadRecord& request) override;
  // The creative every demo native ad shows.
  static NativeAdAssets demoAssets();
};

// The installed back end; the demo back end when none is installed. nullptr restores the demo.
// Tests start with the demo back end again (reset hook).
std::shared_ptr<Backend> backend();
void installBackend(std::shared_ptr<Backend> backend);

// Used by the ad types: asks the back end, answering requests with an empty ad unit ID with an
// invalid-request error as the SDK does, and every other one with a network error while the
// device's network is cut off (foundation::networkCutOff); the request is still recorded.
Answer answerRequest(const LoadRecord& request);
// The answer as it arrives after its delay: a request for `adUnitID` whose answer comes while the
// device's network is cut off fails with the network error, as one sent offline does.
Answer arrivedAnswer(Answer answer, const std::string& adUnitID);

}  // namespace ads
