// Pictures compared with reference images kept in the repository. With the environment
// variable PAVOKE_UPDATE_REFERENCES=1 the comparison writes the picture as the new reference
// instead (then review and commit the PNG).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/pixel_probe.h"

namespace pavoke::testing {

// Success when the sizes agree and at most `max_differing` of the pixels (a fraction) differ
// from the reference by more than `tolerance` in a channel. Alpha is not compared. On failure
// the picture is written beside the test's artefacts as "<reference name>-actual.png", with
// "<reference name>-diff.png" (the reference faded, the differing pixels red) when the sizes
// agree, and the message names them.
::testing::AssertionResult MatchesReference(const PixelView& view,
                                            const std::filesystem::path& reference, int tolerance,
                                            double max_differing);

}  // namespace pavoke::testing
