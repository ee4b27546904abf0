#pragma once
// Images: RGBA pixels with a scale (points = pixels ÷ scale), or an animated image (frames and a
// total duration). Images never change once made; every operation returns a new one. Asset
// images come from a registry that the app's resources fill; system symbols are a fixed set,
// equal when they name the same symbol. Safe to use on any thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/image_codec.h"
#include "platform/ui/pixel_buffer.h"

namespace ui {

class Image;
using ImagePtr = std::shared_ptr<Image>;

enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

struct SymbolConfiguration {
  enum class Weight { Regular, Medium, Semibold, Bold };
  double pointSize = 17;
  Weight weight = Weight::Regular;
  bool operator==(const SymbolConfiguration&) const = default;
};

class Image {
 public:
  // UIImage(): no pixels, size zero.
  static ImagePtr empty();
  static ImagePtr withPixels(PixelBuffer pixels, double scale = 1);
  // A picture of one colour (e.g. the 1 × 1 track images).
  static ImagePtr filled(Color color, Size size, double scale = 1);
  // UIImage(data:): PNG, JPEG or the first frame of a GIF; nothing for other bytes.
  static ImagePtr fromData(const Bytes& bytes, double scale = 1);
  // UIImage(named:): the asset registry; nothing when the name is unknown.
  static ImagePtr named(const std::string& name);
  // UIImage(systemName:): nothing for a symbol outside the fixed set.
  static ImagePtr systemName(const std::string& name,
                             std::optional<SymbolConfiguration> configuration = std::nullopt);
  static bool isKnownSymbol(const std::string& name);
  // UIImage.animatedImage(with:duration:): nothing for an empty list.
  static ImagePtr animatedImage(std::vector<ImagePtr> images, double duration);

  // Asset registry (resources at start-up; tests). A builder runs on first use, once.
  static void registerNamed(const std::string& name, ImagePtr image);
  static void registerNamed(const std::string& name, std::function<ImagePtr()> builder);
  static void unregisterNamed(const std::string& name);

  Size size() const;
  double scale() const { return scale_; }
  // The picture (the first frame for an animated image).
  const PixelBuffer& pixels() const;
  // Test helper: the colour of one pixel; clear outside the picture.
  Color pixelColor(int x, int y) const;

  bool isAnimated() const { return !frames_.empty(); }
  const std::vector<ImagePtr>& images() const { return frames_; }
  double duration() const { return duration_; }

  const std::optional<std::string>& symbolName() const { return symbol_; }
  const std::optional<SymbolConfiguration>& symbolConfiguration() const { return symbolConfig_; }
  const std::optional<std::string>& assetName() const { return asset_; }
  const std::optional<Color>& tintColor() const { return tint_; }
  ImageRenderingMode renderingMode() const { return mode_; }

  // The same shape painted in `color` (alpha kept).
  ImagePtr withTintColor(Color color, ImageRenderingMode mode = ImageRenderingMode::Automatic) const;
  ImagePtr withRenderingMode(ImageRenderingMode mode) const;

  // Nothing for an image without pixels.
  std::optional<Bytes> pngData() const;
  std::optional<Bytes> jpegData(double compressionQuality) const;

  // UIImage.draw(in:): into the current drawing context; nothing without one.
  void draw(const Rect& rect) const;

  // Symbols compare by name, configuration and tint; asset images by name and tint; others by
  // picture, scale and frames.
  bool isEqual(const Image& other) const;

 private:
  Image() = default;
  PixelBuffer pixels_;
  double scale_ = 1;
  std::vector<ImagePtr> frames_;
  double duration_ = 0;
  std::optional<std::string> symbol_;
  std::optional<SymbolConfiguration> symbolConfig_;
  std::optional<std::string> asset_;
  std::optional<Color> tint_;
  ImageRenderingMode mode_ = ImageRenderingMode::Automatic;
};

// Equal images, or both absent.
bool sameImage(const ImagePtr& a, const ImagePtr& b);

}  // namespace ui
