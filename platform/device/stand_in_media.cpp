/*
 * Generates sample media with FFmpeg's libraries: an MP4 clip of synthetic video (H.264 through
 * libx264 when that encoder exists, else MPEG-4 part 2) with an optional stereo AAC sine tone, and
 * a PNG of a hue gradient returned as bytes. makeSampleVideo keeps the order libavformat needs:
 * allocate the muxer, open the encoders and add their streams, open the file, write the header,
 * feed frames, flush each encoder, write the trailer. encodeAndWrite is the shared step that
 * pushes one frame into an encoder and drains its packets into the file. The unique_ptr deleters
 * free the FFmpeg objects on every return path.
 */
#include "platform/device/stand_in_media.h"

#include <cmath>
#include <memory>

#include "platform/av/media_io.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace device {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Each deleter takes the pointer by value and passes its address, because the FFmpeg free
// functions expect a pointer to the pointer, which they null.
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

std::string avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// Hue to RGB at full saturation: hue in degrees picks one of six 60-degree sectors, and x is the
// component rising or falling within it. Example: hue 90 gives h=1.5 and x=0.5, so sector 1 yields
// r=0.5, g=1, b=0; at v=0.45 that is 57, 114, 0.
void hueToRgb(int hue, double v, uint8_t rgb[3]) {
  double h = std::fmod(hue, 360) / 60.0;
  double x = 1 - std::fabs(std::fmod(h, 2.0) - 1);
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
  }
  rgb[0] = static_cast<uint8_t>(r * v * 255);
  rgb[1] = static_cast<uint8_t>(g * v * 255);
  rgb[2] = static_cast<uint8_t>(b * v * 255);
}

// Sends a frame (or the flush when null) and writes every packet that comes out.
int encodeAndWrite(AVFormatContext* fmt, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int ret = avcodec_send_frame(codec, frame);
  if (ret < 0) return ret;
  PacketPtr pkt(av_packet_alloc());
  while (true) {
    ret = avcodec_receive_packet(codec, pkt.get());
    // EAGAIN means the encoder wants more input and EOF means a flush is fully drained; both end
    // this call as success.
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
    if (ret < 0) return ret;
    // Packets come out stamped in the codec's time base (1/fps or 1/44100), but the muxer may pick
    // its own stream time base while writing the header.
    av_packet_rescale_ts(pkt.get(), codec->time_base, stream->time_base);
    pkt->stream_index = stream->index;
    ret = av_interleaved_write_frame(fmt, pkt.get());
    if (ret < 0) return ret;
  }
}

}  // namespace

bool makeSampleVideo(const std::filesystem::path& file, const SampleVideoOptions& o, std::string& error) {
  // The encoders' statistics lines would land in the middle of the console.
  av::detail::quietLibraryLog();
  AVFormatContext* rawFmt = nullptr;
  int ret = avformat_alloc_output_context2(&rawFmt, nullptr, "mp4", file.c_str());
  if (ret < 0 || !rawFmt) {
    error = "no mp4 muxer: " + avError(ret);
    return false;
  }
  // The file handle is closed only when avio_open got as far as opening it.
  auto closeFmt = [](AVFormatContext* f) {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  };
  std::unique_ptr<AVFormatContext, decltype(closeFmt)> fmt(rawFmt, closeFmt);

  // H.264 where the encoder is there, so a browser plays the clip on the stand-in pages too (none
  // plays MPEG-4 part 2).
  const AVCodec* vcodec = avcodec_find_encoder_by_name("libx264");
  if (!vcodec) vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!vcodec) {
    error = "no video encoder";
    return false;
  }
  CodecPtr video(avcodec_alloc_context3(vcodec));
  // Preset and profile live in the encoder's private options, so they must be set before
  // avcodec_open2.
  if (vcodec->id == AV_CODEC_ID_H264) {
    av_opt_set(video->priv_data, "preset", "veryfast", 0);
    av_opt_set(video->priv_data, "profile", "main", 0);
    // One thread: the clip is tiny, and the encoder's own threads are none of the app's.
    video->thread_count = 1;
  }
  video->width = o.width;
  video->height = o.height;
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  // A time base of 1/fps makes a frame's pts its index; gop_size = fps puts a key frame every
  // second.
  video->time_base = AVRational{1, o.fps};
  video->framerate = AVRational{o.fps, 1};
  video->gop_size = o.fps;
  video->bit_rate = 400000;
  // MP4 wants the codec headers in the stream's extradata rather than repeated in the bitstream.
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((ret = avcodec_open2(video.get(), vcodec, nullptr)) < 0) {
    error = "video encoder: " + avError(ret);
    return false;
  }
  AVStream* vstream = avformat_new_stream(fmt.get(), nullptr);
  vstream->time_base = video->time_base;
  // Parameters are copied after avcodec_open2 so they carry the extradata the encoder produced.
  avcodec_parameters_from_context(vstream->codecpar, video.get());

  CodecPtr audio;
  AVStream* astream = nullptr;
  if (o.audio) {
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!acodec) {
      error = "no AAC encoder";
      return false;
    }
    audio.reset(avcodec_alloc_context3(acodec));
    // Planar float: each channel has its own plane, which is why the samples are written per
    // channel below.
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio->sample_rate = 44100;
    av_channel_layout_default(&audio->ch_layout, 2);
    audio->bit_rate = 64000;
    audio->time_base = AVRational{1, audio->sample_rate};
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((ret = avcodec_open2(audio.get(), acodec, nullptr)) < 0) {
      error = "audio encoder: " + avError(ret);
      return false;
    }
    astream = avformat_new_stream(fmt.get(), nullptr);
    astream->time_base = audio->time_base;
    avcodec_parameters_from_context(astream->codecpar, audio.get());
  }

  if ((ret = avio_open(&fmt->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) {
    error = "cannot write " + file.string() + ": " + avError(ret);
    return false;
  }
  if ((ret = avformat_write_header(fmt.get(), nullptr)) < 0) {
    error = "mp4 header: " + avError(ret);
    return false;
  }

  FramePtr vframe(av_frame_alloc());
  vframe->format = video->pix_fmt;
  vframe->width = video->width;
  vframe->height = video->height;
  av_frame_get_buffer(vframe.get(), 0);

  FramePtr aframe;
  if (audio) {
    aframe.reset(av_frame_alloc());
    aframe->format = audio->sample_fmt;
    // The encoder fixes its samples per frame in avcodec_open2; each audio frame must hold exactly
    // that many.
    aframe->nb_samples = audio->frame_size;
    aframe->sample_rate = audio->sample_rate;
    av_channel_layout_copy(&aframe->ch_layout, &audio->ch_layout);
    av_frame_get_buffer(aframe.get(), 0);
  }

  // For example, 2.5 seconds at 30 fps gives 75 frames.
  const int frames = static_cast<int>(std::lround(o.seconds * o.fps));
  const int64_t samples = audio ? static_cast<int64_t>(o.seconds * audio->sample_rate) : 0;
  int64_t sampleAt = 0;
  for (int i = 0; i < frames; ++i) {
    av_frame_make_writable(vframe.get());
    // A bar that sweeps across a shifting background, so every frame differs.
    int bar = (i * o.width) / std::max(frames, 1);
    for (int y = 0; y < o.height; ++y)
      for (int x = 0; x < o.width; ++x)
        vframe->data[0][y * vframe->linesize[0] + x] =
            static_cast<uint8_t>((x >= bar && x < bar + o.width / 10) ? 235 : 40 + (x + y + i * 3) % 120);
    // In 4:2:0 the U and V planes are half the width and height; U rises from 128 to 188 and V
    // falls from 128 to 66, cycling.
    for (int y = 0; y < o.height / 2; ++y)
      for (int x = 0; x < o.width / 2; ++x) {
        vframe->data[1][y * vframe->linesize[1] + x] = static_cast<uint8_t>(128 + (i * 4) % 64);
        vframe->data[2][y * vframe->linesize[2] + x] = static_cast<uint8_t>(128 - (i * 2) % 64);
      }
    vframe->pts = i;
    if ((ret = encodeAndWrite(fmt.get(), video.get(), vstream, vframe.get())) < 0) break;

    // Keep the audio a little ahead of the picture so the muxer interleaves them.
    double videoEnd = static_cast<double>(i + 1) / o.fps;
    // Audio frames are sent until audio time passes the end of this video frame: at 30 fps, frame
    // 0 ends at 1470 samples, so frames at samples 0 and 1024 go out. Whole frames are written, so
    // the last one may run past the sample count.
    while (audio && sampleAt < samples && static_cast<double>(sampleAt) / audio->sample_rate < videoEnd) {
      av_frame_make_writable(aframe.get());
      for (int s = 0; s < aframe->nb_samples; ++s) {
        // A 440 Hz tone at amplitude 0.2, with phase taken from the absolute sample index so that
        // consecutive frames join without a click.
        float v = static_cast<float>(0.2 * std::sin(2 * kPi * 440.0 * static_cast<double>(sampleAt + s) /
                                                     audio->sample_rate));
        for (int c = 0; c < audio->ch_layout.nb_channels; ++c) reinterpret_cast<float*>(aframe->data[c])[s] = v;
      }
      aframe->pts = sampleAt;
      sampleAt += aframe->nb_samples;
      if ((ret = encodeAndWrite(fmt.get(), audio.get(), astream, aframe.get())) < 0) break;
    }
    // The break above leaves only the audio loop; this check stops the video loop as well.
    if (ret < 0) break;
  }
  // A null frame flushes the frames the encoder still holds (lookahead, reordering); the flush has
  // to come before the trailer.
  if (ret >= 0) ret = encodeAndWrite(fmt.get(), video.get(), vstream, nullptr);
  if (ret >= 0 && audio) ret = encodeAndWrite(fmt.get(), audio.get(), astream, nullptr);
  if (ret < 0) {
    error = "encoding: " + avError(ret);
    return false;
  }
  if ((ret = av_write_trailer(fmt.get())) < 0) {
    error = "mp4 trailer: " + avError(ret);
    return false;
  }
  return true;
}

// Returns the PNG file's bytes, or an empty string for a non-positive size or any encoder failure.
std::string makeSamplePng(int width, int height, int hue) {
  av::detail::quietLibraryLog();
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
  if (!codec || width <= 0 || height <= 0) return {};
  CodecPtr ctx(avcodec_alloc_context3(codec));
  ctx->width = width;
  ctx->height = height;
  ctx->pix_fmt = AV_PIX_FMT_RGB24;
  ctx->time_base = AVRational{1, 1};
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return {};
  FramePtr frame(av_frame_alloc());
  frame->format = ctx->pix_fmt;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return {};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t rgb[3];
      // Brightness starts at 0.45 in the top-left corner and rises towards 0.95 in the
      // bottom-right, since (x+y)/(width+height) stays below 1.
      hueToRgb(hue, 0.45 + 0.5 * (x + y) / (width + height), rgb);
      uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 3;
      p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2];
    }
  frame->pts = 0;
  if (avcodec_send_frame(ctx.get(), frame.get()) < 0) return {};
  // The flush makes the encoder give up its packet; the loop then ends at EAGAIN or EOF.
  avcodec_send_frame(ctx.get(), nullptr);
  PacketPtr pkt(av_packet_alloc());
  std::string out;
  while (avcodec_receive_packet(ctx.get(), pkt.get()) == 0) {
    out.append(reinterpret_cast<const char*>(pkt->data), static_cast<size_t>(pkt->size));
    av_packet_unref(pkt.get());
  }
  return out;
}

}  // namespace device
