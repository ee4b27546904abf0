/*
 * Builds a served native ad, wrapping its icon image and supplying empty media content when the
 * back end gave none.
 */
#include "platform/ads/native_ad.h"

namespace ads {

NativeAd::NativeAd(std::string adUnitID, NativeAdAssets assets) : adUnitID_(std::move(adUnitID)), assets_(std::move(assets)) {
  if (assets_.icon) icon_ = std::make_shared<NativeAdImage>(NativeAdImage{assets_.icon});
  if (!assets_.mediaContent) assets_.mediaContent = std::make_shared<MediaContent>();
}

}  // namespace ads
