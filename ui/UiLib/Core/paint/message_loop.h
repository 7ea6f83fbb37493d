// The process's message loop. It ends on WM_QUIT and on nothing else: any local process can
// send the program's windows anything, and a failed retrieval must not end the program.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win32.h"

namespace UiLib {

// Failures in a row after which the loop pauses before each further retrieval.
inline constexpr uint32_t kFailuresBeforePause = 16;
inline constexpr DWORD kFailurePauseMs = 50;

struct MessageLoopEnv {
  // GetMessageW on the thread's queue: > 0 a message, 0 WM_QUIT, -1 a failure.
  std::function<BOOL(MSG*)> get_message;
  // Translates and dispatches one message.
  std::function<void(const MSG&)> dispatch;
  std::function<void(DWORD ms)> pause;
  // Called for the first failure of a run and then for every 1024th in a row, with the
  // count in the run and GetLastError.
  std::function<void(uint32_t failures, DWORD error)> report_failure;
};

// The thread's own queue, the paint managers' translation before the window procedures,
// Sleep and the engine log.
MessageLoopEnv ThreadMessageLoopEnv();

// Runs until WM_QUIT; a failed retrieval is reported and the loop goes on, pausing between
// retrievals once failures keep coming. Returns WM_QUIT's exit value.
WPARAM RunMessageLoop(const MessageLoopEnv& env);

}  // namespace UiLib
