/*
 * Decodes a GIF byte buffer with giflib reading from memory, one record at a time. A graphic
 * control extension waits in pending until the next image record claims it. Each image is drawn
 * onto a copy of the running canvas and stored as that frame's picture, and its disposal then sets
 * the canvas the next frame starts from. A frame whose pixels fail gets an empty slot, and
 * imageRecordEnd lets the reader jump past its data. A budget counted in screen-sized frames stops
 * decoding before maxPixels would be passed.
 */
#include "platform/ui/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace ui {
namespace {

struct Reader {
  const Bytes* bytes;
  size_t pos = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* buf, int len) {
  auto* r = static_cast<Reader*>(gif->UserData);
  // Never copies past the end of the buffer; at the end, or for a non-positive request, nothing is
  // copied and 0 is returned.
  if (len <= 0 || r->pos >= r->bytes->size()) return 0;
  const size_t n = std::min(static_cast<size_t>(len), r->bytes->size() - r->pos);
  std::memcpy(buf, r->bytes->data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// The offset just past an image record's data (its descriptor starting at `pos`, after the
// separator), found from the block structure alone. Lets us skip a frame whose pixels fail.
std::optional<size_t> imageRecordEnd(const Bytes& b, size_t pos) {
  // The descriptor is nine bytes: left, top, width and height as two bytes each, then the packed
  // byte.
  if (pos + 9 > b.size()) return std::nullopt;
  const uint8_t packed = b[pos + 8];
  size_t p = pos + 9;
  // Bit 7 flags a local colour table of 3 × 2^(n + 1) bytes, where n is the low three bits: packed
  // 0x87 gives 3 << 8 = 768 bytes.
  if (packed & 0x80) p += size_t{3} << ((packed & 7) + 1);
  p += 1;  // LZW minimum code size
  // Each data sub-block starts with its length byte. A zero length ends the image and the offset
  // after it is returned; running off the end gives nothing.
  while (p < b.size()) {
    const size_t n = b[p++];
    if (n == 0) return p;
    p += n;
  }
  return std::nullopt;
}

// Draws one frame's indices onto `canvas`. False when giflib cannot decode it.
bool drawFrame(GifFileType* gif, const GraphicsControlBlock* gcb, PixelBuffer& canvas) {
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || d.Width <= 0 || d.Height <= 0) return false;
  // Caps the frame area on its own, apart from the caller's maxPixels, before the line buffer is
  // sized from the width.
  if (uint64_t(d.Width) * uint64_t(d.Height) > kMaxDecodedPixels) return false;
  const int transparent = gcb ? gcb->TransparentColor : NO_TRANSPARENT_COLOR;
  std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
  auto putRow = [&](int row) {
    const int y = d.Top + row;
    if (y < 0 || y >= canvas.height) return;
    for (int x = 0; x < d.Width; ++x) {
      const int cx = d.Left + x;
      if (cx < 0 || cx >= canvas.width) continue;
      const int index = line[static_cast<size_t>(x)];
      // Transparent and out-of-palette indices leave the canvas pixel as it is, so whatever
      // earlier frames composited shows through.
      if (index == transparent || index >= map->ColorCount) continue;
      const GifColorType& c = map->Colors[index];
      uint8_t* p = canvas.at(cx, y);
      p[0] = c.Red;
      p[1] = c.Green;
      p[2] = c.Blue;
      p[3] = 255;
    }
  };
  if (d.Interlace) {
    // Interlaced rows arrive in four passes: for a height of 10 the order is 0 and 8, then 4, then
    // 2 and 6, then 1, 3, 5, 7 and 9, which places each row once.
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int row = kStart[pass]; row < d.Height; row += kStep[pass]) {
        if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return false;
        putRow(row);
      }
    }
  } else {
    for (int row = 0; row < d.Height; ++row) {
      if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return false;
      putRow(row);
    }
  }
  return true;
}

void clearRect(PixelBuffer& canvas, const GifImageDesc& d) {
  // Only the part of the frame rectangle that lies on the canvas is cleared, to transparent black.
  const int x0 = std::max(0, d.Left), x1 = std::min(canvas.width, d.Left + d.Width);
  const int y0 = std::max(0, d.Top), y1 = std::min(canvas.height, d.Top + d.Height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) std::memset(canvas.at(x, y), 0, 4);
  }
}

}  // namespace

std::optional<GifDecoder::Result> GifDecoder::decode(const Bytes& bytes, uint64_t maxPixels) {
  if (ImageCodec::sniff(bytes) != ImageFormat::Gif) return std::nullopt;
  Reader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, readFromMemory, &error);
  if (!gif) return std::nullopt;
  // Closes the giflib handle on every return path below.
  struct Closer {
    GifFileType* gif;
    ~Closer() {
      int e = 0;
      DGifCloseFile(gif, &e);
    }
  } closer{gif};

  if (gif->SWidth <= 0 || gif->SHeight <= 0 ||
      uint64_t(gif->SWidth) * uint64_t(gif->SHeight) > maxPixels) {
    return std::nullopt;
  }
  Result result;
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  // The screen starts transparent, as the platform shows it (not in the background colour).
  PixelBuffer canvas(result.width, result.height);
  std::optional<GraphicsControlBlock> pending;
  // Every decoded frame holds a whole screen; stop before the frames together pass the limit.
  const uint64_t screenPixels = uint64_t(result.width) * uint64_t(result.height);
  uint64_t decodedPixels = 0;

  bool done = false;
  while (!done) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) break;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        // With a 100 × 100 screen and maxPixels 25000, two frames fit (20000 pixels) but a third
        // would reach 30000. Decoding stops there and later frames are not listed. Frames that
        // fail do not count.
        if (decodedPixels + screenPixels > maxPixels) {
          done = true;
          break;
        }
        // Taken before giflib reads the descriptor, while reader.pos sits just past the separator.
        const std::optional<size_t> end = imageRecordEnd(bytes, reader.pos);
        Frame frame;
        std::optional<GraphicsControlBlock> gcb;
        // The swap empties pending, so a control block applies to this image only, whether or not
        // the image decodes.
        gcb.swap(pending);
        if (gcb) {
          frame.hasGraphicControl = true;
          frame.delayCentiseconds = gcb->DelayTime;
          frame.disposal = gcb->DisposalMode;
          frame.transparentIndex = gcb->TransparentColor;
        }
        // Drawn on a copy, so a failed frame leaves canvas as it was.
        PixelBuffer work = canvas;
        bool ok = DGifGetImageDesc(gif) == GIF_OK;
        if (ok) ok = drawFrame(gif, gcb ? &*gcb : nullptr, work);
        if (ok) {
          decodedPixels += screenPixels;
          // The stored picture includes this frame. Disposal then only sets the canvas the next
          // frame starts from: background clears this frame's rectangle, and previous restores the
          // canvas from before this frame.
          frame.image = work;
          if (frame.disposal == DISPOSE_BACKGROUND) {
            clearRect(work, gif->Image);
          } else if (frame.disposal == DISPOSE_PREVIOUS) {
            work = canvas;
          }
          canvas = std::move(work);
        }
        result.frames.push_back(std::move(frame));
        if (!ok) {
          // Skip what is left of this frame's data and go on with the next record.
          if (!end) {
            done = true;
            break;
          }
          reader.pos = *end;
        }
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
          done = true;
          break;
        }
        bool netscape = false;
        // block[0] is the sub-block length; a graphic control block needs at least four bytes.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
          GraphicsControlBlock g;
          if (DGifExtensionToGCB(block[0], block + 1, &g) == GIF_OK) pending = g;
        } else if (code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                   std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0) {
          netscape = true;
        }
        // Reads every remaining sub-block, so the next record type is read at the right offset.
        while (block) {
          if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
            done = true;
            break;
          }
          if (netscape && block && block[0] >= 3 && block[1] == 1) {
            // The sub-block [length, 1, low, high] holds a little-endian loop count: bytes 5 and 0
            // give 5.
            result.loopCount = block[2] | (block[3] << 8);
            netscape = false;
          }
        }
        break;
      }
      // The trailer and any unknown record type end the walk; the frames gathered so far are still
      // returned.
      case TERMINATE_RECORD_TYPE:
      default:
        done = true;
        break;
    }
  }
  return result;
}

}  // namespace ui
