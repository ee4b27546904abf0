// Feeds arbitrary bytes to the video-search decoders (list and channel replies, snake-case keys);
// a decoded reply must survive being written back and read again.
#include <cstdint>
#include <cstdlib>

#include "online-video/api/api_channel.h"
#include "online-video/api/api_response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  foundation::Data data(bytes, bytes + size);

  auto list = lumora::APIResponse::decode(data);
  if (list) {
    auto written = foundation::serializeJSONData(list.value->toJSON());
    if (written && !lumora::APIResponse::decode(*written)) std::abort();
  }
  auto channel = lumora::APIChannel::decode(data);
  if (channel) {
    auto written = foundation::serializeJSONData(channel.value->toJSON());
    if (written && !lumora::APIChannel::decode(*written)) std::abort();
  }
  if ((!list && !list.error) || (!channel && !channel.error)) std::abort();
  return 0;
}
