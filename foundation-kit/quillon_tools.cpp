/*
 * Static helpers that build store addresses from an app identifier and act on them: the update
 * alert's Update button and openAppStore use the deep link, and the share sheet uses the web link.
 * shareApp defers presentShareSheet to the main queue, copying the screen pointer and the
 * identifier into the block. The other helpers replace the first window's root with the Main
 * storyboard's initial screen, write an image as a uniquely named JPEG into the temporary folder,
 * format a date and set a button's attributed title.
 */
#include "foundation-kit/quillon_tools.h"

#include <any>

#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/data.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/uuid.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/store_review_controller.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/window.h"

namespace lumora {

std::optional<foundation::URL> QuillonTools::storeDeepLink(const std::string& appId) {
  return foundation::URL::fromString(std::string("itms-apps://") + kStoreHost + "/app/" + appId);
}

std::optional<foundation::URL> QuillonTools::storeWebLink(const std::string& appId) {
  return foundation::URL::fromString(std::string("https://") + kStoreWebHost + "/gb/app/" + kStorePageName + "/id" +
                                     appId);
}

void QuillonTools::showUpdateAlert(const std::shared_ptr<ui::ViewController>& screen, const std::string& appId) {
  if (!screen) return;
  auto alert = std::make_shared<ui::AlertController>(
      "Update Available",
      "A new version of the app is available. Please update to enjoy the latest features and improvements.",
      ui::AlertController::Style::Alert);
  alert->addAction(std::make_shared<ui::AlertAction>("Update", ui::AlertAction::Style::Default,
                                                     [appId](ui::AlertAction&) { openAppStore(appId); }));
  alert->addAction(std::make_shared<ui::AlertAction>("Later", ui::AlertAction::Style::Cancel));
  screen->present(alert, true);
}

void QuillonTools::openAppStore(const std::string& appId) {
  if (auto url = storeDeepLink(appId)) ui::Application::shared().open(*url);
}

void QuillonTools::openURL(const std::string& address) {
  // Recorded by the application and shown by the device; nothing is run on the host.
  if (auto url = foundation::URL::fromString(address)) ui::Application::shared().open(*url);
}

void QuillonTools::rateApp(const std::string&) { ui::StoreReviewController::requestReview(); }

void QuillonTools::shareApp(const std::shared_ptr<ui::ViewController>& screen, const std::string& appId) {
  // The screen is captured as a shared pointer, so it stays alive until the block runs on the main
  // queue.
  core::DispatchQueue::main()->async([screen, appId] { presentShareSheet(screen, appId); });
}

void QuillonTools::presentShareSheet(const std::shared_ptr<ui::ViewController>& screen, const std::string& appId) {
  if (!screen) return;
  auto url = storeWebLink(appId);
  // An identifier that does not make an address has nothing to share.
  if (!url) return;
  // The sheet shares the https web link rather than the itms-apps deep link.
  auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::any>{*url});
  screen->present(sheet, true);
}

void QuillonTools::resetRootViewController() {
  const auto windows = ui::Application::shared().windows();
  if (windows.empty() || !windows.front()) return;
  const auto& window = windows.front();
  auto root = ui::Storyboard::named("Main")->instantiateInitialViewController();
  // Without an initial screen the window keeps the one it has.
  if (!root) return;
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  // The root swap is animated as a 0.5 s cross-dissolve on the window.
  ui::View::transition(window, 0.5, ui::AnimationOption::kTransitionCrossDissolve);
}

std::optional<foundation::URL> QuillonTools::saveImageToTemporaryDirectory(const ui::Image& image) {
  const foundation::URL destination = foundation::FileManager::defaultManager().temporaryDirectory()
                                          .appendingPathComponent(foundation::UUID().uuidString() + ".jpg");
  // Uses JPEG quality 0.8; an image that cannot be encoded returns nothing.
  const auto data = image.jpegData(0.8);
  if (!data) return std::nullopt;
  if (auto error = foundation::writeData(*data, destination)) {
    core::print("Failed to save image: " + error->localizedDescription);
    return std::nullopt;
  }
  return destination;
}

// Unlike stringWithFormat in value_extensions, no locale is set here.
std::string QuillonTools::formattedDate(ui::Date date, const std::string& format) {
  ui::DateFormatter formatter;
  formatter.dateFormat = format;
  return formatter.string(date);
}

void QuillonTools::setAttributedTitle(ui::Button& button, const std::string& title, const ui::Font& font,
                                      ui::Color color, ui::TextAlignment alignment) {
  ui::TextAttributes attributes;
  attributes.font = font;
  attributes.foregroundColor = color;
  attributes.paragraphStyle = ui::ParagraphStyle{alignment};
  // The title is set for the normal state only.
  button.setAttributedTitle(ui::AttributedString(title, attributes), ui::ControlStates::kNormal);
}

}  // namespace lumora
