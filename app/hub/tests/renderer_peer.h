// A stand-in for the input method's renderer window: it keeps what the hub tells it through
// the renderer message and leaves every other message to the default.
#pragma once

#include <vector>

#include "platform/win32.h"

namespace pavoke::app::hubtest {

struct RendererMessage {
  WPARAM code;
  LPARAM value;
  bool operator==(const RendererMessage&) const = default;
};

// What the stand-ins of this process were told, in order.
inline std::vector<RendererMessage>& RendererMessages() {
  static std::vector<RendererMessage> messages;
  return messages;
}

// The stand-in's window procedure.
inline LRESULT CALLBACK RendererPeerProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == RegisterWindowMessageW(u"pavoke.renderer.message")) {
    RendererMessages().push_back({wparam, lparam});
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace pavoke::app::hubtest
