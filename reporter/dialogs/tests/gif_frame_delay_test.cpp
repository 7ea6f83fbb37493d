// How long each frame of the animated bar stays.
#include "reporter/dialogs/gif_frame_delay.h"

#include <gtest/gtest.h>

namespace pavoke::reporter {
namespace {

TEST(GifFrameDelay, EachFrameHasItsOwnDelayWithAFloorOf100Ms) {
  const uint32_t delays[] = {0, 9, 10, 12, 50};
  const uint32_t expected[] = {100, 100, 100, 120, 500};
  for (size_t frame = 0; frame < 5; ++frame) {
    EXPECT_EQ(FrameDelayMs(delays, 5, frame), expected[frame]) << frame;
  }
  // A frame without an entry, or no delays at all.
  EXPECT_EQ(FrameDelayMs(delays, 5, 5), 100u);
  EXPECT_EQ(FrameDelayMs(nullptr, 0, 0), 100u);
}

TEST(GifFrameDelay, FramesLoop) {
  EXPECT_EQ(NextFrame(0, 3), 1u);
  EXPECT_EQ(NextFrame(2, 3), 0u);
  EXPECT_EQ(NextFrame(0, 1), 0u);
}

}  // namespace
}  // namespace pavoke::reporter
