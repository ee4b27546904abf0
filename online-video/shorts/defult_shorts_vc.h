#pragma once
// The short-video feed opened from a home shortcut: the shortcut's page (or the site's short-video
// page) with the current short's caption, back, share and reload. Main thread only.
#include "online-video/page_address.h"
#include "online-video/shorts/shorts_feed_screen.h"

namespace lumora {

class DefultShortsVC : public ShortsFeedScreen, public PageAddressReceiver {
 public:
  static constexpr const char* kStoryboardIdentifier = "DefultShortsVC";
  std::string className() const override { return "DefultShortsVC"; }

  std::weak_ptr<ui::View> view_web;
  std::optional<std::string> urlString;

  void setUrlString(std::optional<std::string> address) override { urlString = std::move(address); }
  // Pops the screen, which ends it for good.
  void action_back();

 protected:
  std::shared_ptr<ui::View> pageContainer() const override { return view_web.lock(); }
  std::string pageAddress() const override { return urlString.value_or(shortsPageAddress()); }
  bool playsWithoutUserAction() const override { return true; }
  void runUnmuteScript() override;
};

}  // namespace lumora
