#pragma once
// Image operations: animated images from GIF bytes or a bundled GIF, a one-letter placeholder
// image, saving an image into the temporary folder, and the title stem the placeholder uses.
// None keeps state; any thread.
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"

namespace lumora {

// The default frame delay of bundled GIFs, and the delay a frame gets when its file says less
// than kMinimumGifFrameDelay.
inline constexpr double kDefaultGifFrameDelay = 0.1;
inline constexpr double kMinimumGifFrameDelay = 0.02;

// The resource "<name>.gif" of the main bundle as an animated image; nothing when it is missing,
// unreadable or not a GIF.
ui::ImagePtr gif(const std::string& name);
// Every decodable frame with its delay (the file's unclamped delay, or `defaultFrameDelay` when
// the frame states none); frames that cannot be decoded are left out with their delays.
ui::ImagePtr animatedGIF(const ui::Bytes& data, double defaultFrameDelay);

// The text after the last " - ", up to its first "." ('Album - track.mp3' gives 'track').
std::optional<std::string> titleStem(const std::string& title);
// An image of `size` filled with the background colour, with the stem's first character centred.
ui::ImagePtr initialImage(const std::string& title, ui::Size size, ui::Color backgroundColor, const ui::Font& font,
                          ui::Color textColor);

// Writes the image as "<name>.jpg" or "<name>.png" into the temporary folder, replacing a file of
// that name. The name must be one plain file name (not empty, no "/", no NUL, not "." or "..");
// otherwise, or when the image cannot be encoded or written, nothing is returned.
std::optional<foundation::URL> saveToTemporaryFile(const ui::Image& image, const std::string& name, bool asJPEG,
                                                   double compressionQuality);

}  // namespace lumora
