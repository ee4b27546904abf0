/*
 * Parsing, writing and reading-back of JSON on nlohmann/json, with limits checked before parsing
 * and strict, path-tracking reads. Text reaches `parseJSON` or `readJSONObjectFile`, passes
 * `exceedsJSONLimits`, and only then is parsed without exceptions. A `JSONReader` wraps one value
 * and a coding path; the readers made for nested keys and elements share one `State`, so the first
 * `DecodingError` recorded anywhere is the one kept and every later read sees `failed()`. The
 * typed reads `readBool`, `readInt`, `readDouble` and `readString` each sort a value into null
 * (valueNotFound), wrong kind (typeMismatch) or, for integers, out of range (dataCorrupted).
 */
#include "platform/foundation/json.h"

#include <cctype>
#include <cmath>
#include <system_error>

#include "platform/foundation/data.h"
#include "platform/foundation/url.h"

namespace foundation {

// A cheap scan that never builds a value, so a hostile reply is refused before nlohmann allocates
// anything for it.
std::optional<std::string> exceedsJSONLimits(std::string_view text) {
  if (text.size() > kJSONMaximumBytes) {
    return "larger than " + std::to_string(kJSONMaximumBytes) + " bytes";
  }
  // One pass over the text, outside strings: the nesting depth and a count of values.
  size_t depth = 0;
  // Starts at one because a container with no commas still holds a value; each comma outside a
  // string adds one, so "[1,2,3]" counts 3.
  size_t values = 1;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so the escaped quote in "a\"b" does not end
      // the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > kJSONMaximumDepth) {
          return "nested deeper than " + std::to_string(kJSONMaximumDepth) + " levels";
        }
        break;
      case ']':
      case '}':
        // Held at zero, so a stray closer in malformed text cannot wrap the unsigned depth; the
        // parser rejects such text afterwards.
        if (depth > 0) --depth;
        break;
      case ',':
        if (++values > kJSONMaximumValues) {
          return "more than " + std::to_string(kJSONMaximumValues) + " values";
        }
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::optional<JSONValue> parseJSON(std::string_view text, std::string* problem) {
  if (auto exceeded = exceedsJSONLimits(text)) {
    if (problem) *problem = std::move(*exceeded);
    return std::nullopt;
  }
  // With exceptions off, bad text yields a discarded value instead of a throw; `problem` is left
  // untouched in that case.
  JSONValue value = JSONValue::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<JSONValue> parseJSON(const Data& data, std::string* problem) {
  return parseJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                   problem);
}

std::optional<JSONValue> readJSONObjectFile(const std::filesystem::path& path, std::string& problem) {
  problem.clear();
  int errorNumber = 0;
  // Bounded as a reply is: a larger file is a damaged one, refused before it is read.
  auto data = readRegularFile(path, static_cast<std::int64_t>(kJSONMaximumBytes), errorNumber);
  if (!data) {
    // Nothing said for a file never written: that is no damaged one.
    problem = unreadableFileCause(errorNumber, static_cast<std::int64_t>(kJSONMaximumBytes));
    return std::nullopt;
  }
  std::string limit;
  auto parsed = parseJSON(*data, &limit);
  // Any top-level JSON parses, but this reader accepts only an object: an array or number here
  // gets the second message.
  if (parsed && parsed->is_object()) return parsed;
  // `limit` is filled only on a limits refusal, giving e.g. "it is not valid JSON (nested deeper
  // than 128 levels)".
  problem = !parsed ? "it is not valid JSON" + (limit.empty() ? std::string() : " (" + limit + ")")
                    : std::string("it does not hold a set of keys");
  return std::nullopt;
}

std::optional<std::string> serializeJSON(const JSONValue& value) {
  try {
    // Indent -1 gives compact text; the strict handler throws on invalid UTF-8 in a string, which
    // the catch turns into nothing.
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::strict);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Data> serializeJSONData(const JSONValue& value) {
  auto text = serializeJSON(value);
  if (!text) return std::nullopt;
  return toData(*text);
}

// Trace for "_a_b_": first=1, last=3, so leading "_", trailing "_", middle "a_b"; pieces "a","b"
// give "aB", and the result is "_aB_". Empty pieces from doubled underscores are dropped, so
// "video__ID" becomes "videoId": after the first piece, each piece's first letter is raised and
// the rest lowered.
std::string convertFromSnakeCase(std::string_view key) {
  if (key.find('_') == std::string_view::npos) return std::string(key);
  size_t first = key.find_first_not_of('_');
  if (first == std::string_view::npos) return std::string(key);
  size_t last = key.find_last_not_of('_');
  std::string_view leading = key.substr(0, first);
  std::string_view trailing = key.substr(last + 1);
  std::string_view middle = key.substr(first, last - first + 1);
  std::vector<std::string_view> pieces;
  while (!middle.empty()) {
    size_t u = middle.find('_');
    std::string_view piece = middle.substr(0, u);
    if (!piece.empty()) pieces.push_back(piece);
    if (u == std::string_view::npos) break;
    middle = middle.substr(u + 1);
  }
  // One piece means the underscores were only at the ends, as in "name_", which then stays as
  // written.
  if (pieces.size() == 1) return std::string(key);
  std::string out(leading);
  for (size_t i = 0; i < pieces.size(); ++i) {
    for (size_t j = 0; j < pieces[i].size(); ++j) {
      auto c = static_cast<unsigned char>(pieces[i][j]);
      out += static_cast<char>((i > 0 && j == 0) ? std::toupper(c) : std::tolower(c));
    }
  }
  out += trailing;
  return out;
}

std::string DecodingError::localizedDescription() const {
  switch (kind) {
    case Kind::keyNotFound:
    case Kind::valueNotFound:
      return "The data couldn\xE2\x80\x99t be read because it is missing.";
    case Kind::typeMismatch:
    case Kind::dataCorrupted:
      break;
  }
  return "The data couldn\xE2\x80\x99t be read because it isn\xE2\x80\x99t in the correct format.";
}

std::string DecodingError::description() const {
  const char* name = "dataCorrupted";
  switch (kind) {
    case Kind::typeMismatch: name = "typeMismatch"; break;
    case Kind::valueNotFound: name = "valueNotFound"; break;
    case Kind::keyNotFound: name = "keyNotFound"; break;
    case Kind::dataCorrupted: break;
  }
  std::string path;
  // Path parts joined by dots, e.g. {"items","Index 2"} gives "items.Index 2"; an empty path gives
  // "".
  for (size_t i = 0; i < codingPath.size(); ++i) {
    if (i) path += ".";
    path += codingPath[i];
  }
  return std::string(name) + " at \"" + path + "\": " + debugDescription;
}

core::Error DecodingError::toError() const {
  // The missing kinds share one code and the format kinds the other.
  int code = (kind == Kind::keyNotFound || kind == Kind::valueNotFound) ? 4865 : 4864;
  return core::Error{"NSCocoaErrorDomain", code, localizedDescription()};
}

// A top-level reader gets a fresh State; only `child` passes an existing one on, which is how
// nested readers share the first error.
JSONReader::JSONReader(const JSONValue& value, KeyDecodingStrategy strategy)
    : value_(&value), state_(std::make_shared<State>(State{std::nullopt, strategy})) {}

JSONReader::JSONReader(const JSONValue* value, std::shared_ptr<State> state,
                       std::vector<std::string> path)
    : value_(value), state_(std::move(state)), path_(std::move(path)) {}

const JSONValue* JSONReader::find(std::string_view key) const {
  if (!value_->is_object()) return nullptr;
  if (state_->strategy == KeyDecodingStrategy::useDefaultKeys) {
    auto it = value_->find(std::string(key));
    return it == value_->end() ? nullptr : &*it;
  }
  const JSONValue* found = nullptr;
  // Every key is converted and compared, and the last match in object order wins: with both
  // "video_id" and "videoId" present, whichever comes later is returned for "videoId".
  for (auto it = value_->begin(); it != value_->end(); ++it) {
    if (convertFromSnakeCase(it.key()) == key) found = &it.value();
  }
  return found;
}

bool JSONReader::contains(std::string_view key) const { return find(key) != nullptr; }

JSONReader JSONReader::child(const JSONValue* value, std::string component) const {
  std::vector<std::string> path = path_;
  path.push_back(std::move(component));
  return JSONReader(value, state_, std::move(path));
}

void JSONReader::failAt(std::vector<std::string> path, DecodingError::Kind kind,
                        std::string detail) {
  // Only the first failure is recorded; later ones, often caused by the first, are dropped.
  if (state_->error) return;
  state_->error = DecodingError{kind, std::move(path), std::move(detail)};
}

void JSONReader::fail(DecodingError::Kind kind, std::string detail) {
  failAt(path_, kind, std::move(detail));
}

std::string JSONReader::typeName(const JSONValue& value) {
  switch (value.type()) {
    case JSONValue::value_t::null: return "null";
    case JSONValue::value_t::boolean: return "a boolean";
    case JSONValue::value_t::number_integer:
    case JSONValue::value_t::number_unsigned:
    case JSONValue::value_t::number_float: return "a number";
    case JSONValue::value_t::string: return "a string";
    case JSONValue::value_t::array: return "an array";
    case JSONValue::value_t::object: return "a dictionary";
    default: return "an unknown value";
  }
}

namespace {
std::string mismatch(const char* type, const std::string& found) {
  return std::string("Expected to decode ") + type + " but found " + found + " instead.";
}
}  // namespace

bool JSONReader::readBool(bool& out) {
  if (value_->is_null()) {
    fail(DecodingError::Kind::valueNotFound, "Expected Bool value but found null instead.");
    return false;
  }
  if (!value_->is_boolean()) {
    fail(DecodingError::Kind::typeMismatch, mismatch("Bool", typeName(*value_)));
    return false;
  }
  out = value_->get<bool>();
  return true;
}

bool JSONReader::readInt(std::int64_t& out, std::int64_t min, std::int64_t max, const char* type) {
  if (value_->is_null()) {
    fail(DecodingError::Kind::valueNotFound,
         std::string("Expected ") + type + " value but found null instead.");
    return false;
  }
  if (!value_->is_number()) {
    fail(DecodingError::Kind::typeMismatch, mismatch(type, typeName(*value_)));
    return false;
  }
  // The `dump()` text puts the number exactly as parsed into the message.
  auto outOfRange = [&](const std::string& shown) {
    fail(DecodingError::Kind::dataCorrupted,
         "Parsed JSON number <" + shown + "> does not fit in " + type + ".");
    return false;
  };
  // An unsigned value is never negative, so only the upper bound needs checking.
  if (value_->is_number_unsigned()) {
    auto v = value_->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(max)) return outOfRange(value_->dump());
    out = static_cast<std::int64_t>(v);
    return true;
  }
  if (value_->is_number_integer()) {
    auto v = value_->get<std::int64_t>();
    if (v < min || v > max) return outOfRange(value_->dump());
    out = v;
    return true;
  }
  // Only a float remains here. Its bounds are checked before the cast because converting a double
  // outside the int64 range is undefined; -2^63 is exact and allowed, while 2^63 is not. For
  // example, 1e3 becomes 1000, and 5.5 fails because trunc gives 5.
  double d = value_->get<double>();
  // A whole number written as 5.0 or 1e3 is an integer; 2^63 and beyond are not.
  if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
      d >= 9223372036854775808.0) {
    return outOfRange(value_->dump());
  }
  auto v = static_cast<std::int64_t>(d);
  if (v < min || v > max) return outOfRange(value_->dump());
  out = v;
  return true;
}

bool JSONReader::readDouble(double& out) {
  if (value_->is_null()) {
    fail(DecodingError::Kind::valueNotFound, "Expected Double value but found null instead.");
    return false;
  }
  if (!value_->is_number()) {
    fail(DecodingError::Kind::typeMismatch, mismatch("Double", typeName(*value_)));
    return false;
  }
  // Any number is accepted, so an integer like 5 reads as 5.0.
  out = value_->get<double>();
  return true;
}

bool JSONReader::readString(std::string& out) {
  if (value_->is_null()) {
    fail(DecodingError::Kind::valueNotFound, "Expected String value but found null instead.");
    return false;
  }
  if (!value_->is_string()) {
    fail(DecodingError::Kind::typeMismatch, mismatch("String", typeName(*value_)));
    return false;
  }
  out = value_->get<std::string>();
  return true;
}

}  // namespace foundation
