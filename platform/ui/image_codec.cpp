/*
 * Detects PNG, JPEG and GIF by their leading signature bytes, and converts between encoded bytes
 * and RGBA PixelBuffers with libpng and libjpeg. The decoders turn away empty input, and any
 * header whose pixel count exceeds kMaxDecodedPixels, before the pixel buffer is sized. Library
 * failures come back as nullopt. Both libraries report fatal errors by long jumps, so each coder
 * keeps its setjmp where the only live locals are plain values or heap objects that both the jump
 * path and the normal path free. PNG output is appended to a Bytes vector through a write
 * callback; JPEG output lands in a malloc'd buffer from jpeg_mem_dest, which is copied and then
 * freed.
 */
#include "platform/ui/image_codec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <png.h>

namespace ui {

ImageFormat ImageCodec::sniff(const Bytes& b) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // PNG needs all eight signature bytes, so input shorter than eight bytes falls through to the
  // other checks.
  if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return ImageFormat::Png;
  // JPEG starts with the SOI marker FF D8, followed by the FF that opens the next marker.
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::Jpeg;
  if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 ||
                        std::memcmp(b.data(), "GIF89a", 6) == 0)) {
    return ImageFormat::Gif;
  }
  return ImageFormat::Unknown;
}

std::optional<PixelBuffer> ImageCodec::decodePng(const Bytes& bytes) {
  if (bytes.empty()) return std::nullopt;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return std::nullopt;
  }
  // The product is taken in 64 bits so a header such as 65536 × 65536 cannot wrap before it is
  // compared with the limit.
  if (image.width == 0 || image.height == 0 ||
      uint64_t{image.width} * image.height > kMaxDecodedPixels) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Asking for RGBA makes libpng convert palette, grey and 16-bit sources to 8-bit RGBA, four
  // bytes per pixel as PixelBuffer holds them.
  image.format = PNG_FORMAT_RGBA;
  PixelBuffer out(static_cast<int>(image.width), static_cast<int>(image.height));
  // A row stride of 0 lets libpng derive the tightly packed stride from the width and the RGBA
  // format, so rows land back to back in out.rgba.
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

namespace {

// The write callback receives each compressed chunk from libpng; the io pointer is the Bytes
// vector registered with png_set_write_fn.
void appendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// libpng's error handler must not return, so it jumps back to the setjmp in writePng. Warnings are
// dropped.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Writes the picture; false when libpng gave up. Nothing here lives across its long jump but the
// arguments, which it never changes.
bool writePng(png_structp png, png_infop info, const PixelBuffer& pixels, bool opaque, uint8_t* row) {
  // A non-zero return means pngError jumped back from some libpng call below.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  for (int y = 0; y < pixels.height; ++y) {
    const uint8_t* src = pixels.at(0, y);
    if (opaque) {
      // Drops every fourth byte, packing the RGBA source into the width × 3 RGB row that encodePng
      // sized.
      for (int x = 0; x < pixels.width; ++x) std::memcpy(row + static_cast<size_t>(x) * 3, src + x * 4, 3);
      png_write_row(png, row);
    } else {
      // With alpha kept, the source row already matches the RGBA colour type byte for byte and
      // goes out unconverted.
      png_write_row(png, const_cast<png_bytep>(src));
    }
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// One pass with fast deflate and the "up" filter: screen pictures are flat areas and text, where
// this costs a few percent of size and saves most of the time. An opaque picture is written as RGB.
std::optional<Bytes> ImageCodec::encodePng(const PixelBuffer& pixels) {
  if (pixels.empty()) return std::nullopt;
  bool opaque = true;
  // The scan starts at the first alpha byte and stops at the first one under 255; a single pixel
  // with alpha 254 keeps the whole picture RGBA.
  for (size_t i = 3; i < pixels.rgba.size() && opaque; i += 4) opaque = pixels.rgba[i] == 255;
  Bytes out;
  // An eighth of the raw size is only a starting capacity; appendPng grows the vector as needed.
  out.reserve(pixels.rgba.size() / 8);
  std::vector<uint8_t> row(static_cast<size_t>(pixels.width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendPng, nullptr);
  // A null info struct short-circuits the write. writePng is called only after png_set_write_fn
  // has pointed the output at out.
  const bool written = info && writePng(png, info, pixels, opaque, row.data());
  // Runs after both success and failure, so the libpng state is freed before any return from here
  // on.
  png_destroy_write_struct(&png, &info);
  if (!written) return std::nullopt;
  return out;
}

namespace {

// libjpeg reports fatal errors by calling error_exit; jump back instead of exiting.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// error_exit must not return. The err pointer points at mgr, the first member of JpegError, so
// casting it back reaches the jump buffer.
void jpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}

// Warnings and trace messages are discarded.
void jpegSilence(j_common_ptr, int) {}

}  // namespace

std::optional<PixelBuffer> ImageCodec::decodeJpeg(const Bytes& bytes) {
  if (bytes.empty()) return std::nullopt;
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegSilence;
  // Everything the jump can skip past lives outside this frame's automatic objects.
  auto* out = new PixelBuffer();
  std::vector<uint8_t>* row = new std::vector<uint8_t>();
  // Any libjpeg call below that fails lands here. The heap buffers are freed by hand because the
  // jump skips destructors.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    delete out;
    delete row;
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // The header gives the dimensions. The 64-bit check runs before jpeg_start_decompress and before
  // the pixel buffer is sized.
  if (uint64_t{info.image_width} * info.image_height > kMaxDecodedPixels) {
    jpeg_destroy_decompress(&info);
    delete out;
    delete row;
    return std::nullopt;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *out = PixelBuffer(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  // Holds one scanline: output_width × output_components bytes.
  row->resize(static_cast<size_t>(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row->data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < out->width; ++x) {
      uint8_t* p = out->at(x, y);
      const uint8_t* s = row->data() + static_cast<size_t>(x) * info.output_components;
      p[0] = s[0];
      // Output with fewer than three components is spread to grey by copying its single sample
      // into all three channels.
      p[1] = info.output_components >= 3 ? s[1] : s[0];
      p[2] = info.output_components >= 3 ? s[2] : s[0];
      // JPEG has no alpha, so every decoded pixel is opaque.
      p[3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // The pixels are moved out before the heap holder is deleted.
  PixelBuffer result = std::move(*out);
  delete out;
  delete row;
  return result;
}

std::optional<Bytes> ImageCodec::encodeJpeg(const PixelBuffer& pixels, double quality) {
  if (pixels.empty()) return std::nullopt;
  // NaN is read as 0, which the clamp below then raises to quality 1.
  if (std::isnan(quality)) quality = 0;
  // volatile: it lives across the setjmp below.
  volatile const int q = std::clamp(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)), 1, 100);
  jpeg_compress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegSilence;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // On the heap for the same reason as in decodeJpeg: the long jump would skip a local vector's
  // destructor.
  std::vector<uint8_t>* row = new std::vector<uint8_t>(static_cast<size_t>(pixels.width) * 3);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    // The buffer may still be null or only partly written by libjpeg; free on null does nothing.
    std::free(buffer);
    delete row;
    return std::nullopt;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(pixels.width);
  info.image_height = static_cast<JDIMENSION>(pixels.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // TRUE limits the quantisation tables to baseline-compatible values.
  jpeg_set_quality(&info, q, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < pixels.width; ++x) {
      const uint8_t* p = pixels.at(x, y);
      // Premultiplies over black with integer division: (200, 100, 50, alpha 128) becomes 100, 50,
      // 25.
      for (int c = 0; c < 3; ++c) (*row)[static_cast<size_t>(x) * 3 + c] = static_cast<uint8_t>(p[c] * p[3] / 255);
    }
    JSAMPROW rows[1] = {row->data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // jpeg_finish_compress has flushed the last bytes and set size, so the copy is taken before the
  // compressor and its buffer are released.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  delete row;
  return out;
}

}  // namespace ui
