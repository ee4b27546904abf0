/*
 * Keeps the installed ad back end in a guarded process-wide slot, answers the demo back end's
 * requests from settings, and paints its native creative. answerRequest asks the back end when a
 * request is sent and overrides the outcome for an empty ad unit ID or a cut-off network.
 * arrivedAnswer checks the network again when the answer is delivered. A reset hook empties the
 * slot, so backend() falls back to the single demo instance.
 */
#include "platform/ads/backend.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/module_state.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/url_session.h"
#include "platform/ui/color.h"
#include "platform/ui/image.h"
#include "platform/ui/pixel_buffer.h"

namespace ads {
namespace {

core::Guarded<std::shared_ptr<Backend>>& installed() {
  // Allocated once and never freed, so the slot outlives static destruction.
  static auto* slot = new core::Guarded<std::shared_ptr<Backend>>();
  return *slot;
}

// Registered during static initialisation; the flag exists only to run the registration.
[[maybe_unused]] const bool backendResetRegistered =
    core::registerResetHook([] { installed().set(nullptr); });

// Unknown text yields nothing, and no spelling maps to Outcome::Empty, so settings never choose
// it.
std::optional<Outcome> parseOutcome(const std::string& text) {
  if (text == "fill") return Outcome::Fill;
  if (text == "no_fill") return Outcome::NoFill;
  if (text == "fail_to_present") return Outcome::FailToPresent;
  return std::nullopt;
}

const char* kindKey(AdKind kind) {
  switch (kind) {
    case AdKind::AppOpen:
      return setting::kAppOpenOutcome;
    case AdKind::Interstitial:
      return setting::kInterstitialOutcome;
    case AdKind::Native:
      return setting::kNativeOutcome;
    case AdKind::Banner:
      return setting::kBannerOutcome;
  }
  // Reached only for a value outside the enum; the shared outcome key then serves.
  return setting::kOutcome;
}

}  // namespace

Answer DemoBackend::answer(const LoadRecord& request) {
  auto& settings = foundation::Settings::shared();
  Answer a;
  // The kind's own setting wins, then the shared one; with neither, Answer's default NoFill
  // stands.
  if (auto own = parseOutcome(settings.value(kindKey(request.kind)))) {
    a.outcome = *own;
  } else if (auto all = parseOutcome(settings.value(setting::kOutcome))) {
    a.outcome = *all;
  }
  double delay = 0.5;
  if (auto text = settings.find(setting::kLoadDelay)) {
    char* end = nullptr;
    double v = std::strtod(text->c_str(), &end);
    // The whole text must parse and lie in 0..60: "1.5" gives 1.5 s, while "1.5s", "-1" or "90"
    // keep 0.5 s.
    if (end && *end == '\0' && end != text->c_str() && v >= 0 && v < 60) delay = v;
  }
  a.delay = core::seconds(delay);
  return a;
}

namespace {

// A play mark on the accent of the demo ad: a picture a person can tell from an empty box.
ui::ImagePtr demoIcon() {
  const int side = 40;
  ui::PixelBuffer pixels(side, side);
  const ui::Color blue = ui::Color::systemBlue();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // A right-pointing triangle between x 14 and 30, its height shrinking towards the tip.
      const double half = (30 - x) * 0.6;
      const bool mark = x >= 14 && x <= 30 && std::abs(y - side / 2.0) <= half;
      uint8_t* p = pixels.at(x, y);
      // Mark pixels are white, the rest the accent colour scaled by 255 to bytes; alpha is always
      // opaque.
      p[0] = mark ? 255 : static_cast<uint8_t>(blue.r * 255);
      p[1] = mark ? 255 : static_cast<uint8_t>(blue.g * 255);
      p[2] = mark ? 255 : static_cast<uint8_t>(blue.b * 255);
      p[3] = 255;
    }
  }
  return ui::Image::withPixels(std::move(pixels));
}

}  // namespace

NativeAdAssets DemoBackend::demoAssets() {
  NativeAdAssets assets;
  assets.headline = "Lumora Demo Ad";
  assets.body = "A stand-in native ad served on this device.";
  assets.callToAction = "Learn More";
  assets.icon = demoIcon();
  auto media = std::make_shared<MediaContent>();
  media->aspectRatio = 16.0 / 9.0;
  media->mainImage = ui::Image::filled(ui::Color::systemGray(), {320, 180});
  assets.mediaContent = media;
  return assets;
}

std::shared_ptr<Backend> backend() {
  if (auto b = installed().get()) return b;
  // Made on first use and kept, so every call without an installed back end gets the same demo
  // instance.
  static auto* demo = new std::shared_ptr<Backend>(std::make_shared<DemoBackend>());
  return *demo;
}

void installBackend(std::shared_ptr<Backend> backend) { installed().set(std::move(backend)); }

Answer answerRequest(const LoadRecord& request) {
  Answer a = backend()->answer(request);
  // Checked after asking, so the back end still receives the request.
  if (request.adUnitID.empty()) {
    a.outcome = Outcome::NoFill;
    a.error = makeError(kErrorInvalidRequest);
  } else if (foundation::networkCutOff()) {
    // The SDK fetches every ad: with the device offline the request fails, whatever would fill.
    a.outcome = Outcome::NoFill;
    a.error = makeError(kErrorNetworkError);
  }
  return a;
}

Answer arrivedAnswer(Answer answer, const std::string& adUnitID) {
  // An empty ad unit ID fails before anything is fetched, so its own error stands.
  if (!adUnitID.empty() && foundation::networkCutOff()) {
    answer.outcome = Outcome::NoFill;
    answer.error = makeError(kErrorNetworkError);
  }
  return answer;
}

}  // namespace ads
