#pragma once
// Internal: reading the pictures an export plan needs. A source stream is indexed over the span
// the plan covers only (the container's index says where to seek and how many packets to expect),
// and a decoder is positioned group of pictures by group of pictures. Decoded pictures are held
// only while their next use lies within a window of upcoming output pictures, so memory stays
// bounded whatever the key-frame interval: a picture needed later is decoded again.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/av/export_support.h"
#include "platform/av/media_io.h"
#include "platform/av/picture_spill.h"

namespace av::detail {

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
  std::vector<PacketInfo> pkts;         // decode order, over the indexed span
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

// Opens the source and indexes its packets from the key frame before `from` to the key frame
// after `to` (source time). A file whose data falls short of its index is damaged.
bool indexSource(VideoSource& s, Time from, Time to, int threads, core::Error* err);

// The source picture on screen at `t`: the last one starting at or before it.
int64_t frameAt(const VideoSource& s, Time t);

// Frames the plan needs, with the output positions that use them, and the decoded ones held.
// A picture needed later than the window is parked in the spill when there is room there, and
// decoded again only when there is not.
class FrameStore {
 public:
  using Key = std::pair<int, int64_t>;
  void need(Key k, size_t position) { uses_[k].push_back(position); }
  bool needed(Key k) const { return uses_.count(k) > 0; }
  // Only pictures used within `window` output positions of the cursor are held.
  void setWindow(size_t window) { window_ = std::max<size_t>(window, 1); }
  void setCursor(size_t position) { cursor_ = position; }
  void setSpillBudget(size_t bytes) { spill_.setBudget(bytes); }
  // The picture, from memory or read back from the spill.
  AVFrame* held(Key k);
  void hold(Key k, const AVFrame* f);
  // The use at the cursor is done; the picture stays only when its next use is near.
  void release(Key k);

 private:
  bool wantedSoon(Key k) const;
  bool wantedLater(Key k) const;
  void park(Key k, const AVFrame* f);
  std::map<Key, std::deque<size_t>> uses_;
  std::map<Key, FramePtr> held_;
  std::map<Key, int> parked_;  // slot in the spill
  PictureSpill spill_;
  size_t window_ = SIZE_MAX, cursor_ = 0;
};

class VideoDecoder {
 public:
  VideoDecoder(std::vector<VideoSource>& sources, FrameStore& store) : sources_(sources), store_(store) {}

  // The decoded picture for (source, pts), or nullptr when it cannot be decoded.
  AVFrame* fetch(int si, int64_t pts);

 private:
  bool seekToGop(VideoSource& s, int gop);
  bool readPacket(VideoSource& s, AVPacket* pkt);
  void receive(int si, VideoSource& s);
  void drain(int si, VideoSource& s);
  bool feedOne(int si, VideoSource& s);

  std::vector<VideoSource>& sources_;
  FrameStore& store_;
  PacketPtr pkt_{av_packet_alloc()};
  FramePtr frame_{av_frame_alloc()};
  int64_t skipTo_ = AV_NOPTS_VALUE;
};

}  // namespace av::detail
