#pragma once
// The player's page scripts (resources/scripts/player_*.js) and the seek script's text.
#include <string>

namespace lumora::player_script {

inline constexpr const char* kAutoplay = "player_autoplay";
inline constexpr const char* kHideElements = "player_hide_elements";
inline constexpr const char* kDurationProbe = "player_duration_probe";
inline constexpr const char* kPosition = "player_position";
inline constexpr const char* kPlayingState = "player_playing_state";
inline constexpr const char* kToggle = "player_toggle";
inline constexpr const char* kFullScreen = "player_full_screen";
inline constexpr const char* kPositionRead = "player_position_read";
inline constexpr const char* kSeek = "player_seek";

// The text of one of the scripts above.
std::string text(const char* name);
// The seek script for a slider value: the value in its shortest decimal form, always with a
// decimal point and never in the user's locale (12.5, 75.25, 3.0).
std::string seek(float value);

}  // namespace lumora::player_script
