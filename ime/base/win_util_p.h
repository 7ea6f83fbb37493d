// Win32 plumbing shared by the utilities of this folder: memory owners and the typed look-up
// of system exports that may be missing.
#pragma once

#include "platform/scoped_handle.h"
#include "platform/system_function.h"
#include "platform/win32.h"

namespace sorq::detail {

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

using pavoke::platform::ScopedHandle;
using pavoke::platform::SystemFunction;

}  // namespace sorq::detail
