#pragma once
// The configuration service's reply: {"data": [Ads, ...]}, read by fixed position.
#include <cstddef>
#include <vector>

#include "app-shell/config/ads.h"
#include "platform/foundation/data.h"
#include "platform/foundation/json.h"

namespace lumora {

struct Response {
  // Positions of the entries the app reads; a usable reply holds at least kMinimumEntries.
  static constexpr size_t kOpenAds = 0;
  static constexpr size_t kInterstitialAds = 1;
  static constexpr size_t kBannerAds = 2;
  static constexpr size_t kNativeAds = 3;
  static constexpr size_t kObjisDownload = 12;
  static constexpr size_t kDownloadIndex = 13;
  static constexpr size_t kAppVersion = 14;
  static constexpr size_t kDownloadToken = 15;
  static constexpr size_t kMinimumEntries = 17;

  std::vector<Ads> data;

  static Response fromJSON(foundation::JSONReader& reader);

  // Plain decoding (exact keys). A reply with fewer than kMinimumEntries entries fails like one
  // that does not decode: nothing of it can be stored.
  static foundation::DecodeResult<Response> decode(const foundation::Data& body);
};

}  // namespace lumora
