/*
 * Backs the scripted engine: a page handle turns the app's Page calls into records and state on a
 * shared ScriptedPage, and the page turns a test's calls into PageClient callbacks and script
 * completions. Callbacks and completions are queued on the main queue rather than run inline, so
 * the test's call returns first. Closing detaches the client, after which queued callbacks are
 * dropped and waiting scripts fail with closedError.
 */
#include "platform/web/scripted_engine.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/dispatch.h"

namespace web {
namespace {

// Formats a point as X,Y with %g, so (12.5, 40) becomes 12.5,40; the recorded input lines use this
// form.
std::string pointText(ui::Point p) {
  auto n = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return std::string(text);
  };
  return n(p.x) + "," + n(p.y);
}

class ScriptedPageHandle : public Page {
 public:
  explicit ScriptedPageHandle(std::shared_ptr<ScriptedPage> page) : page_(std::move(page)) {}
  // Destroying the handle closes the page, so scripts it left waiting are failed; the ScriptedPage
  // itself lives on in the engine's list.
  ~ScriptedPageHandle() override { page_->close(); }
  void load(const foundation::URLRequest& request) override { page_->recordLoad(request); }
  void reload() override { page_->recordReload(); }
  void stopLoading() override { page_->recordStop(); }
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override {
    page_->evaluate(script, std::move(completion));
  }
  void scriptMessageHandlersChanged() override {}
  void close() override { page_->close(); }
  void dispatchTouch(const PageTouch& touch) override {
    static const char* const kTypes[] = {"touchStart", "touchMove", "touchEnd", "touchCancel"};
    std::string line = kTypes[static_cast<int>(touch.phase)];
    if (touch.phase == TouchPhase::Began || touch.phase == TouchPhase::Moved) line += " " + pointText(touch.point);
    page_->recordInput(line);
    // The document follows the finger: moving it up shows what is further down.
    if (touch.phase == TouchPhase::Moved && page_->lastTouch)
      page_->scrollBy(page_->lastTouch->y - touch.point.y);
    // Ending or cancelling forgets the finger, so a new touch start scrolls nothing until it
    // moves: a drag from y 300 to y 250 scrolls the document down by 50.
    page_->lastTouch = touch.phase == TouchPhase::Began || touch.phase == TouchPhase::Moved
                           ? std::optional<ui::Point>(touch.point)
                           : std::nullopt;
  }
  void dispatchTap(ui::Point point) override { page_->recordInput("tap " + pointText(point)); }
  void insertText(const std::string& text) override { page_->recordInput("text " + text); }
  void pressKey(PageKey key) override {
    page_->recordInput(key == PageKey::Return ? "key Return" : "key Backspace");
  }
  void dispatchWheel(ui::Point at, ui::Point delta) override {
    page_->recordInput("wheel " + pointText(at) + " " + pointText(delta));
    page_->scrollBy(delta.y);
  }
  ui::ImagePtr snapshot() const override { return page_->picture(); }
  bool hasDrawn() const override { return page_->isDrawn(); }
  // The document's own position is all a scripted page has.
  void readScrollState(ui::Point, std::function<void(std::optional<ScrollState>)> done) override {
    // Answered later on the main queue; a page closed by then answers nothing.
    core::DispatchQueue::main()->async([page = page_, done = std::move(done)] {
      if (page->isClosed()) return done(std::nullopt);
      const auto& input = page->input();
      // Counts every touch end and cancel the page has recorded since it was made, not just those
      // of the latest gesture.
      const auto ends = std::count_if(input.begin(), input.end(), [](const std::string& line) {
        return line == "touchEnd" || line == "touchCancel";
      });
      // Passes the scroll position as text, that count, and true exactly when the test has not set
      // the page moving.
      done(ScrollState{std::to_string(page->scrollY()), static_cast<int>(ends), !page->isMoving()});
    });
  }
  // Only the size is kept, re-clamping the scroll position; the scale is dropped.
  void refreshSnapshot(ui::Size size, double) override { page_->setViewport(size); }
  bool isFullScreen() const override { return page_->isFullScreen(); }
  void exitFullScreen() override {
    page_->recordInput("exitFullScreen");
    page_->setFullScreen(false);
  }

 private:
  std::shared_ptr<ScriptedPage> page_;
};

core::Error closedError() {
  return {kWKErrorDomain, kWKErrorWebContentProcessTerminated, "The web view was closed"};
}

}  // namespace

std::vector<std::string> ScriptedPage::evaluatedScripts() const {
  std::vector<std::string> out;
  for (const auto& e : evaluations_) out.push_back(e.script);
  return out;
}

std::vector<std::string> ScriptedPage::pendingScripts() const {
  std::vector<std::string> out;
  for (const auto& e : evaluations_) {
    if (!e.answered) out.push_back(e.script);
  }
  return out;
}

void ScriptedPage::post(std::function<void(PageClient&)> fn) {
  // The client is checked when the task runs, not when it is queued, so an event raised just
  // before close never reaches the client.
  core::DispatchQueue::main()->async([self = shared_from_this(), fn = std::move(fn)] {
    if (self->client_) fn(*self->client_);
  });
}

void ScriptedPage::complete(size_t index, ScriptValue value, core::OptionalError error) {
  // Out-of-range indexes and already answered evaluations are ignored, so a script is answered at
  // most once, whether by the responder, the test or close.
  if (index >= evaluations_.size() || evaluations_[index].answered) return;
  evaluations_[index].answered = true;
  // The completion is copied out, and the task keeps the page alive until it has run.
  auto completion = evaluations_[index].completion;
  if (!completion) return;
  core::DispatchQueue::main()->async([self = shared_from_this(), completion, value = std::move(value),
                                      error = std::move(error)] {
    (void)self;
    completion(value, error);
  });
}

void ScriptedPage::answer(size_t index, ScriptValue value) { complete(index, std::move(value), std::nullopt); }

void ScriptedPage::answerWithError(size_t index, core::Error error) { complete(index, {}, std::move(error)); }

bool ScriptedPage::answerFirstPending(const std::string& fragment, ScriptValue value) {
  for (size_t i = 0; i < evaluations_.size(); ++i) {
    // Scans in order of evaluation, so the oldest matching script wins; answered ones are skipped.
    if (!evaluations_[i].answered && evaluations_[i].script.find(fragment) != std::string::npos) {
      answer(i, std::move(value));
      return true;
    }
  }
  return false;
}

void ScriptedPage::setViewport(ui::Size size) {
  viewport_ = size;
  // Scrolling by zero re-clamps the position, so a smaller viewport or shorter document pulls it
  // back within range.
  scrollBy(0);
}

void ScriptedPage::setDocumentHeight(double height) {
  documentHeight_ = height;
  scrollBy(0);
}

void ScriptedPage::scrollBy(double dy) {
  // With a document of 1000 and a viewport of 600 the range is 0 to 400, so 350 scrolled by 100
  // stops at 400; with no viewport yet the whole height counts.
  const double end = std::max(0.0, documentHeight_ - (viewport_ ? viewport_->height : 0));
  scrollY_ = std::clamp(scrollY_ + dy, 0.0, end);
}

void ScriptedPage::startProvisionalNavigation() {
  post([](PageClient& c) { c.pageDidStartProvisionalNavigation(); });
}

void ScriptedPage::commit(const foundation::URL& url) {
  post([url](PageClient& c) { c.pageDidCommitNavigation(url); });
}

void ScriptedPage::finish() {
  post([](PageClient& c) { c.pageDidFinishNavigation(); });
}

void ScriptedPage::failProvisional(core::Error error) {
  post([error = std::move(error)](PageClient& c) { c.pageDidFailProvisionalNavigation(error); });
}

void ScriptedPage::fail(core::Error error) {
  post([error = std::move(error)](PageClient& c) { c.pageDidFailNavigation(error); });
}

void ScriptedPage::completeLoad(const foundation::URL& url) {
  startProvisionalNavigation();
  commit(url);
  finish();
}

void ScriptedPage::navigateWithinDocument(const foundation::URL& url) {
  post([url](PageClient& c) { c.pageURLDidChange(url); });
}

void ScriptedPage::setTitle(std::string title) {
  post([title = std::move(title)](PageClient& c) { c.pageTitleDidChange(title); });
}

void ScriptedPage::postMessage(std::string name, ScriptValue body, FrameInfo frame) {
  post([message = ScriptMessage{std::move(name), std::move(body), std::move(frame)}](PageClient& c) {
    c.pageDidReceiveScriptMessage(message);
  });
}

void ScriptedPage::askNavigationAction(NavigationAction action, std::function<void(NavigationActionPolicy)> decided) {
  post([action = std::move(action), decided = std::move(decided)](PageClient& c) {
    c.pageDecidePolicyForNavigationAction(action, decided);
  });
}

void ScriptedPage::askNavigationResponse(NavigationResponse response,
                                         std::function<void(NavigationResponsePolicy)> decided) {
  post([response = std::move(response), decided = std::move(decided)](PageClient& c) {
    c.pageDecidePolicyForNavigationResponse(response, decided);
  });
}

void ScriptedPage::runAlert(std::string message, FrameInfo frame, std::function<void()> dismissed) {
  post([message = std::move(message), frame = std::move(frame), dismissed = std::move(dismissed)](PageClient& c) {
    c.pageRunJavaScriptAlert(message, frame, dismissed);
  });
}

void ScriptedPage::setFullScreen(bool on) {
  // Setting the same state again raises no event, so the client hears only real changes.
  if (on == fullScreen_) return;
  fullScreen_ = on;
  post([on](PageClient& c) { c.pageFullScreenDidChange(on); });
}

void ScriptedPage::recordLoad(const foundation::URLRequest& request) {
  loads_.push_back(request);
  if (autoFinish_) completeLoad(request.url);
}

void ScriptedPage::recordReload() {
  ++reloads_;
  // A reload completes the most recent load's URL; with no load yet it only counts.
  if (autoFinish_ && !loads_.empty()) completeLoad(loads_.back().url);
}

void ScriptedPage::evaluate(const std::string& script, ScriptCompletion completion) {
  evaluations_.push_back({script, std::move(completion), false});
  if (responder_) {
    // A responder's answer goes through complete like a test's, so its completion still waits for
    // the main queue; an empty optional leaves the script pending.
    if (auto answer = responder_(script)) complete(evaluations_.size() - 1, answer->value, answer->error);
  }
}

void ScriptedPage::close() {
  if (!client_) return;
  client_ = nullptr;
  // Scripts still waiting hear that the page is gone.
  for (auto& e : evaluations_) {
    if (e.answered) continue;
    // Marking each answered first means a later answer or answerWithError for it is ignored.
    e.answered = true;
    if (e.completion) {
      core::DispatchQueue::main()->async([completion = e.completion] { completion({}, closedError()); });
    }
  }
}

std::unique_ptr<Page> ScriptedEngine::makePage(PageClient& client, const WebViewConfiguration& configuration) {
  // The page is shared between the engine's list and the handle, so a test can still inspect it
  // after the app drops the handle.
  auto page = std::make_shared<ScriptedPage>(configuration);
  page->attach(&client);
  // Responder and auto-finish are copied at creation; changing the engine's settings later leaves
  // existing pages as they are.
  page->setResponder(defaultResponder_);
  page->setAutoFinishLoads(autoFinish_);
  pages_.push_back(page);
  return std::make_unique<ScriptedPageHandle>(page);
}

std::vector<std::shared_ptr<ScriptedPage>> ScriptedEngine::openPages() const {
  std::vector<std::shared_ptr<ScriptedPage>> out;
  for (const auto& p : pages_) {
    if (!p->isClosed()) out.push_back(p);
  }
  return out;
}

void ScriptedEngine::fetchDataRecords(const std::set<std::string>& dataTypes,
                                      std::function<void(std::vector<WebsiteDataRecord>)> completion) {
  (void)dataTypes;
  ++fetches_;
  // The records are copied when fetch is called, so a removal before the queue runs does not
  // change this answer.
  core::DispatchQueue::main()->async([records = records_, completion = std::move(completion)] {
    if (completion) completion(records);
  });
}

void ScriptedEngine::removeData(const std::set<std::string>& dataTypes, const std::vector<WebsiteDataRecord>& records,
                                std::function<void()> completion) {
  (void)dataTypes;
  ++removes_;
  // Records match by display name alone, so every stored record sharing a name with a given one is
  // dropped.
  std::erase_if(records_, [&](const WebsiteDataRecord& r) {
    for (const auto& gone : records) {
      if (gone.displayName == r.displayName) return true;
    }
    return false;
  });
  core::DispatchQueue::main()->async([completion = std::move(completion)] {
    if (completion) completion();
  });
}

}  // namespace web
