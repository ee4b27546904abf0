#pragma once
// The scripted engine: pages that do nothing by themselves. It records what the app asks (loads,
// reloads, evaluated scripts, data-store calls) and lets a test answer scripts, raise navigation
// events, post page messages and ask policy questions. Everything a test raises reaches the web
// view through the main queue, so it arrives on the virtual clock's next run. Main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/web/engine.h"

namespace web {

class ScriptedPage : public std::enable_shared_from_this<ScriptedPage> {
 public:
  struct Evaluation {
    std::string script;
    ScriptCompletion completion;
    bool answered = false;
  };
  struct Answer {
    ScriptValue value;
    core::OptionalError error;
  };
  // Answers scripts as they are evaluated; nothing leaves the script waiting for the test.
  using Responder = std::function<std::optional<Answer>(const std::string& script)>;

  explicit ScriptedPage(const WebViewConfiguration& configuration) : configuration_(configuration) {}

  const WebViewConfiguration& configuration() const { return configuration_; }
  const std::vector<foundation::URLRequest>& loads() const { return loads_; }
  int reloadCount() const { return reloads_; }
  int stopCount() const { return stops_; }
  bool isClosed() const { return client_ == nullptr; }

  // Every script evaluated, in order; the pending ones are those not yet answered.
  std::vector<std::string> evaluatedScripts() const;
  std::vector<std::string> pendingScripts() const;
  size_t evaluationCount() const { return evaluations_.size(); }
  // Answers evaluation `index` (in order of evaluation); an answered one is not answered again.
  void answer(size_t index, ScriptValue value);
  void answerWithError(size_t index, core::Error error);
  // Answers the oldest unanswered evaluation whose text contains `fragment`; false when none.
  bool answerFirstPending(const std::string& fragment, ScriptValue value);
  void setResponder(Responder responder) { responder_ = std::move(responder); }
  // When set, each load starts, commits and finishes at once (on the main queue).
  void setAutoFinishLoads(bool on) { autoFinish_ = on; }

  // Navigation events, as the engine would raise them.
  void startProvisionalNavigation();
  void commit(const foundation::URL& url);
  void finish();
  void failProvisional(core::Error error);
  void fail(core::Error error);
  // start + commit(url) + finish.
  void completeLoad(const foundation::URL& url);
  void navigateWithinDocument(const foundation::URL& url);
  void setTitle(std::string title);
  void postMessage(std::string name, ScriptValue body, FrameInfo frame = {});
  // Asks the policy questions; `decided` gets the answer.
  void askNavigationAction(NavigationAction action, std::function<void(NavigationActionPolicy)> decided);
  void askNavigationResponse(NavigationResponse response, std::function<void(NavigationResponsePolicy)> decided);
  void runAlert(std::string message, FrameInfo frame, std::function<void()> dismissed);
  // The page's video goes full screen or comes back, as the page's own script would make it.
  void setFullScreen(bool on);
  bool isFullScreen() const { return fullScreen_; }

  // The input the page got, one line each: "tap X,Y", "touchStart X,Y", "touchMove X,Y", "touchEnd",
  // "touchCancel", "text TEXT", "key Return", "key Backspace", "wheel X,Y DX,DY", "exitFullScreen".
  const std::vector<std::string>& input() const { return input_; }
  void recordInput(std::string line) { input_.push_back(std::move(line)); }

  // The size the web view lays the page out at (its last picture request), if it asked.
  const std::optional<ui::Size>& viewport() const { return viewport_; }
  void setViewport(ui::Size size);
  // Whether the page has been drawn (it has unless a test says otherwise).
  void setDrawn(bool drawn) { drawn_ = drawn; }
  bool isDrawn() const { return drawn_; }
  // What snapshot() answers (nothing until a test gives one).
  void setPicture(ui::ImagePtr picture) { picture_ = std::move(picture); }
  const ui::ImagePtr& picture() const { return picture_; }
  // A document this tall scrolls under a dragging finger and the wheel within the viewport;
  // scrollY is the document's point at the viewport's top (0 to height − viewport height).
  void setDocumentHeight(double height);
  double scrollY() const { return scrollY_; }
  void scrollBy(double dy);
  // Whether the page still moves by itself (a fling, a snap): until it stops it is not at rest.
  void setMoving(bool moving) { moving_ = moving; }
  bool isMoving() const { return moving_; }
  std::optional<ui::Point> lastTouch;

  // Used by the engine's page handle.
  void attach(PageClient* client) { client_ = client; }
  void recordLoad(const foundation::URLRequest& request);
  void recordReload();
  void recordStop() { ++stops_; }
  void evaluate(const std::string& script, ScriptCompletion completion);
  void close();

 private:
  // Runs `fn(client)` on the main queue while the page is open.
  void post(std::function<void(PageClient&)> fn);
  void complete(size_t index, ScriptValue value, core::OptionalError error);

  WebViewConfiguration configuration_;
  PageClient* client_ = nullptr;
  std::vector<foundation::URLRequest> loads_;
  std::deque<Evaluation> evaluations_;
  Responder responder_;
  bool autoFinish_ = false;
  bool fullScreen_ = false;
  std::vector<std::string> input_;
  std::optional<ui::Size> viewport_;
  ui::ImagePtr picture_;
  double documentHeight_ = 0;
  double scrollY_ = 0;
  bool drawn_ = true;
  bool moving_ = false;
  int reloads_ = 0;
  int stops_ = 0;
};

class ScriptedEngine : public Engine {
 public:
  std::unique_ptr<Page> makePage(PageClient& client, const WebViewConfiguration& configuration) override;
  void fetchDataRecords(const std::set<std::string>& dataTypes,
                        std::function<void(std::vector<WebsiteDataRecord>)> completion) override;
  void removeData(const std::set<std::string>& dataTypes, const std::vector<WebsiteDataRecord>& records,
                  std::function<void()> completion) override;

  // Pages in order of creation (closed ones stay listed).
  const std::vector<std::shared_ptr<ScriptedPage>>& pages() const { return pages_; }
  std::shared_ptr<ScriptedPage> lastPage() const { return pages_.empty() ? nullptr : pages_.back(); }
  std::vector<std::shared_ptr<ScriptedPage>> openPages() const;
  // New pages answer with this responder and finish loads by themselves when set.
  void setDefaultResponder(ScriptedPage::Responder responder) { defaultResponder_ = std::move(responder); }
  void setAutoFinishLoads(bool on) { autoFinish_ = on; }

  // The store's records; fetch answers them, remove drops the given ones.
  std::vector<WebsiteDataRecord>& records() { return records_; }
  int fetchCount() const { return fetches_; }
  int removeCount() const { return removes_; }

 private:
  std::vector<std::shared_ptr<ScriptedPage>> pages_;
  std::vector<WebsiteDataRecord> records_;
  ScriptedPage::Responder defaultResponder_;
  bool autoFinish_ = false;
  int fetches_ = 0;
  int removes_ = 0;
};

// Installs a fresh scripted engine and returns it (tests).
std::shared_ptr<ScriptedEngine> installScriptedEngine();

}  // namespace web
