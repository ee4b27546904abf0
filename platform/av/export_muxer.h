#pragma once
// Internal: the output file of an export, with its length limit.
#include <cerrno>
#include <system_error>

#include "platform/av/export_engine.h"
#include "platform/av/export_support.h"
#include "platform/av/media_io.h"

namespace av::detail {

// A write that failed: a full disk is named in the system's own words, so the user learns what to
// free; any other failure keeps the export's general text.
inline core::Error writeFailure(int rc, int otherCode) {
  if (rc == AVERROR(ENOSPC) || rc == AVERROR(EDQUOT))
    return failure(kAVErrorDiskFull, std::generic_category().message(ENOSPC));
  return failure(otherCode, "Cannot Save");
}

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
      *err = writeFailure(rc, kAVErrorExportFailed);
      return false;
    }
    AVDictionary* mo = nullptr;
    if (faststart_) av_dict_set(&mo, "movflags", "+faststart", 0);
    rc = avformat_write_header(oc_, &mo);
    av_dict_free(&mo);
    if (rc < 0 || oc_->pb->error < 0) {
      *err = writeFailure(rc < 0 ? rc : oc_->pb->error, kAVErrorExportFailed);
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
      // The index written at the end needs room too: up to about 16 bytes a sample plus a fixed part.
      int64_t estimate = header_ + bytes_ + pkt->size + 16 * (count_ + 1) + 4096;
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
    const int pbError = oc_->pb ? oc_->pb->error : 0;
    if (rc < 0 || writeError_ < 0 || pbError < 0) {
      // The first write that failed says why; the trailer's own error only follows from it.
      *err = writeFailure(writeError_ < 0 ? writeError_ : pbError < 0 ? pbError : rc, kAVErrorDiskFull);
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

}  // namespace av::detail
