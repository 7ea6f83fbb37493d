/*
 * Appends function pointers to a fixed array under one mutex, so that singletons created on
 * different threads can register without taking the same slot.
 */
#include "ime/base/singleton_finalizer.h"

#include <mutex>

#include "ime/base/logging_p.h"

namespace sorq {

namespace {
std::mutex g_lock;
SingletonFinalizer::FinalizerFunc g_finalizers[SingletonFinalizer::kMaxFinalizers];
int g_count = 0;
}  // namespace

void SingletonFinalizer::AddFinalizer(FinalizerFunc func) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_count >= kMaxFinalizers) {
    detail::RaiseFatalException();
    return;
  }
  g_finalizers[g_count++] = func;
}

}  // namespace sorq
