#pragma once
// The remote configuration client. It asks the maker's configuration service which ads are on and
// how often, whether pasted links may be downloaded, the latest app version and the link-download
// key, stores the answer in the configuration entries and sets isShowAds / isShowPopup.
//
// Threads: fetchAdsConfig() may be called from any queue; the reply is handled, and the completion
// runs, on the reply-decoding queue (foundation::replyDecodingQueue()). A reply whose status is not
// 2xx is a failed request.
#include <functional>
#include <optional>

#include "platform/core/error.h"
#include "platform/foundation/data.h"
#include "platform/foundation/url_session.h"

namespace lumora {

class ApiManager {
 public:
  using Completion = std::function<void()>;

  static constexpr const char* kPath = "/tarvendi/multiApp/api/app_detail";

  // The one instance; it exists for the whole run and keeps no state between requests.
  static ApiManager& shared();

  virtual ~ApiManager() = default;

  // Sends the configuration request. The completion runs after a reply has been stored (or failed
  // to decode); it does not run after a transport failure, when no data came back, or when the
  // configured address does not form an http(s) URL (then nothing is sent).
  virtual void fetchAdsConfig(Completion completion);

  // Runs, on whatever queue learns it, when a request ends without a reply to handle: a transport
  // failure, no data, or no usable address. Screens waiting on the configuration use it so they
  // never wait for a reply that cannot come. One hook; a new one replaces the old.
  static void setRequestFailedHook(std::function<void()> hook);

  // The data task's completion.
  void handleAdsConfigResponse(const std::optional<foundation::Data>& data,
                               const std::optional<foundation::HTTPURLResponse>& response,
                               const core::OptionalError& error, const Completion& completion);

  // Compares the installed version with the configured latest one and sets isShowAds and
  // isShowPopup; leaves both alone when either version is missing.
  void checkAppVersion();

 protected:
  ApiManager() = default;
};

// Reads a version text as one floating-point literal in the C locale (optional sign, digits,
// optional fraction and exponent, nothing else); any other text counts as 0. "1.10" is 1.1.
double versionNumber(const std::string& text);

}  // namespace lumora
