#pragma once
// A value that crosses between a page and the app: the result of an evaluated script or the body
// of a page message. Numbers, texts and Booleans have their own forms; nothing is JavaScript's
// undefined or null; arrays and plain objects keep their JSON text (other objects have no form and
// are refused where they would arrive).
#include <optional>
#include <string>
#include <variant>

namespace web {

class ScriptValue {
 public:
  enum class Type { Nothing, Number, Text, Boolean, Structured };

  ScriptValue() = default;
  static ScriptValue number(double v) { return ScriptValue(Storage(std::in_place_index<1>, v)); }
  static ScriptValue text(std::string v) { return ScriptValue(Storage(std::in_place_index<2>, std::move(v))); }
  static ScriptValue boolean(bool v) { return ScriptValue(Storage(std::in_place_index<3>, v)); }
  // An array or plain object, as compact JSON text.
  static ScriptValue structured(std::string json) {
    return ScriptValue(Storage(std::in_place_index<4>, std::move(json)));
  }

  Type type() const { return static_cast<Type>(value_.index()); }
  bool isNothing() const { return type() == Type::Nothing; }
  std::optional<double> asNumber() const;
  std::optional<std::string> asText() const;
  std::optional<bool> asBoolean() const;
  std::optional<std::string> asStructuredJSON() const;
  // For logs and the console: 12.5, "abc" as abc, true, nothing as "nil", JSON as written.
  std::string description() const;

  bool operator==(const ScriptValue&) const = default;

 private:
  using Storage = std::variant<std::monostate, double, std::string, bool, std::string>;
  explicit ScriptValue(Storage v) : value_(std::move(v)) {}
  Storage value_;
};

}  // namespace web
