// GDI+ for the drawing of the label effects and the arcs: started at the first such drawing
// and kept until the process ends, so no window depends on some other code having started it.
// Not at start-up: windows that never draw with GDI+ (the hidden hub window) never load it.
#pragma once

namespace UiLib::detail {

// True when GDI+ runs. The first call starts it; later calls only answer.
bool StartGdiplusForProcess();

}  // namespace UiLib::detail
