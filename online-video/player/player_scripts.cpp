#include "online-video/player/player_scripts.h"

#include <charconv>
#include <cmath>

#include "platform/web/bundled_script.h"

namespace lumora::player_script {

std::string text(const char* name) { return web::bundledScript(name); }

std::string seek(float value) {
  // A page cannot seek to a position that is not a number.
  if (!std::isfinite(value)) value = 0;
  char buffer[32];
  // Shortest form in plain decimals: a script reads "1e+05" as a number too, but the page's own
  // text fields and logs expect 100000.0.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string number = ec == std::errc() ? std::string(buffer, end) : "0";
  if (number.find('.') == std::string::npos) number += ".0";
  std::string script = text(kSeek);
  const std::string placeholder = "{{value}}";
  if (auto at = script.find(placeholder); at != std::string::npos) script.replace(at, placeholder.size(), number);
  return script;
}

}  // namespace lumora::player_script
