#include "platform/av/video_reader.h"

#include <algorithm>

extern "C" {
#include <libavutil/cpu.h>
}

namespace av::detail {
namespace {

// The encoder is far slower than the decoder at every preset, so a few decoding threads keep it
// fed (one for every two cores, at most four); each more holds pictures of its own and only adds
// memory.
int exportDecoderThreads() {
  // The cores this process may run on, as the codecs count them.
  static const int threads = std::clamp(av_cpu_count() / 2, 1, 4);
  return threads;
}

// Index entries [first, stop) covering [from, to]: from the key frame before the one at or before
// `from` (a margin for leading pictures) to the first key frame after `to`.
std::pair<int, int> indexSpan(AVStream* st, int64_t from, int64_t to) {
  int n = avformat_index_get_entries_count(st);
  std::vector<int> keys;
  for (int i = 0; i < n; ++i)
    if (avformat_index_get_entry(st, i)->flags & AVINDEX_KEYFRAME) keys.push_back(i);
  int atFrom = -1;
  int stop = n;
  for (size_t j = 0; j < keys.size(); ++j) {
    int64_t ts = avformat_index_get_entry(st, keys[j])->timestamp;
    if (ts <= from) atFrom = static_cast<int>(j);
    if (ts > to) {
      stop = keys[j];
      break;
    }
  }
  int first = atFrom <= 0 ? 0 : keys[atFrom - 1];
  return {first, std::max(stop, first + 1)};
}

}  // namespace

bool indexSource(VideoSource& s, Time from, Time to, int threads, core::Error* err) {
  s.in = openInput(s.path, err);
  if (!s.in) return false;
  if (s.streamIndex < 0 || s.streamIndex >= static_cast<int>(s.in->nb_streams)) {
    *err = failure(kAVErrorInvalidSourceMedia, "Cannot Open");
    return false;
  }
  s.st = s.in->streams[s.streamIndex];
  if (!pictureSizeAllowed(s.st->codecpar->width, s.st->codecpar->height)) {
    *err = failure(kAVErrorDecodeFailed, "Cannot Decode");
    return false;
  }
  for (unsigned i = 0; i < s.in->nb_streams; ++i)
    if (static_cast<int>(i) != s.streamIndex) s.in->streams[i]->discard = AVDISCARD_ALL;
  int indexed = avformat_index_get_entries_count(s.st);
  int64_t expected = -1;  // packets to read; -1: to the end of the file
  int64_t startDts = AV_NOPTS_VALUE;
  if (indexed > 0) {
    auto [first, stop] = indexSpan(s.st, toTb(from, s.st->time_base), toTb(to, s.st->time_base));
    expected = stop - first;
    startDts = avformat_index_get_entry(s.st, first)->timestamp;
    if (first > 0 && av_seek_frame(s.in.get(), s.streamIndex, startDts, AVSEEK_FLAG_BACKWARD) < 0) {
      *err = failure(kAVErrorFileFailedToParse, "The file is damaged");
      return false;
    }
  }
  PacketPtr pkt(av_packet_alloc());
  int gop = -1;
  while (expected < 0 || static_cast<int64_t>(s.pkts.size()) < expected) {
    int rc = av_read_frame(s.in.get(), pkt.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) {
      *err = failure(kAVErrorFileFailedToParse, "The file is damaged");
      return false;
    }
    if (pkt->stream_index == s.streamIndex && (startDts == AV_NOPTS_VALUE || pkt->dts == AV_NOPTS_VALUE || pkt->dts >= startDts)) {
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
  if (s.pkts.empty() || (expected >= 0 && static_cast<int64_t>(s.pkts.size()) < expected)) {
    *err = failure(kAVErrorFileFailedToParse, "The file is damaged");
    return false;
  }
  if (tStats) tStats->indexedPackets += s.pkts.size();
  std::sort(s.framePts.begin(), s.framePts.end());
  s.framePts.erase(std::unique(s.framePts.begin(), s.framePts.end()), s.framePts.end());
  s.dec = openDecoder(s.st, threads > 0 ? threads : exportDecoderThreads(), err);
  return s.dec != nullptr;
}

int64_t frameAt(const VideoSource& s, Time t) {
  const auto& v = s.framePts;
  size_t lo = 0, hi = v.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (tbTime(v[mid], s.st->time_base) <= t) lo = mid + 1; else hi = mid;
  }
  return lo == 0 ? v.front() : v[lo - 1];
}

bool FrameStore::wantedSoon(Key k) const {
  auto it = uses_.find(k);
  return it != uses_.end() && !it->second.empty() && it->second.front() < cursor_ + window_;
}

bool FrameStore::wantedLater(Key k) const {
  auto it = uses_.find(k);
  return it != uses_.end() && !it->second.empty();
}

void FrameStore::park(Key k, const AVFrame* f) {
  if (parked_.count(k)) return;
  int slot = spill_.park(f);
  if (slot >= 0) parked_[k] = slot;
}

AVFrame* FrameStore::held(Key k) {
  auto it = held_.find(k);
  if (it != held_.end()) return it->second.get();
  auto p = parked_.find(k);
  if (p == parked_.end()) return nullptr;
  FramePtr f = spill_.take(p->second);
  parked_.erase(p);
  if (!f) return nullptr;  // unreadable: decoded again
  AVFrame* raw = f.get();
  held_[k] = std::move(f);
  if (tStats) tStats->peakHeldFrames = std::max(tStats->peakHeldFrames, held_.size());
  return raw;
}

void FrameStore::hold(Key k, const AVFrame* f) {
  if (held_.count(k) || parked_.count(k)) return;
  if (!wantedSoon(k)) {
    if (wantedLater(k)) park(k, f);
    return;
  }
  held_[k] = FramePtr(av_frame_clone(f));
  if (tStats) tStats->peakHeldFrames = std::max(tStats->peakHeldFrames, held_.size());
}

void FrameStore::release(Key k) {
  auto it = uses_.find(k);
  if (it == uses_.end()) return;
  if (!it->second.empty()) it->second.pop_front();
  if (it->second.empty()) {
    uses_.erase(it);
    held_.erase(k);
    auto p = parked_.find(k);
    if (p != parked_.end()) {
      spill_.drop(p->second);
      parked_.erase(p);
    }
  } else if (it->second.front() >= cursor_ + 1 + window_) {
    auto h = held_.find(k);
    if (h != held_.end()) {
      park(k, h->second.get());
      held_.erase(h);
    }
  }
}

AVFrame* VideoDecoder::fetch(int si, int64_t pts) {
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

bool VideoDecoder::seekToGop(VideoSource& s, int gop) {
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

bool VideoDecoder::readPacket(VideoSource& s, AVPacket* pkt) {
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

void VideoDecoder::receive(int si, VideoSource& s) {
  for (;;) {
    int rc = avcodec_receive_frame(s.dec.get(), frame_.get());
    if (rc < 0) return;
    int64_t pts = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
    if (tStats) ++tStats->decodedFrames;
    store_.hold({si, pts}, frame_.get());
    av_frame_unref(frame_.get());
  }
}

void VideoDecoder::drain(int si, VideoSource& s) {
  avcodec_send_packet(s.dec.get(), nullptr);
  receive(si, s);
  avcodec_flush_buffers(s.dec.get());
  s.drained = true;
  s.lastDrain = s.next;
}

// Feeds the next packet; at a GOP's end drains unless the next GOP is wanted soon.
bool VideoDecoder::feedOne(int si, VideoSource& s) {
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

}  // namespace av::detail
