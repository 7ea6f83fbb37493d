/*
 * Appends destroy functions to a fixed table under one mutex shared by singletons of every type. A
 * full table costs only the record, as getInstance has already published its object.
 */
#include "app/base/qv_singleton.h"

#include "app/base/log.h"

namespace pavoke::app {

namespace {

std::mutex g_tableLock;
SingletonHelper::DestroyFunction g_destroyFunctions[SingletonHelper::kCapacity];
int g_count = 0;

}  // namespace

void SingletonHelper::Add(DestroyFunction destroy) {
  std::lock_guard<std::mutex> guard(g_tableLock);
  if (g_count < kCapacity) {
    g_destroyFunctions[g_count++] = destroy;
    return;
  }
  PV_LOG(kLogError, "qvSingleton", "SingletonHelper::Add",
         "error singleton too much ,check memory leak");
}

}  // namespace pavoke::app
