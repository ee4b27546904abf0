/*
 * Checks that DownloadModel::decode reads each listed key of a download reply, leaves missing or
 * null keys absent, and fails the whole reply when any listed key holds the wrong JSON type. It
 * also checks that toJSON writes the model back under the same keys, so a second decode gives an
 * equal model. The local decode helper turns a JSON string into data, so each test can pass plain
 * text.
 */
#include "online-video/api/download_model.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

foundation::DecodeResult<DownloadModel> decode(const std::string& json) {
  return DownloadModel::decode(foundation::toData(json));
}

TEST(DownloadModelTest, ReadsEveryListedFieldAndIgnoresTheRest) {
  auto result = decode(R"json({"error":false,"status":200,"url":"https://youtu.be/a","source":"youtube",
      "title":"Clip","thumbnail":"https://img/1.jpg","duration":12.5,"author":"someone","time_end":9,
      "medias":[{"formatId":18,"label":"mp4 (360p)","type":"video","ext":"mp4","quality":"360p",
                 "url":"https://cdn/v.mp4","mimeType":"video/mp4","width":320}]})json");
  ASSERT_TRUE(result) << result.error->description();
  const DownloadModel& m = *result.value;
  EXPECT_EQ(m.error, false);
  EXPECT_EQ(m.status, 200);
  EXPECT_EQ(m.title, "Clip");
  EXPECT_EQ(m.duration, 12.5);
  ASSERT_EQ(m.medias->size(), 1u);
  // The seven values follow MediaItem's field order. The reply's width key has no field here, so
  // it is ignored, as are source, thumbnail, author and time_end at the top level.
  EXPECT_EQ((*m.medias)[0], (MediaItem{18, "mp4 (360p)", "video", "mp4", "360p", "https://cdn/v.mp4", "video/mp4"}));

  // Written back under the same keys, read again to the same model.
  auto again = DownloadModel::decode(*foundation::serializeJSONData(m.toJSON()));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again.value, m);
}

TEST(DownloadModelTest, MissingAndNullLeaveFieldsAbsent) {
  for (const char* json : {"{}", R"({"other":1,"Title":"x"})",
                           R"({"error":null,"status":null,"url":null,"title":null,"duration":null,"medias":null})"}) {
    auto result = decode(json);
    ASSERT_TRUE(result) << json;
    // The second case shows that keys match case-sensitively: Title does not fill title, and the
    // unknown key other is skipped.
    EXPECT_EQ(*result.value, DownloadModel()) << json;
    // An absent field is left out of toJSON, so a model with every field absent writes an empty
    // object.
    EXPECT_EQ(result.value->toJSON().dump(), "{}");
  }
  auto empty = decode(R"({"medias":[]})");
  ASSERT_TRUE(empty);
  // An empty array is kept as a present but empty list, unlike null, which leaves medias absent.
  ASSERT_TRUE(empty.value->medias.has_value());
  EXPECT_TRUE(empty.value->medias->empty());
}

TEST(DownloadModelTest, AListedKeyOfAnotherTypeFailsTheWholeReply) {
  const char* cases[] = {
      R"({"status":"200"})",           // integer as text
      R"({"status":1.5})",             // not a whole number
      R"({"status":1e19})",            // beyond 64 bits
      R"({"error":1})",                // boolean as number
      R"({"error":"true"})",           //
      R"({"title":5})",                //
      R"({"duration":"12"})",          //
      R"({"medias":{}})",              // not an array
      R"({"medias":[null]})",          // an element must be an object
      R"({"medias":[{"url":7}]})",     //
      R"({"medias":[{"formatId":true}]})",
      R"([])",                         // not an object
      R"("text")",                     //
      "<html>502</html>",              // not JSON
      "",                              //
  };
  for (const char* json : cases) {
    auto result = decode(json);
    EXPECT_FALSE(result) << json;
    EXPECT_TRUE(result.error.has_value()) << json;
  }
  // Whole numbers written as fractions are integers; any number is a duration.
  auto whole = decode(R"({"status":200.0,"duration":3})");
  ASSERT_TRUE(whole);
  // 200.0 is taken as the integer 200, while 1.5 and 1e19 fail in the cases above.
  EXPECT_EQ(whole.value->status, 200);
  EXPECT_EQ(whole.value->duration, 3.0);
}

}  // namespace
}  // namespace lumora
