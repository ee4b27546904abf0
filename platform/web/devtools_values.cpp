#include "platform/web/devtools_values.h"

#include <limits>

#include "platform/foundation/url.h"

namespace web {

// Converts DevTools Runtime results into the app's script values and errors, and parses origins
// into frame info. mapEvaluation maps an evaluate reply by its remote object's type, while
// valueNeeded tells when that reply carries only an objectId and must be fetched again by value.
ScriptValue valueFromJson(const Json& j) {
  if (j.is_null()) return {};
  if (j.is_boolean()) return ScriptValue::boolean(j.get<bool>());
  if (j.is_number()) return ScriptValue::number(j.get<double>());
  if (j.is_string()) return ScriptValue::text(j.get<std::string>());
  // Arrays and objects keep their JSON text.
  return ScriptValue::structured(j.dump());
}

std::pair<ScriptValue, core::OptionalError> mapEvaluation(const Json* result, const Json* protocolError) {
  auto unsupported = core::Error{kWKErrorDomain, kWKErrorJavaScriptResultTypeIsUnsupported,
                                 "JavaScript execution returned a result of an unsupported type"};
  if (protocolError || !result) {
    return {{}, core::Error{kWKErrorDomain, kWKErrorUnknown, "An unknown error occurred"}};
  }
  if (result->contains("exceptionDetails")) {
    return {{}, core::Error{kWKErrorDomain, kWKErrorJavaScriptExceptionOccurred, "A JavaScript exception occurred"}};
  }
  const Json& remote = result->value("result", Json::object());
  std::string type = remote.value("type", "");
  std::string subtype = remote.value("subtype", "");
  if (type == "undefined") return {{}, std::nullopt};
  if (type == "boolean") return {ScriptValue::boolean(remote.value("value", false)), std::nullopt};
  if (type == "string") return {ScriptValue::text(remote.value("value", "")), std::nullopt};
  if (type == "number") {
    if (remote.contains("unserializableValue")) {
      std::string u = remote["unserializableValue"].get<std::string>();
      // Any text other than the three named falls to negative zero, which is what "-0" stands for.
      double v = u == "NaN"         ? std::numeric_limits<double>::quiet_NaN()
                 : u == "Infinity"  ? std::numeric_limits<double>::infinity()
                 : u == "-Infinity" ? -std::numeric_limits<double>::infinity()
                                    : -0.0;
      return {ScriptValue::number(v), std::nullopt};
    }
    return {ScriptValue::number(remote.value("value", 0.0)), std::nullopt};
  }
  if (type == "object") {
    if (subtype == "null") return {{}, std::nullopt};
    // Arrays and plain objects are read by value in a second step (valueNeeded).
    if (remote.contains("value")) return {ScriptValue::structured(remote["value"].dump()), std::nullopt};
  }
  // Functions, symbols, other types, and objects with no by-value copy end here.
  return {{}, unsupported};
}

bool valueNeeded(const Json* result) {
  if (!result || result->contains("exceptionDetails")) return false;
  const Json& remote = result->value("result", Json::object());
  if (remote.value("type", "") != "object" || !remote.contains("objectId")) return false;
  std::string subtype = remote.value("subtype", "");
  // Only arrays and plain objects (className Object) are read again. A Date or Map that has an
  // objectId is not, and maps to unsupported.
  return subtype == "array" || (subtype.empty() && remote.value("className", "") == "Object");
}

FrameInfo frameFromOrigin(const std::string& origin, bool isMainFrame) {
  FrameInfo info;
  info.isMainFrame = isMainFrame;
  info.origin = origin;
  auto sep = origin.find("://");
  if (sep != std::string::npos && sep > 0) {
    info.scheme = origin.substr(0, sep);
    std::string rest = origin.substr(sep + 3);
    if (!rest.empty() && rest.front() == '[') {
      info.host = rest.substr(0, rest.find(']') + 1);
    } else {
      info.host = rest.substr(0, rest.find(':'));
    }
  }
  if (info.scheme.empty()) info.origin = "null";
  return info;
}

std::string originOf(const std::string& url) {
  auto parsed = foundation::URL::fromString(url);
  if (!parsed || !parsed->isHTTP() || parsed->host().empty()) return {};
  std::string origin = parsed->scheme() + "://" + parsed->host();
  if (parsed->port()) origin += ":" + std::to_string(*parsed->port());
  return origin;
}

}  // namespace web
