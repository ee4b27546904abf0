#include "platform/device/host_wiring.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/core/shutdown.h"
#include "platform/device/prompt_board.h"
#include "platform/notifications/permission_prompt.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/application.h"
#include "platform/ui/image_picker_controller.h"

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

// A picked file: a path as given, else a file of that name in the photo-library folder.
// A file by path, a file of the library by name, or the library's N-th video counted from the
// newest, as the phone's picker lists them.
std::optional<std::filesystem::path> pickedFile(const std::string& file) {
  std::error_code ec;
  std::filesystem::path given(file);
  if (std::filesystem::is_regular_file(given, ec)) return std::filesystem::absolute(given, ec);
  if (given.has_filename() && given.filename() == given) {
    auto inLibrary = photos::PhotoLibrary::folder() / given;
    if (std::filesystem::is_regular_file(inLibrary, ec)) return inLibrary;
  }
  if (!file.empty() && file.size() <= 6 && file.find_first_not_of("0123456789") == std::string::npos) {
    auto videos = photos::PhotoLibrary::assetFiles();
    size_t n = std::stoul(file);
    if (n < videos.size()) return videos[videos.size() - 1 - n];
  }
  return std::nullopt;
}

}  // namespace

HostWiring::HostWiring(ConsoleOutput& output) : output_(output) {
  // A question still on screen when the app quits is closed before the workers are joined, so
  // nothing waits on an answer that no one will give.
  static const bool kClosesAtShutdown = [] {
    core::addShutdownStep("permission prompts", [](core::ShutdownDeadline) {
      PromptBoard::shared().closeAll();
      return true;
    });
    return true;
  }();
  (void)kClosesAtShutdown;
  notifications::setPromptHandler([](const notifications::Prompt& prompt, notifications::PromptAnswer answer) {
    std::string message = std::string(promptTitle(prompt.kind)) + (prompt.message.empty() ? "" : " — " + prompt.message);
    PromptBoard::shared().ask(std::move(message), std::move(answer));
  });
  photos::PhotoLibrary::setAuthorizationPrompt([](std::function<void(photos::AuthorizationStatus)> answer) {
    PromptBoard::shared().ask("photos — access to the photo library", [answer](bool allowed) {
      answer(allowed ? photos::AuthorizationStatus::Authorized : photos::AuthorizationStatus::Denied);
    });
  });
  ui::ImagePickerController::setSource([](const std::weak_ptr<ui::ImagePickerController>& weak) {
    PromptBoard::shared().askForMovie("choose a video", [weak](const std::string& file) -> std::string {
      auto picker = weak.lock();
      if (!picker || !picker->isPresented()) return "";
      auto path = pickedFile(file);
      if (!path) return "no such file: " + file;
      if (!photos::PhotoLibrary::isSupportedVideo(*path)) return "not a video: " + file;
      picker->pickMovie(*path);
      return "";
    });
  });
  openObserver_ = ui::Application::shared().addOpenURLObserver([this](const ui::OpenedURL& opened) {
    output_.write("│ open: " + opened.url + (opened.accepted ? "" : " (refused)"));
  });
}

HostWiring::~HostWiring() {
  notifications::setPromptHandler(nullptr);
  photos::PhotoLibrary::setAuthorizationPrompt(nullptr);
  ui::ImagePickerController::setSource(nullptr);
  ui::Application::shared().removeOpenURLObserver(openObserver_);
  PromptBoard::shared().clear();
}

}  // namespace device
