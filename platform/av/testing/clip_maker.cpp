/*
 * Builds small test clips with the FFmpeg libraries and reads them back. makeClip encodes drawn
 * pictures with libx264 and, when asked, a stereo AAC tone into an mp4 or mov. It feeds sound up
 * to each picture's time so both streams reach the muxer interleaved, then flushes both encoders
 * and writes the trailer. drawPicture paints each frame number as eight bars, and readFrameIndex
 * reads them again. inspectClip decodes every packet of a file, reads the number and the
 * bottom-left marker from each picture and a pitch from the first audio channel, and reports them
 * in timestamp order.
 */
#include "platform/av/testing/clip_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/av/media_io.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace testing {
namespace {

core::Error clipError(const std::string& what) { return core::Error{"ClipMaker", 1, what}; }

// Paints picture `index` into a YUV420P frame. The top two thirds hold eight equal bars: bar b is
// 235 when bit b of index is set and 16 otherwise, so index 5 lights bars 0 and 2 from the left.
// The bottom third is 200 on its left half and 50 on its right. Only bits 0 to 7 are drawn, so
// index 256 looks like index 0.
void drawPicture(AVFrame* f, int index, bool texture) {
  int w = f->width, h = f->height;
  int barsBottom = h * 2 / 3;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
    if (y < barsBottom) {
      for (int b = 0; b < 8; ++b) {
        int x0 = w * b / 8, x1 = w * (b + 1) / 8;
        std::memset(row + x0, (index >> b) & 1 ? 235 : 16, x1 - x0);
      }
    } else {
      std::memset(row, 200, w / 2);
      std::memset(row + w / 2, 50, w - w / 2);
    }
    // With texture, rows h/6 + 1 up to two thirds minus h/6 are overwritten; at h = 48 that is
    // rows 9 to 23. Each pixel stays on its bar's side, 180 to 229 for a set bit and 40 to 89
    // otherwise, so the 110 threshold in readFrameIndex still tells them apart.
    if (texture && y > h / 6 && y < barsBottom - h / 6) {
      // A noisy band that moves, inside the bars, so they still read back.
      for (int x = 0; x < w; ++x) {
        uint32_t v = static_cast<uint32_t>(x + index * 7) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
        int bar = (index >> (x * 8 / w)) & 1;
        row[x] = static_cast<uint8_t>((bar ? 180 : 40) + static_cast<int>((v >> 24) % 50));
      }
    }
  }
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < (h + 1) / 2; ++y) std::memset(f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p], 128, (w + 1) / 2);
}

}  // namespace

// Averages the inner part of each bar, leaving out width/32 columns at each side and height/12
// rows at the top and bottom of the bar area, and sets the bit when the mean is above 110. At 64 ×
// 48, bar 0 is sampled over columns 2 to 5 and rows 4 to 27. The max() keeps at least one column
// for very narrow pictures.
int readFrameIndex(const unsigned char* luma, int width, int height, int stride) {
  int index = 0;
  int y0 = height / 12, y1 = height * 2 / 3 - height / 12;
  for (int b = 0; b < 8; ++b) {
    int cx0 = width * b / 8 + width / 32, cx1 = width * (b + 1) / 8 - width / 32;
    long sum = 0, n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = cx0; x < std::max(cx0 + 1, cx1); ++x) {
        sum += luma[static_cast<ptrdiff_t>(y) * stride + x];
        ++n;
      }
    if (n && sum / n > 110) index |= 1 << b;
  }
  return index;
}

std::optional<core::Error> makeClip(const std::filesystem::path& path, const ClipSpec& spec) {
  av::detail::quietLibraryLog();
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, spec.container.c_str(), nullptr) < 0) return clipError("muxer");
  // Closes the output file only if avio_open2 got that far, then frees the context, so every early
  // return below releases both.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> ocHolder(oc, [](AVFormatContext* c) {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  });
  std::string url = "file:" + path.string();
  const AVCodec* vcodec = avcodec_find_encoder_by_name("libx264");
  if (!vcodec) return clipError("libx264");
  av::detail::CodecPtr venc(avcodec_alloc_context3(vcodec));
  venc->width = spec.width;
  venc->height = spec.height;
  venc->pix_fmt = AV_PIX_FMT_YUV420P;
  venc->time_base = AVRational{1, spec.fps};
  venc->framerate = AVRational{spec.fps, 1};
  // A gop of 0 means one key frame a second: every tenth picture at 10 fps.
  venc->gop_size = spec.gop > 0 ? spec.gop : spec.fps;
  venc->max_b_frames = 2;
  venc->thread_count = av::detail::codecThreads(0);
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(venc->priv_data, "preset", spec.x264Preset, 0);
  av_opt_set(venc->priv_data, "crf", "20", 0);
  if (avcodec_open2(venc.get(), vcodec, nullptr) < 0) return clipError("open video encoder");
  AVStream* vs = avformat_new_stream(oc, nullptr);
  avcodec_parameters_from_context(vs->codecpar, venc.get());
  vs->time_base = venc->time_base;
  vs->avg_frame_rate = venc->framerate;
  av::detail::setDisplayMatrix(vs, spec.transform);

  av::detail::CodecPtr aenc;
  AVStream* as = nullptr;
  if (spec.audio) {
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    aenc.reset(avcodec_alloc_context3(acodec));
    aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aenc->sample_rate = spec.audioSampleRate;
    av_channel_layout_default(&aenc->ch_layout, 2);
    aenc->bit_rate = 96000;
    aenc->time_base = AVRational{1, spec.audioSampleRate};
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(aenc.get(), acodec, nullptr) < 0) return clipError("open audio encoder");
    as = avformat_new_stream(oc, nullptr);
    avcodec_parameters_from_context(as->codecpar, aenc.get());
    as->time_base = aenc->time_base;
  }
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  int rc = avio_open2(&oc->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &opts);
  av_dict_free(&opts);
  if (rc < 0) return clipError("open output");
  oc->protocol_whitelist = av_strdup("file");
  oc->url = av_strdup(url.c_str());
  AVDictionary* mo = nullptr;
  // faststart makes the mp4/mov muxer move the moov box in front of mdat when the trailer is
  // written.
  if (spec.faststart) av_dict_set(&mo, "movflags", "+faststart", 0);
  rc = avformat_write_header(oc, &mo);
  av_dict_free(&mo);
  if (rc < 0) return clipError("header");

  av::detail::PacketPtr pkt(av_packet_alloc());
  // Pulls every packet the encoder has ready and rescales it from the encoder's time base to the
  // stream's, which avformat_write_header may have changed. It then hands the packet to the
  // interleaving writer.
  auto drain = [&](AVCodecContext* enc, AVStream* st) {
    while (avcodec_receive_packet(enc, pkt.get()) >= 0) {
      pkt->stream_index = st->index;
      av_packet_rescale_ts(pkt.get(), enc->time_base, st->time_base);
      av_interleaved_write_frame(oc, pkt.get());
    }
  };
  // The picture count rounds seconds × fps: 1.0 s at 10 fps gives 10, and 0.25 s gives 3, because
  // lround rounds 2.5 away from zero.
  int frames = static_cast<int>(std::lround(spec.seconds * spec.fps));
  av::detail::FramePtr vf(av_frame_alloc());
  vf->format = AV_PIX_FMT_YUV420P;
  vf->width = spec.width;
  vf->height = spec.height;
  av_frame_get_buffer(vf.get(), 0);
  av::detail::FramePtr af;
  int64_t audioTotal = static_cast<int64_t>(std::llround((spec.seconds + spec.audioExtraSeconds) * spec.audioSampleRate));
  int64_t audioDone = 0;
  if (aenc) {
    af.reset(av_frame_alloc());
    af->format = AV_SAMPLE_FMT_FLTP;
    af->sample_rate = spec.audioSampleRate;
    av_channel_layout_default(&af->ch_layout, 2);
    af->nb_samples = aenc->frame_size;
    av_frame_get_buffer(af.get(), 0);
  }
  // Before picture i, tone frames are sent while fewer than (i + 1) × rate / fps samples are done.
  // At 44100 Hz and 10 fps with 1024-sample frames, five frames (5120 samples) go before picture
  // 0, since four make only 4096 of the 4410 needed.
  for (int i = 0; i < frames; ++i) {
    // Sound up to this picture's time, so the two streams interleave.
    while (aenc && audioDone < std::min(audioTotal, static_cast<int64_t>((i + 1.0) * spec.audioSampleRate / spec.fps))) {
      av_frame_make_writable(af.get());
      int n = static_cast<int>(std::min<int64_t>(aenc->frame_size, audioTotal - audioDone));
      af->nb_samples = n;
      for (int c = 0; c < 2; ++c) {
        auto* d = reinterpret_cast<float*>(af->data[c]);
        // A 440 Hz sine at 0.3 amplitude, phased by the absolute sample number so it stays
        // continuous across frames. Both channels get the same samples.
        for (int k = 0; k < n; ++k) d[k] = 0.3f * std::sin(2 * M_PI * 440.0 * static_cast<double>(audioDone + k) / spec.audioSampleRate);
      }
      af->pts = audioDone;
      audioDone += n;
      avcodec_send_frame(aenc.get(), af.get());
      drain(aenc.get(), as);
    }
    av_frame_make_writable(vf.get());
    drawPicture(vf.get(), i, spec.texture);
    vf->pts = i;
    avcodec_send_frame(venc.get(), vf.get());
    drain(venc.get(), vs);
  }
  while (aenc && audioDone < audioTotal) {
    av_frame_make_writable(af.get());
    int n = static_cast<int>(std::min<int64_t>(aenc->frame_size, audioTotal - audioDone));
    af->nb_samples = n;
    for (int c = 0; c < 2; ++c) std::memset(af->data[c], 0, n * sizeof(float));
    af->pts = audioDone;
    audioDone += n;
    avcodec_send_frame(aenc.get(), af.get());
    drain(aenc.get(), as);
  }
  // A null frame puts each encoder into draining, so the pictures and sound it holds back come out
  // before the trailer.
  avcodec_send_frame(venc.get(), nullptr);
  drain(venc.get(), vs);
  if (aenc) {
    avcodec_send_frame(aenc.get(), nullptr);
    drain(aenc.get(), as);
  }
  if (av_write_trailer(oc) < 0) return clipError("trailer");
  return std::nullopt;
}

std::optional<ClipInfo> inspectClip(const std::filesystem::path& path) {
  core::Error err;
  auto in = av::detail::openInput(path, &err);
  if (!in) return std::nullopt;
  ClipInfo info;
  info.duration = in->duration > 0 ? static_cast<double>(in->duration) / AV_TIME_BASE : 0;
  int vi = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  int ai = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  av::detail::CodecPtr dec;
  if (vi >= 0) {
    AVStream* st = in->streams[vi];
    info.hasVideo = true;
    info.width = st->codecpar->width;
    info.height = st->codecpar->height;
    info.transform = av::detail::displayMatrixTransform(st);
    if (st->duration > 0) info.videoDuration = st->duration * av_q2d(st->time_base);
    dec = av::detail::openDecoder(st, 1, &err);
  }
  av::detail::CodecPtr adec;
  if (ai >= 0) {
    AVStream* st = in->streams[ai];
    info.hasAudio = true;
    if (st->duration > 0) info.audioDuration = st->duration * av_q2d(st->time_base);
    adec = av::detail::openDecoder(st, 1, &err);
  }
  // The first channel's samples, for the pitch.
  std::vector<float> sound;
  av::detail::FramePtr af(av_frame_alloc());
  // Keeps the first channel only. Planar float reads plane 0 sample by sample; packed float steps
  // over the other channels. Other sample formats add no samples but still set the sample rate.
  auto receiveSound = [&] {
    while (adec && avcodec_receive_frame(adec.get(), af.get()) >= 0) {
      if (af->format == AV_SAMPLE_FMT_FLTP || af->format == AV_SAMPLE_FMT_FLT) {
        const auto* d = reinterpret_cast<const float*>(af->extended_data[0]);
        int step = af->format == AV_SAMPLE_FMT_FLT ? af->ch_layout.nb_channels : 1;
        for (int k = 0; k < af->nb_samples; ++k) sound.push_back(d[k * step]);
      }
      info.audioSampleRate = af->sample_rate;
      av_frame_unref(af.get());
    }
  };
  av::detail::PacketPtr pkt(av_packet_alloc());
  av::detail::FramePtr f(av_frame_alloc());
  std::vector<std::pair<int64_t, std::pair<int, bool>>> seen;
  auto receive = [&] {
    while (dec && avcodec_receive_frame(dec.get(), f.get()) >= 0) {
      int idx = readFrameIndex(f->data[0], f->width, f->height, f->linesize[0]);
      // Bottom-left marker: bright (200) where a stored picture has it.
      int y = f->height * 5 / 6, x = f->width / 4;
      // Samples one pixel five sixths down and a quarter across, inside the half that drawPicture
      // fills with 200. 125 lies between the 200 and 50 written there, so a left-right mirrored
      // picture reads false.
      bool marker = f->data[0][static_cast<ptrdiff_t>(y) * f->linesize[0] + x] > 125;
      seen.push_back({f->best_effort_timestamp, {idx, marker}});
      ++info.videoFrames;
      av_frame_unref(f.get());
    }
  };
  while (av_read_frame(in.get(), pkt.get()) >= 0) {
    if (dec && pkt->stream_index == vi) {
      avcodec_send_packet(dec.get(), pkt.get());
      receive();
    }
    if (adec && pkt->stream_index == ai) {
      avcodec_send_packet(adec.get(), pkt.get());
      receiveSound();
    }
    av_packet_unref(pkt.get());
  }
  if (dec) {
    avcodec_send_packet(dec.get(), nullptr);
    receive();
  }
  if (adec) {
    avcodec_send_packet(adec.get(), nullptr);
    receiveSound();
  }
  // Pitch from the rising zero crossings of the middle 80 %, away from the codec's edges.
  if (sound.size() > 100 && info.audioSampleRate > 0) {
    // At 44100 Hz with 100000 samples, the window is samples 10000 to 89999. A 440 Hz tone crosses
    // upward about 798 times in those 80000 samples, and 798 × 44100 / 80000 gives about 440 Hz.
    size_t from = sound.size() / 10, to = sound.size() - sound.size() / 10;
    int rising = 0;
    for (size_t k = from + 1; k < to; ++k)
      if (sound[k - 1] < 0 && sound[k] >= 0) ++rising;
    info.audioPitchHz = rising * static_cast<double>(info.audioSampleRate) / static_cast<double>(to - from);
  }
  // Sorting on timestamps puts both vectors in presentation order; the stable sort keeps pictures
  // with equal timestamps in the order they were decoded.
  std::stable_sort(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& s : seen) {
    info.frameIndices.push_back(s.second.first);
    info.markerBottomLeft.push_back(s.second.second);
  }
  return info;
}

}  // namespace testing
