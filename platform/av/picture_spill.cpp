/*
 * Parks decoded frames in fixed-size slots of a temporary file and restores them later. park
 * writes a frame's packed pixels at slot × slotBytes_ and keeps a frame holding only its
 * properties in shells_. take reads the pixels back into a newly allocated frame and frees the
 * slot, while drop frees it without reading. The first frame parked fixes the slot size, the
 * budget caps how many slots can exist, and freed slots are reused first.
 */
#include "platform/av/picture_spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace av::detail {
namespace {

// Moves all `size` bytes at `at` through `io` (pread or pwrite), which may move fewer at a time.
template <class Byte, class Io>
bool transferAll(Io io, int fd, Byte* data, size_t size, off_t at) {
  // Partial transfers resume where they stopped and EINTR retries. Zero bytes or any other error
  // fails.
  while (size > 0) {
    ssize_t n = io(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

bool writeAll(int fd, const uint8_t* data, size_t size, off_t at) { return transferAll(::pwrite, fd, data, size, at); }

bool readAll(int fd, uint8_t* data, size_t size, off_t at) { return transferAll(::pread, fd, data, size, at); }

}  // namespace

PictureSpill::~PictureSpill() {
  if (fd_ >= 0) close(fd_);
}

bool PictureSpill::ensureFile() {
  if (fd_ >= 0) return true;
  // A failure to make the file is remembered, so later calls fail at once.
  if (fileFailed_) return false;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) {
    fileFailed_ = true;
    return false;
  }
  // Unnamed and private: nobody else can open it, and it goes with the process whatever happens.
  fd_ = open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    std::string name = (dir / "lumora-pictures-XXXXXX").string();
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    // The named fallback is unlinked at once, so it too has no name while it stays open.
    if (fd_ >= 0) unlink(name.c_str());
  }
  fileFailed_ = fd_ < 0;
  return fd_ >= 0;
}

int PictureSpill::park(const AVFrame* f) {
  // A zero budget, a null frame or a hardware frame is never parked.
  if (budget_ == 0 || !f || f->hw_frames_ctx) return -1;
  int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(f->format), f->width, f->height, 1);
  if (size <= 0) return -1;
  if (slotBytes_ == 0) slotBytes_ = static_cast<size_t>(size);
  if (static_cast<size_t>(size) > slotBytes_) return -1;
  int slot = -1;
  if (!free_.empty()) {
    slot = free_.back();
  } else {
    // Example: a 10 MB budget with 3 MB slots allows slots 0 to 2, and a fourth new slot would
    // need 12 MB.
    if ((shells_.size() + 1) * slotBytes_ > budget_) return -1;
    slot = static_cast<int>(shells_.size());
  }
  if (!ensureFile()) return -1;
  FramePtr shell(av_frame_alloc());
  if (!shell || av_frame_copy_props(shell.get(), f) < 0) return -1;
  shell->format = f->format;
  shell->width = f->width;
  shell->height = f->height;
  scratch_.resize(slotBytes_);
  if (av_image_copy_to_buffer(scratch_.data(), size, f->data, f->linesize, static_cast<AVPixelFormat>(f->format),
                              f->width, f->height, 1) < 0 ||
      !writeAll(fd_, scratch_.data(), static_cast<size_t>(size), static_cast<off_t>(slot) * static_cast<off_t>(slotBytes_)))
    return -1;
  // The slot is claimed only after the write succeeds, so an earlier failure leaves free_ and
  // shells_ unchanged.
  if (!free_.empty()) free_.pop_back();
  if (static_cast<size_t>(slot) == shells_.size()) shells_.emplace_back();
  shells_[slot] = std::move(shell);
  return slot;
}

FramePtr PictureSpill::take(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= shells_.size() || !shells_[slot]) return nullptr;
  FramePtr shell = std::move(shells_[slot]);
  // The slot is freed before the read, so a failed read still releases it and the picture is lost.
  free_.push_back(slot);
  auto format = static_cast<AVPixelFormat>(shell->format);
  int size = av_image_get_buffer_size(format, shell->width, shell->height, 1);
  FramePtr f(av_frame_alloc());
  if (!f || size <= 0) return nullptr;
  f->format = shell->format;
  f->width = shell->width;
  f->height = shell->height;
  if (av_frame_get_buffer(f.get(), 0) < 0 || av_frame_copy_props(f.get(), shell.get()) < 0) return nullptr;
  scratch_.resize(slotBytes_);
  if (!readAll(fd_, scratch_.data(), static_cast<size_t>(size), static_cast<off_t>(slot) * static_cast<off_t>(slotBytes_)))
    return nullptr;
  uint8_t* planes[4] = {};
  int linesizes[4] = {};
  // The bytes are wrapped with alignment 1, as park packed them, then copied into the frame's
  // aligned buffers.
  if (av_image_fill_arrays(planes, linesizes, scratch_.data(), format, shell->width, shell->height, 1) < 0)
    return nullptr;
  av_image_copy(f->data, f->linesize, const_cast<const uint8_t**>(planes), linesizes, format, shell->width,
                shell->height);
  return f;
}

void PictureSpill::drop(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= shells_.size() || !shells_[slot]) return;
  shells_[slot].reset();
  free_.push_back(slot);
}

}  // namespace av::detail
