/*
 * Supplies the default data folder and the guarded opening of a store. A fault inside the library
 * lands in RecordFault, which keeps its code and lets the handler block run; the caller then gets
 * a log line and null.
 */
#include "app/base/log.h"
#include "app/base/qvkv_utils.h"
#include "ime/base/product_paths.h"
#include "platform/win32.h"
#include <wine/exception.h>

namespace pavoke::app {

namespace {

DWORD g_exceptionCode = 0;

LONG WINAPI RecordFault(EXCEPTION_POINTERS* pointers) {
  g_exceptionCode = pointers->ExceptionRecord->ExceptionCode;
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void QVKVUtils::InitQVKV() { InitQVKV(ime::GetDataDirectory().ToStdWString()); }

namespace detail {

qvkv::QVKV* OpenStoreGuarded(const std::string& id, const std::string& key) {
  // The guard leaves through a long jump: the result lives in a static.
  static qvkv::QVKV* store;
  static bool faulted;
  // Statics keep the last call's values: without this reset, one fault would make every later open
  // return null.
  store = nullptr;
  faulted = false;
  __TRY { store = qvkv::QVKV::qvkvWithID(id, qvkv::QVKV_MULTI_PROCESS, &key); }
  __EXCEPT(RecordFault) { faulted = true; }
  __ENDTRY
  if (faulted) {
    PV_LOG(kLogError, "QVKVUtils", "QVKVUtils::GetSafeQVKV",
           "GetSafeQVKV Error, ExceptionCode={}, LastError={}", static_cast<int>(g_exceptionCode),
           static_cast<int>(GetLastError()));
    return nullptr;
  }
  return store;
}

}  // namespace detail

}  // namespace pavoke::app
