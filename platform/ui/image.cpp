/*
 * Builds immutable images and keeps the asset registry. The registry holds builders by name and
 * caches each built image, tagged with its name, under one mutex. System symbols are drawn as
 * stencils, and only for names in a fixed set. That set lists the same names as the icon table's
 * system symbols. Any operation that changes an image copies it first.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "platform/ui/gif_decoder.h"
#include "platform/ui/graphics_context.h"

namespace ui {
namespace {

// `builders` holds what was registered and `built` caches results from named(); both are guarded
// by `mutex`.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::function<ImagePtr()>> builders;
  std::map<std::string, ImagePtr> built;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The symbols the app names, plus a few common ones; the platform has thousands.
const std::set<std::string>& knownSymbols() {
  static const std::set<std::string> s = {
      "checkmark",          "checkmark.square.fill", "chevron.backward", "chevron.left",
      "chevron.right",      "circle",                "circle.fill",      "square",
      "pause.fill",         "play.fill",             "speaker.slash.fill",
      "speaker.wave.2.fill", "xmark",                "xmark.circle.fill", "arrow.left",
      "square.and.arrow.up", "gearshape",            "house",            "house.fill",
      "magnifyingglass",    "star.fill",             "heart.fill",       "photo",
      "play.circle.fill",   "plus",                  "trash",            "link",
  };
  return s;
}

// A rough black stencil of the symbol; only its outline class matters to tests.
PixelBuffer drawSymbol(const std::string& name, int side) {
  // Pixels are tested at their centres, hence the +0.5 offsets.
  PixelBuffer out(side, side);
  auto put = [&](int x, int y) {
    uint8_t* p = out.at(x, y);
    p[0] = p[1] = p[2] = 0;
    p[3] = 255;
  };
  const double c = side / 2.0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double dx = px - c, dy = py - c, d = std::sqrt(dx * dx + dy * dy);
      bool on = false;
      if (name == "circle.fill" || name == "xmark.circle.fill" || name == "play.circle.fill") {
        on = d <= c;
      } else if (name == "circle") {
        // The ring is max(1, side/10) pixels thick; with side 20 it spans distances from 8 to 10.
        on = d <= c && d >= c - std::max(1.0, side / 10.0);
      } else if (name == "square") {
        const double w = std::max(1.0, side / 10.0);
        on = px < w || py < w || px > side - w || py > side - w;
      } else if (name == "play.fill") {
        // A triangle pointing right.
        on = px >= side * 0.2 && std::fabs(dy) <= (side * 0.8 - px) * 0.6;
      } else if (name == "pause.fill") {
        on = (px >= side * 0.2 && px < side * 0.4) || (px >= side * 0.6 && px < side * 0.8);
      } else {
        // Any other known symbol falls through to a filled square covering the middle 70 %.
        on = px >= side * 0.15 && px < side * 0.85 && py >= side * 0.15 && py < side * 0.85;
      }
      if (on) put(x, y);
    }
  }
  return out;
}

}  // namespace

ImagePtr Image::empty() { return ImagePtr(new Image()); }

ImagePtr Image::withPixels(PixelBuffer pixels, double scale) {
  ImagePtr img(new Image());
  // A buffer that reports empty is replaced by a default one. A non-positive scale becomes 1.
  if (pixels.empty()) pixels = PixelBuffer();
  img->pixels_ = std::move(pixels);
  img->scale_ = scale > 0 ? scale : 1;
  return img;
}

ImagePtr Image::filled(Color color, Size size, double scale) {
  scale = scale > 0 ? scale : 1;
  // Pixel sides round up. For example, 2 × 3 points at scale 1.5 gives 3 × 5 pixels.
  const int w = static_cast<int>(std::ceil(std::max(0.0, size.width) * scale));
  const int h = static_cast<int>(std::ceil(std::max(0.0, size.height) * scale));
  // The area is multiplied in 64 bits so it cannot overflow int. An oversize request yields an
  // empty image instead of nothing.
  if (uint64_t(w) * uint64_t(h) > kMaxDecodedPixels) return empty();
  PixelBuffer px(w, h);
  auto ch = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = px.at(x, y);
      p[0] = ch(color.r);
      p[1] = ch(color.g);
      p[2] = ch(color.b);
      p[3] = ch(color.a);
    }
  }
  return withPixels(std::move(px), scale);
}

ImagePtr Image::fromData(const Bytes& bytes, double scale) {
  switch (ImageCodec::sniff(bytes)) {
    case ImageFormat::Png:
      if (auto px = ImageCodec::decodePng(bytes)) return withPixels(std::move(*px), scale);
      return nullptr;
    case ImageFormat::Jpeg:
      if (auto px = ImageCodec::decodeJpeg(bytes)) return withPixels(std::move(*px), scale);
      return nullptr;
    case ImageFormat::Gif:
      if (auto gif = GifDecoder::decode(bytes)) {
        for (auto& frame : gif->frames) {
          // GIF frames without a decoded image are skipped; the first one with pixels is used.
          if (frame.image) return withPixels(std::move(*frame.image), scale);
        }
      }
      return nullptr;
    case ImageFormat::Unknown:
      return nullptr;
  }
  return nullptr;
}

void Image::registerNamed(const std::string& name, ImagePtr image) {
  // The builder returns this same pointer every time.
  registerNamed(name, std::function<ImagePtr()>([image] { return image; }));
}

void Image::registerNamed(const std::string& name, std::function<ImagePtr()> builder) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.builders[name] = std::move(builder);
  // Dropping the cached result makes the next named() use the new builder.
  r.built.erase(name);
}

void Image::unregisterNamed(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.builders.erase(name);
  r.built.erase(name);
}

ImagePtr Image::named(const std::string& name) {
  auto& r = registry();
  std::function<ImagePtr()> builder;
  {
    std::lock_guard lock(r.mutex);
    if (auto it = r.built.find(name); it != r.built.end()) return it->second;
    auto it = r.builders.find(name);
    if (it == r.builders.end()) return nullptr;
    builder = it->second;
  }
  // The builder runs outside the lock, so it may itself call named() without deadlocking.
  ImagePtr built = builder ? builder() : nullptr;
  if (!built) return nullptr;
  // Caches a tagged copy, so the builder's own image is not marked as an asset.
  ImagePtr img(new Image(*built));
  img->asset_ = name;
  std::lock_guard lock(r.mutex);
  // Two first readers may race; the first stored image wins, like the platform's cache.
  auto [it, inserted] = r.built.emplace(name, img);
  return it->second;
}

bool Image::isKnownSymbol(const std::string& name) { return knownSymbols().count(name) > 0; }

ImagePtr Image::systemName(const std::string& name, std::optional<SymbolConfiguration> configuration) {
  if (!isKnownSymbol(name)) return nullptr;
  const double pointSize = configuration ? configuration->pointSize : SymbolConfiguration{}.pointSize;
  // The side is 1.2 × the point size, rounded and clamped to 1..1024. The default 17 points gives
  // 20 pixels at scale 1.
  const int side = std::clamp(static_cast<int>(std::lround(pointSize * 1.2)), 1, 1024);
  ImagePtr img = withPixels(drawSymbol(name, side), 1);
  img->symbol_ = name;
  img->symbolConfig_ = configuration;
  // Symbols are templates: they take the tint of the view that shows them.
  img->mode_ = ImageRenderingMode::AlwaysTemplate;
  return img;
}

ImagePtr Image::animatedImage(std::vector<ImagePtr> images, double duration) {
  // Null frames are dropped first. The first remaining frame supplies the still picture and the
  // scale.
  images.erase(std::remove(images.begin(), images.end(), nullptr), images.end());
  if (images.empty()) return nullptr;
  ImagePtr img(new Image());
  img->pixels_ = images.front()->pixels();
  img->scale_ = images.front()->scale();
  img->frames_ = std::move(images);
  img->duration_ = duration;
  return img;
}

Size Image::size() const {
  // A picture of 60 × 30 pixels at scale 3 is 20 × 10 points.
  return {pixels().width / scale_, pixels().height / scale_};
}

const PixelBuffer& Image::pixels() const { return pixels_; }

Color Image::pixelColor(int x, int y) const {
  const PixelBuffer& px = pixels();
  if (x < 0 || y < 0 || x >= px.width || y >= px.height) return Color::clear();
  const uint8_t* p = px.at(x, y);
  return Color(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
}

ImagePtr Image::withTintColor(Color color, ImageRenderingMode mode) const {
  ImagePtr img(new Image(*this));
  auto ch = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  auto paint = [&](PixelBuffer& px) {
    for (int y = 0; y < px.height; ++y) {
      for (int x = 0; x < px.width; ++x) {
        uint8_t* p = px.at(x, y);
        p[0] = ch(color.r);
        p[1] = ch(color.g);
        p[2] = ch(color.b);
        // Colour channels are replaced, and alpha is scaled by the tint's alpha to keep the shape.
        // For example, alpha 200 under a tint alpha of 0.5 becomes 100.
        p[3] = static_cast<uint8_t>(std::lround(p[3] * std::clamp(color.a, 0.0, 1.0)));
      }
    }
  };
  paint(img->pixels_);
  // Frames are tinted too, so an animation keeps the tint on every frame.
  for (auto& frame : img->frames_) frame = frame->withTintColor(color, mode);
  img->tint_ = color;
  img->mode_ = mode;
  return img;
}

ImagePtr Image::withRenderingMode(ImageRenderingMode mode) const {
  ImagePtr img(new Image(*this));
  img->mode_ = mode;
  return img;
}

std::optional<Bytes> Image::pngData() const { return ImageCodec::encodePng(pixels()); }

std::optional<Bytes> Image::jpegData(double compressionQuality) const {
  return ImageCodec::encodeJpeg(pixels(), compressionQuality);
}

void Image::draw(const Rect& rect) const {
  if (auto* context = GraphicsContext::current()) context->drawImage(*this, rect);
}

bool Image::isEqual(const Image& o) const {
  if (this == &o) return true;
  // Identity comes before pixels. A symbol never equals a non-symbol, and an asset image never
  // equals an unnamed one, even with identical pixels.
  if (symbol_ || o.symbol_) {
    return symbol_ == o.symbol_ && symbolConfig_ == o.symbolConfig_ && tint_ == o.tint_;
  }
  if (asset_ || o.asset_) return asset_ == o.asset_ && tint_ == o.tint_;
  if (pixels_ != o.pixels_ || scale_ != o.scale_ || duration_ != o.duration_ ||
      frames_.size() != o.frames_.size()) {
    return false;
  }
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (!sameImage(frames_[i], o.frames_[i])) return false;
  }
  return true;
}

bool sameImage(const ImagePtr& a, const ImagePtr& b) {
  // Two nulls are equal; one null is equal to nothing.
  if (!a || !b) return !a && !b;
  return a->isEqual(*b);
}

}  // namespace ui
