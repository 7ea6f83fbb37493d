/*
 * Converts a frame's delay entry to milliseconds, 20 giving 200 but 5 giving 100, and wraps the
 * frame index after the last.
 */
#include "reporter/dialogs/gif_frame_delay.h"

namespace pavoke::reporter {

uint32_t FrameDelayMs(const uint32_t* delays, size_t delay_count, size_t frame) {
  // Widened so the product cannot wrap before the clamp.
  const uint64_t ms = delays != nullptr && frame < delay_count ? uint64_t{delays[frame]} * 10 : 0;
  if (ms < 99) return 100;
  return ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

size_t NextFrame(size_t frame, size_t frame_count) {
  return frame + 1 >= frame_count ? 0 : frame + 1;
}

}  // namespace pavoke::reporter
