#pragma once
// Compositions the editing tools build, for tests and benchmarks of the engine.
#include <memory>

#include "platform/av/mutable_composition.h"

namespace testing {

// The reverse tool's composition: 1/30 s slices of the source's picture, last first, and its
// sound forwards. `keepOrientation` carries the source's preferred transform onto the track.
std::shared_ptr<av::MutableComposition> reversedComposition(const std::shared_ptr<av::Asset>& src,
                                                            bool keepOrientation = false);

}  // namespace testing
