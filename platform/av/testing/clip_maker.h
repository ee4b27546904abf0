#pragma once
// Small real video files for tests and benchmarks, made with the FFmpeg libraries. Every picture
// carries its frame number as eight bars across its top (bright = bit set, lowest bit left) and a
// bright block at its bottom left, so order and orientation can be read back from any output.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/geometry.h"
#include "platform/core/error.h"

namespace testing {

struct ClipSpec {
  int width = 64;
  int height = 48;
  int fps = 10;
  double seconds = 1.0;
  bool audio = false;
  int audioSampleRate = 44100;
  double audioExtraSeconds = 0;  // sound running past the last picture, as real recordings do
  av::AffineTransform transform;  // stored as the track's display matrix
  std::string container = "mp4";  // "mp4" or "mov"
  int gop = 0;                    // key-frame interval in frames; 0: one a second
  bool faststart = true;
  bool texture = false;  // moving noise, so the encoder has real work (benchmarks)
  const char* x264Preset = "ultrafast";
};

std::optional<core::Error> makeClip(const std::filesystem::path& path, const ClipSpec& spec);
// A clip of moving noise at 320 × 240, tens of KiB a second: more than a small test disk holds.
inline ClipSpec largeClipSpec(double seconds = 1.0) {
  ClipSpec spec;
  spec.width = 320;
  spec.height = 240;
  spec.seconds = seconds;
  spec.texture = true;
  return spec;
}

struct ClipInfo {
  double duration = 0;        // container duration, seconds
  double videoDuration = 0;   // seconds
  double audioDuration = 0;   // seconds, 0 without sound
  double audioPitchHz = 0;    // of the first channel (clips are made with a 440 Hz tone)
  int audioSampleRate = 0;
  int videoFrames = 0;        // decoded pictures
  bool hasAudio = false;
  bool hasVideo = false;
  int width = 0, height = 0;
  av::AffineTransform transform;
  std::vector<int> frameIndices;  // the number read from each picture, in presentation order
  std::vector<bool> markerBottomLeft;  // whether each picture has the marker at its bottom left
};

// Decodes the whole file. Nothing when it cannot be opened.
std::optional<ClipInfo> inspectClip(const std::filesystem::path& path);

// Reads the frame number from a luma plane.
int readFrameIndex(const unsigned char* luma, int width, int height, int stride);

}  // namespace testing
