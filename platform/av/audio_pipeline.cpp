/*
 * Builds an export's single AAC stream, which the caller advances by time. open sizes the encoder
 * from the first non-empty source. pumpUntil and finish call fillTo, which walks the segments in
 * target order. It writes silence before each target start and past the last segment. It decodes,
 * resamples, trims and optionally stretches each segment's samples into a FIFO. encode then cuts
 * the FIFO into encoder frames for the muxer. All counts are samples at the output rate.
 */
#include "platform/av/audio_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace av::detail {

// in_, dec_, swr_, graph_ and the seg counters belong to the segment at seg_; produced_, encoded_
// and the FIFO span the whole export.
class AudioPipelineImpl {
 public:
  AudioPipelineImpl(std::vector<TrackSegment> segs, Muxer& mux, int threads) : segs_(std::move(segs)), mux_(mux), threads_(threads) {}
  ~AudioPipelineImpl() {
    closeSegment();
    if (fifo_) av_audio_fifo_free(fifo_);
  }

  // Must succeed before pumpUntil or finish. If every segment is empty, the defaults of 44100 Hz
  // stereo stand.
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
      // Mono stays mono; two or more channels are mixed to stereo by the resampler.
      channels_ = cp->ch_layout.nb_channels >= 2 ? 2 : 1;
      break;
    }
    static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    // A rate not in the table, e.g. 44056 Hz, becomes 44100; the resampler converts every segment
    // to rate_.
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
    // The end of the segments' time line in output samples, the length finish fills to.
    end_ = samplesAt(segmentsEnd(segs_));
    return true;
  }

  // Encodes the sound up to output time `t`.
  bool pumpUntil(Time t, core::Error* err) {
    // One frame beyond t is buffered so encode can send the frame that covers t. E.g. at 44100 Hz
    // with 1024-sample frames, t = 1 s asks for min(end_, 45124).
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

  // Frees only what is open, so the destructor can call it at any point; clearing open_ makes
  // fillTo start the next segment afresh.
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
    // The backward seek lands at or before the source start; pushConverted trims the early samples
    // using srcPos_.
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
    // segSamples_ counts the source samples to take, and segLimit_ counts the output samples the
    // segment may fill. srcPos_ = INT64_MIN means the first frame has not yet fixed the position.
    segSamples_ = samplesAt(s.source.duration);
    segOut_ = 0;
    segLimit_ = samplesAt(s.target.end()) - samplesAt(s.target.start);
    srcPos_ = INT64_MIN;
    // 4 s of source in a 2 s target gives 2.0, twice as fast; a graph is built only when the tempo
    // is not 1.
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
    // atempo takes factors from 0.5 to 2, so larger changes are chained: a tempo of 5 becomes
    // atempo=2.0,atempo=2.0,atempo=1.25.
    while (f < 0.5) {
      chain += "atempo=0.5,";
      f /= 0.5;
    }
    while (f > 2.0) {
      chain += "atempo=2.0,";
      f /= 2.0;
    }
    // The trailing aformat pins the output to the encoder's format, rate and layout, so frames go
    // straight into the FIFO.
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
    // One buffer of at most 8192 zeros serves every chunk and both channel planes.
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
    // Output past the segment's target length is dropped, which absorbs rounding in the stretch.
    int64_t room = segLimit_ - segOut_;
    int k = static_cast<int>(std::min<int64_t>(n, std::max<int64_t>(room, 0)));
    if (k <= 0) return;
    av_audio_fifo_write(fifo_, reinterpret_cast<void**>(data), k);
    produced_ += k;
    segOut_ += k;
  }

  // A null frame flushes the filter so its held samples come out; without a graph the null is
  // ignored.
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
    // srcPos_ is this frame's first sample relative to the source start. E.g. srcPos_ = -300, n =
    // 1024 and segSamples_ = 5000 keeps samples 300 to 1023.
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
    // When enough source has been taken or the input has ended, the remaining samples are flushed
    // and the segment reports done.
    if (srcPos_ >= segSamples_ || inputDone_) {
      if (!inputDone_) convertAndPush(nullptr);
      pushTempo(nullptr);
      return false;
    }
    int rc = av_read_frame(in_.get(), pkt_.get());
    // End of file or a read error sends the decoder's drain signal so its buffered frames still
    // come out.
    if (rc < 0) {
      avcodec_send_packet(dec_.get(), nullptr);
      inputDone_ = true;
    } else {
      if (pkt_->stream_index == s.sourceStreamIndex) avcodec_send_packet(dec_.get(), pkt_.get());
      av_packet_unref(pkt_.get());
    }
    while (avcodec_receive_frame(dec_.get(), frame_.get()) >= 0) {
      // The first decoded frame fixes srcPos_ from its timestamp, so pre-roll from the seek is
      // negative and gets trimmed.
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
      // Past the last segment only silence remains, filling exactly to want.
      if (seg_ >= segs_.size()) {
        pushSilence(want - produced_);
        break;
      }
      const TrackSegment& s = segs_[seg_];
      int64_t start = samplesAt(s.target.start);
      // Gaps and zero-length segments add nothing; the silence before the next start or after the
      // last covers them.
      if (s.empty || s.target.duration == Time::zero()) {
        ++seg_;
        continue;
      }
      if (produced_ < start) {
        pushSilence(std::min(want, start) - produced_);
        continue;
      }
      if (!open_ && !startSegment(s, err)) return false;
      // Each pass decodes about one packet, so a segment can stay open across several pumpUntil
      // calls.
      if (!stepSegment(s)) {
        closeSegment();
        ++seg_;
      }
    }
    return true;
  }

  bool encode(bool final, core::Error* err) {
    int fs = enc_->frame_size > 0 ? enc_->frame_size : 1024;
    // Outside the final pass only whole frames are sent; the final pass sends the remainder as a
    // short last frame.
    while (av_audio_fifo_size(fifo_) >= fs || (final && av_audio_fifo_size(fifo_) > 0)) {
      int n = std::min(fs, av_audio_fifo_size(fifo_));
      FramePtr f(av_frame_alloc());
      f->format = AV_SAMPLE_FMT_FLTP;
      f->sample_rate = rate_;
      av_channel_layout_default(&f->ch_layout, channels_);
      f->nb_samples = n;
      av_frame_get_buffer(f.get(), 0);
      av_audio_fifo_read(fifo_, reinterpret_cast<void**>(f->data), n);
      // pts counts samples in 1/rate_, e.g. the third 1024-sample frame has pts 2048.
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

AudioPipeline::AudioPipeline(std::vector<TrackSegment> segs, Muxer& mux, int threads)
    : impl_(std::make_unique<AudioPipelineImpl>(std::move(segs), mux, threads)) {}
AudioPipeline::~AudioPipeline() = default;
bool AudioPipeline::open(int bitRate, core::Error* err) { return impl_->open(bitRate, err); }
bool AudioPipeline::pumpUntil(Time t, core::Error* err) { return impl_->pumpUntil(t, err); }
bool AudioPipeline::finish(core::Error* err) { return impl_->finish(err); }

}  // namespace av::detail
