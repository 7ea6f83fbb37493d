// Timers for code that owns no window: every UI timer of the process is a window timer of one
// hidden dispatch window, which calls the timer's callback on WM_TIMER. UI thread only: the
// window belongs to the thread that first asks for the manager.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/win32.h"

namespace UiLib {

class TimerManager {
 public:
  using Callback = std::function<void(uint64_t id)>;

  // Made on first use, with its window; never destroyed.
  static TimerManager& GetInstance();

  // False, and the callback dropped, without a dispatch window or when the system refuses the
  // timer. Otherwise the callback replaces any earlier one of the id.
  bool SetTimer(uint64_t id, uint64_t elapse_ms, Callback callback);
  // The callback goes whether or not the system knew the timer; false without a window.
  bool KillTimer(uint64_t id);
  bool HasTimer(uint64_t id) const { return callbacks_.count(id) != 0; }

 private:
  TimerManager() = default;
  // Logs once when the window cannot be made; the manager then stays without one.
  void CreateTimerDispatchWindow();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  HWND window_ = nullptr;
  std::map<uint64_t, Callback> callbacks_;
};

// A timer whose id is its own address. A one-shot timer fires once; a repeating one until
// Stop. Destroying a running timer stops it; a callback may destroy its own timer.
class UITimer {
 public:
  UITimer() = default;
  UITimer(const UITimer&) = delete;
  UITimer& operator=(const UITimer&) = delete;
  virtual ~UITimer();

  virtual bool IsRunning() const;
  // Starting a running timer replaces its interval and callback. Start leaves the repeat
  // flag as an earlier StartRepeat set it.
  virtual bool Start(uint64_t elapse_ms, std::function<void()> callback);
  virtual bool StartRepeat(uint64_t elapse_ms, std::function<void()> callback);
  // False when the timer was not running.
  virtual bool Stop();

 private:
  bool StartInternal(uint64_t elapse_ms, std::function<void()> callback);
  // One firing: the callback, then a one-shot timer stops (unless the callback destroyed it).
  void Fire();
  uint64_t Id() const { return reinterpret_cast<uintptr_t>(this); }

  std::function<void()> callback_;
  bool repeat_ = false;
  // Set while a firing runs (innermost firing's flag); the destructor raises it.
  bool* firing_destroyed_ = nullptr;
};

}  // namespace UiLib
