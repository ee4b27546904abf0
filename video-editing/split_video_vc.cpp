#include "video-editing/split_video_vc.h"

#include <algorithm>

#include "platform/av/image_generator.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/uuid.h"
#include "platform/photos/saved_photos_album.h"
#include "platform/ui/storyboard.h"
#include "video-editing/editor_services.h"

namespace lumora {

std::vector<av::TimeRange> SplitVideoVC::segmentRanges(av::Time duration, int parts) {
  std::vector<av::TimeRange> ranges;
  if (parts <= 0 || !duration.isNumeric() || duration <= av::Time::zero()) return ranges;
  for (int i = 0; i < parts; ++i) {
    av::Time start = duration.multiplyByRatio(i, parts);
    av::Time end = duration.multiplyByRatio(i + 1, parts);
    if (end > duration) end = duration;
    ranges.push_back(av::TimeRange::fromStartEnd(start, end));
  }
  return ranges;
}

SplitVideoVC::SplitVideoVC() { setNibName(kNibName); }

void SplitVideoVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setBusy(false);
  if (auto collection = collectionview.lock()) {
    auto self = std::static_pointer_cast<SplitVideoVC>(shared());
    collection->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
    collection->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    collection->registerNib(ui::Nib::named(SplitVideoCVC::kNibName), SplitVideoCVC::kNibName);
  }
  if (!videoURL) return;
  std::weak_ptr<SplitVideoVC> weak = std::static_pointer_cast<SplitVideoVC>(shared());
  const foundation::URL url = *videoURL;
  core::DispatchQueue::global()->async([weak, url] {
    generateThumbnail(url, 0, [weak, url](ui::ImagePtr image) {
      core::onMain(weak, [image, url](SplitVideoVC& self) {
        // The first frame only stands in while no choice was made.
        if (!image || self.choiceMade_) return;
        self.segmentThumbnails = {image};
        self.segmentCount = 2;
        self.segmentURLs = {url};
        self.reload();
      });
    });
  });
}

void SplitVideoVC::reload() {
  if (auto collection = collectionview.lock()) collection->reloadData();
}

void SplitVideoVC::choose(int parts) {
  segmentCount = std::clamp(parts, kMinParts, kMaxParts);
  ++generation_;
  choiceMade_ = true;
  // The earlier choice's exports are of no use any more.
  for (auto& session : exports_) session->cancelExport();
  exports_.clear();
  reload();
  generateSegmentThumbnails();
  splitVideo();
}

void SplitVideoVC::setBusy(bool busy) {
  if (auto loader = view_loader.lock()) loader->setHidden(!busy);
}

void SplitVideoVC::generateThumbnail(const foundation::URL& url, double seconds,
                                     const std::function<void(ui::ImagePtr)>& completion) {
  auto asset = av::URLAsset::make(url);
  av::ImageGenerator generator(asset);
  generator.appliesPreferredTrackTransform = true;
  const av::Time duration = asset->duration();
  const int32_t timescale = duration.timescale() > 0 ? duration.timescale() : 600;
  auto result = generator.copyImage(av::Time::withSeconds(seconds, timescale));
  if (!result) return completion(nullptr);
  ui::PixelBuffer pixels(result->image.width, result->image.height);
  pixels.rgba = std::move(result->image.pixels);
  completion(ui::Image::withPixels(std::move(pixels)));
}

void SplitVideoVC::generateSegmentThumbnails() {
  if (!videoURL) return;
  const double d = av::URLAsset::make(*videoURL)->duration().seconds();
  const int parts = segmentCount;
  const int generation = generation_;
  segmentThumbnails.assign(static_cast<size_t>(parts), nullptr);
  std::weak_ptr<SplitVideoVC> weak = std::static_pointer_cast<SplitVideoVC>(shared());
  const foundation::URL url = *videoURL;
  for (int i = 0; i < parts; ++i) {
    const double at = d / parts * i;
    core::DispatchQueue::global()->async([weak, url, at, i, generation] {
      generateThumbnail(url, at, [weak, i, generation](ui::ImagePtr image) {
        core::onMain(weak, [image, i, generation](SplitVideoVC& self) {
          if (generation != self.generation_ || i >= static_cast<int>(self.segmentThumbnails.size())) return;
          self.segmentThumbnails[static_cast<size_t>(i)] = image ? image : ui::Image::empty();
          const bool all = std::all_of(self.segmentThumbnails.begin(), self.segmentThumbnails.end(),
                                       [](const ui::ImagePtr& p) { return p != nullptr; });
          if (all) self.reload();
        });
      });
    });
  }
}

void SplitVideoVC::splitVideo() {
  if (!videoURL) return;
  auto asset = av::URLAsset::make(*videoURL);
  segmentURLs.assign(static_cast<size_t>(segmentCount), std::nullopt);
  failures_.assign(static_cast<size_t>(segmentCount), std::nullopt);
  const auto ranges = segmentRanges(asset->duration(), segmentCount);
  // Counted before the first starts: a part that fails at once must not end the wait early.
  exporting_ = static_cast<int>(ranges.size());
  setBusy(exporting_ > 0);
  for (size_t i = 0; i < ranges.size(); ++i) exportSegment(asset, ranges[i], static_cast<int>(i));
}

void SplitVideoVC::exportSegment(const std::shared_ptr<av::Asset>& asset, const av::TimeRange& timeRange, int index) {
  auto session = av::ExportSession::make(asset, av::kExportPresetHighestQuality);
  if (!session) {
    partEnded(index, std::nullopt, core::Error{"", 0, "Failed to create export session"});
    return;
  }
  const foundation::URL output = freshTemporaryOutput("segment_" + std::to_string(index) + "_" +
                                                     foundation::UUID().uuidString() + ".mp4");
  session->setOutputURL(output);
  session->setOutputFileType(av::kFileTypeMPEG4);
  session->setTimeRange(timeRange);
  session->setShouldOptimizeForNetworkUse(true);
  exports_.push_back(session);
  std::weak_ptr<SplitVideoVC> weak = std::static_pointer_cast<SplitVideoVC>(shared());
  std::weak_ptr<av::ExportSession> weakSession = session;
  const int generation = generation_;
  session->exportAsynchronously([weak, weakSession, output, index, generation] {
    auto finished = weakSession.lock();
    auto error = finished ? finished->error() : std::nullopt;
    exportedURL(
        finished,
        [weak, index, generation, error](std::optional<foundation::URL> url) {
          core::onMain(weak, [url, index, generation, error](SplitVideoVC& self) {
            if (generation != self.generation_) return;
            self.partEnded(index, url, error);
          });
        },
        output);
  });
}

void SplitVideoVC::partEnded(int index, std::optional<foundation::URL> url,
                             std::optional<core::Error> error) {
  if (index < 0 || index >= static_cast<int>(segmentURLs.size())) return;
  const auto i = static_cast<size_t>(index);
  if (url)
    segmentURLs[i] = url;
  else
    failures_[i] = error.value_or(core::Error{"", 0, "Unknown error"});
  if (url && finishedParts() == static_cast<size_t>(segmentCount)) {
    core::print("✅ All segments exported successfully:");
    for (const auto& part : segmentURLs)
      if (part) core::print("👉 " + part->lastPathComponent());
    reload();
  }
  if (--exporting_ > 0) return;
  exports_.clear();
  setBusy(false);
  tellFailedParts();
  if (saveWaiting_) {
    saveWaiting_ = false;
    saveAllSegments();
  }
}

void SplitVideoVC::tellFailedParts() {
  for (size_t i = 0; i < failures_.size(); ++i) {
    if (!failures_[i]) continue;
    const std::string part =
        "Part " + std::to_string(i + 1) + " of " + std::to_string(segmentCount) + " failed";
    core::print("❌ " + part + ": " + failures_[i]->localizedDescription);
    showEditorToast(part, components::ToastPosition::Top, failures_[i]->localizedDescription);
  }
}

size_t SplitVideoVC::finishedParts() const {
  return static_cast<size_t>(std::count_if(segmentURLs.begin(), segmentURLs.end(), [](const auto& u) { return u.has_value(); }));
}

void SplitVideoVC::saveAllSegments() {
  // A save before the parts are done would store only some of them: it waits for the rest.
  if (isExporting()) {
    saveWaiting_ = true;
    core::print("⏳ Saving the parts once they are exported.");
    return;
  }
  const bool failed =
      std::any_of(failures_.begin(), failures_.end(), [](const auto& f) { return f.has_value(); });
  if (finishedParts() == 0 && !failed) {
    core::print("⚠️ No split videos to save.");
    showEditorToast("Failed to save video", components::ToastPosition::Top);
    return;
  }
  std::weak_ptr<SplitVideoVC> weak = std::static_pointer_cast<SplitVideoVC>(shared());
  for (const auto& part : segmentURLs) {
    if (!part) continue;
    if (!photos::videoAtPathIsCompatibleWithSavedPhotosAlbum(part->path())) {
      core::print("❌ Video not compatible for saving: " + part->lastPathComponent());
      showEditorToast("Failed to save video", components::ToastPosition::Top);
      continue;
    }
    photos::saveVideoAtPathToSavedPhotosAlbum(part->path(), [weak](const std::string& path, std::optional<core::Error> error) {
      removeExportWhenDiskFull(path, error);
      core::onMain(weak, [path, error](SplitVideoVC& self) { self.videoSaved(path, error); });
    });
  }
  // A part that could not be exported is not saved, and the user is told which.
  tellFailedParts();
}

void SplitVideoVC::videoSaved(const std::string& path, const std::optional<core::Error>& error) {
  if (error) {
    core::print("❌ Error saving video: " + error->localizedDescription);
    showEditorToast("Failed to save video", components::ToastPosition::Top, error->localizedDescription);
    return;
  }
  showEditorToast("✅ Saved video successfully", components::ToastPosition::Top);
  core::print("✅ Saved video successfully: " + path);
}

int SplitVideoVC::numberOfItems(ui::CollectionView&, int) { return segmentCount; }

std::shared_ptr<ui::CollectionViewCell> SplitVideoVC::cellForItem(ui::CollectionView& collectionView,
                                                                  const ui::IndexPath& indexPath) {
  auto cell = collectionView.dequeueReusableCell(SplitVideoCVC::kNibName, indexPath);
  auto split = std::dynamic_pointer_cast<SplitVideoCVC>(cell);
  if (!split) return cell;
  const size_t i = static_cast<size_t>(indexPath.item());
  if (auto thumb = split->img_thumb.lock()) thumb->setImage(i < segmentThumbnails.size() ? segmentThumbnails[i] : nullptr);
  return cell;
}

std::optional<ui::Size> SplitVideoVC::sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath&) {
  const double width = collectionView.bounds().size.width;
  return ui::Size{width * 0.5, width / 1.5};
}

}  // namespace lumora
