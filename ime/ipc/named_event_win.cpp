/*
 * Lets a client learn when the converter server is ready, through a named event in the session's
 * Local namespace. The constructor opens the event or creates it under the name that carries the
 * user's SID, and the object holds that handle until it is destroyed. WaitForEventOrExit waits on
 * the handle together with the server's process handle, so a server that dies early ends the wait
 * before the time-out.
 */
#include "ime/base/logging.h"
#include "ime/base/security_descriptor.h"
#include "ime/base/system_util.h"
#include "ime/base/util.h"
#include "ime/ipc/named_event.h"
#include "platform/win32.h"

namespace sorq {
namespace {
// The server's IPC name; fixed in this program.
constexpr char kServerName[] = "session";
}  // namespace

std::string BuildReadyEventName() {
  return "Local\\pavoke.event." + SystemUtil::GetUserSidText() + "." + kServerName;
}

NamedEventListener::NamedEventListener() {
  const std::u16string name = Util::Utf8ToWide(BuildReadyEventName());
  HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
  if (event == nullptr) {
    SECURITY_ATTRIBUTES attributes = {};
    if (!WinSandbox::MakeObjectSecurityAttributes(kSecurityObjectEvent, &attributes)) {
      LOG(ERROR) << "Cannot make SecurityAttributes";
      return;
    }
    event = CreateEventW(&attributes, TRUE, FALSE, name.c_str());
    // Read before LocalFree, which may overwrite the thread's last error.
    const DWORD error = GetLastError();
    LocalFree(attributes.lpSecurityDescriptor);
    if (event == nullptr) {
      LOG(ERROR) << "CreateEvent() failed: " << error;
      return;
    }
    is_owner_ = true;
  }
  handle_ = event;
  VLOG(1) << "NamedEventListener " << kServerName << " is created";
}

NamedEventListener::~NamedEventListener() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

int NamedEventListener::WaitForEventOrExit(uint32_t process_id, uint32_t timeout_ms) {
  if (!IsAvailable()) return kTimeout;
  HANDLE handles[2] = {handle_, nullptr};
  DWORD count = 1;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  if (process == nullptr) {
    const DWORD error = GetLastError();
    LOG(ERROR) << "OpenProcess: failed() " << error << " " << process_id;
    // Any other error, such as access denied, falls through with count still 1: the wait then
    // covers the event alone and the end of the process goes unnoticed.
    if (error == ERROR_INVALID_PARAMETER) {
      LOG(ERROR) << "No such process found: " << process_id;
      return kProcessEnded;
    }
  } else {
    handles[count++] = process;
  }
  // With FALSE one signalled handle is enough, and the lowest index is reported: if the event is
  // set and the process has ended, the answer is kEventSignaled.
  const DWORD result = WaitForMultipleObjects(count, handles, FALSE, timeout_ms);
  int answer = kTimeout;
  switch (result) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED_0:
      answer = kEventSignaled;
      break;
    case WAIT_OBJECT_0 + 1:
    case WAIT_ABANDONED_0 + 1:
      answer = kProcessEnded;
      break;
    case WAIT_TIMEOUT:
      LOG(WARNING) << "NamedEvent timeout " << GetLastError();
      break;
    default:
      break;
  }
  if (process != nullptr) CloseHandle(process);
  return answer;
}

}  // namespace sorq
