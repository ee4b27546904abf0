#pragma once
// The split tool: the user picks how many equal parts (2 to 6) the movie is cut into; the choice
// makes one thumbnail per part and exports every part into the temporary folder; save adds the
// parts of the chosen split to the photo library (the album save), one part after the other, and
// tells the outcome in one toast once the last has answered, naming the parts that failed. Results
// are kept by part index and stamped with the choice they belong to, so a late result of an earlier
// choice is dropped (its exports are cancelled). While the parts export the loader shows it and a
// save waits for them. The screen remembers which parts of the current choice (or, before any, the
// picked movie) the library holds: a later save stores only the others, exporting again a part whose
// file is gone, and when the library holds them all it adds nothing and says so. The parts stay in
// the temporary folder while the screen is open, and go when a new choice replaces them or the
// screen ends (its running exports are then cancelled; a save still running ends without a word).
// Main queue; thumbnails are made on the global queue and exports answer on their own queues.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/av/asset.h"
#include "platform/core/error.h"
#include "platform/foundation/url.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view_controller.h"
#include "video-editing/editor_services.h"

namespace lumora {

class SplitVideoCVC : public ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "SplitVideoCVC";
  using ui::CollectionViewCell::CollectionViewCell;
  std::string className() const override { return "SplitVideoCVC"; }
  std::weak_ptr<ui::ImageView> img_thumb;
};

class SplitVideoVC : public ui::ViewController, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  static constexpr const char* kNibName = "SplitVideoVC";
  static constexpr int kMinParts = 2;
  static constexpr int kMaxParts = 6;

  // The ranges of `parts` equal parts of a movie of `duration`, each end clamped to it.
  static std::vector<av::TimeRange> segmentRanges(av::Time duration, int parts);
  // Which of `total` parts failed and why, by part number (from 1) with its cause: "Part 2 failed:
  // …", "Parts 2 and 3 failed: …", "All 3 parts failed: …"; parts with different causes are named
  // cause by cause.
  static std::string failedPartsText(const std::vector<std::pair<size_t, std::string>>& failed, size_t total);

  SplitVideoVC();
  std::string className() const override { return "SplitVideoVC"; }

  void viewDidLoad() override;

  void action_1by2() { choose(2); }
  void action_1by3() { choose(3); }
  void action_1by4() { choose(4); }
  void action_1by5() { choose(5); }
  void action_1by6() { choose(6); }
  void action_save() { saveAllSegments(); }
  void action_dismiss() { dismiss(true); }
  // Logs the library's answer for one part; the save's toast comes once the last part has answered.
  void videoSaved(const std::string& path, const std::optional<core::Error>& error);

  int numberOfItems(ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                      const ui::IndexPath& indexPath) override;
  std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

  // Synchronous: the picture at `seconds` (upright), or nothing.
  static void generateThumbnail(const foundation::URL& url, double seconds,
                                const std::function<void(ui::ImagePtr)>& completion);
  void generateSegmentThumbnails();
  void splitVideo();
  void exportSegment(const std::shared_ptr<av::Asset>& asset, const av::TimeRange& timeRange, int index);
  void saveAllSegments();

  // The current choice's number; every new choice takes the next one.
  int generation() const { return generation_; }
  // Whether parts of the current choice are still exporting.
  bool isExporting() const { return exporting_ > 0; }
  // Whether a save is adding parts to the photo library (a save tapped meanwhile is ignored).
  bool isSaving() const { return saving_; }

  std::weak_ptr<ui::CollectionView> collectionview;
  std::weak_ptr<ui::View> view_loader;
  std::optional<foundation::URL> videoURL;
  int segmentCount = 2;
  // By part index; an empty slot is a part still coming (or one that failed).
  std::vector<ui::ImagePtr> segmentThumbnails;
  std::vector<std::optional<foundation::URL>> segmentURLs;

 private:
  // One part of a save: its file (none when it was not exported), whether the library held it
  // before this save (it is not stored again) and, once the library has answered, why it failed.
  struct SaveItem {
    std::optional<foundation::URL> url;
    std::shared_ptr<TemporaryExport> file;  // empty for the picked movie itself
    bool heldBefore = false;
    std::optional<std::string> failure;
  };

  void choose(int parts);
  void reload();
  size_t finishedParts() const;
  void partEnded(int index, std::optional<foundation::URL> url, std::optional<core::Error> error);
  void setBusy(bool busy);
  void tellFailedExports();
  bool exportMissingParts();
  void saveFrom(size_t index);
  void partSaved(size_t index, const std::string& path, const std::optional<core::Error>& error);
  void finishSave();
  void tellAlreadySaved();
  int generation_ = 0;
  // The choice the running save belongs to.
  int saveGeneration_ = 0;
  // Exports of the current choice that have not ended yet.
  int exporting_ = 0;
  bool saveWaiting_ = false;
  // The waiting save has had its parts exported; it does not export them again.
  bool exportedForSave_ = false;
  bool saving_ = false;
  std::vector<SaveItem> saveItems_;
  // By part index: why a part of the current choice was not exported.
  std::vector<std::optional<core::Error>> failures_;
  // By part index: the exported files of the current choice.
  std::vector<std::shared_ptr<TemporaryExport>> parts_;
  // By part index: whether the library holds that part of the current choice (one entry for the
  // picked movie before any choice). Only this screen's saves count.
  std::vector<bool> held_;
  bool choiceMade_ = false;
  ScreenExports exports_;
};

}  // namespace lumora
