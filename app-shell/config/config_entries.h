#pragma once
// The configuration entries kept for the whole run. Only the configuration client writes them, on
// the network callback queue, and it replaces all eight at once; screens read them on the main
// thread. Every read returns a copy taken under one lock, so a reader never sees half a reply.
#include "app-shell/config/ads.h"

namespace lumora {

struct ConfigEntries {
  // Until a reply is stored every entry is status 1, count 0 and an empty (present) link.
  static Ads startValue() { return Ads{1, 0, std::string()}; }

  Ads openAds = startValue();
  Ads interstitialAds = startValue();
  Ads bannerAds = startValue();
  Ads nativeAds = startValue();
  Ads objisDownload = startValue();
  Ads downloadIndexConfig = startValue();
  Ads appVersionConfig = startValue();
  Ads downloadTokenConfig = startValue();

  bool operator==(const ConfigEntries&) const = default;
};

// All entries from one moment.
ConfigEntries configEntries();
// Replaces every entry at once.
void storeConfigEntries(const ConfigEntries& entries);

// App-open ad: on unless its status is 0; link is the ad unit identifier.
Ads openAds();
Ads interstitialAds();
Ads bannerAds();
Ads nativeAds();
// Download switch: status 1 lets the home screen download pasted links.
Ads objisDownload();
Ads downloadIndexConfig();
// Its link is the latest application version.
Ads appVersionConfig();
// Its link is the link-download API's key.
Ads downloadTokenConfig();

}  // namespace lumora
