#pragma once
// Full-screen ads: app-open and interstitial. load(...) asks for one ad for an ad unit ID and
// answers on the main thread with the ad or an error. present(from:) shows the ad over a screen
// as a full-screen controller; the content delegate (a non-owning reference) hears will-dismiss
// and did-dismiss when it closes (the user's close, or the console's `close`), or
// failed-to-present. An ad presents once. An ad the app has released never calls back.
// Main thread, except load(), which may be called from any thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/request.h"
#include "platform/core/error.h"

namespace ui {
class ViewController;
}

namespace ads {

class FullScreenPresentingAd;

class FullScreenContentDelegate {
 public:
  virtual ~FullScreenContentDelegate() = default;
  virtual void adWillDismissFullScreenContent(FullScreenPresentingAd& ad) { (void)ad; }
  virtual void adDidDismissFullScreenContent(FullScreenPresentingAd& ad) { (void)ad; }
  virtual void adDidFailToPresentFullScreenContent(FullScreenPresentingAd& ad, const core::Error& error) {
    (void)ad;
    (void)error;
  }
};

class FullScreenPresentingAd : public std::enable_shared_from_this<FullScreenPresentingAd> {
 public:
  virtual ~FullScreenPresentingAd() = default;

  AdKind kind() const { return kind_; }
  const std::string& adUnitID() const { return adUnitID_; }

  std::shared_ptr<FullScreenContentDelegate> fullScreenContentDelegate() const { return delegate_.lock(); }
  void setFullScreenContentDelegate(std::weak_ptr<FullScreenContentDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Shows the ad over `from`. Fails (reported on a later main-queue turn) when the ad was shown
  // before, `from` is missing or already presents a screen, or the ad cannot be presented.
  void present(const std::shared_ptr<ui::ViewController>& from);
  bool isShowing() const { return showing_; }

  // Called by the ad's screen as it closes; each is told once.
  void screenWillClose();
  void screenDidClose();

 protected:
  FullScreenPresentingAd(AdKind kind, std::string adUnitID, bool failsToPresent)
      : kind_(kind), adUnitID_(std::move(adUnitID)), failsToPresent_(failsToPresent) {}

 private:
  void failLater(core::Error error);

  AdKind kind_;
  std::string adUnitID_;
  bool failsToPresent_;
  std::weak_ptr<FullScreenContentDelegate> delegate_;
  bool used_ = false;
  bool showing_ = false;
  bool willDismissTold_ = false;
  bool didDismissTold_ = false;
};

class InterstitialAd : public FullScreenPresentingAd {
 public:
  using Completion = std::function<void(std::shared_ptr<InterstitialAd> ad, core::OptionalError error)>;
  static void load(std::string adUnitID, const Request& request, Completion completion);

  InterstitialAd(std::string adUnitID, bool failsToPresent)
      : FullScreenPresentingAd(AdKind::Interstitial, std::move(adUnitID), failsToPresent) {}
};

class AppOpenAd : public FullScreenPresentingAd {
 public:
  using Completion = std::function<void(std::shared_ptr<AppOpenAd> ad, core::OptionalError error)>;
  static void load(std::string adUnitID, const Request& request, Completion completion);

  AppOpenAd(std::string adUnitID, bool failsToPresent)
      : FullScreenPresentingAd(AdKind::AppOpen, std::move(adUnitID), failsToPresent) {}
};

}  // namespace ads
