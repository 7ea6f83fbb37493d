// Per-user mutexes that serialise the pipe clients' connection step, one per kind of server,
// and a guard that releases a mutex.
#pragma once

#include <string>

namespace sorq {

// The mutex "Local\pavoke.mutex.<SID>.<kind>.ipc", opened or created (not owned) with the
// mutex security descriptor. The handle is null when that failed.
class IPCClientMutexBase {
 public:
  explicit IPCClientMutexBase(const std::string& kind);
  virtual ~IPCClientMutexBase();
  IPCClientMutexBase(const IPCClientMutexBase&) = delete;
  IPCClientMutexBase& operator=(const IPCClientMutexBase&) = delete;

  void* handle() const { return handle_; }

 private:
  void* handle_ = nullptr;
};

class ConverterClientMutex : public IPCClientMutexBase {
 public:
  ConverterClientMutex() : IPCClientMutexBase("converter") {}
};

class RendererClientMutex : public IPCClientMutexBase {
 public:
  RendererClientMutex() : IPCClientMutexBase("renderer") {}
};

class FallbackClientMutex : public IPCClientMutexBase {
 public:
  FallbackClientMutex() : IPCClientMutexBase("fallback") {}
};

// The mutex serving `ipc_name`: names beginning with "session" the converter's, with
// "renderer" the renderer's, any other the fallback (with a warning). Each kind is made on
// first use and kept until the process ends. May be null.
void* GetClientMutex(const std::string& ipc_name);

// Releases the mutex (not owned) when destroyed, unless it is null.
class ScopedReleaseMutex {
 public:
  explicit ScopedReleaseMutex(void* mutex) : mutex_(mutex) {}
  virtual ~ScopedReleaseMutex();
  ScopedReleaseMutex(const ScopedReleaseMutex&) = delete;
  ScopedReleaseMutex& operator=(const ScopedReleaseMutex&) = delete;

 private:
  void* mutex_;
};

}  // namespace sorq
