/*
 * SplitVideoVC cuts the picked movie into a chosen number of equal parts, shows a thumbnail for
 * each, exports each part to its own temporary file and saves them one at a time to the saved
 * photos album. choose resets everything and raises generation_, so thumbnails and exports still
 * running for an earlier choice are dropped when they answer. exporting_ counts the running part
 * exports; when it reaches zero, partEnded either runs a save that was waiting or reports the
 * failed parts. A save skips the parts held_ marks as already stored, exports missing files again
 * once, then walks saveItems_ through saveFrom and partSaved to the summary in finishSave.
 */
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

namespace {

// "2", "2 and 3", "2, 4 and 6"; a run of three or more as "2 to 6", so the toast's one line holds it.
std::string numberList(const std::vector<size_t>& numbers) {
  // Expects ascending numbers: for {2, 3, 4, 6} the run 2 to 4 becomes "2 to 4" and 6 stays alone,
  // giving "2 to 4 and 6", while {2, 3} gives "2 and 3", because a run of two is not folded.
  std::vector<std::string> items;
  for (size_t k = 0; k < numbers.size();) {
    size_t end = k;
    while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) ++end;
    if (end - k >= 2) {
      items.push_back(std::to_string(numbers[k]) + " to " + std::to_string(numbers[end]));
    } else {
      for (size_t i = k; i <= end; ++i) items.push_back(std::to_string(numbers[i]));
    }
    k = end + 1;
  }
  std::string text;
  for (size_t k = 0; k < items.size(); ++k) {
    if (k > 0) text += k + 1 == items.size() ? " and " : ", ";
    text += items[k];
  }
  return text;
}

// "part 2", "parts 2 and 3".
std::string partsText(const std::vector<size_t>& numbers) {
  // Example: {3} gives "part 3", {1, 2} gives "parts 1 and 2".
  return (numbers.size() == 1 ? "part " : "parts ") + numberList(numbers);
}

}  // namespace

std::vector<av::TimeRange> SplitVideoVC::segmentRanges(av::Time duration, int parts) {
  std::vector<av::TimeRange> ranges;
  // A non-positive count, or a duration that is not numeric or not above zero, gives no ranges, so
  // no part is exported.
  if (parts <= 0 || !duration.isNumeric() || duration <= av::Time::zero()) return ranges;
  for (int i = 0; i < parts; ++i) {
    // Exact ratios make the parts meet with no gap: 10 s in 3 parts gives 0 to 10/3, 10/3 to 20/3
    // and 20/3 to 10 s.
    av::Time start = duration.multiplyByRatio(i, parts);
    av::Time end = duration.multiplyByRatio(i + 1, parts);
    if (end > duration) end = duration;
    ranges.push_back(av::TimeRange::fromStartEnd(start, end));
  }
  return ranges;
}

std::string SplitVideoVC::failedPartsText(const std::vector<std::pair<size_t, std::string>>& failed,
                                          size_t total) {
  // Parts are grouped by cause in the order each cause first appears: failures (1, A), (3, B), (4,
  // A) read "Parts 1 and 4 failed: A; Part 3 failed: B".
  std::vector<std::pair<std::string, std::vector<size_t>>> byCause;
  for (const auto& part : failed) {
    auto it = std::find_if(byCause.begin(), byCause.end(),
                           [&](const auto& group) { return group.first == part.second; });
    if (it == byCause.end()) {
      byCause.push_back({part.second, {part.first}});
    } else {
      it->second.push_back(part.first);
    }
  }
  // Every part failing for one cause is shortened, for example "All 4 parts failed: A"; a single
  // part keeps the per-part form.
  if (byCause.size() == 1 && failed.size() == total && total > 1)
    return "All " + std::to_string(total) + " parts failed: " + byCause.front().first;
  std::string text;
  for (const auto& [cause, numbers] : byCause) {
    if (!text.empty()) text += "; ";
    text += (numbers.size() == 1 ? "Part " : "Parts ") + numberList(numbers) + " failed: " + cause;
  }
  return text;
}

SplitVideoVC::SplitVideoVC() { setNibName(kNibName); }

void SplitVideoVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The loader is hidden until an export starts.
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
        // segmentCount is 2 with one thumbnail, so the second cell shows no image; segmentURLs and
        // held_ hold the picked movie as the one item a save would store.
        self.segmentThumbnails = {image};
        self.segmentCount = 2;
        self.segmentURLs = {url};
        self.held_ = {false};
        self.reload();
      });
    });
  });
}

void SplitVideoVC::reload() {
  if (auto collection = collectionview.lock()) collection->reloadData();
}

void SplitVideoVC::choose(int parts) {
  // The count is clamped to kMinParts through kMaxParts.
  segmentCount = std::clamp(parts, kMinParts, kMaxParts);
  // Every thumbnail and export already running still carries the old generation and is dropped
  // when it answers.
  ++generation_;
  choiceMade_ = true;
  // The earlier choice's exports are of no use any more.
  exports_.cancelAll();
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
  // Without a usable timescale 600 is used, so 2.5 s is asked for as 1500/600.
  const int32_t timescale = duration.timescale() > 0 ? duration.timescale() : 600;
  // This runs synchronously; callers run it on a global queue. A failed frame gives the completion
  // nullptr.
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
  // Empty slots mark thumbnails still being made.
  segmentThumbnails.assign(static_cast<size_t>(parts), nullptr);
  std::weak_ptr<SplitVideoVC> weak = std::static_pointer_cast<SplitVideoVC>(shared());
  const foundation::URL url = *videoURL;
  for (int i = 0; i < parts; ++i) {
    // Each thumbnail is taken at the start of its part: 12 s in 4 parts gives 0, 3, 6 and 9 s.
    const double at = d / parts * i;
    core::DispatchQueue::global()->async([weak, url, at, i, generation] {
      generateThumbnail(url, at, [weak, i, generation](ui::ImagePtr image) {
        core::onMain(weak, [image, i, generation](SplitVideoVC& self) {
          if (generation != self.generation_ || i >= static_cast<int>(self.segmentThumbnails.size())) return;
          // A frame that failed becomes an empty image, so the slot still counts as filled.
          self.segmentThumbnails[static_cast<size_t>(i)] = image ? image : ui::Image::empty();
          const bool all = std::all_of(self.segmentThumbnails.begin(), self.segmentThumbnails.end(),
                                       [](const ui::ImagePtr& p) { return p != nullptr; });
          // The list reloads once, when the last slot is filled.
          if (all) self.reload();
        });
      });
    });
  }
}

void SplitVideoVC::splitVideo() {
  if (!videoURL) return;
  auto asset = av::URLAsset::make(*videoURL);
  // The four lists run in parallel, one entry per part, and are reset for the new count.
  segmentURLs.assign(static_cast<size_t>(segmentCount), std::nullopt);
  failures_.assign(static_cast<size_t>(segmentCount), std::nullopt);
  parts_.assign(static_cast<size_t>(segmentCount), nullptr);
  held_.assign(static_cast<size_t>(segmentCount), false);
  const auto ranges = segmentRanges(asset->duration(), segmentCount);
  // Counted before the first starts: a part that fails at once must not end the wait early.
  exporting_ = static_cast<int>(ranges.size());
  setBusy(exporting_ > 0);
  // With no ranges exporting_ is 0, the loader stays hidden and nothing is exported.
  for (size_t i = 0; i < ranges.size(); ++i) exportSegment(asset, ranges[i], static_cast<int>(i));
}

void SplitVideoVC::exportSegment(const std::shared_ptr<av::Asset>& asset, const av::TimeRange& timeRange, int index) {
  auto session = av::ExportSession::make(asset, av::kExportPresetHighestQuality);
  if (!session) {
    // A session that cannot be made ends its part at once, with a cause.
    partEnded(index, std::nullopt, core::Error{"", 0, "Failed to create export session"});
    return;
  }
  // Each file name carries the part number and a fresh UUID, so a part exported again does not
  // write over the first attempt.
  const foundation::URL output = freshTemporaryOutput("segment_" + std::to_string(index) + "_" +
                                                     foundation::UUID().uuidString() + ".mp4");
  session->setOutputURL(output);
  session->setOutputFileType(av::kFileTypeMPEG4);
  session->setTimeRange(timeRange);
  session->setShouldOptimizeForNetworkUse(true);
  exports_.add(session);
  std::weak_ptr<SplitVideoVC> weak = std::static_pointer_cast<SplitVideoVC>(shared());
  std::weak_ptr<av::ExportSession> weakSession = session;
  // The generation at start is carried to the answer and compared there.
  const int generation = generation_;
  session->exportAsynchronously([weak, weakSession, output, index, generation] {
    auto finished = weakSession.lock();
    auto error = finished ? finished->error() : std::nullopt;
    exportedURL(
        finished,
        [weak, index, generation, error](std::optional<foundation::URL> url) {
          onMainOrDiscard(weak, url, [url, index, generation, error](SplitVideoVC& self) {
            if (generation != self.generation_) {
              // A part of a choice that was replaced: nothing will ever save it.
              if (url) discardExport(*url);
              return;
            }
            self.partEnded(index, url, error);
          });
        },
        output);
  });
}

void SplitVideoVC::partEnded(int index, std::optional<foundation::URL> url,
                             std::optional<core::Error> error) {
  // The index is checked so an answer never writes outside the lists; the count below is still
  // lowered.
  if (index >= 0 && index < static_cast<int>(segmentURLs.size())) {
    const auto i = static_cast<size_t>(index);
    segmentURLs[i] = url;
    // Only a written file gets a TemporaryExport; a failure clears it, and the cause falls back to
    // "Unknown error".
    parts_[i] = url ? TemporaryExport::make(*url) : nullptr;
    failures_[i] = url ? std::nullopt : std::optional(error.value_or(core::Error{"", 0, "Unknown error"}));
    // The full success log and reload happen only on the answer that completes the last part.
    if (url && finishedParts() == static_cast<size_t>(segmentCount)) {
      core::print("✅ All segments exported successfully:");
      for (const auto& part : segmentURLs)
        if (part) core::print("👉 " + part->lastPathComponent());
      reload();
    }
  }
  if (--exporting_ > 0) return;
  // Reset to zero so the count never goes below it.
  exporting_ = 0;
  setBusy(false);
  if (saveWaiting_) {
    // The save that waited tells every failure once it ends.
    saveWaiting_ = false;
    saveAllSegments();
    return;
  }
  tellFailedExports();
}

void SplitVideoVC::tellFailedExports() {
  std::vector<std::pair<size_t, std::string>> failed;
  for (size_t i = 0; i < failures_.size(); ++i) {
    if (!failures_[i]) continue;
    // Parts are numbered from 1 for the user.
    failed.emplace_back(i + 1, failures_[i]->localizedDescription);
    core::print("❌ Part " + std::to_string(i + 1) + " of " + std::to_string(failures_.size()) +
                " failed: " + failures_[i]->localizedDescription);
  }
  if (failed.empty()) return;
  const size_t total = failures_.size();
  const size_t exported = total - failed.size();
  const std::string title =
      exported == 0 ? std::string("Failed to export video")
                    : "Exported " + std::to_string(exported) + " of " + std::to_string(total) + " parts";
  showEditorToast(title, components::ToastPosition::Top, failedPartsText(failed, total));
}

size_t SplitVideoVC::finishedParts() const {
  return static_cast<size_t>(std::count_if(segmentURLs.begin(), segmentURLs.end(), [](const auto& u) { return u.has_value(); }));
}

bool SplitVideoVC::exportMissingParts() {
  // Before any choice, the picked movie itself is saved and nothing is exported.
  if (!choiceMade_ || !videoURL) return false;
  auto asset = av::URLAsset::make(*videoURL);
  const auto ranges = segmentRanges(asset->duration(), segmentCount);
  std::vector<size_t> missing;
  for (size_t i = 0; i < ranges.size() && i < parts_.size(); ++i) {
    // A part the library holds is not stored again, so it needs no file.
    if (i < held_.size() && held_[i]) continue;
    // A part with no export, or whose file no longer exists, is queued again.
    if (!parts_[i] || !parts_[i]->exists()) missing.push_back(i);
  }
  if (missing.empty()) return false;
  std::vector<size_t> numbers;
  for (size_t i : missing) numbers.push_back(i + 1);
  core::print(std::string(missing.size() == 1 ? "⏳ Exporting part " : "⏳ Exporting parts ") +
              numberList(numbers) + " again before saving.");
  // exportedForSave_ stops the save that resumes from looping into exporting again; saveWaiting_
  // has partEnded start that save once the count reaches zero.
  exportedForSave_ = true;
  saveWaiting_ = true;
  // Counted before the first starts: a part that fails at once must not end the wait early.
  exporting_ += static_cast<int>(missing.size());
  setBusy(true);
  for (size_t i : missing) exportSegment(asset, ranges[i], static_cast<int>(i));
  return true;
}

void SplitVideoVC::saveAllSegments() {
  // One save at a time: its message tells the outcome of every part it added.
  if (saving_) return;
  // Nothing is stored twice: with every part in the library there is nothing to add.
  if (!held_.empty() && held_.size() == segmentURLs.size() &&
      std::all_of(held_.begin(), held_.end(), [](bool held) { return held; })) {
    tellAlreadySaved();
    return;
  }
  // A save before the parts are done would store only some of them: it waits for the rest.
  if (isExporting()) {
    saveWaiting_ = true;
    exportedForSave_ = true;
    core::print("⏳ Saving the parts once they are exported.");
    return;
  }
  // A part whose file is gone (a full library refused it, or its export failed) is exported again.
  if (!exportedForSave_ && exportMissingParts()) return;
  // Cleared here, so the next tap may export missing parts again.
  exportedForSave_ = false;
  const bool failed =
      std::any_of(failures_.begin(), failures_.end(), [](const auto& f) { return f.has_value(); });
  // No file and no recorded failure means there is nothing to save or report.
  if (finishedParts() == 0 && !failed) {
    core::print("⚠️ No split videos to save.");
    showEditorToast("Failed to save video", components::ToastPosition::Top);
    return;
  }
  // saveItems_ is a snapshot of every part as the save begins.
  saveItems_.clear();
  for (size_t i = 0; i < segmentURLs.size(); ++i) {
    SaveItem item;
    item.url = segmentURLs[i];
    if (i < parts_.size()) item.file = parts_[i];
    item.heldBefore = i < held_.size() && held_[i];
    if (!item.heldBefore && !item.url && i < failures_.size() && failures_[i])
      item.failure = failures_[i]->localizedDescription;
    saveItems_.push_back(std::move(item));
  }
  // The generation is remembered so answers for a replaced choice do not mark parts as held.
  saveGeneration_ = generation_;
  saving_ = true;
  saveFrom(0);
}

void SplitVideoVC::saveFrom(size_t index) {
  // One part after the other: a library with room for some parts keeps the first ones whole,
  // where copies side by side could each be cut short.
  for (; index < saveItems_.size(); ++index) {
    SaveItem& item = saveItems_[index];
    // Parts already in the library are counted in finishSave as saved before.
    if (item.heldBefore) continue;
    if (!item.url) {
      if (!item.failure) item.failure = "Unknown error";
      continue;
    }
    // A file the album cannot take is marked failed and the walk moves on.
    if (!photos::videoAtPathIsCompatibleWithSavedPhotosAlbum(item.url->path())) {
      core::print("❌ Video not compatible for saving: " + item.url->lastPathComponent());
      item.failure = "Video not compatible for saving";
      continue;
    }
    // The screen is held until the library answers, so every part is saved even when it closes.
    MainHeld<SplitVideoVC> held(std::static_pointer_cast<SplitVideoVC>(shared()));
    std::shared_ptr<TemporaryExport> file = item.file;
    photos::saveVideoAtPathToSavedPhotosAlbum(
        item.url->path(), [held, file, index](const std::string& path, std::optional<core::Error> error) {
          // Only an export is removed: the picked movie itself is the user's own.
          if (file) removeExportWhenDiskFull(path, error);
          core::DispatchQueue::main()->async(
              [held, index, path, error] { held->partSaved(index, path, error); });
        });
    // Only one library save runs at a time; partSaved continues the walk from the next part.
    return;
  }
  // Reached once no part is left to start.
  finishSave();
}

void SplitVideoVC::partSaved(size_t index, const std::string& path, const std::optional<core::Error>& error) {
  videoSaved(path, error);
  // A stale index is only logged.
  if (index >= saveItems_.size()) return;
  // A part saved after a new choice is not marked held, since held_ now describes other parts.
  if (error)
    saveItems_[index].failure = error->localizedDescription;
  else if (saveGeneration_ == generation_ && index < held_.size())
    held_[index] = true;
  saveFrom(index + 1);
}

void SplitVideoVC::videoSaved(const std::string& path, const std::optional<core::Error>& error) {
  if (error) {
    core::print("❌ Error saving video: " + error->localizedDescription);
    return;
  }
  core::print("✅ Saved video successfully: " + path);
}

void SplitVideoVC::finishSave() {
  saving_ = false;
  const size_t total = saveItems_.size();
  std::vector<std::pair<size_t, std::string>> failed;
  std::vector<size_t> stored, heldBefore;
  for (size_t i = 0; i < total; ++i) {
    // Each part falls in exactly one group: saved before, failed, or stored now.
    if (saveItems_[i].heldBefore)
      heldBefore.push_back(i + 1);
    else if (saveItems_[i].failure)
      failed.emplace_back(i + 1, *saveItems_[i].failure);
    else
      stored.push_back(i + 1);
  }
  saveItems_.clear();
  // Closed meanwhile: the user has left, and hears nothing more of it.
  const bool closed = isClosed(*this);
  if (failed.empty()) {
    // A later save says what it added and what the library had from before.
    std::string what;
    if (!heldBefore.empty()) {
      // Example: stored {1, 3} and saved before {2} read "Saved parts 1 and 3; part 2 was saved
      // before".
      what = "Saved " + partsText(stored) + "; " + partsText(heldBefore) +
             (heldBefore.size() == 1 ? " was" : " were") + " saved before";
      core::print("✅ " + what);
    }
    if (!closed) showEditorToast("✅ Saved video successfully", components::ToastPosition::Top, what);
    return;
  }
  // The picked movie alone (no choice made) is one file, not a part.
  std::string why = total == 1 ? failed.front().second : failedPartsText(failed, total);
  if (total > 1)
    for (const auto& [number, cause] : failed)
      core::print("❌ Part " + std::to_string(number) + " of " + std::to_string(total) + " failed: " + cause);
  if (stored.empty()) {
    core::print("❌ Failed to save video. " + why);
    if (!closed) showEditorToast("Failed to save video", components::ToastPosition::Top, why);
    return;
  }
  // Counted with the parts an earlier save stored: where the library stands now.
  const size_t inLibrary = stored.size() + heldBefore.size();
  const std::string title = "Saved " + std::to_string(inLibrary) + " of " + std::to_string(total) + " parts";
  core::print("⚠️ " + title + ". " + why);
  if (!closed) showEditorToast(title, components::ToastPosition::Top, why);
}

void SplitVideoVC::tellAlreadySaved() {
  // One entry means the picked movie was saved before any choice was made.
  const std::string what = held_.size() == 1
                               ? std::string("The video is in the library")
                               : "All " + std::to_string(held_.size()) + " parts are in the library";
  core::print("✅ Already saved. " + what + ".");
  showEditorToast("Already saved", components::ToastPosition::Top, what);
}

// The count is shown even before thumbnails exist; their cells show no image.
int SplitVideoVC::numberOfItems(ui::CollectionView&, int) { return segmentCount; }

std::shared_ptr<ui::CollectionViewCell> SplitVideoVC::cellForItem(ui::CollectionView& collectionView,
                                                                  const ui::IndexPath& indexPath) {
  auto cell = collectionView.dequeueReusableCell(SplitVideoCVC::kNibName, indexPath);
  auto split = std::dynamic_pointer_cast<SplitVideoCVC>(cell);
  if (!split) return cell;
  const size_t i = static_cast<size_t>(indexPath.item());
  // A slot that is out of range or not yet filled clears the image of a reused cell.
  if (auto thumb = split->img_thumb.lock()) thumb->setImage(i < segmentThumbnails.size() ? segmentThumbnails[i] : nullptr);
  return cell;
}

std::optional<ui::Size> SplitVideoVC::sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath&) {
  const double width = collectionView.bounds().size.width;
  // Half the view's width across, and two thirds of it tall: a 300-point view gives 150 by 200.
  return ui::Size{width * 0.5, width / 1.5};
}

}  // namespace lumora
