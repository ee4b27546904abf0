/*
 * Prepares the shared screen-test fixture: it registers resources, points the search API at the
 * loopback server and the video site at the test origin, installs the scripted web engine, and
 * gives the server a fallback reply. The other helpers build on that state. They show a screen in
 * the window and step the virtual clock through a transition. They also find evaluations of a
 * bundled page script by comparing its full text against what the last page evaluated, then answer
 * or count them.
 */
#include "tests/online-video/player/player_fixture.h"

#include "online-video/video_site.h"
#include "platform/foundation/settings.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/view_controller.h"
#include "platform/web/bundled_script.h"
#include "resources/resources.h"

namespace lumora::test {

void ScreenTest::SetUp() {
  registerResources();
  auto& settings = foundation::Settings::shared();
  settings.setOverride(foundation::setting::kSearchApiBaseUrl, server.baseUrl());
  settings.setOverride(kVideoSiteSetting, std::string(kSite));
  webEngine = web::installScriptedEngine();
  // Any request without a reply of its own gets an empty "contents" list, so a screen's
  // related-video fetch completes even when the test scripted nothing for it.
  server.replyOtherwise(testing::ScriptedReply::json(R"({"contents":[]})"));
}

void ScreenTest::show(const std::shared_ptr<ui::ViewController>& screen) {
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  env.runUntilIdle();
}

std::shared_ptr<ui::ViewController> ScreenTest::showRoot() {
  auto root = std::make_shared<ui::ViewController>();
  root->setStoryboard(ui::Storyboard::named("Main"));
  show(root);
  return root;
}

// Runs queued work, moves the virtual clock past one transition, then runs again, so completions
// scheduled at the end of an animation have run when this returns.
void ScreenTest::settleTransition() {
  env.runUntilIdle();
  env.fastForwardBy(ui::kTransitionDuration);
  env.runUntilIdle();
}

bool ScreenTest::answer(const char* script, web::ScriptValue value) {
  auto p = page();
  if (!p) return false;
  const std::string text = web::bundledScript(script);
  auto scripts = p->evaluatedScripts();
  auto pending = p->pendingScripts();
  // Matches are tried oldest first. A match counts only if the page's pending count drops, so
  // evaluations that were already answered are passed over and the oldest waiting one receives the
  // value.
  for (size_t i = 0; i < scripts.size(); ++i) {
    if (scripts[i] != text) continue;
    size_t before = p->pendingScripts().size();
    p->answer(i, value);
    if (p->pendingScripts().size() < before) return true;
  }
  return false;
}

bool ScreenTest::answerError(const char* script, const std::string& description) {
  auto p = page();
  if (!p) return false;
  const std::string text = web::bundledScript(script);
  auto scripts = p->evaluatedScripts();
  for (size_t i = 0; i < scripts.size(); ++i) {
    if (scripts[i] != text) continue;
    size_t before = p->pendingScripts().size();
    // Fails the evaluation with a JavaScript-exception error whose description is the given text.
    p->answerWithError(i, core::Error{web::kWKErrorDomain, web::kWKErrorJavaScriptExceptionOccurred, description});
    if (p->pendingScripts().size() < before) return true;
  }
  return false;
}

size_t ScreenTest::evaluations(const char* script) const {
  auto p = page();
  if (!p) return 0;
  const std::string text = web::bundledScript(script);
  size_t n = 0;
  // Counts each evaluation whose text matches, whether it was answered or not.
  for (const auto& s : p->evaluatedScripts()) n += s == text;
  return n;
}

// For id "abc": title "Video abc", length "3:12" unless withLength is false, and channel "UCabc"
// only when withChannel is true.
Video ScreenTest::makeVideo(const std::string& id, bool withLength, bool withChannel) {
  Video video;
  video.videoId = id;
  video.title = "Video " + id;
  if (withLength) video.lengthText = "3:12";
  if (withChannel) video.channelId = "UC" + id;
  video.viewCountText = "1.2K views";
  video.publishedTimeText = "1 week ago";
  return video;
}

std::string ScreenTest::relatedReply(const std::vector<Video>& videos) {
  foundation::JSONValue contents = foundation::JSONValue::array();
  // Each video is wrapped as {"type":"video","video":{...}}, the shape the related-list request
  // returns.
  for (const auto& v : videos) contents.push_back({{"type", "video"}, {"video", v.toJSON()}});
  return foundation::JSONValue{{"contents", contents}}.dump();
}

}  // namespace lumora::test
