#pragma once
// Internal helpers of the media layer over libavformat: opening outside files safely, the display
// matrix <-> transform mapping, and RAII holders. Not for app code.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/av/geometry.h"
#include "platform/core/error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace av::detail {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using InputPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// The demuxers a media file from outside may be read with.
inline constexpr const char* kAllowedDemuxers = "mov,mp4,m4a,3gp,3g2,mj2";

// Opens a local file with the file protocol and the MP4/QuickTime demuxer only, and reads its
// stream information. Errors carry the platform's codes.
InputPtr openInput(const std::filesystem::path& path, core::Error* error);

// Largest picture decoded, rendered or encoded: a header claiming more is refused before anything
// is allocated for it.
inline constexpr int64_t kMaxPicturePixels = 33'177'600;  // 7680 × 4320
bool pictureSizeAllowed(double width, double height);

// Opens a decoder for one stream; `threads` 0 lets the decoder choose. A picture larger than
// kMaxPicturePixels, in the header or in the stream itself, fails with "Cannot Decode".
CodecPtr openDecoder(const AVStream* stream, int threads, core::Error* error);

// Whether a file holds a video that plays: its picture size within the budget, its index
// matching the data present (the last sample readable), and its first picture decodes. Cheap:
// reads the index, one packet at the end and the pictures up to the first one decoded.
bool probePlayableVideo(const std::filesystem::path& path, core::Error* error);

// The track transform stored in a stream's display matrix (identity when there is none). The
// matrix is read as written (16.16 fixed point), so a written transform reads back exactly.
AffineTransform displayMatrixTransform(const AVStream* stream);
// Stores `t` as the stream's display matrix (nothing for the identity).
bool setDisplayMatrix(AVStream* stream, const AffineTransform& t);

std::string errorText(int averror);

// Threads a codec or scaler may use: `requested` (0 lets it choose), but one under the thread
// sanitizer, which cannot see the libraries' own atomics and would report their hand-offs.
int codecThreads(int requested);

// Keeps the libraries' own messages off the app's console: none is printed, errors included (the
// media layer reports its failures itself). Installed once, thread-safe; whatever uses the
// libraries calls it first.
void quietLibraryLog();

}  // namespace av::detail
