// Screenshots compared with reference pictures kept in the repository. A reference is
// refreshed by running the test with PAVOKE_UPDATE_REFERENCES=1, which writes the picture
// taken in its place and passes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/pixel_probe.h"

namespace pavoke::testing {

struct ReferenceTolerance {
  // Largest difference of a channel that still counts as the same pixel.
  int channel = 24;
  // Pixels that may differ by more (text edges move with the font version), per thousand.
  int per_mille = 5;
};

// Compares the picture (premultiplied BGRA, written unpremultiplied as the artefacts are) with
// the PNG "<reference>" of the same size. On failure the message names both files, the
// artefact first written as "<artefact>".
::testing::AssertionResult MatchesReference(const PixelView& view,
                                            const std::filesystem::path& reference,
                                            const std::filesystem::path& artefact,
                                            ReferenceTolerance tolerance = {});

}  // namespace pavoke::testing
