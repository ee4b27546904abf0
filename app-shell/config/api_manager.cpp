/*
 * Fetches the remote configuration and acts on it. fetchAdsConfig() builds an authorised JSON POST
 * from the settings and hands the reply to handleAdsConfigResponse(). That handler sends failures
 * to the request-failed hook or the completion, copies eight positional entries into the shared
 * store in one write, logs them and runs checkAppVersion() to set the ad and popup flags.
 * versionNumber() turns version texts into numbers for that comparison. The shared instance and
 * the hook are created once and never destroyed.
 */
#include "app-shell/config/api_manager.h"

#include <cctype>
#include <locale.h>
#include <stdlib.h>
#include <string>

#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "app-shell/config/response.h"
#include "platform/core/log.h"
#include "platform/core/module_state.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/json.h"
#include "platform/foundation/settings.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"

namespace lumora {
namespace {

// The whole text must be [sign] digits [. digits] [e [sign] digits], with at least one digit
// before the exponent. No blanks, no hex, no inf or nan.
bool isDecimalLiteral(const std::string& text) {
  // Walks the text once with i as the cursor; digits() advances over a run of digits and returns
  // its length. ".5" and "5." pass, "." and "1e" fail, and "1.2.3" stops at the second dot and
  // fails.
  size_t i = 0;
  const size_t n = text.size();
  auto digits = [&] {
    size_t start = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < n && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // A sign or a dot on its own is not a number.
  if (mantissa == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Any leftover character, such as a trailing blank or a second dot, rejects the whole text.
  return i == n;
}

locale_t cLocale() {
  // Created on first use and kept for the run, so strtod_l reads '.' as the decimal point whatever
  // the user's locale is.
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

const char* boolText(bool value) { return value ? "true" : "false"; }

// The key never reaches the log: its entry shows the link's length only.
std::string maskedDescription(const Ads& entry) {
  std::string text = "Ads(status: " + std::to_string(entry.status) + ", count: " + std::to_string(entry.count) +
                     ", link: ";
  text += entry.link ? "Optional(" + foundation::mask(*entry.link) + ")" : std::string("nil");
  return text + ")";
}

}  // namespace

double versionNumber(const std::string& text) {
  // So "1.2.3" gives 0 rather than 1.2, and an empty link gives 0 too.
  if (!isDecimalLiteral(text)) return 0;
  return strtod_l(text.c_str(), nullptr, cLocale());
}

namespace {
// Wiring installed once at start, like the configuration-loaded steps: not reset between runs.
core::Guarded<std::function<void()>>& requestFailedHook() {
  static auto* hook = new core::Guarded<std::function<void()>>();
  return *hook;
}

void requestFailed() {
  // The hook is copied out of the guard before it is called; with none installed, a failure does
  // nothing more.
  if (auto hook = requestFailedHook().get()) hook();
}
}  // namespace

void ApiManager::setRequestFailedHook(std::function<void()> hook) { requestFailedHook().set(std::move(hook)); }

ApiManager& ApiManager::shared() {
  // Allocated and never freed, so the instance outlives every data-task callback that captures it.
  static ApiManager* instance = new ApiManager();
  return *instance;
}

void ApiManager::fetchAdsConfig(Completion completion) {
  auto& settings = foundation::Settings::shared();
  auto url = foundation::URL::fromString(settings.value(foundation::setting::kConfigBaseUrl) + kPath);
  // Only http(s) addresses are requested; anything else counts as no address.
  if (!url || !url->isRequestable()) {
    requestFailed();
    return;
  }

  // The body is {"app_id": <configured id>}, and the bearer token from the settings goes in the
  // Authorization header.
  foundation::JSONValue body = foundation::JSONValue::object();
  body["app_id"] = settings.value(foundation::setting::kConfigAppId);

  foundation::URLRequest request(*url, foundation::CachePolicy::useProtocolCachePolicy, 60);
  request.addValue("application/json", "Content-Type");
  request.addValue("Bearer " + settings.value(foundation::setting::kConfigBearerToken), "Authorization");
  request.httpMethod = "POST";
  request.httpBody = foundation::serializeJSONData(body);

  // Decoded on the reply-decoding queue, so the session's other replies are not held up behind it.
  auto task = foundation::URLSession::shared()->dataTask(
      std::move(request),
      foundation::onReplyDecodingQueue([this, completion = std::move(completion)](
                                           const std::optional<foundation::Data>& data,
                                           const std::optional<foundation::HTTPURLResponse>& response,
                                           const core::OptionalError& error) {
        // Runs on the reply-decoding queue, so the completion passed to the handler runs there
        // too.
        handleAdsConfigResponse(data, response, error, completion);
      }));
  task->resume();
}

void ApiManager::handleAdsConfigResponse(const std::optional<foundation::Data>& data,
                                         const std::optional<foundation::HTTPURLResponse>& response,
                                         const core::OptionalError& error, const Completion& completion) {
  // A transport error is only logged here. The data check below decides whether the request counts
  // as failed.
  if (error) core::print("Error: 🔴 " + error->localizedDescription);
  if (!data) {
    requestFailed();
    return;
  }
  // An error page is no configuration: the request failed, whatever its body says.
  if (auto failed = foundation::statusError(response)) {
    core::print("Error: 🔴 " + failed->localizedDescription);
    requestFailed();
    return;
  }
  core::print("Message: 🟢 Google Ads API Called Successfully");

  // A body that does not decode, or holds too few entries, still runs the completion so waiters
  // move on, but it stores nothing and leaves both flags unchanged.
  auto decoded = Response::decode(*data);
  if (!decoded) {
    core::print("🔴🔴🔴 " + decoded.error->localizedDescription());
    core::systemLog("Configuration reply: " + decoded.error->description());
    if (completion) completion();
    return;
  }

  const auto& reply = decoded.value->data;
  // Decoding guaranteed at least kMinimumEntries entries, so every fixed index below is in range.
  ConfigEntries entries;
  entries.openAds = reply[Response::kOpenAds];
  entries.interstitialAds = reply[Response::kInterstitialAds];
  entries.bannerAds = reply[Response::kBannerAds];
  entries.nativeAds = reply[Response::kNativeAds];
  entries.objisDownload = reply[Response::kObjisDownload];
  entries.downloadIndexConfig = reply[Response::kDownloadIndex];
  entries.appVersionConfig = reply[Response::kAppVersion];
  entries.downloadTokenConfig = reply[Response::kDownloadToken];
  // Readers on the main thread see either the old reply or this one, never a mix.
  storeConfigEntries(entries);

  core::print("Open::  " + entries.openAds.description());
  core::print("Interstitial::  " + entries.interstitialAds.description());
  core::print("Banner::  " + entries.bannerAds.description());
  core::print("Native::  " + entries.nativeAds.description());
  core::print("objisDownload::  1");
  core::print("Index for Download::  " + entries.downloadIndexConfig.description());
  core::print("App Version::  " + entries.appVersionConfig.description());
  // The token entry is logged with its link masked; the other entries show their links in full.
  core::print("DownloadAPI Token::  " + maskedDescription(entries.downloadTokenConfig));

  // Runs after the store, so it compares against the version this reply supplied, and before the
  // completion, so the completion sees the new flags.
  checkAppVersion();
  if (completion) completion();
}

void ApiManager::checkAppVersion() {
  const auto configured = appVersionConfig().link;
  if (!configured) return;
  // The installed version comes from the main bundle; a missing or non-text value leaves both
  // flags as they are.
  const auto installedValue = foundation::Bundle::main().object("CFBundleShortVersionString");
  if (!installedValue || !installedValue->is_string()) return;
  const std::string installed = installedValue->get<std::string>();

  const double installedNumber = versionNumber(installed);
  const double configuredNumber = versionNumber(*configured);
  // A comparison with a NaN is false, so both flags would go false.
  const bool showAds = installedNumber <= configuredNumber;
  // With installed 1.4 and latest 1.5, ads and the popup are both on. Equal versions turn ads on
  // and the popup off. Installed 2.0 with latest 1.9 turns both off.
  const bool showPopup = installedNumber < configuredNumber;
  isShowAds = showAds;
  isShowPopup = showPopup;

  core::print(std::string("Alert: 💡 Show ads ") + boolText(showAds));
  core::print(std::string("Alert: 💡 Show popup ") + boolText(showPopup));
  core::print("App version " + *configured);
  core::print("Current version " + installed);
}

}  // namespace lumora
