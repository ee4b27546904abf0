/*
 * Builds animated images from bundled or raw GIF bytes, draws a one-letter placeholder from a
 * title, and writes images into the temporary folder. gif finds the bundled resource and passes
 * its bytes to animatedGIF. animatedGIF decodes each frame through an image source and adds up the
 * frame delays to give one animated image its duration. initialImage runs the title through
 * titleStem and then firstCharacter, so the drawn letter is a whole grapheme cluster rather than a
 * single byte. The helpers in the unnamed namespace keep no state.
 */
#include "foundation-kit/image_extensions.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/core/log.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/data.h"
#include "platform/foundation/file_manager.h"
#include "platform/ui/image_renderer.h"
#include "platform/ui/image_source.h"
#include "platform/ui/text_measurer.h"

namespace lumora {
namespace {

// Splits at every occurrence of the separator and keeps empty pieces, so the result has at least
// one element and callers may take front() or back(); 'a - b - c.mp3' split on ' - ' gives 'a',
// 'b' and 'c.mp3'.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

// The first user-perceived character (grapheme cluster).
std::string firstCharacter(const std::string& text) {
  if (text.empty()) return {};
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  // The root locale gives locale-neutral grapheme rules; if the iterator cannot be made, end stays
  // 1, which is one UTF-16 unit.
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  int32_t end = 1;
  if (U_SUCCESS(status) && it) {
    it->setText(u);
    it->first();
    const int32_t next = it->next();
    if (next != icu::BreakIterator::DONE) end = next;
  }
  std::string out;
  // end counts UTF-16 units, so the cut is made on the UTF-16 form, and only that piece is
  // converted back to UTF-8.
  u.tempSubString(0, end).toUTF8String(out);
  return out;
}

// Rejects any name that could point into a folder or climb out of one, so appending it keeps the
// file inside the temporary folder.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

ui::ImagePtr gif(const std::string& name) {
  const auto url = foundation::Bundle::main().url(name, "gif");
  if (!url) return nullptr;
  const auto data = foundation::dataContentsOf(*url);
  if (!data) return nullptr;
  return animatedGIF(*data, kDefaultGifFrameDelay);
}

ui::ImagePtr animatedGIF(const ui::Bytes& data, double defaultFrameDelay) {
  const auto source = ui::ImageSource::create(data);
  if (!source) return nullptr;
  std::vector<ui::ImagePtr> frames;
  double total = 0;
  for (size_t i = 0; i < source->count(); ++i) {
    auto frame = source->createImage(i);
    if (!frame) continue;
    double delay = defaultFrameDelay;
    const auto properties = source->properties(i);
    // A stated delay below kMinimumGifFrameDelay, such as 0.0 or 0.01, becomes
    // kDefaultGifFrameDelay (0.1), not the caller's defaultFrameDelay.
    if (properties && properties->gif && properties->gif->unclampedDelayTime) {
      delay = *properties->gif->unclampedDelayTime;
      if (delay < kMinimumGifFrameDelay) delay = kDefaultGifFrameDelay;
    }
    frames.push_back(std::move(frame));
    total += delay;
  }
  // The duration is the sum of the kept frames' delays: frames stating 0.1 and 0.05, plus one
  // stating nothing with a default of 0.1, give 0.25 s.
  return ui::Image::animatedImage(std::move(frames), total);
}

std::optional<std::string> titleStem(const std::string& title) {
  const auto pieces = split(title, " - ");
  // 'Album - track.mp3' splits into 'Album' and 'track.mp3', and the last piece cut at '.' gives
  // 'track'; a title without ' - ' is used whole.
  return split(pieces.back(), ".").front();
}

ui::ImagePtr initialImage(const std::string& title, ui::Size size, ui::Color backgroundColor, const ui::Font& font,
                          ui::Color textColor) {
  const auto stem = titleStem(title);
  if (!stem) return nullptr;
  const std::string letter = firstCharacter(*stem);
  ui::TextAttributes attributes;
  attributes.font = font;
  attributes.foregroundColor = textColor;
  ui::GraphicsImageRenderer renderer(size);
  return renderer.image([&](ui::GraphicsContext& context) {
    context.setFillColor(backgroundColor);
    context.fill(ui::Rect(0, 0, size.width, size.height));
    const ui::Size letterSize = ui::TextMeasurer::size(ui::toUtf16(letter), font);
    // Centres the letter: in a 100×100 image, a 40×50 letter is drawn at (30, 25).
    const ui::Point at{(size.width - letterSize.width) * 0.5, (size.height - letterSize.height) * 0.5};
    context.drawString(letter, at, attributes);
  });
}

std::optional<foundation::URL> saveToTemporaryFile(const ui::Image& image, const std::string& name, bool asJPEG,
                                                   double compressionQuality) {
  // A name from outside must never reach another folder.
  if (!isPlainFileName(name)) return std::nullopt;
  const foundation::URL destination =
      foundation::FileManager::defaultManager().temporaryDirectory().appendingPathComponent(
          name + (asJPEG ? ".jpg" : ".png"));
  const auto data = asJPEG ? image.jpegData(compressionQuality) : image.pngData();
  if (!data) return std::nullopt;
  // writeData returns an error only on failure; the error is logged and no URL is returned.
  if (auto error = foundation::writeData(*data, destination)) {
    core::print("❌ Error saving image to URL: " + error->localizedDescription);
    return std::nullopt;
  }
  return destination;
}

}  // namespace lumora
