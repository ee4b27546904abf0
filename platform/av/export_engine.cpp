#include "platform/av/export_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/av/audio_pipeline.h"
#include "platform/av/export_muxer.h"
#include "platform/av/export_support.h"
#include "platform/av/picture_placement.h"
#include "platform/av/stage_queue.h"
#include "platform/av/video_reader.h"
#include "platform/core/shutdown.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace av::detail {
namespace {

// In memory, the pictures about to be used (about 20 at 1080p); those needed later are parked in
// a temporary file (about 340 at 1080p), so a clip played backwards is decoded about once
// whatever its key-frame interval, and only beyond that decoded again.
std::atomic<size_t> gHeldPictureBudget{size_t{64} << 20};
std::atomic<size_t> gSpilledPictureBudget{size_t{1} << 30};

// Pictures waiting between two stages: enough to ride out a slow one, few enough to stay flat.
constexpr size_t kStageDepth = 2;

// Placed pictures handed back by the encoding stage once the encoder has copied them, so the
// placing stage writes into memory already mapped instead of fresh pages for every picture.
class SpareFrames {
 public:
  FramePtr take() {
    {
      std::lock_guard lock(mu_);
      if (!spare_.empty()) {
        FramePtr f = std::move(spare_.back());
        spare_.pop_back();
        return f;
      }
    }
    return FramePtr(av_frame_alloc());
  }
  void give(FramePtr f) {
    std::lock_guard lock(mu_);
    if (spare_.size() < 2 * kStageDepth + 2) spare_.push_back(std::move(f));
  }

 private:
  std::mutex mu_;
  std::vector<FramePtr> spare_;
};

struct OutFrame {
  int source;
  int64_t pts;  // source presentation time stamp
  Time t;
  Time duration;
  AffineTransform transform;
  Color background;
};

}  // namespace

void setHeldPictureBudget(size_t bytes) { gHeldPictureBudget.store(bytes); }
void setSpilledPictureBudget(size_t bytes) { gSpilledPictureBudget.store(bytes); }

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

  // Plan: the sources over the spans the segments use, then every output picture with the
  // source picture it shows.
  std::vector<VideoSource> sources;
  std::vector<std::pair<Time, Time>> spans;
  auto sourceFor = [&](const TrackSegment& s) -> int {
    for (size_t i = 0; i < sources.size(); ++i)
      if (sources[i].path == s.sourcePath && sources[i].streamIndex == s.sourceStreamIndex) {
        spans[i] = {min(spans[i].first, s.source.start), max(spans[i].second, s.source.end())};
        return static_cast<int>(i);
      }
    VideoSource v;
    v.path = s.sourcePath;
    v.streamIndex = s.sourceStreamIndex;
    sources.push_back(std::move(v));
    spans.emplace_back(s.source.start, s.source.end());
    return static_cast<int>(sources.size()) - 1;
  };
  std::vector<int> segSource;
  for (auto& s : vsegs) segSource.push_back(sourceFor(s));
  for (size_t i = 0; i < sources.size(); ++i)
    if (!indexSource(sources[i], spans[i].first, spans[i].second, job.threads, err)) return ExportOutcome::Failed;
  if (cancelled()) return ExportOutcome::Cancelled;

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
      Color bg;
      Time absolute = t + (job.timeRange.isValid() ? job.timeRange.start : Time::zero());
      for (auto& ins : vc->instructions) {
        if (!ins || ins->layerInstructions.empty() || !ins->layerInstructions.front()) continue;
        if (ins->timeRange.containsTime(absolute) || &ins == &vc->instructions.back()) {
          tr = ins->layerInstructions.front()->transformAt(absolute);
          bg = ins->backgroundColor;
          break;
        }
      }
      int src = segSource[si];
      frames.push_back({src, frameAt(sources[src], mapToSource(vsegs[si], t)), t, fd, tr, bg});
    }
  } else {
    for (size_t i = 0; i < vsegs.size(); ++i) {
      const TrackSegment& s = vsegs[i];
      VideoSource& src = sources[segSource[i]];
      int64_t first = frameAt(src, s.source.start);
      auto it = std::lower_bound(src.framePts.begin(), src.framePts.end(), first);
      for (; it != src.framePts.end(); ++it) {
        Time ft = tbTime(*it, src.st->time_base);
        if (ft >= s.source.end() && *it != first) break;
        Time rel = ft > s.source.start ? ft - s.source.start : Time::zero();
        Time t = s.target.start + scaleTime(rel, s.target.duration, s.source.duration);
        if (t >= s.target.end()) break;
        frames.push_back({segSource[i], *it, t, Time::zero(), {}, {}});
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
  if (!vsegs.empty() && frames.empty()) {
    *err = failure(kAVErrorDecodeFailed, "Cannot Decode");
    return ExportOutcome::Failed;
  }

  // Output format.
  int outW = 0, outH = 0;
  AffineTransform outTransform = job.videoTransform;
  AVRational outTb{1, 90000};
  if (!frames.empty()) {
    if (vc) {
      if (!pictureSizeAllowed(vc->renderSize.width, vc->renderSize.height)) {
        *err = failure(kAVErrorExportFailed, "Cannot Encode");
        return ExportOutcome::Failed;
      }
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
  Time totalEnd = max(videoEnd, segmentsEnd(asegs));
  RateBudget budget = fileLengthBudget(job.fileLengthLimit, totalEnd.seconds(), frames.size(), !frames.empty(), hasAudio,
                                job.settings.audioBitRate);
  if (!budget.fits) {
    *err = failure(kAVErrorMaximumFileSizeReached, "The file length limit is too small for this video");
    return ExportOutcome::Failed;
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
    if (budget.video > 0) {
      // Quality as the preset asks, capped so the whole duration fits: at most `rate` over any
      // second, with a one-second buffer.
      venc->rc_max_rate = budget.video;
      venc->rc_buffer_size = static_cast<int>(std::min<int64_t>(budget.video, INT32_MAX));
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
    if (!audio->open(budget.audio, err)) return ExportOutcome::Failed;
  }
  if (!mux.start(err)) return ExportOutcome::Failed;

  // Pictures are held only while used within a window of output positions that fits the budget.
  FrameStore store;
  size_t pictureBytes = 1;
  for (auto& s : sources)
    pictureBytes = std::max<size_t>(pictureBytes, static_cast<size_t>(s.st->codecpar->width) * s.st->codecpar->height * 3 / 2);
  store.setWindow(std::max<size_t>(2, gHeldPictureBudget.load() / pictureBytes));
  store.setSpillBudget(gSpilledPictureBudget.load());
  for (size_t i = 0; i < frames.size(); ++i) store.need({frames[i].source, frames[i].pts}, i);
  VideoDecoder decoder(sources, store);
  std::map<int64_t, int64_t> durations;
  PacketPtr pkt(av_packet_alloc());
  // Sound follows the pictures actually written, not those fed to the encoder (which holds some
  // back), so that neither track runs far ahead of the other in the file.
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
  auto tooLong = [&] {
    *err = failure(kAVErrorMaximumFileSizeReached, "The file length limit is too small for this video");
    return ExportOutcome::Failed;
  };

  // Three stages on their own threads, handing pictures on through short queues: decoding (in
  // output order, from the store), placing (conversion, scaling, layer transform) and, here,
  // encoding and writing. The encoder's own threads stay fed while the next pictures are made.
  struct Decoded {
    size_t index = 0;
    FramePtr frame;  // none: the picture could not be decoded and is left out
    bool failed = false;
  };
  struct Placed {
    size_t index = 0;
    FramePtr frame;
    bool reusable = false;  // a placed picture of ours, handed back once encoded
    bool failed = false;
  };
  StageQueue<Decoded> decoded(kStageDepth);
  StageQueue<Placed> placed(kStageDepth);
  SpareFrames spares;
  ExportStats* const sharedStats = tStats;
  std::atomic<bool> stop{false};
  auto stopping = [&] { return stop.load() || cancelled(); };

  auto decodeStage = [&] {
    tStats = sharedStats;
    for (size_t i = 0; i < frames.size() && !stopping(); ++i) {
      const OutFrame& of = frames[i];
      store.setCursor(i);
      Decoded d;
      d.index = i;
      if (AVFrame* src = decoder.fetch(of.source, of.pts)) {
        d.frame.reset(av_frame_clone(src));
        d.failed = !d.frame;
      }
      store.release({of.source, of.pts});
      if (!decoded.push(std::move(d))) break;
    }
    decoded.close();
    tStats = nullptr;
  };

  auto placeStage = [&] {
    tStats = sharedStats;
    FramePtr yuv(av_frame_alloc());
    Scaler scaler;
    PicturePlacer placer;
    while (auto d = decoded.pop()) {
      Placed p;
      p.index = d->index;
      p.failed = d->failed;
      if (d->frame && !p.failed) {
        // A decoded picture already in the encoder's format is used as it is, without a copy.
        AVFrame* src = d->frame.get();
        bool fits = src->format == AV_PIX_FMT_YUV420P && (vc || (src->width == outW && src->height == outH));
        if (fits && !vc) {
          p.frame = std::move(d->frame);
        } else {
          FramePtr out = spares.take();
          AVFrame* picture = src;
          bool ok = out != nullptr && yuv != nullptr;
          if (ok && !fits) {
            picture = vc ? yuv.get() : out.get();
            ok = ensurePicture(picture, vc ? src->width : outW, vc ? src->height : outH) && scaler.scale(src, picture);
          }
          if (ok && vc) ok = ensurePicture(out.get(), outW, outH) && placer.place(picture, out.get(), frames[p.index].transform,
                                                                                  frames[p.index].background);
          p.failed = !ok;
          p.frame = std::move(out);
          p.reusable = true;
        }
      }
      d.reset();
      if (!placed.push(std::move(p))) break;
    }
    placed.close();
    tStats = nullptr;
  };

  // Declared after everything the stages use, so they are stopped and joined before it goes.
  struct Stages {
    std::atomic<bool>& stop;
    StageQueue<Decoded>& decoded;
    StageQueue<Placed>& placed;
    std::thread decode, place;
    ~Stages() {
      stop = true;
      decoded.abandon();
      placed.abandon();
      if (decode.joinable()) decode.join();
      if (place.joinable()) place.join();
    }
  } stages{stop, decoded, placed, {}, {}};
  try {
    stages.decode = std::thread(decodeStage);
    stages.place = std::thread(placeStage);
  } catch (const std::system_error&) {
    // No thread to be had (the process is at its limit): a failed export, not a crash.
    *err = failure(kAVErrorExportFailed, "Cannot Encode");
    return ExportOutcome::Failed;
  }

  int64_t lastPts = INT64_MIN;
  while (auto p = placed.pop()) {
    if (cancelled()) return ExportOutcome::Cancelled;
    if (mux.full()) return tooLong();
    if (p->failed) {
      *err = failure(kAVErrorExportFailed, "Cannot Encode");
      return ExportOutcome::Failed;
    }
    const OutFrame& of = frames[p->index];
    if (audio && !audio->pumpUntil(videoWritten, err)) return ExportOutcome::Failed;
    if (AVFrame* picture = p->frame.get()) {
      int64_t pts = toTb(of.t, outTb);
      if (pts > lastPts) {
        lastPts = pts;
        picture->pts = pts;
        picture->pict_type = AV_PICTURE_TYPE_NONE;
        durations[pts] = std::max<int64_t>(1, toTb(of.t + of.duration, outTb) - pts);
        ++tStats->outputFrames;
        if (avcodec_send_frame(venc.get(), picture) < 0) {
          *err = failure(kAVErrorExportFailed, "Cannot Encode");
          return ExportOutcome::Failed;
        }
        drainVideo();
      }
      if (p->reusable) spares.give(std::move(p->frame));
    }
    if (job.progress) job.progress(static_cast<float>(p->index + 1) / static_cast<float>(frames.size()));
  }
  if (cancelled()) return ExportOutcome::Cancelled;
  // A video track that gave no picture at all is a failed export, never a sound-only file.
  if (venc && tStats->outputFrames == 0) {
    *err = failure(kAVErrorDecodeFailed, "Cannot Decode");
    return ExportOutcome::Failed;
  }
  if (venc) {
    avcodec_send_frame(venc.get(), nullptr);
    drainVideo();
  }
  if (audio && !audio->finish(err)) return ExportOutcome::Failed;
  if (mux.full()) return tooLong();
  if (cancelled()) return ExportOutcome::Cancelled;
  if (!mux.finish(err)) return ExportOutcome::Failed;
  if (job.progress) job.progress(1.0f);
  return ExportOutcome::Completed;
}

}  // namespace av::detail
