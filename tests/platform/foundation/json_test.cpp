/*
 * Checks the JSON layer end to end: JSONDecoder::decode<T> parses text and hands a JSONReader to
 * T::fromJSON, whose required and optional calls either fill fields or produce a DecodingError
 * carrying a kind, a coding path and user-facing text. Entry, Reply and Media are small decodable
 * types built for these checks, covering required integers, optional strings, nested arrays and
 * nullable array elements. Further tests cover the snake-case key strategy and the write side,
 * where JSONWriter builds a JSONValue that serializeJSON turns into compact text.
 */
#include "platform/foundation/json.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

// Entry needs status and count but treats link as optional, so the table below can tell a missing
// key, a null and a wrong type apart on both kinds of field.
struct Entry {
  std::int64_t status = 0;
  std::int64_t count = 0;
  std::optional<std::string> link;

  static Entry fromJSON(JSONReader& r) {
    Entry e;
    e.status = r.required<std::int64_t>("status");
    e.count = r.required<std::int64_t>("count");
    e.link = r.optional<std::string>("link");
    return e;
  }
};

struct Reply {
  std::vector<Entry> data;
  // Reply decodes a required array of Entry, so an error inside any element carries that element's
  // index in its coding path.
  static Reply fromJSON(JSONReader& r) { return Reply{r.required<std::vector<Entry>>("data")}; }
};

struct Media {
  std::optional<bool> error;
  std::optional<double> duration;
  // Both levels are optional: the key may be absent, and each element of the array may be null.
  std::optional<std::vector<std::optional<std::string>>> tags;
  static Media fromJSON(JSONReader& r) {
    return Media{r.optional<bool>("error"), r.optional<double>("duration"),
                 r.optional<std::vector<std::optional<std::string>>>("tags")};
  }
};

TEST(JSONDecoderTest, KeepsRequiredOptionalNullAndKindsApart) {
  struct Case {
    const char* json;
    bool ok;
    std::optional<DecodingError::Kind> kind;
  };
  // Each row gives input text, whether decoding succeeds, and for failures the expected error
  // kind. Integers accept whole-valued numbers such as 1.0 and 1e3, and unknown keys at any level
  // are ignored. 1.5 has a fraction, 9223372036854775808 is one past the largest int64 and 9.3e18
  // is beyond it, so all three are corrupted data rather than a type mismatch. A missing key, a
  // null for a required value and a key spelled with another case each get their own kind, and
  // text that is not JSON or has trailing text is corrupted data.
  const Case cases[] = {
      {R"({"data":[{"status":1,"count":2,"link":"x"}]})", true, {}},
      {R"({"data":[{"status":1,"count":2}]})", true, {}},
      {R"({"data":[{"status":1,"count":2,"link":null}]})", true, {}},
      {R"({"data":[{"status":1.0,"count":1e3,"extra":[1]}],"more":true})", true, {}},
      {R"({"data":[{"status":-5,"count":0}]})", true, {}},
      {R"({"data":[{"count":2}]})", false, DecodingError::Kind::keyNotFound},
      {R"({"data":[{"status":null,"count":2}]})", false, DecodingError::Kind::valueNotFound},
      {R"({"data":[{"status":1.5,"count":2}]})", false, DecodingError::Kind::dataCorrupted},
      {R"({"data":[{"status":9223372036854775808,"count":2}]})", false,
       DecodingError::Kind::dataCorrupted},
      {R"({"data":[{"status":9.3e18,"count":2}]})", false, DecodingError::Kind::dataCorrupted},
      {R"({"data":[{"status":true,"count":2}]})", false, DecodingError::Kind::typeMismatch},
      {R"({"data":[{"status":"1","count":2}]})", false, DecodingError::Kind::typeMismatch},
      {R"({"data":[{"status":1,"count":2,"link":5}]})", false, DecodingError::Kind::typeMismatch},
      {R"({"data":[null]})", false, DecodingError::Kind::valueNotFound},
      {R"({"data":{}})", false, DecodingError::Kind::typeMismatch},
      {R"({"Data":[]})", false, DecodingError::Kind::keyNotFound},
      {R"([])", false, DecodingError::Kind::typeMismatch},
      {R"(<html>error</html>)", false, DecodingError::Kind::dataCorrupted},
      {R"({"data":[]} trailing)", false, DecodingError::Kind::dataCorrupted},
  };
  JSONDecoder decoder;
  for (const auto& c : cases) {
    auto result = decoder.decode<Reply>(std::string_view(c.json));
    EXPECT_EQ(result.value.has_value(), c.ok) << c.json;
    // Success rows leave kind empty, so only failures check the error; the description is streamed
    // to show which field failed.
    if (c.kind) {
      ASSERT_TRUE(result.error) << c.json;
      EXPECT_EQ(result.error->kind, *c.kind) << c.json << " " << result.error->description();
    }
  }
}

TEST(JSONDecoderTest, ReadsValuesAndReportsWhereDecodingFailed) {
  JSONDecoder decoder;
  // count 1e3 decodes to the integer 1000, and a null link becomes an empty optional rather than
  // an error.
  auto ok = decoder.decode<Reply>(std::string_view(R"({"data":[{"status":1,"count":1e3,"link":null}]})"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok.value->data[0].count, 1000);
  EXPECT_FALSE(ok.value->data[0].link);

  auto bad = decoder.decode<Reply>(std::string_view(R"({"data":[{"status":1,"count":1},{"status":1}]})"));
  ASSERT_TRUE(bad.error);
  // The second element lacks count, so the path names the array key, then the element as "Index
  // 1", then the missing key.
  EXPECT_EQ(bad.error->codingPath, (std::vector<std::string>{"data", "Index 1", "count"}));
  EXPECT_EQ(bad.error->localizedDescription(),
            "The data couldn\xE2\x80\x99t be read because it is missing.");
  // toError maps the decoding error to a platform error value; a missing key and a wrong-format
  // value give different codes, checked here and below.
  EXPECT_EQ(bad.error->toError().domain, "NSCocoaErrorDomain");
  EXPECT_EQ(bad.error->toError().code, 4865);
  EXPECT_NE(bad.error->description().find("count"), std::string::npos);

  auto wrong = decoder.decode<Reply>(std::string_view(R"({"data":[{"status":"on","count":1}]})"));
  ASSERT_TRUE(wrong.error);
  EXPECT_EQ(wrong.error->localizedDescription(),
            "The data couldn\xE2\x80\x99t be read because it isn\xE2\x80\x99t in the correct format.");
  EXPECT_EQ(wrong.error->toError().code, 4864);
}

TEST(JSONDecoderTest, OptionalFieldsAndNullableElements) {
  JSONDecoder decoder;
  // An empty object decodes because every Media field is optional; absent keys leave the optionals
  // empty.
  auto empty = decoder.decode<Media>(std::string_view("{}"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty.value->error);
  EXPECT_FALSE(empty.value->tags);

  // duration 12 is read as the double 12.0, and the null second tag is kept as an empty element,
  // so the array still has two entries.
  auto full = decoder.decode<Media>(std::string_view(R"({"error":false,"duration":12,"tags":["a",null]})"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full.value->error, false);
  EXPECT_EQ(full.value->duration, 12.0);
  ASSERT_TRUE(full.value->tags);
  EXPECT_EQ(full.value->tags->size(), 2u);
  EXPECT_FALSE((*full.value->tags)[1]);

  // Optional fields still check their type when present: 1 is not a bool, "12" is not a number,
  // and a top-level null is not an object.
  EXPECT_FALSE(decoder.decode<Media>(std::string_view(R"({"error":1})")));
  EXPECT_FALSE(decoder.decode<Media>(std::string_view(R"({"duration":"12"})")));
  EXPECT_FALSE(decoder.decode<Media>(std::string_view("null")));
}

TEST(JSONDecoderTest, SnakeCaseConversion) {
  // Leading and trailing underscores are kept, each inner run of underscores is dropped and the
  // next letter upper-cased, and the rest is lower-cased, so "ALL_CAPS" becomes "allCaps" and
  // "__a__b" becomes "__aB". Text with no inner underscore, including camelCase keys,
  // all-underscore text and the empty string, comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"video_id", "videoId"},
      {"view_count_text", "viewCountText"},
      {"videoId", "videoId"},
      {"_private_key_", "_privateKey_"},
      {"__a__b", "__aB"},
      {"ALL_CAPS", "allCaps"},
      {"single", "single"},
      {"___", "___"},
      {"trailing_", "trailing_"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(convertFromSnakeCase(in), out) << in;

  struct Row {
    std::string videoId;
    std::optional<std::string> lengthText;
    static Row fromJSON(JSONReader& r) {
      return Row{r.required<std::string>("videoId"), r.optional<std::string>("lengthText")};
    }
  };
  JSONDecoder snake;
  // With this strategy each input key is converted before lookup, so "video_id" is found as
  // videoId; camelCase input keys pass through unchanged and still match.
  snake.keyDecodingStrategy = KeyDecodingStrategy::convertFromSnakeCase;
  auto row = snake.decode<Row>(std::string_view(R"({"video_id":"abc","length_text":"1:02"})"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row.value->videoId, "abc");
  EXPECT_EQ(row.value->lengthText, "1:02");
  EXPECT_TRUE(snake.decode<Row>(std::string_view(R"({"videoId":"abc"})")));
  // Without the conversion the snake-case key is just an unknown key.
  EXPECT_FALSE(JSONDecoder().decode<Row>(std::string_view(R"({"video_id":"abc"})")));
}

TEST(JSONSerializationTest, WritesCompactInOrderAndRefusesBadText) {
  // Key order follows insertion, not sorting, and string contents such as the trailing space are
  // written as given.
  JSONValue body = {{"url", "https://x.com/a?b=1 "}, {"app_id", "a1b2c3"}};
  EXPECT_EQ(serializeJSON(body), R"({"url":"https://x.com/a?b=1 ","app_id":"a1b2c3"})");
  // serializeJSON returns an empty result for text it cannot write instead of emitting it.
  EXPECT_FALSE(serializeJSON(JSONValue{{"url", std::string("\xFF\xFE")}}));

  struct Item {
    std::optional<std::string> url;
    std::optional<std::int64_t> formatId;
    // put with an empty optional writes no key at all.
    JSONValue toJSON() const { return JSONWriter().put("url", url).put("formatId", formatId).value(); }
  };
  JSONWriter writer;
  // The vector of Item is written through each Item's toJSON, and the empty title is omitted, so
  // only "medias" appears and formatId vanishes inside the element.
  writer.put("medias", std::vector<Item>{{"u", std::nullopt}}).put("title", std::optional<std::string>());
  EXPECT_EQ(serializeJSON(writer.value()), R"({"medias":[{"url":"u"}]})");
  // A truncated object fails to parse, while a bare number is accepted as a whole document.
  EXPECT_FALSE(parseJSON(std::string_view("{")));
  EXPECT_TRUE(parseJSON(std::string_view("42")));
}

}  // namespace
}  // namespace foundation
