#pragma once
// Internal: decoded pictures parked outside the process's memory until their turn comes. A
// composition that plays a clip backwards needs the pictures of a group in the reverse of their
// decoding order; rather than hold the whole group or decode it again for each window, the
// pictures needed later are written to an unnamed temporary file and read back when used.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/av/media_io.h"

namespace av::detail {

class PictureSpill {
 public:
  PictureSpill() = default;
  PictureSpill(const PictureSpill&) = delete;
  PictureSpill& operator=(const PictureSpill&) = delete;
  ~PictureSpill();

  // At most `bytes` of pictures parked at once (0: none).
  void setBudget(size_t bytes) { budget_ = bytes; }

  // Parks a copy of `f`: the slot to read it back from, or -1 when it does not fit (no room, a
  // larger picture than the first parked, or no temporary file could be made).
  int park(const AVFrame* f);
  // The parked picture, its slot freed. Nothing when it cannot be read back.
  FramePtr take(int slot);
  // Frees a slot whose picture is no longer needed.
  void drop(int slot);

 private:
  bool ensureFile();

  size_t budget_ = 0;
  size_t slotBytes_ = 0;
  int fd_ = -1;
  bool fileFailed_ = false;
  std::vector<FramePtr> shells_;  // each slot's picture properties (no data); null when free
  std::vector<int> free_;
  std::vector<uint8_t> scratch_;
};

}  // namespace av::detail
