/*
 * Runs exports of an asset on a per-session serial queue, with a process-wide cap on how many run
 * at once. Setters store the job's options under `mutex_`; `exportAsynchronously` copies them and
 * the asset's first video and audio tracks into an `ExportJob`, counts the job in flight and
 * queues it. The queued task checks the output path, waits in `acquireSlot` for a slot, writes to
 * a fresh hidden part file through `detail::runExport`, then hard-links that file to the final
 * name and removes the part name. Status moves from Waiting to Exporting to its end value through
 * `finish`, and the shared `cancelled_` flag stops both waiting and running exports.
 */
#include "platform/av/export_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <random>
#include <system_error>

#include "platform/av/export_engine.h"
#include "platform/av/mutable_composition.h"
#include "platform/core/shutdown.h"

namespace av {
namespace {

// Exports running at once in the process; the rest wait their turn, so a tool that starts many
// (split) keeps memory bounded.
struct ExportSlots {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int peak = 0;
  int inFlight = 0;  // started and not yet ended, waiting ones included
  int waiting = 0;   // on their queue, waiting for a slot
  // `setConcurrentExportLimit` replaces this default and never lets it fall below 1.
  int limit = 2;
};

ExportSlots& slots() {
  // The shutdown step wakes every waiter so its predicate sees `shutdownBegun()` and returns false
  // instead of holding its queue.
  static auto* s = [] {
    auto* made = new ExportSlots();
    // Exports waiting for their turn end at shutdown instead of holding their queue.
    core::addShutdownStep("av export slots", [made](core::ShutdownDeadline) {
      std::lock_guard lock(made->mutex);
      made->changed.notify_all();
      return true;
    });
    return made;
  }();
  return *s;
}

// Waits for a slot; false when cancelled (or shut down) meanwhile.
bool acquireSlot(const std::atomic<bool>& cancelled) {
  auto& s = slots();
  std::unique_lock lock(s.mutex);
  ++s.waiting;
  // Cancellation and shutdown end the wait even when no slot is free.
  s.changed.wait(lock, [&] { return cancelled.load() || core::shutdownBegun() || s.running < s.limit; });
  --s.waiting;
  // A waiter woken by cancellation gives up without taking a slot, even if one had come free at
  // the same moment.
  if (cancelled.load() || core::shutdownBegun()) return false;
  ++s.running;
  s.peak = std::max(s.peak, s.running);
  return true;
}

void releaseSlot() {
  auto& s = slots();
  {
    std::lock_guard lock(s.mutex);
    --s.running;
  }
  // Every waiter is woken, not one, because each one also watches its own cancellation flag.
  s.changed.notify_all();
}

// A part file of this session's own beside `finalPath`, created empty, so that two exports to one
// name never write, or remove, each other's.
std::filesystem::path makePartFile(const std::filesystem::path& finalPath) {
  static std::mutex m;
  static std::mt19937_64 rng{std::random_device{}()};
  // Only a name clash (EEXIST) is retried, with a new random tag; any other error, such as a
  // missing or unwritable directory, ends the loop and yields an empty path.
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t tag;
    {
      std::lock_guard lock(m);
      tag = rng();
    }
    char hex[17];
    // 16 hex digits plus the terminating NUL fill `hex` exactly; "out.mp4" becomes ".out.mp4.<16
    // hex digits>.part" in the same directory.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(tag));
    auto part = finalPath.parent_path() / ("." + finalPath.filename().string() + "." + hex + ".part");
    // O_EXCL fails if the name already exists, so no two sessions are given the same file; the
    // descriptor is closed at once and the muxer opens the file again by path.
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return part;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

namespace detail {

void setConcurrentExportLimit(int limit) {
  auto& s = slots();
  {
    std::lock_guard lock(s.mutex);
    // For example, a limit of 0 or -3 becomes 1; `peak` restarts from the current count so it
    // reports only what has run since this call.
    s.limit = std::max(1, limit);
    s.peak = s.running;
  }
  s.changed.notify_all();
}

int peakConcurrentExports() {
  std::lock_guard lock(slots().mutex);
  return slots().peak;
}

int exportsWaitingForASlot() {
  std::lock_guard lock(slots().mutex);
  return slots().waiting;
}

int exportsInFlight() {
  std::lock_guard lock(slots().mutex);
  return slots().inFlight;
}

}  // namespace detail

std::optional<ExportSession::PresetSettings> ExportSession::presetSettings(const std::string& name) {
  PresetSettings s;
  // An unknown name yields nullopt, which makes `make` return null.
  if (name == kExportPresetPassthrough) {
    s.passthrough = true;
    return s;
  }
  if (name == kExportPresetHighestQuality) {
    s.crf = 18;
    s.x264Preset = "fast";
    s.audioBitRate = 192000;
    return s;
  }
  if (name == kExportPresetMediumQuality) {
    s.crf = 26;
    s.x264Preset = "fast";
    s.maxWidth = 960;
    s.maxHeight = 540;
    s.audioBitRate = 128000;
    return s;
  }
  return std::nullopt;
}

std::shared_ptr<ExportSession> ExportSession::make(std::shared_ptr<Asset> asset, const std::string& presetName) {
  auto settings = presetSettings(presetName);
  // A null asset, an unknown preset or an unreadable asset gives no session.
  if (!asset || !settings || !asset->isReadable()) return nullptr;
  return std::shared_ptr<ExportSession>(new ExportSession(std::move(asset), presetName, *settings));
}

ExportSession::ExportSession(std::shared_ptr<Asset> asset, std::string preset, PresetSettings settings)
    : asset_(std::move(asset)), preset_(std::move(preset)), settings_(settings) {}

ExportSession::~ExportSession() = default;

void ExportSession::setOutputURL(std::filesystem::path url) {
  std::lock_guard lock(mutex_);
  outputURL_ = std::move(url);
}
std::filesystem::path ExportSession::outputURL() const {
  std::lock_guard lock(mutex_);
  return outputURL_;
}
void ExportSession::setOutputFileType(std::string type) {
  std::lock_guard lock(mutex_);
  fileType_ = std::move(type);
}
std::string ExportSession::outputFileType() const {
  std::lock_guard lock(mutex_);
  return fileType_;
}
void ExportSession::setTimeRange(TimeRange range) {
  std::lock_guard lock(mutex_);
  timeRange_ = range;
}
void ExportSession::setVideoComposition(std::shared_ptr<const VideoComposition> composition) {
  std::lock_guard lock(mutex_);
  videoComposition_ = std::move(composition);
}
void ExportSession::setShouldOptimizeForNetworkUse(bool on) {
  std::lock_guard lock(mutex_);
  optimizeForNetwork_ = on;
}
void ExportSession::setFileLengthLimit(int64_t bytes) {
  std::lock_guard lock(mutex_);
  fileLengthLimit_ = bytes;
}
int64_t ExportSession::fileLengthLimit() const {
  std::lock_guard lock(mutex_);
  return fileLengthLimit_;
}
ExportStats ExportSession::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

std::optional<core::Error> ExportSession::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void ExportSession::finish(ExportStatus status, std::optional<core::Error> error) {
  {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
  }
  // The error is stored before the status, so a caller that sees the end status and then calls
  // `error()` gets this export's error.
  status_.store(status);
}

void ExportSession::cancelExport() {
  {
    // Under the slots' lock, so an export waiting for its turn sees the flag.
    std::lock_guard lock(slots().mutex);
    cancelled_->store(true);
  }
  slots().changed.notify_all();
  ExportStatus s = status_.load();
  // A session already Waiting or later keeps its status here; its queued task sees the flag and
  // reports Cancelled through `finish`.
  if (s == ExportStatus::Unknown) status_.store(ExportStatus::Cancelled);
}

void ExportSession::exportAsynchronously(std::function<void()> completion) {
  detail::ExportJob job;
  {
    std::lock_guard lock(mutex_);
    // A second call returns at once, and its completion is never called.
    if (started_) return;
    started_ = true;
    job.output = outputURL_;
    job.timeRange = timeRange_;
    job.videoComposition = videoComposition_;
    job.faststart = optimizeForNetwork_;
    job.fileLengthLimit = fileLengthLimit_;
    job.muxer = fileType_ == kFileTypeQuickTimeMovie ? "mov" : "mp4";
    // Any other file type leaves `muxer` empty, and the queued task then fails with
    // kAVErrorExportFailed.
    if (fileType_ != kFileTypeMPEG4 && fileType_ != kFileTypeQuickTimeMovie) job.muxer.clear();
  }
  job.settings = settings_;
  job.cancelled = cancelled_;
  // The composition is copied now, so edits after this call do not reach the running export.
  auto videoTracks = asset_->tracks(MediaType::Video);
  auto audioTracks = asset_->tracks(MediaType::Audio);
  if (!videoTracks.empty()) {
    job.videoSegments = videoTracks.front()->segments();
    job.videoTransform = videoTracks.front()->preferredTransform();
    job.nominalFrameRate = videoTracks.front()->nominalFrameRate();
    // When the track reports no frame rate, it is read from the matching stream of the first
    // non-empty segment's source file; later segments are not consulted.
    for (auto& s : job.videoSegments)
      if (!s.empty && job.nominalFrameRate == 0) {
        auto src = URLAsset::make(s.sourcePath);
        for (auto& t : src->tracks(MediaType::Video))
          if (t->sourceStreamIndex() == s.sourceStreamIndex) job.nominalFrameRate = t->nominalFrameRate();
        break;
      }
  }
  if (!audioTracks.empty()) job.audioSegments = audioTracks.front()->segments();

  auto self = shared_from_this();
  queue_ = core::DispatchQueue::makeSerial("com.lumora.av.export");
  // A cancel made before this call keeps its Cancelled status.
  if (status_.load() != ExportStatus::Cancelled) status_.store(ExportStatus::Waiting);
  // A weak pointer keeps progress reports from holding the session alive.
  job.progress = [weak = std::weak_ptr<ExportSession>(self)](float p) {
    if (auto s = weak.lock()) s->progress_.store(p);
  };
  {
    std::lock_guard lock(slots().mutex);
    // Counted before queuing, so `exportsInFlight` includes exports not yet picked up; the
    // `InFlight` guard decrements it on every return path.
    ++slots().inFlight;
  }
  queue_->async([self, job = std::move(job), completion = std::move(completion)]() mutable {
    namespace fs = std::filesystem;
    struct InFlight {
      ~InFlight() {
        std::lock_guard lock(slots().mutex);
        --slots().inFlight;
      }
    } inFlight;
    auto done = [&](ExportStatus st, std::optional<core::Error> e) {
      self->finish(st, std::move(e));
      if (completion) completion();
      // Drops the queue from its own thread last: the queue lets its worker go on its own.
      auto keep = std::move(self->queue_);
      // Clearing the completion and `self` frees what the task holds before the queue itself goes
      // with `keep`.
      completion = nullptr;
      self.reset();
    };
    if (self->cancelled_->load()) return done(ExportStatus::Cancelled, std::nullopt);
    std::error_code ec;
    if (job.output.empty() || job.muxer.empty() || !job.output.has_filename())
      return done(ExportStatus::Failed, makeAVError(kAVErrorExportFailed, "The operation could not be completed"));
    // This early check gives a quick answer; the final `link` refuses a name that appears later.
    if (fs::exists(job.output, ec))
      return done(ExportStatus::Failed, makeAVError(kAVErrorFileAlreadyExists, "Cannot Save"));
    // An output with no directory part is checked against the current directory.
    if (!fs::is_directory(job.output.parent_path().empty() ? fs::path(".") : job.output.parent_path(), ec))
      return done(ExportStatus::Failed, makeAVError(kAVErrorExportFailed, "Cannot Save"));
    fs::path finalPath = job.output;
    using Result = std::pair<ExportStatus, std::optional<core::Error>>;
    // Runs holding a slot, given back before the completion runs.
    auto run = [&]() -> Result {
      // Cancelled while waiting: no part file has been created yet, so there is nothing to remove.
      if (!acquireSlot(*self->cancelled_)) return {ExportStatus::Cancelled, std::nullopt};
      struct Slot {
        ~Slot() { releaseSlot(); }
      } slot;
      // Written beside its final name, so a failed or cancelled export leaves nothing under it.
      job.output = makePartFile(finalPath);
      if (job.output.empty()) return {ExportStatus::Failed, makeAVError(kAVErrorExportFailed, "Cannot Save")};
      self->status_.store(ExportStatus::Exporting);
      core::Error err;
      ExportStats stats;
      auto outcome = detail::runExport(job, &err, &stats);
      {
        std::lock_guard lock(self->mutex_);
        // Stats are kept whatever the outcome, including failure or cancellation.
        self->stats_ = stats;
      }
      if (outcome == detail::ExportOutcome::Completed) {
        // link() refuses an existing name, so a file that appeared meanwhile is never replaced.
        int rc = ::link(job.output.c_str(), finalPath.c_str());
        // errno is saved before `fs::remove`, which may change it.
        int linkErrno = errno;
        // The part name goes in every case; after a successful link, the data stays reachable
        // under the final name.
        fs::remove(job.output, ec);
        if (rc != 0)
          return {ExportStatus::Failed, linkErrno == EEXIST ? makeAVError(kAVErrorFileAlreadyExists, "Cannot Save")
                                                            : makeAVError(kAVErrorExportFailed, "Cannot Save")};
        return {ExportStatus::Completed, std::nullopt};
      }
      fs::remove(job.output, ec);
      if (outcome == detail::ExportOutcome::Cancelled) return {ExportStatus::Cancelled, std::nullopt};
      // `err` holds whatever `runExport` set when it returned Failed.
      return {ExportStatus::Failed, err};
    };
    auto [status, error] = run();
    done(status, std::move(error));
  });
}

}  // namespace av
