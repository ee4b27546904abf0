#pragma once
// WKUserContentController: the named script-message handlers of a web view and the scripts it
// injects into every document. Pages post with window.webkit.messageHandlers.NAME.postMessage(body)
// in every frame of the view. Handlers are held weakly: a handler that is gone receives nothing,
// so a closed screen is never kept alive by its page. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/script_value.h"

namespace web {

class UserContentController;

// The frame a message or an alert comes from.
struct FrameInfo {
  bool isMainFrame = true;
  // "https://host[:port]" of the frame's document; "null" for opaque origins.
  std::string origin;
  // The origin's scheme and host (the security origin's protocol and host).
  std::string scheme;
  std::string host;
};

struct ScriptMessage {
  std::string name;
  ScriptValue body;
  FrameInfo frameInfo;
};

class ScriptMessageHandler {
 public:
  virtual ~ScriptMessageHandler() = default;
  // Main thread.
  virtual void userContentControllerDidReceive(UserContentController& controller, const ScriptMessage& message) = 0;
};

enum class UserScriptInjectionTime { AtDocumentStart, AtDocumentEnd };

struct UserScript {
  std::string source;
  UserScriptInjectionTime injectionTime = UserScriptInjectionTime::AtDocumentEnd;
  bool forMainFrameOnly = true;
};

class UserContentController : public std::enable_shared_from_this<UserContentController> {
 public:
  static std::shared_ptr<UserContentController> make() { return std::make_shared<UserContentController>(); }

  // add(_:name:): a second handler of the same name is refused (logged), as the platform refuses it.
  void add(const std::shared_ptr<ScriptMessageHandler>& handler, const std::string& name);
  void removeScriptMessageHandler(const std::string& name);
  void removeAllScriptMessageHandlers();
  // Names in the order they were added.
  std::vector<std::string> handlerNames() const;
  std::shared_ptr<ScriptMessageHandler> handler(const std::string& name) const;

  void addUserScript(UserScript script);
  void removeAllUserScripts() { scripts_.clear(); }
  const std::vector<UserScript>& userScripts() const { return scripts_; }

  // Hands a page message to its handler; messages for unknown or released handlers are dropped.
  void deliver(const ScriptMessage& message);

  // Told when the handler names change, so live pages expose the new names.
  using ChangeObserver = std::function<void()>;
  void setChangeObserver(ChangeObserver observer) { observer_ = std::move(observer); }

 private:
  struct Entry {
    std::string name;
    std::weak_ptr<ScriptMessageHandler> handler;
  };
  std::vector<Entry> handlers_;
  std::vector<UserScript> scripts_;
  ChangeObserver observer_;
};

}  // namespace web
