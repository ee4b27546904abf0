#pragma once
// The native-ad card's nib ("GoogleNativeAdsCustomeView4").
namespace lumora {

void registerGoogleNativeAdsCustomeView4Nib();

}  // namespace lumora
