/*
 * Exports by copying compressed packets out of one source file without decoding them. Only
 * segments from a single file qualify: at most one video segment and one non-empty audio segment,
 * and no time scaling. The code makes one output stream per segment with copied codec parameters,
 * seeks once to the earliest start and reads packets in file order. It drops packets outside each
 * segment's source range and shifts the rest so the source start lands at the target start.
 * Cancellation and shutdown are checked on every packet.
 */
#include <algorithm>
#include <map>
#include <set>

#include "platform/av/export_engine.h"
#include "platform/av/export_muxer.h"
#include "platform/core/shutdown.h"

namespace av::detail {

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
    // A second file, a scaled segment or more than one segment of a kind fails the whole export
    // instead of exporting part of it.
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
    // A segment whose stream index is out of range simply gets no output stream.
    if (s.sourceStreamIndex < 0 || s.sourceStreamIndex >= static_cast<int>(in->nb_streams)) continue;
    AVStream* ist = in->streams[s.sourceStreamIndex];
    AVStream* ost = avformat_new_stream(mux.ctx(), nullptr);
    avcodec_parameters_copy(ost->codecpar, ist->codecpar);
    // Clearing the tag lets the muxer choose one that is valid for the output container.
    ost->codecpar->codec_tag = 0;
    ost->time_base = ist->time_base;
    ost->avg_frame_rate = ist->avg_frame_rate;
    if (ist->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) setDisplayMatrix(ost, job.videoTransform);
    maps.push_back({s.sourceStreamIndex, ost, s});
  }
  if (!mux.start(err)) return ExportOutcome::Failed;
  Time start = segs.front().source.start;
  for (auto& m : maps) start = min(start, m.seg.source.start);
  // A backward seek on the video stream lands on a key frame at or before the start, which the
  // copied video needs in order to decode.
  if (start > Time::zero()) {
    int vi = vsegs.empty() ? maps.front().in : vsegs.front().sourceStreamIndex;
    av_seek_frame(in.get(), vi, toTb(start, in->streams[vi]->time_base), AVSEEK_FLAG_BACKWARD);
  }
  PacketPtr pkt(av_packet_alloc());
  std::map<int, bool> started;
  std::set<int> finished;  // streams read past their segment's end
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
    // Video before a stream's first key frame cannot be decoded, so it is dropped.
    if (video && !started[m->in] && !(pkt->flags & AV_PKT_FLAG_KEY)) {
      av_packet_unref(pkt.get());
      continue;
    }
    // Video before the start is kept as lead-in, but audio that ends before the start is skipped.
    if (t >= m->seg.source.end() || (!video && t + tbTime(pkt->duration, tb) <= m->seg.source.start)) {
      // Decode order: once a packet's decode time is past the end, no later one shows before it.
      if (pkt->dts != AV_NOPTS_VALUE && tbTime(pkt->dts, tb) >= m->seg.source.end()) finished.insert(m->in);
      av_packet_unref(pkt.get());
      // Reading stops early once every mapped stream has passed its end.
      if (finished.size() == maps.size()) break;
      continue;
    }
    started[m->in] = true;
    // Example: source start 10 s, target start 0 and time base 1/1000 give an offset of 10000, so
    // pts 10500 becomes 500 and lead-in packets go negative.
    int64_t offset = toTb(m->seg.source.start - m->seg.target.start, tb);
    pkt->pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts - offset : AV_NOPTS_VALUE;
    pkt->dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts - offset : AV_NOPTS_VALUE;
    pkt->stream_index = m->out->index;
    av_packet_rescale_ts(pkt.get(), tb, m->out->time_base);
    // The input byte position means nothing in the output file.
    pkt->pos = -1;
    if (!mux.write(pkt.get())) {
      // A copy cannot be made smaller: a file over its limit fails rather than end early.
      *err = failure(kAVErrorMaximumFileSizeReached, "The file length limit is too small for this video");
      return ExportOutcome::Failed;
    }
    // Progress is the packet time past the start divided by the total, capped at 1.
    if (job.progress && total > Time::zero())
      job.progress(static_cast<float>(std::min(1.0, (t - start).seconds() / total.seconds())));
  }
  if (!mux.finish(err)) return ExportOutcome::Failed;
  if (job.progress) job.progress(1.0f);
  return ExportOutcome::Completed;
}

}  // namespace av::detail
