#pragma once
// Builds configuration replies for the tests: `count` entries, entry i = {status, count, link}.
#include <string>

#include <nlohmann/json.hpp>

namespace lumora::test {

inline nlohmann::ordered_json entry(int status, int count, const nlohmann::ordered_json& link) {
  nlohmann::ordered_json e = {{"status", status}, {"count", count}};
  if (!link.is_discarded()) e["link"] = link;
  return e;
}

// A reply as the service sends it: 17 entries, the ones the app reads filled in.
inline nlohmann::ordered_json configReply(const std::string& latestVersion = "1.0",
                                          const std::string& token = "TOKEN-abcdefghijklmnopqrstuvwxyz12") {
  nlohmann::ordered_json data = nlohmann::ordered_json::array();
  for (int i = 0; i < 17; ++i) data.push_back(entry(0, 0, nullptr));
  data[0] = entry(1, 0, "open-unit");
  data[1] = entry(1, 3, "interstitial-unit");
  data[2] = entry(0, 2, "banner-unit");
  data[3] = entry(1, 4, "native-unit");
  data[12] = entry(1, 0, "");
  data[13] = entry(1, 0, "0");
  data[14] = entry(1, 0, latestVersion);
  data[15] = entry(1, 0, token);
  return {{"status", true}, {"message", "App detail found"}, {"data", data}};
}

}  // namespace lumora::test
