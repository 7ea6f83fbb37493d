/*
 * Runs the thread's message loop through replaceable functions: ThreadMessageLoopEnv binds them to
 * the real queue, dispatch, sleep and log, and RunMessageLoop adds only the failure counting and
 * the WM_QUIT exit.
 */
#include "ui/UiLib/Core/paint/message_loop.h"

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/message_gate.h"

namespace UiLib {

MessageLoopEnv ThreadMessageLoopEnv() {
  MessageLoopEnv env;
  env.get_message = [](MSG* msg) { return GetGatedMessage(msg); };
  env.dispatch = [](const MSG& msg) {
    // A message consumed by a paint manager goes no further: it is neither translated nor
    // dispatched to a window procedure.
    if (CPaintManagerUI::TranslateMessage(&msg)) return;
    ::TranslateMessage(&msg);
    DispatchMessageW(&msg);
  };
  env.pause = [](DWORD ms) { Sleep(ms); };
  env.report_failure = [](uint32_t failures, DWORD error) {
    EngineLog(4, __FILE__, __LINE__, "CPaintManagerUI::MessageLoop", "MessageLoop",
              "GetMessageW failed: %u (%u in a row)", static_cast<unsigned>(error),
              static_cast<unsigned>(failures));
  };
  return env;
}

WPARAM RunMessageLoop(const MessageLoopEnv& env) {
  MSG msg{};
  uint32_t failures = 0;
  for (;;) {
    const BOOL result = env.get_message(&msg);
    if (result == 0) return msg.wParam;
    if (result == -1) {
      ++failures;
      // True for failures 1, 1025 and 2049 of a run; the pause below starts with the 17th.
      if (failures % 1024 == 1) env.report_failure(failures, GetLastError());
      // A failure that keeps coming back must not spin the UI thread.
      if (failures > kFailuresBeforePause) env.pause(kFailurePauseMs);
      continue;
    }
    failures = 0;
    env.dispatch(msg);
  }
}

}  // namespace UiLib
