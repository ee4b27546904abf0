#pragma once
// The media the stand-in services serve, made on the spot with the FFmpeg libraries so nothing
// binary has to be kept in the tree: a short H.264 clip with a moving pattern and a tone, and a
// small PNG picture for thumbnails and avatars.
#include <filesystem>
#include <string>

namespace device {

struct SampleVideoOptions {
  int width = 320;
  int height = 180;
  int fps = 15;
  double seconds = 6.0;
  bool audio = true;
};

// Writes an .mp4 file (H.264 video where libx264 is there, else MPEG-4 part 2; AAC audio). Returns false with `error` set on failure.
bool makeSampleVideo(const std::filesystem::path& file, const SampleVideoOptions& options, std::string& error);

// PNG bytes of a width x height picture in a gradient of the given hue (0..359); empty on failure.
std::string makeSamplePng(int width, int height, int hue);

}  // namespace device
