#include "platform/av/export_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/av/media_io.h"
#include "platform/core/shutdown.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavfilter/avfilter.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace av::detail {
namespace {

thread_local ExportStats* tStats = nullptr;

Time tbTime(int64_t v, AVRational tb) {
  if (tb.num == 1 && tb.den > 0) return Time(v, tb.den);
  return Time(v, 1).multiplyByRatio(tb.num, tb.den);
}

int64_t toTb(Time t, AVRational tb) {
  // t × den / num, rounded.
  return Time(t.value(), t.timescale()).multiplyByRatio(tb.den, tb.num).convertScale(1).value();
}

Time scaleTime(Time x, Time num, Time den) {
  int32_t s = std::max(num.timescale(), den.timescale());
  int64_t n = num.convertScale(s).value(), d = den.convertScale(s).value();
  if (d == 0) return x;
  return x.multiplyByRatio(n, d);
}

Time mapToSource(const TrackSegment& seg, Time t) {
  return seg.source.start + scaleTime(t - seg.target.start, seg.source.duration, seg.target.duration);
}

// Keeps the part of each segment inside `range` and moves it to start at zero.
std::vector<TrackSegment> clipSegments(const std::vector<TrackSegment>& segs, const TimeRange& range) {
  if (!range.isValid() || range.duration == Time::zero()) return segs;
  std::vector<TrackSegment> out;
  for (const auto& s : segs) {
    TimeRange o = s.target.intersection(range);
    if (o.isEmpty()) continue;
    TrackSegment c = s;
    if (!s.empty) c.source = TimeRange::fromStartEnd(mapToSource(s, o.start), mapToSource(s, o.end()));
    c.target = TimeRange(o.start - range.start, o.duration);
    out.push_back(c);
  }
  return out;
}

Time segmentsEnd(const std::vector<TrackSegment>& segs) {
  Time e = Time::zero();
  for (auto& s : segs)
    if (!s.empty) e = max(e, s.target.end());
  return e;
}

core::Error failure(int code, std::string text) { return makeAVError(code, std::move(text)); }

// ---------------------------------------------------------------------------------------------
// Video sources: the packet index of one stream, read once, and a decoder positioned by GOP.

struct PacketInfo {
  int64_t pts, dts;
  bool key;
  int gop;
};

struct VideoSource {
  std::filesystem::path path;
  int streamIndex = -1;
  InputPtr in;
  CodecPtr dec;
  AVStream* st = nullptr;
  std::vector<PacketInfo> pkts;         // decode order
  std::vector<int64_t> framePts;        // presentation order
  std::vector<size_t> gopStart;         // packet index of each GOP's key frame
  std::vector<std::vector<int64_t>> gopFrames;
  std::unordered_map<int64_t, int> gopOfPts;
  std::unordered_map<int64_t, size_t> packetOfPts;
  size_t next = 0;          // next packet to feed
  size_t lastDrain = 0;     // `next` when the decoder was last emptied
  bool positioned = false;  // decoder and demuxer continue at `next`
  bool drained = false;
};

bool scanSource(VideoSource& s, int threads, core::Error* err) {
  s.in = openInput(s.path, err);
  if (!s.in) return false;
  if (s.streamIndex < 0 || s.streamIndex >= static_cast<int>(s.in->nb_streams)) {
    *err = failure(kAVErrorInvalidSourceMedia, "Cannot Open");
    return false;
  }
  s.st = s.in->streams[s.streamIndex];
  int indexed = avformat_index_get_entries_count(s.st);
  for (unsigned i = 0; i < s.in->nb_streams; ++i)
    if (static_cast<int>(i) != s.streamIndex) s.in->streams[i]->discard = AVDISCARD_ALL;
  PacketPtr pkt(av_packet_alloc());
  int gop = -1;
  for (;;) {
    int rc = av_read_frame(s.in.get(), pkt.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) {
      *err = failure(kAVErrorFileFailedToParse, "The file is damaged");
      return false;
    }
    if (pkt->stream_index == s.streamIndex) {
      bool key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
      if (key || gop < 0) {
        ++gop;
        s.gopStart.push_back(s.pkts.size());
        s.gopFrames.emplace_back();
      }
      int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      s.pkts.push_back({pts, pkt->dts, key, gop});
      s.gopFrames.back().push_back(pts);
      s.framePts.push_back(pts);
      s.gopOfPts[pts] = gop;
      s.packetOfPts[pts] = s.pkts.size() - 1;
    }
    av_packet_unref(pkt.get());
  }
  // A file cut short still has its index; missing samples mean damage, not a shorter clip.
  if (s.pkts.empty() || static_cast<int>(s.pkts.size()) < indexed) {
    *err = failure(kAVErrorFileFailedToParse, "The file is damaged");
    return false;
  }
  std::sort(s.framePts.begin(), s.framePts.end());
  s.framePts.erase(std::unique(s.framePts.begin(), s.framePts.end()), s.framePts.end());
  for (unsigned i = 0; i < s.in->nb_streams; ++i) s.in->streams[i]->discard = AVDISCARD_DEFAULT;
  for (unsigned i = 0; i < s.in->nb_streams; ++i)
    if (static_cast<int>(i) != s.streamIndex) s.in->streams[i]->discard = AVDISCARD_ALL;
  s.dec = openDecoder(s.st, threads, err);
  return s.dec != nullptr;
}

// Frames the plan needs, counted, and the decoded ones held until their last use.
class FrameStore {
 public:
  using Key = std::pair<int, int64_t>;
  void need(Key k) { ++refs_[k]; }
  bool needed(Key k) const {
    auto it = refs_.find(k);
    return it != refs_.end() && it->second > 0;
  }
  AVFrame* held(Key k) {
    auto it = held_.find(k);
    return it == held_.end() ? nullptr : it->second.get();
  }
  void hold(Key k, const AVFrame* f) {
    if (!needed(k) || held_.count(k)) return;
    held_[k] = FramePtr(av_frame_clone(f));
    if (tStats) tStats->peakHeldFrames = std::max(tStats->peakHeldFrames, held_.size());
  }
  void release(Key k) {
    auto it = refs_.find(k);
    if (it == refs_.end()) return;
    if (--it->second <= 0) {
      refs_.erase(it);
      held_.erase(k);
    }
  }

 private:
  std::map<Key, int> refs_;
  std::map<Key, FramePtr> held_;
};

class VideoDecoder {
 public:
  VideoDecoder(std::vector<VideoSource>& sources, FrameStore& store) : sources_(sources), store_(store) {}

  // The decoded picture for (source, pts), or nullptr when it cannot be decoded.
  AVFrame* fetch(int si, int64_t pts) {
    FrameStore::Key key{si, pts};
    VideoSource& s = sources_[si];
    auto g = s.gopOfPts.find(pts);
    if (g == s.gopOfPts.end()) return nullptr;
    int gop = g->second;
    bool sought = false;
    size_t packet = s.packetOfPts[pts];
    while (!store_.held(key)) {
      size_t prevFirst = gop > 0 ? s.gopStart[gop - 1] : 0;
      // Fed and not yet out: keep feeding. Not fed yet but close: decode on to it. Otherwise (it
      // was dropped, or is far away) position the decoder at its group of pictures.
      bool inFlight = s.positioned && packet >= s.lastDrain && packet < s.next;
      bool comingUp = s.positioned && packet >= s.next && s.next >= prevFirst;
      if (!inFlight && !comingUp) {
        if (sought) return nullptr;  // decoded the whole GOP and the picture never came
        if (!seekToGop(s, gop)) return nullptr;
        sought = true;
      }
      if (!feedOne(si, s)) return nullptr;
    }
    return store_.held(key);
  }

 private:
  bool seekToGop(VideoSource& s, int gop) {
    const PacketInfo& k = s.pkts[s.gopStart[gop]];
    if (tStats) ++tStats->gopDecodes;
    avcodec_flush_buffers(s.dec.get());
    if (av_seek_frame(s.in.get(), s.streamIndex, k.dts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    s.next = s.gopStart[gop];
    s.lastDrain = s.next;
    s.positioned = true;
    s.drained = false;
    skipTo_ = k.dts;
    return true;
  }

  bool readPacket(VideoSource& s, AVPacket* pkt) {
    for (;;) {
      int rc = av_read_frame(s.in.get(), pkt);
      if (rc < 0) return false;
      if (pkt->stream_index == s.streamIndex) {
        if (skipTo_ != AV_NOPTS_VALUE) {
          if (pkt->dts < skipTo_) {
            av_packet_unref(pkt);
            continue;
          }
          skipTo_ = AV_NOPTS_VALUE;
        }
        return true;
      }
      av_packet_unref(pkt);
    }
  }

  void receive(int si, VideoSource& s) {
    for (;;) {
      int rc = avcodec_receive_frame(s.dec.get(), frame_.get());
      if (rc < 0) return;
      int64_t pts = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
      if (tStats) ++tStats->decodedFrames;
      store_.hold({si, pts}, frame_.get());
      av_frame_unref(frame_.get());
    }
  }

  void drain(int si, VideoSource& s) {
    avcodec_send_packet(s.dec.get(), nullptr);
    receive(si, s);
    avcodec_flush_buffers(s.dec.get());
    s.drained = true;
    s.lastDrain = s.next;
  }

  // Feeds the next packet; at a GOP's end drains unless the next GOP is wanted soon.
  bool feedOne(int si, VideoSource& s) {
    if (s.next >= s.pkts.size()) {
      if (s.drained) return false;
      drain(si, s);
      return true;
    }
    if (!readPacket(s, pkt_.get())) {
      s.next = s.pkts.size();
      drain(si, s);
      return true;
    }
    s.drained = false;
    int rc = avcodec_send_packet(s.dec.get(), pkt_.get());
    av_packet_unref(pkt_.get());
    if (rc < 0 && rc != AVERROR_INVALIDDATA && rc != AVERROR(EAGAIN)) return false;
    receive(si, s);
    int gop = s.pkts[s.next].gop;
    ++s.next;
    bool gopDone = s.next == s.pkts.size() || s.pkts[s.next].gop != gop;
    if (gopDone) {
      bool nextWanted = false;
      if (gop + 1 < static_cast<int>(s.gopFrames.size()))
        for (int64_t p : s.gopFrames[gop + 1])
          if (store_.needed({si, p})) {
            nextWanted = true;
            break;
          }
      if (!nextWanted) drain(si, s);
    }
    return true;
  }

  std::vector<VideoSource>& sources_;
  FrameStore& store_;
  PacketPtr pkt_{av_packet_alloc()};
  FramePtr frame_{av_frame_alloc()};
  int64_t skipTo_ = AV_NOPTS_VALUE;
};

struct OutFrame {
  int source;
  int64_t pts;  // source presentation time stamp
  Time t;
  Time duration;
  AffineTransform transform;
};

// ---------------------------------------------------------------------------------------------
// Picture placement: nearest-neighbour affine warp of one plane into a cleared canvas.

void warpPlane(const uint8_t* src, int sw, int sh, int sstride, uint8_t* dst, int dw, int dh, int dstride,
               const AffineTransform& inv, double scale) {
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

void placePicture(const AVFrame* src, AVFrame* dst, const AffineTransform& t) {
  static const uint8_t kBlack[3] = {16, 128, 128};
  for (int p = 0; p < 3; ++p) {
    int dh = p ? (dst->height + 1) / 2 : dst->height;
    int dw = p ? (dst->width + 1) / 2 : dst->width;
    for (int y = 0; y < dh; ++y) std::memset(dst->data[p] + static_cast<ptrdiff_t>(y) * dst->linesize[p], kBlack[p], dw);
  }
  bool translationOnly = t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == std::floor(t.tx) &&
                         t.ty == std::floor(t.ty) && static_cast<int64_t>(t.tx) % 2 == 0 && static_cast<int64_t>(t.ty) % 2 == 0;
  for (int p = 0; p < 3; ++p) {
    int div = p ? 2 : 1;
    int sw = p ? (src->width + 1) / 2 : src->width, sh = p ? (src->height + 1) / 2 : src->height;
    int dw = p ? (dst->width + 1) / 2 : dst->width, dh = p ? (dst->height + 1) / 2 : dst->height;
    if (translationOnly) {
      int ox = static_cast<int>(t.tx) / div, oy = static_cast<int>(t.ty) / div;
      for (int y = 0; y < sh; ++y) {
        int dy = y + oy;
        if (dy < 0 || dy >= dh) continue;
        int x0 = std::max(0, -ox), x1 = std::min(sw, dw - ox);
        if (x1 <= x0) continue;
        std::memcpy(dst->data[p] + static_cast<ptrdiff_t>(dy) * dst->linesize[p] + x0 + ox,
                    src->data[p] + static_cast<ptrdiff_t>(y) * src->linesize[p] + x0, x1 - x0);
      }
    } else {
      warpPlane(src->data[p], sw, sh, src->linesize[p], dst->data[p], dw, dh, dst->linesize[p], t.inverted(), div);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Output file.

class Muxer {
 public:
  ~Muxer() {
    if (oc_) {
      if (oc_->pb) avio_closep(&oc_->pb);
      avformat_free_context(oc_);
    }
  }
  bool open(const ExportJob& job, core::Error* err) {
    quietLibraryLog();
    if (avformat_alloc_output_context2(&oc_, nullptr, job.muxer.c_str(), nullptr) < 0 || !oc_) {
      *err = failure(kAVErrorExportFailed, "The operation could not be completed");
      return false;
    }
    url_ = "file:" + job.output.string();
    limit_ = job.fileLengthLimit;
    faststart_ = job.faststart;
    oc_->url = av_strdup(url_.c_str());
    oc_->protocol_whitelist = av_strdup("file");
    return true;
  }
  AVFormatContext* ctx() { return oc_; }
  bool globalHeader() const { return oc_->oformat->flags & AVFMT_GLOBALHEADER; }
  bool start(core::Error* err) {
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    int rc = avio_open2(&oc_->pb, url_.c_str(), AVIO_FLAG_WRITE, nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
      *err = failure(kAVErrorExportFailed, "Cannot Save");
      return false;
    }
    AVDictionary* mo = nullptr;
    if (faststart_) av_dict_set(&mo, "movflags", "+faststart", 0);
    rc = avformat_write_header(oc_, &mo);
    av_dict_free(&mo);
    if (rc < 0) {
      *err = failure(kAVErrorExportFailed, "Cannot Save");
      return false;
    }
    avio_flush(oc_->pb);
    header_ = avio_tell(oc_->pb);
    return true;
  }
  // Writes a packet unless it would take the file past its length limit. False once full.
  bool write(AVPacket* pkt) {
    if (full_) return false;
    if (limit_ > 0) {
      // The index written at the end needs room too: about 24 bytes a sample plus a fixed part.
      int64_t estimate = header_ + bytes_ + pkt->size + 24 * (count_ + 1) + 8192;
      if (estimate > limit_) {
        full_ = true;
        return false;
      }
    }
    bytes_ += pkt->size;
    ++count_;
    int rc = av_interleaved_write_frame(oc_, pkt);
    if (rc < 0) writeError_ = rc;
    return true;
  }
  bool full() const { return full_; }
  bool finish(core::Error* err) {
    int rc = av_write_trailer(oc_);
    if (rc < 0 || writeError_ < 0) {
      *err = failure(kAVErrorDiskFull, "Cannot Save");
      return false;
    }
    return true;
  }

 private:
  AVFormatContext* oc_ = nullptr;
  std::string url_;
  int64_t limit_ = 0;
  bool faststart_ = false;
  int64_t header_ = 0, bytes_ = 0, count_ = 0;
  bool full_ = false;
  int writeError_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Audio: segments decoded in target order, resampled, time-stretched, gaps filled with silence.

class AudioPipeline {
 public:
  AudioPipeline(std::vector<TrackSegment> segs, Muxer& mux, int threads) : segs_(std::move(segs)), mux_(mux), threads_(threads) {}
  ~AudioPipeline() {
    closeSegment();
    if (fifo_) av_audio_fifo_free(fifo_);
  }

  bool open(int bitRate, core::Error* err) {
    // The output follows the first source: its rate when the encoder takes it, one or two channels.
    for (auto& s : segs_) {
      if (s.empty) continue;
      core::Error e;
      auto in = openInput(s.sourcePath, &e);
      if (!in || s.sourceStreamIndex >= static_cast<int>(in->nb_streams)) {
        *err = e;
        return false;
      }
      AVCodecParameters* cp = in->streams[s.sourceStreamIndex]->codecpar;
      rate_ = cp->sample_rate > 0 ? cp->sample_rate : 44100;
      channels_ = cp->ch_layout.nb_channels >= 2 ? 2 : 1;
      break;
    }
    static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    if (std::find(std::begin(kRates), std::end(kRates), rate_) == std::end(kRates)) rate_ = 44100;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    enc_.reset(avcodec_alloc_context3(codec));
    enc_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc_->sample_rate = rate_;
    av_channel_layout_default(&enc_->ch_layout, channels_);
    enc_->bit_rate = bitRate;
    enc_->time_base = AVRational{1, rate_};
    if (mux_.globalHeader()) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc_.get(), codec, nullptr) < 0) {
      *err = failure(kAVErrorExportFailed, "Cannot Encode");
      return false;
    }
    stream_ = avformat_new_stream(mux_.ctx(), nullptr);
    avcodec_parameters_from_context(stream_->codecpar, enc_.get());
    stream_->time_base = enc_->time_base;
    fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels_, 4096);
    end_ = samplesAt(segmentsEnd(segs_));
    return true;
  }

  // Encodes the sound up to output time `t`.
  bool pumpUntil(Time t, core::Error* err) {
    int64_t want = std::min(end_, samplesAt(t) + enc_->frame_size);
    if (!fillTo(want, err)) return false;
    return encode(false, err);
  }

  bool finish(core::Error* err) {
    if (!fillTo(end_, err)) return false;
    return encode(true, err);
  }

 private:
  int64_t samplesAt(Time t) const { return t.convertScale(rate_).value(); }

  void closeSegment() {
    if (swr_) swr_free(&swr_);
    if (graph_) avfilter_graph_free(&graph_);
    dec_.reset();
    in_.reset();
    open_ = false;
  }

  bool startSegment(const TrackSegment& s, core::Error* err) {
    in_ = openInput(s.sourcePath, err);
    if (!in_) return false;
    st_ = in_->streams[s.sourceStreamIndex];
    for (unsigned i = 0; i < in_->nb_streams; ++i)
      if (static_cast<int>(i) != s.sourceStreamIndex) in_->streams[i]->discard = AVDISCARD_ALL;
    dec_ = openDecoder(st_, threads_, err);
    if (!dec_) return false;
    if (s.source.start > Time::zero())
      av_seek_frame(in_.get(), s.sourceStreamIndex, toTb(s.source.start, st_->time_base), AVSEEK_FLAG_BACKWARD);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels_);
    if (swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_FLTP, rate_, &dec_->ch_layout, dec_->sample_fmt,
                            dec_->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0) {
      *err = failure(kAVErrorInvalidSourceMedia, "Cannot Decode");
      return false;
    }
    segSamples_ = samplesAt(s.source.duration);
    segOut_ = 0;
    segLimit_ = samplesAt(s.target.end()) - samplesAt(s.target.start);
    srcPos_ = INT64_MIN;
    tempo_ = s.source.duration.seconds() / s.target.duration.seconds();
    if (std::fabs(tempo_ - 1.0) > 1e-9 && !makeTempo(err)) return false;
    open_ = true;
    inputDone_ = false;
    return true;
  }

  bool makeTempo(core::Error* err) {
    graph_ = avfilter_graph_alloc();
    char layout[64];
    AVChannelLayout l;
    av_channel_layout_default(&l, channels_);
    av_channel_layout_describe(&l, layout, sizeof layout);
    std::string args = "time_base=1/" + std::to_string(rate_) + ":sample_rate=" + std::to_string(rate_) +
                       ":sample_fmt=fltp:channel_layout=" + layout;
    std::string chain;
    double f = tempo_;
    while (f < 0.5) {
      chain += "atempo=0.5,";
      f /= 0.5;
    }
    while (f > 2.0) {
      chain += "atempo=2.0,";
      f /= 2.0;
    }
    chain += "atempo=" + std::to_string(f) + ",aformat=sample_fmts=fltp:sample_rates=" + std::to_string(rate_) +
             ":channel_layouts=" + layout;
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    bool ok = avfilter_graph_create_filter(&src_, avfilter_get_by_name("abuffer"), "in", args.c_str(), nullptr, graph_) >= 0 &&
              avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph_) >= 0;
    if (ok) {
      outputs->name = av_strdup("in");
      outputs->filter_ctx = src_;
      inputs->name = av_strdup("out");
      inputs->filter_ctx = sink_;
      ok = avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr) >= 0 && avfilter_graph_config(graph_, nullptr) >= 0;
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (!ok) *err = failure(kAVErrorExportFailed, "Cannot Encode");
    return ok;
  }

  void pushSilence(int64_t n) {
    std::vector<float> zeros(static_cast<size_t>(std::min<int64_t>(n, 8192)), 0.f);
    while (n > 0) {
      int k = static_cast<int>(std::min<int64_t>(n, static_cast<int64_t>(zeros.size())));
      void* planes[2] = {zeros.data(), zeros.data()};
      av_audio_fifo_write(fifo_, planes, k);
      produced_ += k;
      n -= k;
    }
  }

  // Appends stretched (or plain) samples of the current segment, never past its target length.
  void pushSegmentSamples(uint8_t** data, int n) {
    int64_t room = segLimit_ - segOut_;
    int k = static_cast<int>(std::min<int64_t>(n, std::max<int64_t>(room, 0)));
    if (k <= 0) return;
    av_audio_fifo_write(fifo_, reinterpret_cast<void**>(data), k);
    produced_ += k;
    segOut_ += k;
  }

  void pushTempo(AVFrame* in) {
    if (!graph_) {
      if (in) pushSegmentSamples(in->extended_data, in->nb_samples);
      return;
    }
    if (av_buffersrc_add_frame(src_, in) < 0) return;
    FramePtr out(av_frame_alloc());
    while (av_buffersink_get_frame(sink_, out.get()) >= 0) {
      pushSegmentSamples(out->extended_data, out->nb_samples);
      av_frame_unref(out.get());
    }
  }

  // Converted samples of the source, trimmed to the segment's source range.
  void pushConverted(AVFrame* conv) {
    int n = conv->nb_samples;
    int64_t from = std::max<int64_t>(0, -srcPos_);
    int64_t to = std::min<int64_t>(n, segSamples_ - srcPos_);
    srcPos_ += n;
    if (to <= from) return;
    FramePtr part(av_frame_alloc());
    part->format = AV_SAMPLE_FMT_FLTP;
    part->sample_rate = rate_;
    av_channel_layout_default(&part->ch_layout, channels_);
    part->nb_samples = static_cast<int>(to - from);
    av_frame_get_buffer(part.get(), 0);
    for (int c = 0; c < channels_; ++c)
      std::memcpy(part->data[c], conv->data[c] + from * sizeof(float), (to - from) * sizeof(float));
    pushTempo(part.get());
  }

  bool convertAndPush(const AVFrame* in) {
    int outMax = swr_get_out_samples(swr_, in ? in->nb_samples : 0);
    if (outMax <= 0) return true;
    FramePtr conv(av_frame_alloc());
    conv->format = AV_SAMPLE_FMT_FLTP;
    conv->sample_rate = rate_;
    av_channel_layout_default(&conv->ch_layout, channels_);
    conv->nb_samples = outMax;
    if (av_frame_get_buffer(conv.get(), 0) < 0) return false;
    int n = swr_convert(swr_, conv->data, outMax, in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                        in ? in->nb_samples : 0);
    if (n <= 0) return true;
    conv->nb_samples = n;
    pushConverted(conv.get());
    return true;
  }

  // Decodes one step of the current segment; false when it has ended.
  bool stepSegment(const TrackSegment& s) {
    if (srcPos_ >= segSamples_ || inputDone_) {
      if (!inputDone_) convertAndPush(nullptr);
      pushTempo(nullptr);
      return false;
    }
    int rc = av_read_frame(in_.get(), pkt_.get());
    if (rc < 0) {
      avcodec_send_packet(dec_.get(), nullptr);
      inputDone_ = true;
    } else {
      if (pkt_->stream_index == s.sourceStreamIndex) avcodec_send_packet(dec_.get(), pkt_.get());
      av_packet_unref(pkt_.get());
    }
    while (avcodec_receive_frame(dec_.get(), frame_.get()) >= 0) {
      if (srcPos_ == INT64_MIN) {
        int64_t p = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : 0;
        srcPos_ = samplesAt(tbTime(p, st_->time_base)) - samplesAt(s.source.start);
      }
      convertAndPush(frame_.get());
      av_frame_unref(frame_.get());
    }
    if (inputDone_) convertAndPush(nullptr);
    return true;
  }

  bool fillTo(int64_t want, core::Error* err) {
    while (produced_ < want) {
      if (seg_ >= segs_.size()) {
        pushSilence(want - produced_);
        break;
      }
      const TrackSegment& s = segs_[seg_];
      int64_t start = samplesAt(s.target.start);
      if (s.empty || s.target.duration == Time::zero()) {
        ++seg_;
        continue;
      }
      if (produced_ < start) {
        pushSilence(std::min(want, start) - produced_);
        continue;
      }
      if (!open_ && !startSegment(s, err)) return false;
      if (!stepSegment(s)) {
        closeSegment();
        ++seg_;
      }
    }
    return true;
  }

  bool encode(bool final, core::Error* err) {
    int fs = enc_->frame_size > 0 ? enc_->frame_size : 1024;
    while (av_audio_fifo_size(fifo_) >= fs || (final && av_audio_fifo_size(fifo_) > 0)) {
      int n = std::min(fs, av_audio_fifo_size(fifo_));
      FramePtr f(av_frame_alloc());
      f->format = AV_SAMPLE_FMT_FLTP;
      f->sample_rate = rate_;
      av_channel_layout_default(&f->ch_layout, channels_);
      f->nb_samples = n;
      av_frame_get_buffer(f.get(), 0);
      av_audio_fifo_read(fifo_, reinterpret_cast<void**>(f->data), n);
      f->pts = encoded_;
      encoded_ += n;
      if (avcodec_send_frame(enc_.get(), f.get()) < 0) {
        *err = failure(kAVErrorExportFailed, "Cannot Encode");
        return false;
      }
      drainEncoder();
    }
    if (final) {
      avcodec_send_frame(enc_.get(), nullptr);
      drainEncoder();
    }
    return true;
  }

  void drainEncoder() {
    while (avcodec_receive_packet(enc_.get(), out_.get()) >= 0) {
      out_->stream_index = stream_->index;
      av_packet_rescale_ts(out_.get(), enc_->time_base, stream_->time_base);
      mux_.write(out_.get());
      av_packet_unref(out_.get());
    }
  }

  std::vector<TrackSegment> segs_;
  Muxer& mux_;
  int threads_;
  CodecPtr enc_;
  AVStream* stream_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  int rate_ = 44100, channels_ = 2;
  int64_t produced_ = 0, encoded_ = 0, end_ = 0;
  size_t seg_ = 0;
  bool open_ = false, inputDone_ = false;
  InputPtr in_;
  AVStream* st_ = nullptr;
  CodecPtr dec_;
  SwrContext* swr_ = nullptr;
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* src_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  double tempo_ = 1;
  int64_t segSamples_ = 0, segOut_ = 0, segLimit_ = 0, srcPos_ = INT64_MIN;
  PacketPtr pkt_{av_packet_alloc()};
  PacketPtr out_{av_packet_alloc()};
  FramePtr frame_{av_frame_alloc()};
};

// ---------------------------------------------------------------------------------------------

// A scaler kept while its input and output stay the same, sliced over threads as ffmpeg's own
// scale filter does.
class Scaler {
 public:
  ~Scaler() { sws_freeContext(ctx_); }
  bool scale(const AVFrame* src, AVFrame* dst) {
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
      if (sws_init_context(ctx_, nullptr, nullptr) < 0) {
        sws_freeContext(ctx_);
        ctx_ = nullptr;
        return false;
      }
    }
    return sws_scale_frame(ctx_, dst, src) >= 0;
  }

 private:
  SwsContext* ctx_ = nullptr;
  int sw_ = 0, sh_ = 0, sf_ = -1, dw_ = 0, dh_ = 0;
};

int evenDown(double v) {
  int i = static_cast<int>(std::lround(v));
  i &= ~1;
  return std::max(i, 2);
}

ExportOutcome passthrough(const ExportJob& job, const std::vector<TrackSegment>& vsegs,
                          const std::vector<TrackSegment>& asegs, core::Error* err);

}  // namespace

ExportOutcome runExport(const ExportJob& job, core::Error* err, ExportStats* stats) {
  ExportStats local;
  tStats = stats ? stats : &local;
  struct Reset {
    ~Reset() { tStats = nullptr; }
  } reset;
  // Shutdown cancels a running export too, so the program does not wait for a whole file.
  auto cancelled = [&] { return (job.cancelled && job.cancelled->load()) || core::shutdownBegun(); };
  std::vector<TrackSegment> vsegs = clipSegments(job.videoSegments, job.timeRange);
  std::vector<TrackSegment> asegs = clipSegments(job.audioSegments, job.timeRange);
  std::erase_if(vsegs, [](const TrackSegment& s) { return s.empty || s.target.duration <= Time::zero(); });
  bool hasAudio = std::any_of(asegs.begin(), asegs.end(), [](auto& s) { return !s.empty; });
  if (vsegs.empty() && !hasAudio) {
    *err = failure(kAVErrorNoDataCaptured, "The operation could not be completed");
    return ExportOutcome::Failed;
  }
  if (job.settings.passthrough) return passthrough(job, vsegs, asegs, err);

  // Plan: the sources, then every output picture with the source picture it shows.
  std::vector<VideoSource> sources;
  auto sourceFor = [&](const TrackSegment& s) -> int {
    for (size_t i = 0; i < sources.size(); ++i)
      if (sources[i].path == s.sourcePath && sources[i].streamIndex == s.sourceStreamIndex) return static_cast<int>(i);
    VideoSource v;
    v.path = s.sourcePath;
    v.streamIndex = s.sourceStreamIndex;
    sources.push_back(std::move(v));
    return static_cast<int>(sources.size()) - 1;
  };
  std::vector<int> segSource;
  for (auto& s : vsegs) segSource.push_back(sourceFor(s));
  for (auto& s : sources)
    if (!scanSource(s, job.threads, err)) return ExportOutcome::Failed;
  if (cancelled()) return ExportOutcome::Cancelled;

  auto frameAt = [&](int si, Time srcTime) -> int64_t {
    VideoSource& s = sources[si];
    const auto& v = s.framePts;
    // The picture on screen at srcTime: the last one starting at or before it.
    size_t lo = 0, hi = v.size();
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      if (tbTime(v[mid], s.st->time_base) <= srcTime) lo = mid + 1; else hi = mid;
    }
    return lo == 0 ? v.front() : v[lo - 1];
  };

  std::vector<OutFrame> frames;
  Time videoEnd = segmentsEnd(vsegs);
  const VideoComposition* vc = job.videoComposition.get();
  if (vc) {
    Time fd = vc->frameDuration.isNumeric() && vc->frameDuration > Time::zero() ? vc->frameDuration : Time(1, 30);
    size_t si = 0;
    for (int64_t k = 0;; ++k) {
      Time t = fd.multiplyByRatio(k, 1);
      if (t >= videoEnd) break;
      while (si < vsegs.size() && vsegs[si].target.end() <= t) ++si;
      if (si >= vsegs.size()) break;
      if (!vsegs[si].target.containsTime(t)) continue;
      AffineTransform tr;
      Time absolute = t + (job.timeRange.isValid() ? job.timeRange.start : Time::zero());
      for (auto& ins : vc->instructions) {
        if (!ins || ins->layerInstructions.empty() || !ins->layerInstructions.front()) continue;
        if (ins->timeRange.containsTime(absolute) || &ins == &vc->instructions.back()) {
          tr = ins->layerInstructions.front()->transformAt(absolute);
          break;
        }
      }
      int src = segSource[si];
      frames.push_back({src, frameAt(src, mapToSource(vsegs[si], t)), t, fd, tr});
    }
  } else {
    for (size_t i = 0; i < vsegs.size(); ++i) {
      const TrackSegment& s = vsegs[i];
      VideoSource& src = sources[segSource[i]];
      int64_t first = frameAt(segSource[i], s.source.start);
      auto it = std::lower_bound(src.framePts.begin(), src.framePts.end(), first);
      for (; it != src.framePts.end(); ++it) {
        Time ft = tbTime(*it, src.st->time_base);
        if (ft >= s.source.end() && *it != first) break;
        Time rel = ft > s.source.start ? ft - s.source.start : Time::zero();
        Time t = s.target.start + scaleTime(rel, s.target.duration, s.source.duration);
        if (t >= s.target.end()) break;
        frames.push_back({segSource[i], *it, t, Time::zero(), {}});
      }
    }
  }
  // Strictly increasing output times; a later picture at the same time replaces the earlier.
  std::vector<OutFrame> ordered;
  for (auto& f : frames) {
    while (!ordered.empty() && ordered.back().t >= f.t) ordered.pop_back();
    ordered.push_back(f);
  }
  frames.swap(ordered);
  for (size_t i = 0; i < frames.size(); ++i) {
    Time nextT = i + 1 < frames.size() ? frames[i + 1].t : videoEnd;
    if (!vc || frames[i].duration == Time::zero() || frames[i].t + frames[i].duration > nextT) frames[i].duration = nextT - frames[i].t;
  }

  // Output format.
  int outW = 0, outH = 0;
  AffineTransform outTransform = job.videoTransform;
  AVRational outTb{1, 90000};
  if (!frames.empty()) {
    if (vc) {
      outW = evenDown(vc->renderSize.width);
      outH = evenDown(vc->renderSize.height);
      outTransform = AffineTransform::identity();
    } else {
      AVCodecParameters* cp = sources[frames.front().source].st->codecpar;
      double w = cp->width, h = cp->height;
      if (job.settings.maxWidth > 0) {
        double longSide = std::max(w, h), shortSide = std::min(w, h);
        double f = std::min({1.0, job.settings.maxWidth / longSide, job.settings.maxHeight / shortSide});
        w *= f;
        h *= f;
      }
      outW = evenDown(w);
      outH = evenDown(h);
      if (sources.size() == 1 && sources[0].st->time_base.num == 1 && sources[0].st->time_base.den >= 1000 &&
          std::all_of(vsegs.begin(), vsegs.end(), [](auto& s) { return s.source.duration == s.target.duration; }))
        outTb = sources[0].st->time_base;
    }
  }

  Muxer mux;
  if (!mux.open(job, err)) return ExportOutcome::Failed;
  CodecPtr venc;
  AVStream* vstream = nullptr;
  if (!frames.empty()) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
      *err = failure(kAVErrorExportFailed, "Cannot Encode");
      return ExportOutcome::Failed;
    }
    venc.reset(avcodec_alloc_context3(codec));
    venc->width = outW;
    venc->height = outH;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->time_base = outTb;
    venc->thread_count = codecThreads(job.threads);
    double fps = vc ? 1.0 / vc->frameDuration.seconds() : job.nominalFrameRate;
    if (fps > 0 && std::isfinite(fps)) venc->framerate = av_d2q(fps, 100000);
    if (mux.globalHeader()) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(venc->priv_data, "preset", job.settings.x264Preset, 0);
    av_opt_set(venc->priv_data, "crf", std::to_string(job.settings.crf).c_str(), 0);
    if (job.fileLengthLimit > 0) {
      // Budget first: the picture gets what the limit leaves after the sound, with headroom for
      // the container; the muxer's hard stop below catches the rest.
      double seconds = std::max(0.1, videoEnd.seconds());
      double budget = job.fileLengthLimit * 8.0 * 0.85 / seconds - (hasAudio ? job.settings.audioBitRate : 0);
      int64_t rate = static_cast<int64_t>(std::max(50000.0, budget));
      venc->rc_max_rate = rate;
      venc->rc_buffer_size = static_cast<int>(std::min<int64_t>(rate, INT32_MAX));
    }
    if (avcodec_open2(venc.get(), codec, nullptr) < 0) {
      *err = failure(kAVErrorExportFailed, "Cannot Encode");
      return ExportOutcome::Failed;
    }
    vstream = avformat_new_stream(mux.ctx(), nullptr);
    avcodec_parameters_from_context(vstream->codecpar, venc.get());
    vstream->time_base = outTb;
    if (fps > 0 && std::isfinite(fps)) vstream->avg_frame_rate = av_d2q(fps, 100000);
    setDisplayMatrix(vstream, outTransform);
  }
  std::unique_ptr<AudioPipeline> audio;
  if (hasAudio) {
    audio = std::make_unique<AudioPipeline>(asegs, mux, job.threads);
    if (!audio->open(job.settings.audioBitRate, err)) return ExportOutcome::Failed;
  }
  if (!mux.start(err)) return ExportOutcome::Failed;

  FrameStore store;
  for (auto& f : frames) store.need({f.source, f.pts});
  VideoDecoder decoder(sources, store);
  std::map<int64_t, int64_t> durations;
  PacketPtr pkt(av_packet_alloc());
  // Sound follows the pictures actually written, not those fed to the encoder (which holds some
  // back), so that under a length limit neither track takes the other's share.
  Time videoWritten = Time::zero();
  auto drainVideo = [&] {
    while (avcodec_receive_packet(venc.get(), pkt.get()) >= 0) {
      if (pkt->pts != AV_NOPTS_VALUE) videoWritten = max(videoWritten, tbTime(pkt->pts, venc->time_base));
      auto d = durations.find(pkt->pts);
      if (d != durations.end()) {
        pkt->duration = d->second;
        durations.erase(d);
      }
      pkt->stream_index = vstream->index;
      av_packet_rescale_ts(pkt.get(), venc->time_base, vstream->time_base);
      mux.write(pkt.get());
      av_packet_unref(pkt.get());
    }
  };

  FramePtr yuv(av_frame_alloc());
  FramePtr out(av_frame_alloc());
  Scaler scaler;
  int64_t lastPts = INT64_MIN;
  for (size_t i = 0; i < frames.size() && !mux.full(); ++i) {
    if (cancelled()) return ExportOutcome::Cancelled;
    const OutFrame& of = frames[i];
    if (audio && !audio->pumpUntil(videoWritten, err)) return ExportOutcome::Failed;
    AVFrame* src = decoder.fetch(of.source, of.pts);
    if (src) {
      int convW = vc ? src->width : outW, convH = vc ? src->height : outH;
      AVFrame* target = vc ? yuv.get() : out.get();
      if (target->width != convW || target->height != convH || !target->data[0]) {
        av_frame_unref(target);
        target->format = AV_PIX_FMT_YUV420P;
        target->width = convW;
        target->height = convH;
        av_frame_get_buffer(target, 0);
      }
      av_frame_make_writable(target);
      // Same size and format: a copy, no scaler.
      if (src->width == convW && src->height == convH && src->format == AV_PIX_FMT_YUV420P) {
        av_image_copy(target->data, target->linesize, const_cast<const uint8_t**>(src->data), src->linesize,
                      AV_PIX_FMT_YUV420P, convW, convH);
      } else if (!scaler.scale(src, target)) {
        *err = failure(kAVErrorExportFailed, "Cannot Encode");
        return ExportOutcome::Failed;
      }
      if (vc) {
        if (out->width != outW || out->height != outH || !out->data[0]) {
          av_frame_unref(out.get());
          out->format = AV_PIX_FMT_YUV420P;
          out->width = outW;
          out->height = outH;
          av_frame_get_buffer(out.get(), 0);
        }
        av_frame_make_writable(out.get());
        placePicture(yuv.get(), out.get(), of.transform);
      }
      int64_t pts = toTb(of.t, outTb);
      if (pts > lastPts) {
        lastPts = pts;
        out->pts = pts;
        out->pict_type = AV_PICTURE_TYPE_NONE;
        durations[pts] = std::max<int64_t>(1, toTb(of.t + of.duration, outTb) - pts);
        ++tStats->outputFrames;
        if (avcodec_send_frame(venc.get(), out.get()) < 0) {
          *err = failure(kAVErrorExportFailed, "Cannot Encode");
          return ExportOutcome::Failed;
        }
        drainVideo();
      }
    }
    store.release({of.source, of.pts});
    if (job.progress) job.progress(static_cast<float>(i + 1) / static_cast<float>(frames.size()));
  }
  if (venc) {
    avcodec_send_frame(venc.get(), nullptr);
    drainVideo();
  }
  if (audio && !mux.full() && !audio->finish(err)) return ExportOutcome::Failed;
  if (cancelled()) return ExportOutcome::Cancelled;
  if (!mux.finish(err)) return ExportOutcome::Failed;
  if (job.progress) job.progress(1.0f);
  return ExportOutcome::Completed;
}

namespace {

// Stream copy: packets from the key frame at or before the start to the end, timestamps moved so
// the start plays at zero (the muxer keeps the lead-in out of view with an edit list).
ExportOutcome passthrough(const ExportJob& job, const std::vector<TrackSegment>& vsegs,
                          const std::vector<TrackSegment>& asegs, core::Error* err) {
  std::vector<TrackSegment> segs;
  for (auto& s : vsegs) segs.push_back(s);
  for (auto& s : asegs)
    if (!s.empty) segs.push_back(s);
  std::filesystem::path path = segs.front().sourcePath;
  bool oneEach = vsegs.size() <= 1 && std::count_if(asegs.begin(), asegs.end(), [](auto& s) { return !s.empty; }) <= 1;
  for (auto& s : segs) {
    if (s.sourcePath != path || s.source.duration != s.target.duration || !oneEach) {
      *err = failure(kAVErrorOperationNotSupportedForAsset, "Operation Not Supported");
      return ExportOutcome::Failed;
    }
  }
  InputPtr in = openInput(path, err);
  if (!in) return ExportOutcome::Failed;
  Muxer mux;
  if (!mux.open(job, err)) return ExportOutcome::Failed;
  struct Map {
    int in;
    AVStream* out;
    TrackSegment seg;
  };
  std::vector<Map> maps;
  for (auto& s : segs) {
    if (s.sourceStreamIndex < 0 || s.sourceStreamIndex >= static_cast<int>(in->nb_streams)) continue;
    AVStream* ist = in->streams[s.sourceStreamIndex];
    AVStream* ost = avformat_new_stream(mux.ctx(), nullptr);
    avcodec_parameters_copy(ost->codecpar, ist->codecpar);
    ost->codecpar->codec_tag = 0;
    ost->time_base = ist->time_base;
    ost->avg_frame_rate = ist->avg_frame_rate;
    if (ist->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) setDisplayMatrix(ost, job.videoTransform);
    maps.push_back({s.sourceStreamIndex, ost, s});
  }
  if (!mux.start(err)) return ExportOutcome::Failed;
  Time start = segs.front().source.start;
  for (auto& m : maps) start = min(start, m.seg.source.start);
  if (start > Time::zero()) {
    int vi = vsegs.empty() ? maps.front().in : vsegs.front().sourceStreamIndex;
    av_seek_frame(in.get(), vi, toTb(start, in->streams[vi]->time_base), AVSEEK_FLAG_BACKWARD);
  }
  PacketPtr pkt(av_packet_alloc());
  std::map<int, bool> started;
  Time total = segmentsEnd(segs);
  while (av_read_frame(in.get(), pkt.get()) >= 0) {
    if ((job.cancelled && job.cancelled->load()) || core::shutdownBegun()) return ExportOutcome::Cancelled;
    auto m = std::find_if(maps.begin(), maps.end(), [&](const Map& x) { return x.in == pkt->stream_index; });
    if (m == maps.end()) {
      av_packet_unref(pkt.get());
      continue;
    }
    AVRational tb = in->streams[m->in]->time_base;
    int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    Time t = tbTime(pts, tb);
    bool video = in->streams[m->in]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (video && !started[m->in] && !(pkt->flags & AV_PKT_FLAG_KEY)) {
      av_packet_unref(pkt.get());
      continue;
    }
    if (t >= m->seg.source.end() || (!video && t + tbTime(pkt->duration, tb) <= m->seg.source.start)) {
      av_packet_unref(pkt.get());
      continue;
    }
    started[m->in] = true;
    int64_t offset = toTb(m->seg.source.start - m->seg.target.start, tb);
    pkt->pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts - offset : AV_NOPTS_VALUE;
    pkt->dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts - offset : AV_NOPTS_VALUE;
    pkt->stream_index = m->out->index;
    av_packet_rescale_ts(pkt.get(), tb, m->out->time_base);
    pkt->pos = -1;
    if (!mux.write(pkt.get())) break;
    if (job.progress && total > Time::zero())
      job.progress(static_cast<float>(std::min(1.0, (t - start).seconds() / total.seconds())));
  }
  if (!mux.finish(err)) return ExportOutcome::Failed;
  if (job.progress) job.progress(1.0f);
  return ExportOutcome::Completed;
}

}  // namespace
}  // namespace av::detail
