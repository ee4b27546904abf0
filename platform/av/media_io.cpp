#include "platform/av/media_io.h"

#include <cmath>
#include <cstdarg>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/av/asset.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace av::detail {

std::string errorText(int averror) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(averror, buf, sizeof buf);
  return buf;
}

int codecThreads(int requested) {
#if defined(__SANITIZE_THREAD__)
  (void)requested;
  return 1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  (void)requested;
  return 1;
#else
  return requested;
#endif
#else
  return requested;
#endif
}

namespace {

// The coded picture size the parameter sets of a video stream's first sample declare, read by the
// codec's parser (no decoder, nothing sized by the picture is allocated). None when the stream has
// no indexed sample, no parser or no size in what was read. The demuxer's read position is put back.
std::optional<std::pair<int, int>> declaredPictureSize(AVFormatContext* ctx, AVStream* st) {
  if (avformat_index_get_entries_count(st) <= 0) return std::nullopt;
  const AVIndexEntry* first = avformat_index_get_entry(st, 0);
  constexpr int kMostBytes = 8 << 20;  // a first picture this large is left to the decoder's own checks
  if (first->pos < 0 || first->size <= 0 || first->size > kMostBytes) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(first->size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  const int64_t here = avio_tell(ctx->pb);
  const bool read = avio_seek(ctx->pb, first->pos, SEEK_SET) == first->pos &&
                    avio_read(ctx->pb, bytes.data(), first->size) == first->size;
  if (avio_seek(ctx->pb, here, SEEK_SET) != here || !read) return std::nullopt;
  using ParserPtr = std::unique_ptr<AVCodecParserContext, void (*)(AVCodecParserContext*)>;
  ParserPtr parser(av_parser_init(st->codecpar->codec_id), av_parser_close);
  CodecPtr codec(avcodec_alloc_context3(nullptr));
  if (!parser || !codec || avcodec_parameters_to_context(codec.get(), st->codecpar) < 0) return std::nullopt;
  parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  uint8_t* out = nullptr;
  int outSize = 0;
  av_parser_parse2(parser.get(), codec.get(), &out, &outSize, bytes.data(), first->size, AV_NOPTS_VALUE,
                   AV_NOPTS_VALUE, first->pos);
  const int width = parser->coded_width > 0 ? parser->coded_width : parser->width;
  const int height = parser->coded_height > 0 ? parser->coded_height : parser->height;
  if (width <= 0 || height <= 0) return std::nullopt;
  return std::pair{width, height};
}

}  // namespace

namespace {

// The libraries' messages go nowhere: what fails is told by the media layer's own errors, and the
// libraries' lines (two for a refused 8192 × 8192 picture) would land in the middle of the console.
void dropLibraryMessage(void*, int, const char*, va_list) {}

}  // namespace

void quietLibraryLog() {
  // Once, before the caller's first use of the libraries: the callback is a plain variable of
  // theirs, read by every thread that logs, so it is set only under the once flag.
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_QUIET);
    av_log_set_callback(dropLibraryMessage);
  });
}

InputPtr openInput(const std::filesystem::path& path, core::Error* error) {
  quietLibraryLog();
  auto fail = [&](int code, std::string text) {
    if (error) *error = makeAVError(code, std::move(text));
    return InputPtr();
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return fail(kAVErrorFileFormatNotRecognized, "Cannot Open");
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  av_dict_set(&opts, "format_whitelist", kAllowedDemuxers, 0);
  AVFormatContext* ctx = nullptr;
  // The "file:" prefix keeps a name with a colon from being read as another protocol.
  std::string url = "file:" + std::filesystem::absolute(path, ec).string();
  int rc = avformat_open_input(&ctx, url.c_str(), nullptr, &opts);
  av_dict_free(&opts);
  if (rc < 0) return fail(kAVErrorFileFormatNotRecognized, "Cannot Open");
  InputPtr input(ctx);
  // Reading the stream information decodes a few pictures: a picture over the budget must be refused
  // by each decoder from its parameter sets, not allocated and decoded first.
  std::vector<AVDictionary*> streamOptions(ctx->nb_streams, nullptr);
  for (auto& o : streamOptions) av_dict_set_int(&o, "max_pixels", kMaxPicturePixels, 0);
  // A decoder refuses such a picture only after sizing its tables for it, again for every sample
  // it is given: a stream whose parameter sets claim more is not decoded here at all, and keeps
  // the size it claims, which every later decoder refuses up front.
  std::vector<std::optional<std::pair<int, int>>> claimed(ctx->nb_streams);
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    if (ctx->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    auto size = declaredPictureSize(ctx, ctx->streams[i]);
    if (!size || pictureSizeAllowed(size->first, size->second)) continue;
    claimed[i] = size;
    av_dict_set(&streamOptions[i], "skip_frame", "all", 0);
  }
  rc = avformat_find_stream_info(ctx, streamOptions.empty() ? nullptr : streamOptions.data());
  for (auto& o : streamOptions) av_dict_free(&o);
  if (rc < 0) return fail(kAVErrorFileFailedToParse, "Cannot Open");
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    if (!claimed[i]) continue;
    ctx->streams[i]->codecpar->width = claimed[i]->first;
    ctx->streams[i]->codecpar->height = claimed[i]->second;
  }
  return input;
}

bool pictureSizeAllowed(double width, double height) {
  return std::isfinite(width) && std::isfinite(height) && width >= 0 && height >= 0 && width <= 65536 &&
         height <= 65536 && width * height <= static_cast<double>(kMaxPicturePixels);
}

CodecPtr openDecoder(const AVStream* stream, int threads, core::Error* error) {
  if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
      !pictureSizeAllowed(stream->codecpar->width, stream->codecpar->height)) {
    if (error) *error = makeAVError(kAVErrorDecodeFailed, "Cannot Decode");
    return nullptr;
  }
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    if (error) *error = makeAVError(kAVErrorInvalidSourceMedia, "Cannot Decode");
    return nullptr;
  }
  CodecPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) {
    if (error) *error = makeAVError(kAVErrorInvalidSourceMedia, "Cannot Decode");
    return nullptr;
  }
  ctx->pkt_timebase = stream->time_base;
  ctx->thread_count = codecThreads(threads);
  // The stream's own parameter sets may claim more than the container did.
  ctx->max_pixels = kMaxPicturePixels;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
    if (error) *error = makeAVError(kAVErrorInvalidSourceMedia, "Cannot Decode");
    return nullptr;
  }
  return ctx;
}

bool probePlayableVideo(const std::filesystem::path& path, core::Error* error) {
  auto fail = [&](int code, const char* text) {
    if (error) *error = makeAVError(code, text);
    return false;
  };
  InputPtr in = openInput(path, error);
  if (!in) return false;
  int vi = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (vi < 0) return fail(kAVErrorInvalidSourceMedia, "Cannot Open");
  AVStream* st = in->streams[vi];
  if (!pictureSizeAllowed(st->codecpar->width, st->codecpar->height)) return fail(kAVErrorDecodeFailed, "Cannot Decode");
  // Every sample the index lists must lie inside the file.
  std::error_code ec;
  auto fileSize = static_cast<int64_t>(std::filesystem::file_size(path, ec));
  if (ec) return fail(kAVErrorFileFailedToParse, "The file is damaged");
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    int n = avformat_index_get_entries_count(in->streams[i]);
    for (int k = 0; k < n; ++k) {
      const AVIndexEntry* e = avformat_index_get_entry(in->streams[i], k);
      if (e->pos < 0 || e->pos + e->size > fileSize) return fail(kAVErrorFileFailedToParse, "The file is damaged");
    }
  }
  PacketPtr pkt(av_packet_alloc());
  for (unsigned i = 0; i < in->nb_streams; ++i)
    if (static_cast<int>(i) != vi) in->streams[i]->discard = AVDISCARD_ALL;
  int n = avformat_index_get_entries_count(st);
  if (n > 0) {
    // The last sample's bytes read back whole (the file is not still being written).
    const AVIndexEntry* last = avformat_index_get_entry(st, n - 1);
    std::vector<uint8_t> bytes(static_cast<size_t>(last->size));
    if (avio_seek(in->pb, last->pos, SEEK_SET) != last->pos ||
        avio_read(in->pb, bytes.data(), last->size) != last->size)
      return fail(kAVErrorFileFailedToParse, "The file is damaged");
    if (av_seek_frame(in.get(), vi, avformat_index_get_entry(st, 0)->timestamp, AVSEEK_FLAG_BACKWARD) < 0)
      return fail(kAVErrorFileFailedToParse, "The file is damaged");
  }
  CodecPtr dec = openDecoder(st, 1, error);
  if (!dec) return false;
  FramePtr frame(av_frame_alloc());
  // The first picture, within the first few hundred packets.
  for (int packets = 0; packets < 512; ++packets) {
    int rc = av_read_frame(in.get(), pkt.get());
    if (rc < 0) {
      avcodec_send_packet(dec.get(), nullptr);
    } else {
      bool mine = pkt->stream_index == vi;
      if (mine) avcodec_send_packet(dec.get(), pkt.get());
      av_packet_unref(pkt.get());
      if (!mine) continue;
    }
    if (avcodec_receive_frame(dec.get(), frame.get()) >= 0) return true;
    if (rc < 0) break;
  }
  return fail(kAVErrorDecodeFailed, "Cannot Decode");
}

AffineTransform displayMatrixTransform(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t)) return {};
  const auto* m = reinterpret_cast<const int32_t*>(data);
  // QuickTime order: [a b u; c d v; tx ty w], 16.16 except u, v, w.
  auto fx = [](int32_t v) { return v / 65536.0; };
  return {fx(m[0]), fx(m[1]), fx(m[3]), fx(m[4]), fx(m[6]), fx(m[7])};
}

bool setDisplayMatrix(AVStream* stream, const AffineTransform& t) {
  if (t.isIdentity()) return true;
  auto* data = reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
  if (!data) return false;
  auto fx = [](double v) {
    double s = v * 65536.0;
    if (!(s < 2147483647.0)) return INT32_MAX;
    if (s < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::llround(s));
  };
  data[0] = fx(t.a);
  data[1] = fx(t.b);
  data[2] = 0;
  data[3] = fx(t.c);
  data[4] = fx(t.d);
  data[5] = 0;
  data[6] = fx(t.tx);
  data[7] = fx(t.ty);
  data[8] = 1 << 30;
  return true;
}

}  // namespace av::detail
