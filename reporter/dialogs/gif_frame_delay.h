// The animated bar's timing: how long each frame of the progress dialog's GIF stays shown.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pavoke::reporter {

// The frame's own delay (hundredths of a second in the GIF) in milliseconds; delays under
// 99 ms, and frames without a delay entry, take 100 ms.
uint32_t FrameDelayMs(const uint32_t* delays, size_t delay_count, size_t frame);

// The frame after `frame` in a loop of `frame_count` frames.
size_t NextFrame(size_t frame, size_t frame_count);

}  // namespace pavoke::reporter
