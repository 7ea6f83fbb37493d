/*
 * Opens or creates a named system mutex and hands out its raw handle according to the IPC name.
 * GetClientMutex makes the holder on first use; the caller waits on the handle itself and then
 * leaves the release to ScopedReleaseMutex. The SID in the mutex name gives each user a separate
 * set.
 */
#include "ime/base/logging.h"
#include "ime/base/security_descriptor.h"
#include "ime/base/system_util.h"
#include "ime/base/util.h"
#include "ime/ipc/client_mutex.h"
#include "platform/win32.h"

namespace sorq {

IPCClientMutexBase::IPCClientMutexBase(const std::string& kind) {
  const std::u16string name =
      Util::Utf8ToWide("Local\\pavoke.mutex." + SystemUtil::GetUserSidText() + "." + kind + ".ipc");
  SECURITY_ATTRIBUTES attributes = {};
  SECURITY_ATTRIBUTES* used = &attributes;
  if (!WinSandbox::MakeObjectSecurityAttributes(kSecurityObjectMutex, &attributes)) {
    LOG(ERROR) << "Cannot make SecurityAttributes";
    used = nullptr;
  }
  // Not owned at creation; an existing mutex of the name is opened.
  HANDLE mutex = CreateMutexW(used, FALSE, name.c_str());
  // Read before LocalFree, which may change the thread's last error.
  const DWORD error = GetLastError();
  if (used != nullptr) LocalFree(attributes.lpSecurityDescriptor);
  if (mutex == INVALID_HANDLE_VALUE) mutex = nullptr;
  if (mutex == nullptr) LOG(ERROR) << "CreateMutex failed: " << error;
  handle_ = mutex;
}

IPCClientMutexBase::~IPCClientMutexBase() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

void* GetClientMutex(const std::string& ipc_name) {
  // A search from position 0 matches only at the start: "session2" passes, "my_session" does not.
  if (ipc_name.rfind("session", 0) == 0) {
    // Never deleted, so the handle stays open; a null handle from a failed creation is kept as
    // well.
    static ConverterClientMutex* const converter = new ConverterClientMutex;
    return converter->handle();
  }
  if (ipc_name.rfind("renderer", 0) == 0) {
    static RendererClientMutex* const renderer = new RendererClientMutex;
    return renderer->handle();
  }
  LOG(WARNING) << "unexpected IPC name: " << ipc_name;
  static FallbackClientMutex* const fallback = new FallbackClientMutex;
  return fallback->handle();
}

ScopedReleaseMutex::~ScopedReleaseMutex() {
  if (mutex_ != nullptr) ReleaseMutex(mutex_);
}

}  // namespace sorq
