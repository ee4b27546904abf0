/*
 * Text and colour helpers shared across screens: a case-insensitive domain check for pasted links,
 * the player's clock text, and the accent colour with a fixed fallback.
 */
#include "app-shell/config/shared_routines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace lumora {
namespace {

// Facebook, Twitter, X, Instagram, the video site's short links, the video site, TikTok.
constexpr std::array<std::string_view, 7> kSupportedDomains = {
    "facebook.com", "twitter.com", "x.com", "instagram.com", "youtu.be", "youtube.com", "tiktok.com"};

}  // namespace

bool isSupportedVideoLink(const std::optional<std::string>& text) {
  if (!text || text->empty()) return false;
  std::string lower = *text;
  // The text is lowercased first, so "YouTube.com/Watch" matches "youtube.com"; the domain may
  // appear anywhere in the text, not only in the host.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (auto domain : kSupportedDomains) {
    if (lower.find(domain) != std::string::npos) return true;
  }
  return false;
}

std::string formatDuration(int64_t seconds) {
  const int64_t ofDay = seconds % 86400;
  const long long minutes = (seconds % 3600) / 60;
  const long long secs = seconds % 60;
  char buffer[48];
  // For example, 3725 gives "01:02:05", while 86461 (one day plus 61 seconds) drops the day,
  // leaving ofDay at 61 and giving "01:01".
  if (ofDay < 3600) {
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", minutes, secs);
  } else {
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(ofDay / 3600), minutes,
                  secs);
  }
  return buffer;
}

ui::Color accentColor() { return ui::Color::named("AccentColor").value_or(ui::Color::rgb255(124, 77, 255)); }

}  // namespace lumora
