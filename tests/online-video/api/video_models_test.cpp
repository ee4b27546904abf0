/*
 * Checks the video list and channel reply models. APIResponse decodes a contents array whose
 * entries each hold a video object, and it accepts snake_case or camelCase keys. APIChannel needs
 * an avatar object. A bad element fails the whole decode rather than being skipped. The list
 * helper wraps one video object in a single-entry contents array, so each test writes only the
 * video.
 */
#include <gtest/gtest.h>

#include "online-video/api/api_channel.h"
#include "online-video/api/api_response.h"

namespace lumora {
namespace {

foundation::DecodeResult<APIResponse> list(const std::string& videoJson) {
  return APIResponse::decode(foundation::toData(R"({"contents":[{"video":)" + videoJson + "}]}"));
}

TEST(VideoModelsTest, SnakeCaseAndCamelCaseKeysDecodeAlike) {
  auto camel = list(R"({"videoId":"v1","lengthText":"3:12","viewCountText":"9 views","channelId":"c",
      "channelName":"n","publishedTimeText":"1 day ago","title":"t","thumbnails":[{"url":"u"}]})");
  auto snake = list(R"({"video_id":"v1","length_text":"3:12","view_count_text":"9 views","channel_id":"c",
      "channel_name":"n","published_time_text":"1 day ago","title":"t","thumbnails":[{"url":"u"}]})");
  ASSERT_TRUE(camel) << camel.error->description();
  ASSERT_TRUE(snake) << snake.error->description();
  // Both spellings must decode to equal models, so each snake_case key lands on the same field as
  // its camelCase form.
  EXPECT_EQ(*camel.value, *snake.value);
  const Video& v = camel.value->contents.at(0).video;
  EXPECT_EQ(v.videoId, "v1");
  EXPECT_EQ(v.lengthText, "3:12");
  EXPECT_EQ(v.channelName, "n");
  ASSERT_TRUE(v.thumbnails);
  EXPECT_EQ(v.thumbnails->at(0), Thumbnail{"u"});

  // Written back under the camel-case keys, absent fields left out, videoId always there.
  Video bare;
  bare.videoId = "x";
  // Only videoId is written when every optional field is absent; the other keys appear only when
  // set.
  EXPECT_EQ(bare.toJSON().dump(), R"({"videoId":"x"})");
}

TEST(VideoModelsTest, ThumbnailsOfAVideoMayBeAbsentEmptyOrHoldNulls) {
  for (const char* thumbnails : {"", R"(,"thumbnails":null)", R"(,"thumbnails":[])"}) {
    auto result = list(std::string(R"({"videoId":"v")") + thumbnails + "}");
    ASSERT_TRUE(result) << thumbnails;
    const auto& t = result.value->contents[0].video.thumbnails;
    // Absent, null and empty thumbnails are all accepted: the first two leave the field unset, and
    // the last leaves an empty list.
    EXPECT_TRUE(!t || t->empty()) << thumbnails;
  }
  auto withNull = list(R"({"videoId":"v","thumbnails":[null,{"url":"b"},{}]})");
  ASSERT_TRUE(withNull);
  const auto& t = *withNull.value->contents[0].video.thumbnails;
  ASSERT_EQ(t.size(), 3u);
  // A null element stays in its slot as an empty optional, so indexes keep matching the reply; an
  // empty object becomes a Thumbnail with every field absent.
  EXPECT_FALSE(t[0].has_value());
  EXPECT_EQ(t[1], Thumbnail{"b"});
  EXPECT_EQ(t[2], Thumbnail{});
}

TEST(VideoModelsTest, OneBadElementFailsTheWholeList) {
  const char* replies[] = {
      R"({"contents":[{"video":{"videoId":"a"}},{"video":{"title":"no id"}}]})",
      R"({"contents":[{"video":{"videoId":"a"}},{"type":"channel"}]})",
      R"({"contents":[{"video":{"videoId":"a"}},{"video":null}]})",
      R"({"contents":[{"video":{"videoId":null}}]})",
      R"({"contents":[{"video":{"videoId":7}}]})",
      R"({"contents":[{"video":{"videoId":"a","lengthText":192}}]})",
      R"({"contents":[{"video":{"videoId":"a","thumbnails":[{"url":1}]}}]})",
      R"({"contents":[{"video":{"videoId":"a","thumbnails":{}}}]})",
      R"({"contents":null})",
      R"({"items":[]})",
      R"({"message":"Too many requests"})",
  };
  for (const char* reply : replies) {
    auto result = APIResponse::decode(foundation::toData(reply));
    // The cases cover a missing or null or numeric videoId, an entry with no video key, a null
    // video, wrong types inside a video or its thumbnails, and a top level without a usable
    // contents array.
    EXPECT_FALSE(result) << reply;
  }
  auto empty = APIResponse::decode(foundation::toData(R"({"contents":[]})"));
  ASSERT_TRUE(empty);
  // An empty contents array decodes to an empty list, not a failure.
  EXPECT_TRUE(empty.value->contents.empty());
}

TEST(VideoModelsTest, AChannelReplyNeedsAnAvatarWhosePicturesAreNotNull) {
  const struct {
    const char* reply;
    bool decodes;
    size_t pictures;
  } cases[] = {
      {R"({"avatar":{"thumbnails":[{"url":"a"},{"url":"b","width":88}]},"title":"x"})", true, 2},
      {R"({"avatar":{}})", true, 0},
      {R"({"avatar":{"thumbnails":null}})", true, 0},
      {R"({"avatar":{"thumbnails":[{"url":"a"},null]}})", false, 0},
      {R"({"title":"no avatar"})", false, 0},
      {R"({"avatar":null})", false, 0},
      {R"({"avatar":[]})", false, 0},
  };
  for (const auto& c : cases) {
    auto result = APIChannel::decode(foundation::toData(c.reply));
    // A channel reply decodes only with an avatar object present. Inside it, absent or null
    // thumbnails are allowed, but a null picture in the list is not, unlike a video's thumbnails.
    ASSERT_EQ(static_cast<bool>(result), c.decodes) << c.reply;
    if (result) {
      const auto& t = result.value->avatar.thumbnails;
      // When thumbnails is unset, the count is taken as zero.
      EXPECT_EQ(t ? t->size() : 0u, c.pictures) << c.reply;
    }
  }
}

}  // namespace
}  // namespace lumora
