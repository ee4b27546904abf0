/*
 * Keeps named handlers as weak entries in insertion order; delivery looks a name up and locks it,
 * and each handler change notifies the observer so pages can refresh.
 */
#include "platform/web/user_content_controller.h"

#include <algorithm>

#include "platform/core/log.h"

namespace web {

void UserContentController::add(const std::shared_ptr<ScriptMessageHandler>& handler, const std::string& name) {
  auto same = [&](const Entry& e) { return e.name == name; };
  // Names are unique: a repeat leaves the first handler in place and the observer unnotified.
  if (std::any_of(handlers_.begin(), handlers_.end(), same)) {
    core::systemLog("Attempt to add script message handler with name '" + name + "' when one already exists.");
    return;
  }
  handlers_.push_back({name, handler});
  if (observer_) observer_();
}

void UserContentController::removeScriptMessageHandler(const std::string& name) {
  std::erase_if(handlers_, [&](const Entry& e) { return e.name == name; });
  // The observer is told even when no handler had that name.
  if (observer_) observer_();
}

void UserContentController::removeAllScriptMessageHandlers() {
  handlers_.clear();
  if (observer_) observer_();
}

std::vector<std::string> UserContentController::handlerNames() const {
  std::vector<std::string> names;
  for (const auto& e : handlers_) names.push_back(e.name);
  return names;
}

std::shared_ptr<ScriptMessageHandler> UserContentController::handler(const std::string& name) const {
  for (const auto& e : handlers_) {
    // Locking yields null once the handler is released, and the search stops at the first name
    // match.
    if (e.name == name) return e.handler.lock();
  }
  return nullptr;
}

void UserContentController::addUserScript(UserScript script) { scripts_.push_back(std::move(script)); }

void UserContentController::deliver(const ScriptMessage& message) {
  auto target = handler(message.name);
  if (!target) return;
  // The controller may be dropped by the handler; keep it for the call.
  auto keep = shared_from_this();
  target->userContentControllerDidReceive(*this, message);
}

}  // namespace web
