/*
 * Implements the lock on a recursive mutex, which the constructor makes ready, so initialize has
 * nothing left to do; the holding thread must unlock once per lock.
 */
#include <mutex>

#include "QVKV/Core/ThreadLock.h"

namespace pavoke::qvkv {

struct ThreadLock::Impl {
  std::recursive_mutex mutex;
};

ThreadLock::ThreadLock() : m_impl(std::make_unique<Impl>()) {}
ThreadLock::~ThreadLock() = default;

void ThreadLock::initialize() {}
void ThreadLock::lock() { m_impl->mutex.lock(); }
void ThreadLock::unlock() { m_impl->mutex.unlock(); }

}  // namespace pavoke::qvkv
