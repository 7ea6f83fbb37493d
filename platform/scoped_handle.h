// The owner of a kernel handle, for every subsystem: closes it when it goes out of scope.
#pragma once

#include "platform/win32.h"

namespace pavoke::platform {

// INVALID_HANDLE_VALUE (what CreateFileW and CreateToolhelp32Snapshot fail with) counts as
// none, as does null.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h = nullptr) : handle_(Normal(h)) {}
  ~ScopedHandle() { reset(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset(HANDLE h = nullptr) {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = Normal(h);
  }
  // Gives the handle up without closing it.
  HANDLE release() {
    HANDLE h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  static HANDLE Normal(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }

  HANDLE handle_;
};

}  // namespace pavoke::platform
