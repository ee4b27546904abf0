#pragma once
// The kit's type-level tools: the update prompt and the store jump, opening an address outside
// the app, the review request, the share sheet, resetting the window's root, saving an image as
// a temporary JPEG, a date text and a button title with attributes. No state, no instances.
// Main thread, except shareApp (any thread; it hops to the main queue itself) and
// saveImageToTemporaryDirectory and formattedDate (any thread).
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/ui/button.h"
#include "platform/ui/color.h"
#include "platform/ui/date_formatter.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/paragraph_style.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class QuillonTools {
 public:
  QuillonTools() = delete;

  // The store's hosts and the page-name segment of the shared store page.
  static constexpr const char* kStoreHost = "apps.apple.com";
  static constexpr const char* kStoreWebHost = "apps.apple.com";
  static constexpr const char* kStorePageName = "lumora-video-downloader";

  // "itms-apps://<store host>/app/<appId>", or nothing when that is no valid address.
  static std::optional<foundation::URL> storeDeepLink(const std::string& appId);
  // "https://<store web host>/gb/app/<page name>/id<appId>", or nothing.
  static std::optional<foundation::URL> storeWebLink(const std::string& appId);

  static void showUpdateAlert(const std::shared_ptr<ui::ViewController>& screen, const std::string& appId);
  static void openAppStore(const std::string& appId);
  static void openURL(const std::string& address);
  static void rateApp(const std::string& appId);
  static void shareApp(const std::shared_ptr<ui::ViewController>& screen, const std::string& appId);
  static void presentShareSheet(const std::shared_ptr<ui::ViewController>& screen, const std::string& appId);
  static void resetRootViewController();
  static std::optional<foundation::URL> saveImageToTemporaryDirectory(const ui::Image& image);
  static std::string formattedDate(ui::Date date, const std::string& format);
  static void setAttributedTitle(ui::Button& button, const std::string& title, const ui::Font& font, ui::Color color,
                                 ui::TextAlignment alignment);
};

}  // namespace lumora
