#pragma once
// Assets and their tracks (AVAsset / AVURLAsset / AVAssetTrack). A URLAsset reads its file once,
// on first use, through libavformat restricted to the file protocol and the MP4/QuickTime demuxer;
// a file that cannot be read gives an asset with no tracks and a load error, never a crash.
// Asset values are safe to read from any thread once loaded.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/geometry.h"
#include "platform/av/time.h"
#include "platform/core/error.h"
#include "platform/foundation/url.h"

namespace av {

enum class MediaType { Video, Audio };

// kCMPersistentTrackID_Invalid: lets a composition pick the identifier.
constexpr int32_t kInvalidTrackID = 0;

// Where one piece of a track's time line comes from. `source` is the range in the source track's
// own time; `target` is where it plays in this track. An empty segment is a gap.
struct TrackSegment {
  bool empty = false;
  std::filesystem::path sourcePath;
  int sourceStreamIndex = -1;
  TimeRange source;
  TimeRange target;
};

class AssetTrack {
 public:
  virtual ~AssetTrack() = default;

  int32_t trackID() const { return trackID_; }
  MediaType mediaType() const { return mediaType_; }
  virtual TimeRange timeRange() const { return timeRange_; }
  virtual Size naturalSize() const { return naturalSize_; }
  virtual AffineTransform preferredTransform() const { return preferredTransform_; }
  float nominalFrameRate() const { return nominalFrameRate_; }
  // Bits per second.
  float estimatedDataRate() const { return estimatedDataRate_; }
  // The pieces that make the track's time line (one for a file's track).
  virtual std::vector<TrackSegment> segments() const;

  // The file and stream behind a file's track (empty for composition tracks).
  const std::filesystem::path& sourcePath() const { return sourcePath_; }
  int sourceStreamIndex() const { return streamIndex_; }

 protected:
  AssetTrack() = default;
  friend class URLAsset;
  friend class MutableComposition;

  int32_t trackID_ = 0;
  MediaType mediaType_ = MediaType::Video;
  TimeRange timeRange_{Time::zero(), Time::zero()};
  Size naturalSize_;
  AffineTransform preferredTransform_;
  float nominalFrameRate_ = 0;
  float estimatedDataRate_ = 0;
  std::filesystem::path sourcePath_;
  int streamIndex_ = -1;
};

class Asset : public std::enable_shared_from_this<Asset> {
 public:
  virtual ~Asset() = default;
  virtual Time duration() const = 0;
  virtual std::vector<std::shared_ptr<AssetTrack>> tracks() const = 0;
  std::vector<std::shared_ptr<AssetTrack>> tracks(MediaType type) const;
  // Whether the asset could be read (a composition always can).
  virtual bool isReadable() const { return true; }
  virtual std::optional<core::Error> loadError() const { return std::nullopt; }
  // AVAsset.isPlayable: a URL asset checks that its file's data matches its index and that its
  // first picture decodes (once, then kept).
  virtual bool isPlayable() const { return true; }
  // Loads on a global queue and calls `completion` there (the asynchronous key loading).
  void loadValuesAsynchronously(std::function<void()> completion);
};

class URLAsset final : public Asset {
 public:
  // AVAsset(url:): nothing is read until a value is asked for.
  static std::shared_ptr<URLAsset> make(std::filesystem::path url);
  static std::shared_ptr<URLAsset> make(const foundation::URL& url) { return make(url.filesystemPath()); }

  const std::filesystem::path& url() const { return url_; }
  Time duration() const override;
  std::vector<std::shared_ptr<AssetTrack>> tracks() const override;
  using Asset::tracks;
  bool isReadable() const override;
  std::optional<core::Error> loadError() const override;
  bool isPlayable() const override;

 private:
  explicit URLAsset(std::filesystem::path url) : url_(std::move(url)) {}
  void load() const;

  std::filesystem::path url_;
  mutable std::once_flag loaded_;
  mutable Time duration_ = Time::zero();
  mutable std::vector<std::shared_ptr<AssetTrack>> tracks_;
  mutable std::optional<core::Error> error_;
  mutable std::once_flag probed_;
  mutable bool playable_ = false;
};

// Error domain of the media layer, with the platform's codes.
inline constexpr const char* kAVErrorDomain = "AVFoundationErrorDomain";
enum AVErrorCode {
  kAVErrorUnknown = -11800,
  kAVErrorExportFailed = -11820,
  kAVErrorDecodeFailed = -11821,
  kAVErrorFileAlreadyExists = -11823,
  kAVErrorFileFormatNotRecognized = -11828,
  kAVErrorFileFailedToParse = -11829,
  kAVErrorInvalidSourceMedia = -11835,
  kAVErrorOperationNotSupportedForAsset = -11838,
  kAVErrorNoDataCaptured = -11805,
  kAVErrorDiskFull = -11807,
  kAVErrorMaximumFileSizeReached = -11811,
};
core::Error makeAVError(int code, std::string description);

}  // namespace av
