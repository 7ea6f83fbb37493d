/*
 * Implements the lock on a critical section, which a thread may enter again while it holds it. The
 * constructor runs initialize, and the flag set there decides whether the other methods touch the
 * section.
 */
#include "QVKV/Core/ThreadLock.h"

#include "QVKV/Core/KVLog.h"
#include "platform/win32.h"

namespace pavoke::qvkv {

struct ThreadLock::Impl {
  CRITICAL_SECTION section;
  bool initialized = false;
};

ThreadLock::ThreadLock() : m_impl(std::make_unique<Impl>()) { initialize(); }

ThreadLock::~ThreadLock() {
  if (m_impl->initialized) DeleteCriticalSection(&m_impl->section);
}

void ThreadLock::initialize() {
  if (m_impl->initialized) return;
  if (!InitializeCriticalSectionAndSpinCount(&m_impl->section, 1024)) {
    KVError("fail to init critical section:%d", static_cast<int>(GetLastError()));
    return;
  }
  // Set only after success, so that the destructor does not delete a section that was not set up.
  m_impl->initialized = true;
}

void ThreadLock::lock() {
  if (m_impl->initialized) EnterCriticalSection(&m_impl->section);
}

void ThreadLock::unlock() {
  if (m_impl->initialized) LeaveCriticalSection(&m_impl->section);
}

}  // namespace pavoke::qvkv
