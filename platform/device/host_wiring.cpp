#include "platform/device/host_wiring.h"

#include "platform/device/prompt_board.h"
#include "platform/notifications/permission_prompt.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/application.h"

namespace device {
namespace {

const char* promptTitle(notifications::PromptKind kind) {
  switch (kind) {
    case notifications::PromptKind::notifications:
      return "notifications";
    case notifications::PromptKind::tracking:
      return "tracking";
  }
  return "permission";
}

}  // namespace

HostWiring::HostWiring(ConsoleOutput& output) : output_(output) {
  notifications::setPromptHandler([](const notifications::Prompt& prompt, notifications::PromptAnswer answer) {
    std::string message = std::string(promptTitle(prompt.kind)) + (prompt.message.empty() ? "" : " — " + prompt.message);
    PromptBoard::shared().ask(std::move(message), std::move(answer));
  });
  photos::PhotoLibrary::setAuthorizationPrompt([](std::function<void(photos::AuthorizationStatus)> answer) {
    PromptBoard::shared().ask("photos — access to the photo library", [answer](bool allowed) {
      answer(allowed ? photos::AuthorizationStatus::Authorized : photos::AuthorizationStatus::Denied);
    });
  });
  openObserver_ = ui::Application::shared().addOpenURLObserver([this](const ui::OpenedURL& opened) {
    output_.write("│ open: " + opened.url + (opened.accepted ? "" : " (refused)"));
  });
}

HostWiring::~HostWiring() {
  notifications::setPromptHandler(nullptr);
  photos::PhotoLibrary::setAuthorizationPrompt(nullptr);
  ui::Application::shared().removeOpenURLObserver(openObserver_);
  PromptBoard::shared().clear();
}

}  // namespace device
