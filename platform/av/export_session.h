#pragma once
// AVAssetExportSession on the FFmpeg libraries. Made on any thread; its settings are read when
// exportAsynchronously() is called. The export runs on the session's own serial queue, which also
// runs the completion; a few run at once in the process, the others wait (status Waiting). The
// output is written to a part file of the session's own beside its final name and linked there
// only on success; an existing file at the output address fails the export, as on the platform.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/av/asset.h"
#include "platform/av/video_composition.h"
#include "platform/core/dispatch.h"
#include "platform/foundation/url.h"

namespace av {

inline constexpr const char* kExportPresetPassthrough = "AVAssetExportPresetPassthrough";
inline constexpr const char* kExportPresetHighestQuality = "AVAssetExportPresetHighestQuality";
inline constexpr const char* kExportPresetMediumQuality = "AVAssetExportPresetMediumQuality";

inline constexpr const char* kFileTypeMPEG4 = "public.mpeg-4";
inline constexpr const char* kFileTypeQuickTimeMovie = "com.apple.quicktime-movie";

enum class ExportStatus { Unknown, Waiting, Exporting, Completed, Failed, Cancelled };

// What the engine did, for tests and benchmarks of its memory and decoding promises.
struct ExportStats {
  size_t peakHeldFrames = 0;  // decoded pictures held at once, at most
  size_t gopDecodes = 0;      // times a decoder was positioned at a group of pictures
  size_t decodedFrames = 0;   // pictures decoded in all
  size_t outputFrames = 0;    // pictures encoded
  size_t indexedPackets = 0;  // source video packets looked at while planning
};

class ExportSession : public std::enable_shared_from_this<ExportSession> {
 public:
  // AVAssetExportSession(asset:presetName:): nothing for an unknown preset or an asset that
  // cannot be read.
  static std::shared_ptr<ExportSession> make(std::shared_ptr<Asset> asset, const std::string& presetName);
  ~ExportSession();

  void setOutputURL(std::filesystem::path url);
  void setOutputURL(const foundation::URL& url) { setOutputURL(url.filesystemPath()); }
  std::filesystem::path outputURL() const;
  void setOutputFileType(std::string type);
  std::string outputFileType() const;
  // Invalid (the default) means the whole asset.
  void setTimeRange(TimeRange range);
  void setVideoComposition(std::shared_ptr<const VideoComposition> composition);
  void setShouldOptimizeForNetworkUse(bool on);
  // Bytes; 0 (or less) means no limit. The whole duration is fitted under it by capping the
  // rates; when it cannot fit the export fails (kAVErrorMaximumFileSizeReached), never shorter.
  void setFileLengthLimit(int64_t bytes);
  int64_t fileLengthLimit() const;
  const std::string& presetName() const { return preset_; }
  std::shared_ptr<Asset> asset() const { return asset_; }

  // Starts the export on the session's queue; `completion` runs there once it ends. A second call
  // does nothing.
  void exportAsynchronously(std::function<void()> completion);
  void cancelExport();

  ExportStatus status() const { return status_.load(); }
  std::optional<core::Error> error() const;
  // 0 to 1.
  float progress() const { return progress_.load(); }
  // Filled when the export has ended.
  ExportStats stats() const;

  // Settings of the encoder presets (also used by the benchmarks to match the ffmpeg tool).
  struct PresetSettings {
    bool passthrough = false;
    int crf = 0;
    const char* x264Preset = "";
    int maxWidth = 0, maxHeight = 0;  // 0: keep the size
    int audioBitRate = 0;
  };
  static std::optional<PresetSettings> presetSettings(const std::string& presetName);

 private:
  ExportSession(std::shared_ptr<Asset> asset, std::string preset, PresetSettings settings);
  void finish(ExportStatus status, std::optional<core::Error> error);

  std::shared_ptr<Asset> asset_;
  std::string preset_;
  PresetSettings settings_;
  mutable std::mutex mutex_;
  std::filesystem::path outputURL_;
  std::string fileType_;
  TimeRange timeRange_;
  std::shared_ptr<const VideoComposition> videoComposition_;
  bool optimizeForNetwork_ = false;
  int64_t fileLengthLimit_ = 0;
  std::optional<core::Error> error_;
  ExportStats stats_;
  std::atomic<ExportStatus> status_{ExportStatus::Unknown};
  std::atomic<float> progress_{0};
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<core::DispatchQueue> queue_;
  bool started_ = false;
};

}  // namespace av
