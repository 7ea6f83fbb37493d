// Win32 plumbing shared by the utilities of this folder: handle owners and the typed look-up
// of system exports that may be missing.
#pragma once

#include "platform/system_function.h"
#include "platform/win32.h"

namespace sorq::detail {

// Owns a kernel handle; INVALID_HANDLE_VALUE counts as none.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h = nullptr) : handle_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~ScopedHandle() { reset(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  HANDLE get() const { return handle_; }
  void reset(HANDLE h = nullptr) {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
  }

 private:
  HANDLE handle_;
};

// Owns memory the system allocated with LocalAlloc.
template <typename T>
class ScopedLocal {
 public:
  ScopedLocal() = default;
  ~ScopedLocal() {
    if (p_ != nullptr) LocalFree(p_);
  }
  ScopedLocal(const ScopedLocal&) = delete;
  ScopedLocal& operator=(const ScopedLocal&) = delete;

  T* get() const { return p_; }
  T** out() { return &p_; }

 private:
  T* p_ = nullptr;
};

using pavoke::platform::SystemFunction;

}  // namespace sorq::detail
