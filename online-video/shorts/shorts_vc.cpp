/*
 * Gives the Shorts tab an unmute script that logs both success and failure, hides the loader when
 * the page reports unmuting, and offers a confirmed repost that rebuilds the page from scratch.
 */
#include "online-video/shorts/shorts_vc.h"

#include "platform/core/log.h"
#include "platform/ui/alert_controller.h"

namespace lumora {

void ShortsVC::runUnmuteScript() {
  evaluate(shorts_script::kUnmuteReportOnce, [](const web::ScriptValue&, const core::OptionalError& error) {
    core::print(error ? "JavaScript execution error: " + error->localizedDescription
                      : std::string("JavaScript executed successfully to unmute and autoplay video"));
  });
}

void ShortsVC::videoUnmuted() {
  if (auto loader = view_loader.lock()) loader->setHidden(true);
}

void ShortsVC::action_reloadFeed() { confirmReloadFeed(); }

void ShortsVC::confirmReloadFeed() {
  auto alert = std::make_shared<ui::AlertController>("Repost Content", "Are you sure you want to repost this content?",
                                                     ui::AlertController::Style::Alert);
  std::weak_ptr<ShortsVC> weak = std::static_pointer_cast<ShortsVC>(shared());
  // The Yes action holds the screen weakly and does nothing once the screen is gone or closed.
  alert->addAction(std::make_shared<ui::AlertAction>("Yes", ui::AlertAction::Style::Destructive, [weak](ui::AlertAction&) {
    auto self = weak.lock();
    if (!self || self->isClosed()) return;
    // The loader shows again; hasReloaded stays set, so the page's unmute message is what hides
    // it.
    if (auto loader = self->view_loader.lock()) loader->setHidden(false);
    if (self->webView) {
      // The old page goes with its web view: its handlers, its scripts and its load.
      self->webView->configuration().userContentController->removeAllScriptMessageHandlers();
      self->webView->setNavigationDelegate({});
      self->webView->close();
      self->webView->removeFromSuperview();
      // Clearing the pointer lets loadShortsWebView make a fresh view, while the kept reloader
      // moves on to the new page.
      self->webView = nullptr;
    }
    self->loadShortsWebView();
  }));
  alert->addAction(std::make_shared<ui::AlertAction>("No", ui::AlertAction::Style::Cancel));
  present(alert, true);
}

}  // namespace lumora
