// Runs what the thread has queued as the engine's message loop does: the engine's own
// translation (its accelerators and dialog keys) first.
#pragma once

#include "platform/win32.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib::testing {

inline void PumpEngine() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CPaintManagerUI::TranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace UiLib::testing
