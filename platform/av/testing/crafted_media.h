#pragma once
// Damaged and lying video files for tests, made from a good generated clip.
#include <filesystem>

namespace testing {

// Rewrites the picture size in the clip's H.264 sequence parameter set (the track's avcC box) and
// fixes the sizes of the boxes around it: the header then claims `width` × `height` (multiples of
// 16) while the pictures stay small. The clip must keep its index at the end (faststart off).
bool claimPictureSize(const std::filesystem::path& path, int width, int height);

// Overwrites every sample of the file with zero bytes, keeping its index and header intact: no
// picture (nor sound) decodes.
bool zeroMediaData(const std::filesystem::path& path);

}  // namespace testing
