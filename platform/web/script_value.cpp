/*
 * Reads a ScriptValue's variant back out: each as-accessor answers only when the stored
 * alternative has its index, and description renders any alternative as text.
 */
#include "platform/web/script_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace web {

std::optional<double> ScriptValue::asNumber() const {
  // Index 1 is the double; the two string alternatives are told apart only by index, 2 for text
  // and 4 for structured JSON.
  if (value_.index() == 1) return std::get<1>(value_);
  return std::nullopt;
}

std::optional<std::string> ScriptValue::asText() const {
  if (value_.index() == 2) return std::get<2>(value_);
  return std::nullopt;
}

std::optional<bool> ScriptValue::asBoolean() const {
  if (value_.index() == 3) return std::get<3>(value_);
  return std::nullopt;
}

std::optional<std::string> ScriptValue::asStructuredJSON() const {
  if (value_.index() == 4) return std::get<4>(value_);
  return std::nullopt;
}

std::string ScriptValue::description() const {
  switch (type()) {
    case Type::Nothing:
      return "nil";
    case Type::Number: {
      double v = std::get<1>(value_);
      if (std::isnan(v)) return "nan";
      if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
      // For 0.1, %.17g gives 0.10000000000000001, but precision 1 already gives 0.1, which strtod
      // reads back exactly, so 0.1 is returned.
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v);
      // Shortest form that reads back the same.
      for (int precision = 1; precision <= 17; ++precision) {
        char shorter[40];
        std::snprintf(shorter, sizeof shorter, "%.*g", precision, v);
        if (std::strtod(shorter, nullptr) == v) return shorter;
      }
      return buf;
    }
    case Type::Text:
      return std::get<2>(value_);
    case Type::Boolean:
      return std::get<3>(value_) ? "true" : "false";
    case Type::Structured:
      return std::get<4>(value_);
  }
  return {};
}

}  // namespace web
