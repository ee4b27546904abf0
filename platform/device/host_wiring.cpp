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

// A picked file, as the phone's picker offers them: a video of the photo library by its file name
// first, then a file by path, then the library's N-th video counted from the newest. `note` says
// which file was taken when a name fits both the library and a file here.
std::optional<std::filesystem::path> pickedFile(const std::string& file, std::string& note) {
  std::error_code ec;
  std::filesystem::path given(file);
  const bool bareName = given.has_filename() && given.filename() == given && file != "." && file != "..";
  if (bareName) {
    auto inLibrary = photos::PhotoLibrary::folder() / given;
    if (std::filesystem::is_regular_file(inLibrary, ec)) {
      if (std::filesystem::is_regular_file(given, ec))
        note = "took " + file + " from the photo library; for the file in this folder, give ./" + file;
      return inLibrary;
    }
  }
  if (std::filesystem::is_regular_file(given, ec)) return std::filesystem::absolute(given, ec);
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
    PromptBoard::shared().ask("photos — \u201cLumora\u201d Would Like to Access Your Photos", [answer](bool allowed) {
      answer(allowed ? photos::AuthorizationStatus::Authorized : photos::AuthorizationStatus::Denied);
    });
  });
  ui::ImagePickerController::setSource([this](const std::weak_ptr<ui::ImagePickerController>& weak) {
    auto stillOpen = [weak] {
      auto picker = weak.lock();
      return picker && picker->isPresented();
    };
    // A screen the app presents over the picker (the app-open ad an answered question brings) keeps
    // the finger from it until it goes.
    auto uncovered = [weak] {
      auto picker = weak.lock();
      return picker && !picker->presentedViewController();
    };
    PromptBoard::shared().askForMovie("choose a video", [this, weak](const std::string& file) -> std::string {
      auto picker = weak.lock();
      if (!picker || !picker->isPresented()) return "";
      if (auto over = picker->presentedViewController()) return "the movie picker is covered by " + over->className();
      std::string note;
      auto path = pickedFile(file, note);
      if (!path) return "no such file: " + file;
      if (!photos::PhotoLibrary::isSupportedVideo(*path)) return "not a video: " + file;
      if (!note.empty()) output_.write("│ pick: " + note);
      picker->pickMovie(*path);
      return "";
    }, stillOpen, uncovered);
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
