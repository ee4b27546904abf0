/*
 * Provides the EditorTest fixture from which the editing-tool tests derive, together with clip
 * settings and a portrait transform. SetUp registers resources and shows a window, and its root
 * controller is what presentTool presents from. Files made by clip, junk and truncated all go in
 * the task environment's home directory. The static helpers read process-wide state: the photo
 * library's files, the toast history and the temporary directory.
 */
#pragma once
// Shared by the editing tools' tests: a window with a screen to present tools from, generated
// clips, and waits for the real export and photo-library threads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/av/testing/clip_maker.h"
#include "platform/components/toast.h"
#include "platform/foundation/file_manager.h"
#include "platform/photos/photo_library.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "resources/resources.h"

namespace editortest {

namespace fs = std::filesystem;

// A phone's portrait recording: landscape pixels turned a quarter.
inline const av::AffineTransform kPortrait{0, 1, -1, 0, 48, 0};

// Defaults give a one-second mp4 with no sound and an identity transform; positional arguments
// override seconds, audio, transform and container in that order.
inline testing::ClipSpec clipSettings(double seconds = 1.0, bool audio = false, av::AffineTransform transform = {},
                                  const std::string& container = "mp4") {
  testing::ClipSpec settings;
  settings.seconds = seconds;
  settings.audio = audio;
  settings.transform = transform;
  settings.container = container;
  return settings;
}

// env is declared first, so the task environment is built before the window and root controller
// and destroyed after them.
class EditorTest : public ::testing::Test {
 protected:
  // Resources are registered before anything looks up named colours, and runUntilIdle lets the
  // window finish appearing before a test body runs.
  void SetUp() override {
    lumora::registerResources();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    env.runUntilIdle();
  }

  // A failed generation is recorded as a non-fatal failure, but the path is still returned, so the
  // test goes on with a missing or partial file.
  fs::path clip(const std::string& name, testing::ClipSpec settings = {}) {
    auto path = env.home().path() / name;
    if (auto err = testing::makeClip(path, settings)) ADD_FAILURE() << err->localizedDescription;
    return path;
  }

  // Writes the bytes exactly as given and replaces any file of that name; the default text is not
  // a playable movie.
  fs::path junk(const std::string& name, const std::string& bytes = "not a movie") {
    auto path = env.home().path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The first half of a real clip's bytes: the header is there, the pictures are cut off.
  fs::path truncated(const std::string& name) {
    // The whole clip is two seconds long and is kept under the name prefixed with "whole_", so the
    // truncated copy never overwrites its own source.
    auto whole = clip("whole_" + name, clipSettings(2));
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return junk(name, bytes.substr(0, bytes.size() / 2));
  }

  // Full-screen presentation makes the tool's view fill the window; when animated, the clock is
  // advanced by the transition time so the tool is fully on screen when this returns.
  void presentTool(const std::shared_ptr<ui::ViewController>& tool, bool animated) {
    tool->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    root_->present(tool, animated);
    env.runUntilIdle();
    if (animated) env.fastForwardBy(ui::kTransitionDuration);
  }

  // Returns false if done is still false when the time limit, 180 seconds by default, runs out.
  bool waitFor(const std::function<bool()>& done, int seconds = 180) {
    return env.runUntil(done, std::chrono::seconds(seconds));
  }

  static std::vector<fs::path> library() { return photos::PhotoLibrary::assetFiles(); }

  static std::vector<std::string> toastTitles() {
    std::vector<std::string> titles;
    for (const auto& t : components::Toast::shownToasts()) titles.push_back(t->title());
    return titles;
  }

  // Counts entries whose file name starts with prefix: rfind from position 0 can match only at the
  // start. directory_iterator throws if dir does not exist.
  static size_t filesIn(const fs::path& dir, const std::string& prefix) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
  }

  static fs::path tmp() { return foundation::temporaryDirectoryPath(); }

  testing::TaskEnvironment env;
  std::shared_ptr<ui::Window> window_ = ui::Window::make();
  std::shared_ptr<ui::ViewController> root_ = std::make_shared<ui::ViewController>();
};

}  // namespace editortest
