#pragma once
// JSON on nlohmann/json with the platform decoder's strictness: a required key that is missing or
// null fails, an optional one may be missing or null, and a value of the wrong kind always fails.
// Booleans, integers and fractional numbers are kept apart: a bool is never a number; an integer
// field takes a whole number in range (5, 5.0 and 1e3 but not 5.5 or 2^63). Unknown keys are
// ignored. Nothing here throws.
#include <concepts>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/error.h"
#include "platform/foundation/data.h"

namespace foundation {

// Objects keep their keys in insertion order, so what is written is written as built.
using JSONValue = nlohmann::ordered_json;

// What the readers accept. A reply beyond these is refused before any value is built: a few
// megabytes of "[" would otherwise take gigabytes of memory.
inline constexpr size_t kJSONMaximumBytes = 16 * 1024 * 1024;
inline constexpr size_t kJSONMaximumDepth = 128;
inline constexpr size_t kJSONMaximumValues = 1'000'000;

// Parses without throwing; nothing for text that is not JSON or goes beyond the limits above (any
// top-level value is allowed). `problem`, when given, gets the reason for a refusal by the limits.
std::optional<JSONValue> parseJSON(std::string_view text, std::string* problem = nullptr);
std::optional<JSONValue> parseJSON(const Data& data, std::string* problem = nullptr);
// The reason the text goes beyond the limits, or nothing when it stays within them.
std::optional<std::string> exceedsJSONLimits(std::string_view text);

// A file that must hold a JSON object (settings, user defaults). Nothing when it is absent, with
// `problem` left empty, or when it cannot be used, with `problem` saying why (it cannot be read, is
// not JSON, or is not a set of keys).
std::optional<JSONValue> readJSONObjectFile(const std::filesystem::path& path, std::string& problem);

// Compact text; nothing when a string holds invalid UTF-8.
std::optional<std::string> serializeJSON(const JSONValue& value);
std::optional<Data> serializeJSONData(const JSONValue& value);

enum class KeyDecodingStrategy { useDefaultKeys, convertFromSnakeCase };

// The platform's snake-case conversion: "video_id" -> "videoId", "_a_b_" -> "_aB_", "name" unchanged.
std::string convertFromSnakeCase(std::string_view key);

struct DecodingError {
  enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };
  Kind kind = Kind::dataCorrupted;
  std::vector<std::string> codingPath;  // keys and "Index N"
  std::string debugDescription;

  // The short platform text, e.g. "The data couldn’t be read because it is missing."
  std::string localizedDescription() const;
  // Kind, path and detail, e.g. keyNotFound "data" at "": No value associated with key "data".
  std::string description() const;
  // NSCocoaErrorDomain 4864 (format) / 4865 (missing) with the localized text.
  core::Error toError() const;
};

class JSONReader;

// A model reads itself with `static T fromJSON(foundation::JSONReader&)`.
template <typename T>
concept JSONDecodable = requires(JSONReader& reader) {
  { T::fromJSON(reader) } -> std::same_as<T>;
};

// Reads one JSON value at a coding path. The first failure is kept (shared by every nested
// reader); after it, reads return empty values and the decode as a whole fails.
class JSONReader {
 public:
  JSONReader(const JSONValue& value, KeyDecodingStrategy strategy);

  bool failed() const { return state_->error.has_value(); }
  const std::optional<DecodingError>& error() const { return state_->error; }
  const JSONValue& value() const { return *value_; }
  bool isNull() const { return value_->is_null(); }
  // Whether the key is present (null counts as present).
  bool contains(std::string_view key) const;

  // Missing -> keyNotFound, null -> valueNotFound, wrong kind -> typeMismatch.
  template <typename T>
  T required(std::string_view key);
  // Missing or null -> nothing; wrong kind -> typeMismatch.
  template <typename T>
  std::optional<T> optional(std::string_view key);
  // The reader's own value as T (for arrays of plain values and top-level decoding).
  template <typename T>
  T as();

  void fail(DecodingError::Kind kind, std::string detail);

 private:
  struct State {
    std::optional<DecodingError> error;
    KeyDecodingStrategy strategy;
  };
  JSONReader(const JSONValue* value, std::shared_ptr<State> state, std::vector<std::string> path);
  const JSONValue* find(std::string_view key) const;
  JSONReader child(const JSONValue* value, std::string component) const;
  void failAt(std::vector<std::string> path, DecodingError::Kind kind, std::string detail);
  static std::string typeName(const JSONValue& value);

  bool readBool(bool& out);
  bool readInt(std::int64_t& out, std::int64_t min, std::int64_t max, const char* type);
  bool readDouble(double& out);
  bool readString(std::string& out);

  const JSONValue* value_;
  std::shared_ptr<State> state_;
  std::vector<std::string> path_;
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

template <typename T>
T JSONReader::as() {
  if (failed()) return T{};
  if constexpr (IsOptional<T>::value) {
    // A nullable element: null is nothing, anything else must decode.
    if (value_->is_null()) return T{};
    return T{as<typename T::value_type>()};
  } else if constexpr (std::is_same_v<T, bool>) {
    bool out = false;
    readBool(out);
    return out;
  } else if constexpr (std::is_integral_v<T>) {
    std::int64_t out = 0;
    readInt(out, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
            static_cast<std::int64_t>(std::numeric_limits<T>::max()),
            std::is_same_v<T, std::int64_t> ? "Int64" : "Int");
    return static_cast<T>(out);
  } else if constexpr (std::is_floating_point_v<T>) {
    double out = 0;
    readDouble(out);
    return static_cast<T>(out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    std::string out;
    readString(out);
    return out;
  } else if constexpr (std::is_same_v<T, JSONValue>) {
    return *value_;
  } else if constexpr (IsVector<T>::value) {
    T out;
    if (!value_->is_array()) {
      fail(DecodingError::Kind::typeMismatch,
           "Expected to decode Array<Any> but found " + typeName(*value_) + " instead.");
      return out;
    }
    size_t index = 0;
    for (const auto& element : *value_) {
      JSONReader reader = child(&element, "Index " + std::to_string(index++));
      if (!IsOptional<typename T::value_type>::value && element.is_null()) {
        reader.fail(DecodingError::Kind::valueNotFound,
                    "Expected value but found null instead.");
        return T{};
      }
      out.push_back(reader.template as<typename T::value_type>());
      if (failed()) return T{};
    }
    return out;
  } else {
    static_assert(JSONDecodable<T>, "a model needs static T fromJSON(JSONReader&)");
    if (!value_->is_object()) {
      fail(DecodingError::Kind::typeMismatch,
           "Expected to decode Dictionary<String, Any> but found " + typeName(*value_) +
               " instead.");
      return T{};
    }
    T out = T::fromJSON(*this);
    if (failed()) return T{};
    return out;
  }
}

template <typename T>
T JSONReader::required(std::string_view key) {
  if (failed()) return T{};
  const JSONValue* found = find(key);
  if (!found) {
    std::string k(key);
    failAt(path_, DecodingError::Kind::keyNotFound,
           "No value associated with key \"" + k + "\".");
    if (state_->error) state_->error->codingPath.push_back(k);
    return T{};
  }
  JSONReader reader = child(found, std::string(key));
  if (found->is_null() && !IsOptional<T>::value) {
    reader.fail(DecodingError::Kind::valueNotFound, "Expected value but found null instead.");
    return T{};
  }
  return reader.template as<T>();
}

template <typename T>
std::optional<T> JSONReader::optional(std::string_view key) {
  if (failed()) return std::nullopt;
  const JSONValue* found = find(key);
  if (!found || found->is_null()) return std::nullopt;
  JSONReader reader = child(found, std::string(key));
  T out = reader.template as<T>();
  if (failed()) return std::nullopt;
  return out;
}

// JSONDecoder: decodes a whole reply; any failure fails the whole reply.
template <typename T>
struct DecodeResult {
  std::optional<T> value;
  std::optional<DecodingError> error;
  explicit operator bool() const { return value.has_value(); }
};

class JSONDecoder {
 public:
  KeyDecodingStrategy keyDecodingStrategy = KeyDecodingStrategy::useDefaultKeys;

  template <typename T>
  DecodeResult<T> decode(const Data& data) const {
    return decode<T>(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  }
  template <typename T>
  DecodeResult<T> decode(std::string_view text) const {
    DecodeResult<T> result;
    std::string problem;
    std::optional<JSONValue> parsed = parseJSON(text, &problem);
    if (!parsed) {
      result.error = DecodingError{
          DecodingError::Kind::dataCorrupted, {},
          problem.empty() ? "The given data was not valid JSON."
                          : "The given data was not valid JSON (" + problem + ")."};
      return result;
    }
    return decodeValue<T>(*parsed);
  }
  template <typename T>
  DecodeResult<T> decodeValue(const JSONValue& value) const {
    DecodeResult<T> result;
    JSONReader reader(value, keyDecodingStrategy);
    if (value.is_null() && !IsOptional<T>::value) {
      reader.fail(DecodingError::Kind::valueNotFound, "Expected value but found null instead.");
    }
    T out = reader.template as<T>();
    if (reader.failed()) {
      result.error = reader.error();
    } else {
      result.value = std::move(out);
    }
    return result;
  }
};

// Writing models back: fields that are absent are left out.
class JSONWriter {
 public:
  JSONWriter() : value_(JSONValue::object()) {}
  template <typename T>
  JSONWriter& put(std::string_view key, const T& value) {
    value_[std::string(key)] = toJSON(value);
    return *this;
  }
  template <typename T>
  JSONWriter& put(std::string_view key, const std::optional<T>& value) {
    if (value) value_[std::string(key)] = toJSON(*value);
    return *this;
  }
  const JSONValue& value() const { return value_; }

  // A model writes itself with `JSONValue toJSON() const`.
  template <typename T>
  static JSONValue toJSON(const T& value) {
    if constexpr (requires { { value.toJSON() } -> std::convertible_to<JSONValue>; }) {
      return value.toJSON();
    } else if constexpr (IsVector<T>::value) {
      JSONValue array = JSONValue::array();
      for (const auto& element : value) array.push_back(toJSON(element));
      return array;
    } else if constexpr (IsOptional<T>::value) {
      return value ? toJSON(*value) : JSONValue(nullptr);
    } else {
      return JSONValue(value);
    }
  }

 private:
  JSONValue value_;
};

}  // namespace foundation
