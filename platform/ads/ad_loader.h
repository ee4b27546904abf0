#pragma once
// The native-ad loader: made for an ad unit ID, a root screen, the ad types (native only here)
// and options (the number of ads); load(...) asks for the ads and tells the delegate (a
// non-owning reference) of each received ad, or of the failure, on the main thread. A loader
// that has been released never calls back. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/native_ad.h"
#include "platform/ads/request.h"
#include "platform/core/error.h"

namespace ui {
class ViewController;
}

namespace ads {

class AdLoader;

enum class AdLoaderAdType { native };

// Asks for several ads in one load; 1 to 5.
struct MultipleAdsAdLoaderOptions {
  int numberOfAds = 1;
};

class AdLoaderDelegate {
 public:
  virtual ~AdLoaderDelegate() = default;
  virtual void adLoaderDidReceiveNativeAd(AdLoader& loader, const std::shared_ptr<NativeAd>& nativeAd) = 0;
  virtual void adLoaderDidFailToReceiveAd(AdLoader& loader, const core::Error& error) = 0;
  virtual void adLoaderDidFinishLoading(AdLoader& loader) { (void)loader; }
};

class AdLoader : public std::enable_shared_from_this<AdLoader> {
  struct Key {};

 public:
  static std::shared_ptr<AdLoader> make(std::string adUnitID, const std::shared_ptr<ui::ViewController>& rootViewController,
                                        std::vector<AdLoaderAdType> adTypes,
                                        std::vector<MultipleAdsAdLoaderOptions> options);
  AdLoader(Key, std::string adUnitID, const std::shared_ptr<ui::ViewController>& root, std::vector<AdLoaderAdType> types,
           int numberOfAds);

  const std::string& adUnitID() const { return adUnitID_; }
  std::shared_ptr<ui::ViewController> rootViewController() const { return root_.lock(); }
  int numberOfAds() const { return numberOfAds_; }

  std::shared_ptr<AdLoaderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AdLoaderDelegate> delegate) { delegate_ = std::move(delegate); }

  // A load while one is running is ignored.
  void load(const Request& request);
  bool isLoading() const { return loading_; }

  // "<AdLoader: 0x…>", the loader's address, as the platform describes objects.
  std::string description() const;

 private:
  std::string adUnitID_;
  std::weak_ptr<ui::ViewController> root_;
  std::vector<AdLoaderAdType> adTypes_;
  int numberOfAds_;
  std::weak_ptr<AdLoaderDelegate> delegate_;
  bool loading_ = false;
};

}  // namespace ads
