#include "ui/UiLib/Animation/ui_timer.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/window/message_gate.h"

namespace UiLib {

namespace {

constexpr char16_t kClassName[] = u"UiTimerManagerWnd";

}  // namespace

TimerManager& TimerManager::GetInstance() {
  static TimerManager* instance = [] {
    auto* manager = new TimerManager;
    manager->CreateTimerDispatchWindow();
    return manager;
  }();
  return *instance;
}

void TimerManager::CreateTimerDispatchWindow() {
  HINSTANCE module = GetModuleHandleW(nullptr);
  UnregisterClassW(kClassName, module);
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &TimerManager::WindowProc;
  wc.hInstance = module;
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);
  // WM_NCCREATE stores the window in window_ already.
  const WindowCreation creation(this, BoundType::kTimerManager, GateWindowKind::kEngine);
  HWND window =
      CreateWindowExW(0, kClassName, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module, this);
  window_ = window;
  if (window == nullptr) {
    EngineLog(4, "UiLib\\Animation\\Timer", 60, "UiLib::TimerManager::CreateTimerDispatchWindow",
              "TimerManager", "create ui timer manager window fail =%d", int(GetLastError()));
  }
}

LRESULT CALLBACK TimerManager::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  void* object = nullptr;
  if (!EnterWindowProc(window, message, wparam, lparam, BoundType::kTimerManager, &object)) {
    return 0;
  }
  auto* manager = static_cast<TimerManager*>(object);
  if (message == WM_NCCREATE && manager != nullptr) manager->window_ = window;
  if (message == WM_NCDESTROY) UnbindWindow(window);
  if (manager == nullptr || message == WM_NCCREATE) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return manager->HandleMessage(message, wparam, lparam);
}

LRESULT TimerManager::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_TIMER) return DefWindowProcW(window_, message, wparam, lparam);
  auto it = callbacks_.find(wparam);
  if (it != callbacks_.end()) {
    // A copy, so that the callback may stop (and so destroy) its own entry while it runs.
    const Callback callback = it->second;
    callback(wparam);
  }
  return 0;
}

bool TimerManager::SetTimer(uint64_t id, uint64_t elapse_ms, Callback callback) {
  if (window_ == nullptr) return false;
  if (SetEngineTimer(window_, UINT_PTR(id), UINT(elapse_ms)) == 0) return false;
  callbacks_[id] = std::move(callback);
  return true;
}

bool TimerManager::KillTimer(uint64_t id) {
  if (window_ == nullptr) return false;
  const bool killed = KillEngineTimer(window_, UINT_PTR(id));
  callbacks_.erase(id);
  return killed;
}

UITimer::~UITimer() {
  // A firing under way must not touch this object once its callback returns.
  if (firing_destroyed_ != nullptr) *firing_destroyed_ = true;
  // The manager would otherwise call into this object at the next WM_TIMER.
  if (IsRunning()) Stop();
}

bool UITimer::IsRunning() const { return TimerManager::GetInstance().HasTimer(Id()); }

bool UITimer::Start(uint64_t elapse_ms, std::function<void()> callback) {
  return StartInternal(elapse_ms, std::move(callback));
}

bool UITimer::StartRepeat(uint64_t elapse_ms, std::function<void()> callback) {
  repeat_ = true;
  return StartInternal(elapse_ms, std::move(callback));
}

bool UITimer::Stop() { return TimerManager::GetInstance().KillTimer(Id()); }

bool UITimer::StartInternal(uint64_t elapse_ms, std::function<void()> callback) {
  callback_ = std::move(callback);
  return TimerManager::GetInstance().SetTimer(Id(), elapse_ms, [this](uint64_t) { Fire(); });
}

void UITimer::Fire() {
  // The callback may destroy this timer (and so its own stored copy) while it runs: it runs
  // from a copy, and the flag tells whether anything of this object is left afterwards.
  bool destroyed = false;
  bool* const outer = firing_destroyed_;
  firing_destroyed_ = &destroyed;
  const std::function<void()> callback = callback_;
  if (callback) callback();
  if (destroyed) {
    if (outer != nullptr) *outer = true;
    return;
  }
  firing_destroyed_ = outer;
  if (!repeat_) Stop();
}

}  // namespace UiLib
