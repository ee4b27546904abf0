/*
 * Builds GIF byte streams in memory for tests. ColorMap owns a giflib colour map and frees it when
 * destroyed. Writer drives giflib's encoder through a callback that appends every encoded byte to
 * the Writer's own buffer. The constructor writes the header and screen descriptor, and loop,
 * control and frame then append records in call order. raw appends bytes to the same buffer
 * directly, after whatever the encoder has emitted so far. finish closes the encoder and returns
 * the collected bytes.
 */
#pragma once
// Builds small GIF files in memory with giflib's encoder, with room to splice in hand-made
// records (broken frames) between encoded ones.
#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace gif_fixture {

struct Rgb {
  uint8_t r, g, b;
};

class ColorMap {
 public:
  // GifMakeMapObject gives null when the count is not a power of two, for example three colours.
  // That null becomes an exception, so a constructed ColorMap never holds a null map.
  ColorMap(std::initializer_list<Rgb> colors) {
    std::vector<GifColorType> c;
    for (auto [r, g, b] : colors) c.push_back({r, g, b});
    map_ = GifMakeMapObject(static_cast<int>(c.size()), c.data());
    if (!map_) throw std::runtime_error("colour map size must be a power of two");
  }
  ~ColorMap() { GifFreeMapObject(map_); }
  // Copying is deleted because the destructor frees the map, and a copy would free it a second
  // time.
  ColorMap(const ColorMap&) = delete;
  ColorMap& operator=(const ColorMap&) = delete;
  ColorMapObject* get() const { return map_; }

 private:
  ColorMapObject* map_;
};

class Writer {
 public:
  // The constructor passes this as user data so the static write callback can reach the buffer.
  // The screen declares 8 bits of colour resolution and background index 0. A null global map
  // writes no global palette.
  Writer(int width, int height, const ColorMap* global) {
    int err = 0;
    gif_ = EGifOpen(this, &Writer::write, &err);
    if (!gif_) throw std::runtime_error("EGifOpen failed");
    // Selects the 89a header, which the graphic control and application extensions written later
    // need.
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, global ? global->get() : nullptr) != GIF_OK) {
      throw std::runtime_error("screen descriptor");
    }
  }
  // After finish, gif_ is null, so the encoder is closed only once.
  ~Writer() {
    if (gif_) {
      int err = 0;
      EGifCloseFile(gif_, &err);
    }
  }

  void loop(int count) {
    EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0");
    // The sub-block is id 1 followed by the count in little-endian order. For example, 300 becomes
    // 1, 44, 1.
    const unsigned char sub[3] = {1, static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>(count >> 8)};
    EGifPutExtensionBlock(gif_, 3, sub);
    EGifPutExtensionTrailer(gif_);
  }

  // A graphic control extension for the next frame; transparent -1 means none.
  void control(int delayCs, int disposal, int transparent = -1) {
    // The delay is in hundredths of a second. EGifGCBToExtension packs the block into the
    // four-byte body and returns its length.
    GraphicsControlBlock g{};
    g.DisposalMode = disposal;
    g.UserInputFlag = false;
    g.DelayTime = delayCs;
    g.TransparentColor = transparent < 0 ? NO_TRANSPARENT_COLOR : transparent;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&g, ext);
    EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  }

  // Rows of palette indices, top to bottom; an interlaced frame is written in pass order.
  void frame(int left, int top, int width, int height, const std::vector<std::vector<uint8_t>>& rows,
             const ColorMap* local = nullptr, bool interlace = false) {
    // giflib's encoder drops (and leaks) the last local map when a frame has none; free it first.
    if (!local && gif_->Image.ColorMap) {
      GifFreeMapObject(gif_->Image.ColorMap);
      gif_->Image.ColorMap = nullptr;
    }
    // A null local map leaves the frame on the global palette.
    if (EGifPutImageDesc(gif_, left, top, width, height, interlace, local ? local->get() : nullptr) != GIF_OK) {
      throw std::runtime_error("image descriptor");
    }
    std::vector<int> order;
    if (interlace) {
      // Passes start at rows 0, 4, 2 and 1, with steps of 8, 8, 4 and 2. For height 4 the order is
      // 0, 2, 1, 3, since the pass from 4 is empty.
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p) {
        for (int y = start[p]; y < height; y += step[p]) order.push_back(y);
      }
    } else {
      for (int y = 0; y < height; ++y) order.push_back(y);
    }
    for (int y : order) {
      // rows is indexed by screen row y, so callers always list rows top to bottom. Each row must
      // hold at least width indices.
      std::vector<GifPixelType> line(rows[static_cast<size_t>(y)].begin(), rows[static_cast<size_t>(y)].end());
      if (EGifPutLine(gif_, line.data(), width) != GIF_OK) throw std::runtime_error("line");
    }
  }

  // These bytes bypass the encoder, so a test can place a hand-built record between encoded ones.
  void raw(std::initializer_list<uint8_t> bytes) { out_.insert(out_.end(), bytes); }

  // Closing sends the encoder's last bytes through write. Nulling gif_ stops the destructor from
  // closing again.
  std::vector<uint8_t> finish() {
    int err = 0;
    EGifCloseFile(gif_, &err);
    gif_ = nullptr;
    return out_;
  }

 private:
  // This is giflib's output callback. Returning len tells the encoder that every byte was taken.
  static int write(GifFileType* gif, const GifByteType* buf, int len) {
    auto* self = static_cast<Writer*>(gif->UserData);
    self->out_.insert(self->out_.end(), buf, buf + len);
    return len;
  }
  GifFileType* gif_ = nullptr;
  std::vector<uint8_t> out_;
};

}  // namespace gif_fixture
