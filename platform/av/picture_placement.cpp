/*
 * Draws one decoded YUV 4:2:0 picture into a render frame through an affine transform.
 * PicturePlacer::place sorts the transform into axis-aligned scaling, scaling with a quarter turn,
 * or anything else. The first two are done exactly: orientPlane turns or mirrors, the cached
 * Scaler resizes and blit copies the result into place. Any other transform fills the background
 * and warps each plane with nearest-neighbour sampling. ensurePicture reuses the intermediate
 * frames while their size stays the same, and Scaler rebuilds its swscale context only when the
 * geometry changes.
 */
#include "platform/av/picture_placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace av::detail {
namespace {

// BT.601 limited range, as the encoder is told.
void yuvOf(const Color& c, uint8_t out[3]) {
  // Example: white (1,1,1) gives Y = 16 + 219 = 235, and the Cb and Cr coefficients each sum to
  // zero, so both stay at 128.
  auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  double r = std::clamp(c.red, 0.0, 1.0), g = std::clamp(c.green, 0.0, 1.0), b = std::clamp(c.blue, 0.0, 1.0);
  out[0] = clamp(16 + 65.481 * r + 128.553 * g + 24.966 * b);
  out[1] = clamp(128 - 37.797 * r - 74.203 * g + 112.0 * b);
  out[2] = clamp(128 + 112.0 * r - 93.786 * g - 18.214 * b);
}

// Chroma planes are half size rounded up, so a width of 5 has a chroma width of 3.
int planeW(const AVFrame* f, int p) { return p ? (f->width + 1) / 2 : f->width; }
int planeH(const AVFrame* f, int p) { return p ? (f->height + 1) / 2 : f->height; }

// Nearest-neighbour affine warp of one plane, for transforms that are not quarter turns.
void warpPlane(const uint8_t* src, int sw, int sh, int sstride, uint8_t* dst, int dw, int dh, int dstride,
               const AffineTransform& inv, double scale) {
  // Each destination pixel centre is measured in luma units (scale is 2 for chroma), mapped
  // through the luma-space inverse and divided back. It takes the source pixel containing that
  // point, and points outside the source leave the background.
  for (int y = 0; y < dh; ++y) {
    uint8_t* row = dst + static_cast<ptrdiff_t>(y) * dstride;
    double cy = (y + 0.5) * scale;
    for (int x = 0; x < dw; ++x) {
      double cx = (x + 0.5) * scale;
      double sx = (inv.a * cx + inv.c * cy + inv.tx) / scale;
      double sy = (inv.b * cx + inv.d * cy + inv.ty) / scale;
      int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
      if (ix >= 0 && iy >= 0 && ix < sw && iy < sh) row[x] = src[static_cast<ptrdiff_t>(iy) * sstride + ix];
    }
  }
}

// Exact quarter turn / mirror of one plane: dst(x, y) = src of the mapped position.
void orientPlane(const uint8_t* src, int sstride, int sw, int sh, uint8_t* dst, int dstride, bool transpose,
                 bool flipX, bool flipY) {
  // Transposing swaps width and height.
  int dw = transpose ? sh : sw, dh = transpose ? sw : sh;
  for (int y = 0; y < dh; ++y) {
    uint8_t* row = dst + static_cast<ptrdiff_t>(y) * dstride;
    int oy = flipY ? dh - 1 - y : y;
    if (!transpose) {
      const uint8_t* srow = src + static_cast<ptrdiff_t>(oy) * sstride;
      if (!flipX) {
        std::memcpy(row, srow, dw);
      } else {
        for (int x = 0; x < dw; ++x) row[x] = srow[dw - 1 - x];
      }
    } else {
      // Output row y is source column oy.
      for (int x = 0; x < dw; ++x) {
        int ox = flipX ? dw - 1 - x : x;
        // Output (x, y) reads source row ox, column oy.
        row[x] = src[static_cast<ptrdiff_t>(ox) * sstride + oy];
      }
    }
  }
}

// Copies `src` into `dst` with its top left at (ox, oy) in luma pixels, clipped to `dst`. Chroma
// of an odd offset lands on the nearest chroma pixel.
void blit(const AVFrame* src, AVFrame* dst, int ox, int oy) {
  for (int p = 0; p < 3; ++p) {
    int div = p ? 2 : 1;
    // This is floor division, e.g. ox = -3 gives chroma -2, so negative offsets round left just as
    // positive ones do.
    int px = ox >= 0 ? ox / div : -((-ox + div - 1) / div);
    int py = oy >= 0 ? oy / div : -((-oy + div - 1) / div);
    int sw = planeW(src, p), sh = planeH(src, p), dw = planeW(dst, p), dh = planeH(dst, p);
    // Only the columns that fall inside dst are copied, and a picture fully off to one side is
    // skipped.
    int x0 = std::max(0, -px), x1 = std::min(sw, dw - px);
    if (x1 <= x0) continue;
    for (int y = std::max(0, -py); y < sh && y + py < dh; ++y)
      std::memcpy(dst->data[p] + static_cast<ptrdiff_t>(y + py) * dst->linesize[p] + x0 + px,
                  src->data[p] + static_cast<ptrdiff_t>(y) * src->linesize[p] + x0, x1 - x0);
  }
}

}  // namespace

Scaler::~Scaler() { sws_freeContext(ctx_); }

bool Scaler::scale(const AVFrame* src, AVFrame* dst) {
  // The context is keyed on source width, height and format and on destination width and height.
  if (!ctx_ || src->width != sw_ || src->height != sh_ || src->format != sf_ || dst->width != dw_ || dst->height != dh_) {
    sws_freeContext(ctx_);
    ctx_ = sws_alloc_context();
    sw_ = src->width;
    sh_ = src->height;
    sf_ = src->format;
    dw_ = dst->width;
    dh_ = dst->height;
    av_opt_set_int(ctx_, "srcw", sw_, 0);
    av_opt_set_int(ctx_, "srch", sh_, 0);
    av_opt_set_int(ctx_, "src_format", sf_, 0);
    av_opt_set_int(ctx_, "dstw", dw_, 0);
    av_opt_set_int(ctx_, "dsth", dh_, 0);
    av_opt_set_int(ctx_, "dst_format", dst->format, 0);
    av_opt_set_int(ctx_, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(ctx_, "threads", codecThreads(0), 0);
    // On failure the context is dropped, so the next call tries to build it again.
    if (sws_init_context(ctx_, nullptr, nullptr) < 0) {
      sws_freeContext(ctx_);
      ctx_ = nullptr;
      return false;
    }
  }
  return sws_scale_frame(ctx_, dst, src) >= 0;
}

bool ensurePicture(AVFrame* f, int width, int height) {
  if (f->width != width || f->height != height || f->format != AV_PIX_FMT_YUV420P || !f->data[0]) {
    av_frame_unref(f);
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f, 0) < 0) return false;
  }
  // This copies the data first if the buffer is shared, so writes never reach another frame's
  // pixels.
  return av_frame_make_writable(f) >= 0;
}

bool PicturePlacer::place(const AVFrame* src, AVFrame* dst, const AffineTransform& t, const Color& background) {
  auto fillBackground = [&] {
    uint8_t fill[3];
    yuvOf(background, fill);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < planeH(dst, p); ++y)
        std::memset(dst->data[p] + static_cast<ptrdiff_t>(y) * dst->linesize[p], fill[p], planeW(dst, p));
  };
  // Straight means no rotation or shear. Turned means a pure quarter turn with scaling, where
  // output x comes from source y.
  bool straight = t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0;
  bool turned = t.a == 0 && t.d == 0 && t.b != 0 && t.c != 0;
  if (!straight && !turned) {
    fillBackground();
    AffineTransform inv = t.inverted();
    for (int p = 0; p < 3; ++p)
      warpPlane(src->data[p], planeW(src, p), planeH(src, p), src->linesize[p], dst->data[p], planeW(dst, p),
                planeH(dst, p), dst->linesize[p], inv, p ? 2 : 1);
    return true;
  }
  // Where the picture lands: its size on screen and its top left corner.
  double sx = straight ? t.a : t.c, sy = straight ? t.d : t.b;  // scale along output x and y
  int inW = turned ? src->height : src->width, inH = turned ? src->width : src->height;
  double outW = std::fabs(sx) * inW, outH = std::fabs(sy) * inH;
  // A negative scale draws leftward from tx, e.g. sx = -2, inW = 100 and tx = 300 cover 100..300,
  // so left is 100 and outW is 200.
  double left = std::min(t.tx, t.tx + sx * inW), top = std::min(t.ty, t.ty + sy * inH);
  // A picture under half a pixel, or one refused by pictureSizeAllowed, leaves only the
  // background.
  if (!(outW >= 0.5 && outH >= 0.5) || !pictureSizeAllowed(outW, outH)) {
    fillBackground();
    return true;
  }
  int w = static_cast<int>(std::lround(outW)), h = static_cast<int>(std::lround(outH));
  int x = static_cast<int>(std::lround(left)), y = static_cast<int>(std::lround(top));
  // Only bands the picture leaves uncovered need the background (a crop covers everything).
  if (x > 0 || y > 0 || x + w < dst->width || y + h < dst->height) fillBackground();

  const AVFrame* pic = src;
  // The signs of the scales choose the mirrors, and the turned flag chooses transposition.
  if (turned || sx < 0 || sy < 0) {
    if (!ensurePicture(oriented_.get(), inW, inH)) return false;
    for (int p = 0; p < 3; ++p)
      orientPlane(src->data[p], src->linesize[p], planeW(src, p), planeH(src, p), oriented_->data[p],
                  oriented_->linesize[p], turned, sx < 0, sy < 0);
    pic = oriented_.get();
  }
  if (w != pic->width || h != pic->height) {
    // The scaler runs only when the rounded size differs, and each side is kept at least 1.
    if (!ensurePicture(scaled_.get(), std::max(w, 1), std::max(h, 1)) || !scaler_.scale(pic, scaled_.get())) return false;
    pic = scaled_.get();
  }
  blit(pic, dst, x, y);
  return true;
}

}  // namespace av::detail
