/*
 * Decodes one picture of an asset's first video track at a requested time and returns it as RGBA.
 * copyImage picks the segment playing at that time, moves the time into the source file, seeks to
 * the keyframe at or before it and decodes forward, keeping the last picture not past the target.
 * That picture is converted to RGBA, optionally turned by the track's preferred transform through
 * transformImage, then scaled down to fit maximumSize. The reported time maps the kept picture's
 * timestamp back onto the track's timeline.
 */
#include "platform/av/image_generator.h"

#include <algorithm>
#include <cmath>

#include "platform/av/media_io.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace av {
namespace {

// Turns an RGBA picture by `t` (nearest neighbour), the result placed at the origin.
RGBAImage transformImage(const RGBAImage& in, const AffineTransform& t) {
  // The four mapped corners give the bounding box, and the box is shifted so its top-left lands at
  // the origin: a quarter turn of a 640 × 480 picture sends its corners to x from −480 to 0 and y
  // from 0 to 640, a 480 × 640 result.
  Point corners[4] = {t.apply(Point{0, 0}), t.apply(Point{static_cast<double>(in.width), 0}),
                      t.apply(Point{0, static_cast<double>(in.height)}),
                      t.apply(Point{static_cast<double>(in.width), static_cast<double>(in.height)})};
  double minX = corners[0].x, minY = corners[0].y, maxX = minX, maxY = minY;
  for (auto& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  RGBAImage out;
  out.width = std::max(1, static_cast<int>(std::lround(maxX - minX)));
  out.height = std::max(1, static_cast<int>(std::lround(maxY - minY)));
  out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  AffineTransform inv = t.inverted();
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // Each output pixel centre, shifted back by the box's minimum, is mapped through the inverse
      // to find its source pixel; pixels whose source falls outside the input stay all zero.
      Point s = inv.apply(Point{x + 0.5 + minX, y + 0.5 + minY});
      int ix = static_cast<int>(std::floor(s.x)), iy = static_cast<int>(std::floor(s.y));
      if (ix < 0 || iy < 0 || ix >= in.width || iy >= in.height) continue;
      std::copy_n(&in.pixels[(static_cast<size_t>(iy) * in.width + ix) * 4], 4, &out.pixels[(static_cast<size_t>(y) * out.width + x) * 4]);
    }
  return out;
}

}  // namespace

std::optional<ImageGenerator::Result> ImageGenerator::copyImage(Time time, core::Error* error) const {
  auto fail = [&](int code, const char* text) -> std::optional<Result> {
    if (error) *error = makeAVError(code, text);
    return std::nullopt;
  };
  if (!asset_) return fail(kAVErrorInvalidSourceMedia, "Cannot Open");
  auto tracks = asset_->tracks(MediaType::Video);
  if (tracks.empty()) return fail(kAVErrorOperationNotSupportedForAsset, "Cannot Open");
  auto track = tracks.front();
  // The picture comes from the segment that plays at `time` (a file's track has one).
  TrackSegment seg;
  bool found = false;
  // The segment containing `time` wins and ends the search; until one is found, the first
  // non-empty segment is held as a fallback for times outside every segment.
  for (auto& s : track->segments())
    if (!s.empty && (s.target.containsTime(time) || !found)) {
      seg = s;
      found = true;
      if (s.target.containsTime(time)) break;
    }
  if (!found || !time.isNumeric()) return fail(kAVErrorInvalidSourceMedia, "Cannot Open");
  // The offset is clamped into the segment: a time before its start reads its start, a time past
  // its end reads its end.
  Time rel = max(Time::zero(), min(time, seg.target.end()) - seg.target.start);
  Time srcTime = seg.source.start + rel;

  core::Error err;
  auto in = detail::openInput(seg.sourcePath, &err);
  if (!in) {
    if (error) *error = err;
    return std::nullopt;
  }
  AVStream* st = in->streams[seg.sourceStreamIndex];
  // Discarding the other streams keeps the demuxer from returning their packets.
  for (unsigned i = 0; i < in->nb_streams; ++i)
    if (static_cast<int>(i) != seg.sourceStreamIndex) in->streams[i]->discard = AVDISCARD_ALL;
  auto dec = detail::openDecoder(st, 1, &err);
  if (!dec) {
    if (error) *error = err;
    return std::nullopt;
  }
  // The source time in stream time-base units, rounded: 2 s at a time base of 1/90000 gives
  // 180000.
  int64_t target = srcTime.multiplyByRatio(st->time_base.den, st->time_base.num).convertScale(1).value();
  av_seek_frame(in.get(), seg.sourceStreamIndex, target, AVSEEK_FLAG_BACKWARD);
  detail::PacketPtr pkt(av_packet_alloc());
  detail::FramePtr frame(av_frame_alloc()), best(av_frame_alloc());
  bool have = false, done = false, flushed = false;
  // Once reading ends, a null packet flushes the decoder and one more pass drains its held
  // pictures before the loop stops.
  while (!done) {
    int rc = flushed ? AVERROR_EOF : av_read_frame(in.get(), pkt.get());
    if (rc < 0) {
      if (flushed) break;
      avcodec_send_packet(dec.get(), nullptr);
      flushed = true;
    } else {
      if (pkt->stream_index == seg.sourceStreamIndex) avcodec_send_packet(dec.get(), pkt.get());
      av_packet_unref(pkt.get());
    }
    while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
      int64_t pts = frame->best_effort_timestamp;
      // The first decoded picture is always kept, so a time before the first picture yields the
      // first picture; later ones replace it only while their timestamp is at or before the
      // target.
      if (!have || pts <= target) {
        av_frame_unref(best.get());
        av_frame_move_ref(best.get(), frame.get());
        have = true;
      } else {
        av_frame_unref(frame.get());
        done = true;
      }
      if (pts > target) done = true;
    }
  }
  if (!have) return fail(kAVErrorFileFailedToParse, "Cannot Decode");

  int w = best->width, h = best->height;
  // Same size in and out: only the pixel format changes.
  SwsContext* sws = sws_getContext(w, h, static_cast<AVPixelFormat>(best->format), w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
  if (!sws) return fail(kAVErrorFileFailedToParse, "Cannot Decode");
  RGBAImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<size_t>(w) * h * 4);
  uint8_t* dst[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
  int stride[4] = {w * 4, 0, 0, 0};
  sws_scale(sws, best->data, best->linesize, 0, h, dst, stride);
  sws_freeContext(sws);

  if (appliesPreferredTrackTransform && !track->preferredTransform().isIdentity())
    image = transformImage(image, track->preferredTransform());
  if (maximumSize.width > 0 && maximumSize.height > 0 &&
      (image.width > maximumSize.width || image.height > maximumSize.height)) {
    // The smaller ratio keeps the aspect: 1920 × 1080 into 640 × 640 gives f = 1/3 and 640 × 360.
    double f = std::min(maximumSize.width / image.width, maximumSize.height / image.height);
    int nw = std::max(1, static_cast<int>(std::lround(image.width * f)));
    int nh = std::max(1, static_cast<int>(std::lround(image.height * f)));
    SwsContext* s2 = sws_getContext(image.width, image.height, AV_PIX_FMT_RGBA, nw, nh, AV_PIX_FMT_RGBA, SWS_AREA, nullptr,
                                    nullptr, nullptr);
    RGBAImage scaled;
    scaled.width = nw;
    scaled.height = nh;
    scaled.pixels.resize(static_cast<size_t>(nw) * nh * 4);
    const uint8_t* sp[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
    int ss[4] = {image.width * 4, 0, 0, 0};
    uint8_t* dp[4] = {scaled.pixels.data(), nullptr, nullptr, nullptr};
    int ds[4] = {nw * 4, 0, 0, 0};
    sws_scale(s2, sp, ss, 0, image.height, dp, ds);
    sws_freeContext(s2);
    image = std::move(scaled);
  }
  Result r;
  r.image = std::move(image);
  // The kept picture's timestamp, turned into seconds, is taken relative to the segment's source
  // start and placed on the track's timeline.
  r.actualTime = seg.target.start + (Time(best->best_effort_timestamp, 1).multiplyByRatio(st->time_base.num, st->time_base.den) - seg.source.start);
  if (r.actualTime < Time::zero()) r.actualTime = Time::zero();
  return r;
}

}  // namespace av
