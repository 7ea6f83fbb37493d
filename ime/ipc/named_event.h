// The ready event that the converter server signals once it takes requests.
#pragma once

#include <cstdint>
#include <string>

namespace sorq {

// "Local\pavoke.event.<SID>.session".
std::string BuildReadyEventName();

class NamedEventListener {
 public:
  enum WaitResult : int { kTimeout = 0, kEventSignaled = 1, kProcessEnded = 2 };
  static constexpr uint32_t kDefaultTimeoutMs = 20000;

  // Opens the ready event, or creates it (manual reset, not signalled) with the event
  // security descriptor. Without a handle the listener is unavailable.
  NamedEventListener();
  virtual ~NamedEventListener();
  NamedEventListener(const NamedEventListener&) = delete;
  NamedEventListener& operator=(const NamedEventListener&) = delete;

  bool IsAvailable() const { return handle_ != nullptr; }
  // True when this object created the event rather than opening the server's.
  bool IsOwner() const { return is_owner_; }

  // Waits until the event is signalled or process `process_id` ends, at most `timeout_ms`.
  // An unavailable listener answers kTimeout at once; a process id that names no process
  // answers kProcessEnded at once.
  int WaitForEventOrExit(uint32_t process_id, uint32_t timeout_ms = kDefaultTimeoutMs);

 private:
  bool is_owner_ = false;
  void* handle_ = nullptr;
};

}  // namespace sorq
