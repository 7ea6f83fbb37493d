/*
 * Connects the event hub to Win32 through a hidden window. A post from any thread becomes message
 * 2023 to that window, whose procedure runs on the thread that called create() and calls the hub's
 * dispatchAllEvent; timer 1112 reaches onDelayTimer the same way. The message carries no data: the
 * records stay in the hub, which the procedure finds through getInstance. On first use getInstance
 * builds the hub, its port and its converter-server client together.
 */
#include "app/event/event_center.h"

#include "app/base/install_path.h"
#include "ime/base/wide_string.h"
#include "ime/client/client_factory.h"
#include "platform/win32.h"
#include "ui/UiLib/Core/window/message_gate.h"

namespace pavoke::app {

namespace {

constexpr char16_t kDispatchClass[] = u"PavokeEventDispatchWnd";

// Behind the message gate, which keeps its close and its life to this thread and names its
// timer by an id no other process can.
LRESULT CALLBACK EventDispatchWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  void* object = nullptr;
  if (!UiLib::EnterWindowProc(window, message, wparam, lparam, UiLib::BoundType::kTimerHost,
                              &object)) {
    return 0;
  }
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
      return 0;
    case WM_NCDESTROY:
      // A window receives no message after this one, so the binding is dropped here and not at
      // WM_DESTROY, which other messages still follow.
      UiLib::UnbindWindow(window);
      break;
    case EventCenter::kDispatchMessage:
      EventCenter::getInstance()->dispatchAllEvent();
      return 0;
    case WM_TIMER:
      if (wparam == EventCenter::kDelayTimerId) EventCenter::getInstance()->onDelayTimer();
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The hidden dispatch window: never shown, receives message 2023 and timer 1112.
class Win32EventPort final : public EventPort {
 public:
  bool create() override {
    HINSTANCE module = GetModuleHandleW(nullptr);
    UnregisterClassW(kDispatchClass, nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = EventDispatchWndProc;
    wc.hInstance = module;
    wc.lpszClassName = kDispatchClass;
    RegisterClassExW(&wc);
    // Must be alive across CreateWindowExW, which runs EventDispatchWndProc for the creation
    // messages before it returns. Both places name the same kTimerHost kind.
    const UiLib::WindowCreation creation(nullptr, UiLib::BoundType::kTimerHost,
                                         UiLib::GateWindowKind::kEngine);
    window_ = CreateWindowExW(0, kDispatchClass, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              module, nullptr);
    // Kept at once, since a later API call on this thread may overwrite the system's error value.
    if (!window_) last_error_ = GetLastError();
    return window_ != nullptr;
  }
  bool isWindow() override { return window_ && IsWindow(window_); }
  bool postDispatch() override {
    if (PostMessageW(window_, EventCenter::kDispatchMessage, 0, 0)) return true;
    last_error_ = GetLastError();
    return false;
  }
  bool setTimer(uint32_t elapse_ms) override {
    if (UiLib::SetEngineTimer(window_, EventCenter::kDelayTimerId, elapse_ms)) return true;
    last_error_ = GetLastError();
    return false;
  }
  void killTimer() override { UiLib::KillEngineTimer(window_, EventCenter::kDelayTimerId); }
  uint64_t tickCount() override { return GetTickCount64(); }
  int64_t systemTime100ns() override {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The two 32-bit halves form one count: high 1 and low 5 give 4294967296 + 5 = 4294967301.
    return (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  }
  uint32_t lastError() override { return last_error_; }
  std::string serverPath() override {
    const auto folder = ReadInstallPath();
    if (!folder) return "";
    const std::u16string path = *folder + u"\\pavoke_server.exe";
    return ime::WideString(path.c_str()).ToUtf8();
  }

  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
  uint32_t last_error_ = 0;
};

}  // namespace

EventCenter* EventCenter::getInstance() {
  // First called on the UI thread during start-up, before other threads exist.
  if (!current_) {
    // The local pointer serves only to set the client; the return relies on construction having
    // made this hub current_.
    auto* hub = new EventCenter(std::make_unique<Win32EventPort>());
    hub->setClient(sorq::DefaultClientFactory::GetDefaultClientFactory()->NewClient());
  }
  return current_;
}

}  // namespace pavoke::app
