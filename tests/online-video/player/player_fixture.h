#pragma once
// The player and feed screens on the scripted web engine and the virtual clock: the real "Main"
// storyboard, the video-search service on a loopback server, and the video site at a test origin.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "online-video/api/video.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/web/scripted_engine.h"

namespace lumora::test {

inline constexpr const char* kSite = "https://video.test";

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Shows `screen` as the key window's root.
  void show(const std::shared_ptr<ui::ViewController>& screen);
  // A plain root screen in the key window, for presenting.
  std::shared_ptr<ui::ViewController> showRoot();
  void settleTransition();

  // Answers the oldest unanswered evaluation of the named page script; false when none waits.
  bool answer(const char* script, web::ScriptValue value);
  bool answerError(const char* script, const std::string& description);
  // How many times the named page script was evaluated.
  size_t evaluations(const char* script) const;
  std::shared_ptr<web::ScriptedPage> page() const { return webEngine->lastPage(); }

  static Video makeVideo(const std::string& id, bool withLength = true, bool withChannel = false);
  // A related-videos reply ({"contents":[...]}) for these videos.
  static std::string relatedReply(const std::vector<Video>& videos);

  testing::TaskEnvironment env;
  testing::LoopbackServer server;
  std::shared_ptr<web::ScriptedEngine> webEngine;
  std::shared_ptr<ui::Window> window = ui::Window::make();
};

}  // namespace lumora::test
