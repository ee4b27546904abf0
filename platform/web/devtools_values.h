#pragma once
// What the browser's DevTools answers mean for the app: evaluation results as script values under
// the platform's rules, page-message bodies, and the frames and origins they come from.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "platform/core/error.h"
#include "platform/web/navigation.h"
#include "platform/web/script_value.h"

namespace web {

using Json = nlohmann::json;

// A page message's body (already decoded from the page's JSON).
ScriptValue valueFromJson(const Json& j);

// Runtime.evaluate's answer under the platform's rules: numbers, texts, Booleans and nothing
// arrive as values, arrays and plain objects as their JSON; a thrown exception, or a value with
// no such form (a node, a function, a promise...), as an error. A node asked by value comes back
// as an empty object, so the remote object's type and subtype decide, never the value.
std::pair<ScriptValue, core::OptionalError> mapEvaluation(const Json* result, const Json* protocolError);

// An object result that has a form of its own (an array or a plain object): read it by value.
bool valueNeeded(const Json* result);

// Scheme and host of an origin text ("http://127.0.0.1:8080").
FrameInfo frameFromOrigin(const std::string& origin, bool isMainFrame);

// The origin of an http(s) address ("http://127.0.0.1:8080"), empty for any other.
std::string originOf(const std::string& url);

}  // namespace web
