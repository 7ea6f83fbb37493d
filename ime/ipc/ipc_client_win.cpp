#include "ime/ipc/ipc_client.h"

#include <algorithm>
#include <cstring>

#include "ime/base/cpu_stats.h"
#include "ime/base/logging.h"
#include "ime/base/util.h"
#include "ime/ipc/client_mutex.h"
#include "ime/ipc/ipc_path_manager.h"
#include "platform/win32.h"

namespace sorq {
namespace {

constexpr DWORD kMutexTimeoutMs = 2000;
constexpr DWORD kPipeBusyWaitMs = 2000;
constexpr int kConnectAttempts = 2;
// FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION |
// SECURITY_EFFECTIVE_ONLY: the server may identify the caller but not impersonate it.
constexpr DWORD kPipeOpenFlags = 0x40190000;
constexpr DWORD kInvalidProcessId = 0xFFFFFFFF;

uint32_t ProcessorCount() {
  static const uint32_t count = std::max<uint32_t>(1, CPUStats().GetNumberOfProcessors());
  return count;
}

uint32_t GetPipeServerProcessId(HANDLE pipe) {
  ULONG id = 0;
  if (!GetNamedPipeServerProcessId(pipe, &id)) {
    LOG(ERROR) << "GetNamedPipeServerProcessId failed: " << GetLastError();
    return kInvalidProcessId;
  }
  VLOG(1) << "Got server ProcessID: " << id;
  return id;
}

bool PrepareOverlapped(OVERLAPPED* overlapped, HANDLE event) {
  if (event == nullptr || event == INVALID_HANDLE_VALUE) {
    LOG(ERROR) << "wait_handle is invalid.";
    return false;
  }
  // Starting the I/O resets the event itself; a ResetEvent here is one more wineserver trip.
  ZeroMemory(overlapped, sizeof(*overlapped));
  overlapped->hEvent = event;
  return true;
}

// Waits for the I/O; an operation still pending then is cancelled and waited for, so that the
// system no longer writes into the caller's buffer.
bool WaitIoEvent(HANDLE pipe, HANDLE event, DWORD timeout, OVERLAPPED* overlapped,
                 IPCErrorCode* error) {
  const DWORD result = WaitForSingleObject(event, timeout);
  if (overlapped->Internal == STATUS_PENDING) {
    if (!CancelIo(pipe)) LOG(ERROR) << "Failed to CancelIo: " << GetLastError();
    WaitForSingleObject(event, INFINITE);
  }
  if (result == WAIT_TIMEOUT) {
    LOG(WARNING) << "Timeout: " << timeout;
    *error = IPC_TIMEOUT_ERROR;
    return false;
  }
  if (result == WAIT_OBJECT_0) return true;
  LOG(WARNING) << "Unknown result: " << result;
  *error = IPC_UNKNOWN_ERROR;
  return false;
}

bool FinishOverlappedIo(HANDLE pipe, HANDLE event, DWORD timeout, OVERLAPPED* overlapped,
                        DWORD* count, IPCErrorCode* error) {
  if (!WaitIoEvent(pipe, event, timeout, overlapped, error)) return false;
  *count = 0;
  if (GetOverlappedResult(pipe, overlapped, count, FALSE)) return true;
  const DWORD last = GetLastError();
  if (last == ERROR_BROKEN_PIPE) {
    LOG(ERROR) << "GetOverlappedResult() failed: ERROR_BROKEN_PIPE";
  } else {
    LOG(ERROR) << "GetOverlappedResult() failed: " << last;
  }
  *error = IPC_UNKNOWN_ERROR;
  return false;
}

bool SendIPCMessage(HANDLE pipe, HANDLE event, const char* data, size_t size, DWORD timeout,
                    IPCErrorCode* error) {
  if (size == 0) {
    LOG(WARNING) << "buf length is 0";
    *error = IPC_UNKNOWN_ERROR;
    return false;
  }
  OVERLAPPED overlapped;
  if (!PrepareOverlapped(&overlapped, event)) {
    *error = IPC_WRITE_ERROR;
    return false;
  }
  DWORD written = 0;
  if (!WriteFile(pipe, data, static_cast<DWORD>(size), &written, &overlapped)) {
    const DWORD last = GetLastError();
    if (last != ERROR_IO_PENDING) {
      LOG(ERROR) << "WriteFile() failed: " << last;
      *error = IPC_WRITE_ERROR;
      return false;
    }
    if (!FinishOverlappedIo(pipe, event, timeout, &overlapped, &written, error)) return false;
  }
  if (written != size) {
    LOG(ERROR) << "Data truncated. buf_length: " << size << ", num_bytes_written: " << written;
    *error = IPC_UNKNOWN_ERROR;
    return false;
  }
  return true;
}

// Memory from the system's own allocator, kept for the thread's next reads. Under Wine a pipe
// read into memory the system did not hand out itself (the C library's heap) fails with
// ERROR_INVALID_USER_BUFFER (1784); and Wine touches every page of a read's buffer first, so
// fresh pages for each read cost a page fault each (64 for the 256 KiB reply buffer).
class LandingBuffer {
 public:
  LandingBuffer() = default;
  ~LandingBuffer() { Release(); }
  LandingBuffer(const LandingBuffer&) = delete;
  LandingBuffer& operator=(const LandingBuffer&) = delete;

  // At least `size` bytes; null when the memory cannot be had.
  char* Get(size_t size) {
    if (size > size_) {
      Release();
      data_ =
          static_cast<char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
      size_ = data_ == nullptr ? 0 : size;
    }
    return data_;
  }

 private:
  void Release() {
    if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
    size_ = 0;
  }

  char* data_ = nullptr;
  size_t size_ = 0;
};

// Safe to share between the exchanges of one thread: every read has finished or been cancelled
// and waited for before RecvIPCMessage returns.
char* ThreadLandingBuffer(size_t size) {
  thread_local LandingBuffer buffer;
  return buffer.Get(size);
}

bool RecvIPCMessage(HANDLE pipe, HANDLE event, char* buffer, size_t* size, DWORD timeout,
                    IPCErrorCode* error) {
  if (*size == 0) {
    LOG(WARNING) << "buf length is 0";
    *error = IPC_UNKNOWN_ERROR;
    return false;
  }
  OVERLAPPED overlapped;
  if (!PrepareOverlapped(&overlapped, event)) {
    *error = IPC_READ_ERROR;
    return false;
  }
  char* const landing = ThreadLandingBuffer(*size);
  if (landing == nullptr) {
    LOG(ERROR) << "VirtualAlloc failed: " << GetLastError();
    *error = IPC_READ_ERROR;
    return false;
  }
  DWORD read = 0;
  if (!ReadFile(pipe, landing, static_cast<DWORD>(*size), &read, &overlapped)) {
    const DWORD last = GetLastError();
    if (last != ERROR_IO_PENDING) {
      LOG(ERROR) << "ReadFile() failed: " << last;
      *error = IPC_READ_ERROR;
      return false;
    }
    if (!FinishOverlappedIo(pipe, event, timeout, &overlapped, &read, error)) return false;
  }
  if (read == *size) {
    // A full buffer may be a cut reply: anything still waiting means it was.
    DWORD waiting = 0;
    if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
      LOG(ERROR) << "Reply is larger than the buffer: " << *size << " + " << waiting;
      *error = IPC_BROKEN_MESSAGE;
      return false;
    }
  }
  if (read == 0) LOG(WARNING) << "Received 0 result.";
  memcpy(buffer, landing, read);
  *size = read;
  return true;
}

}  // namespace

IPCClient::IPCClient(const std::string& name) : IPCClient(name, "") {}

IPCClient::IPCClient(const std::string& name, const std::string& server_path) {
  io_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Init(name, server_path);
}

IPCClient::~IPCClient() {
  if (io_event_ != nullptr) CloseHandle(io_event_);
  if (pipe_handle_ != nullptr) CloseHandle(pipe_handle_);
}

void IPCClient::Init(const std::string& name, const std::string& server_path) {
  last_error_ = IPC_NO_CONNECTION;

  void* mutex = GetClientMutex(name);
  if (mutex == nullptr) {
    LOG(ERROR) << "IPC mutex is not available";
  } else if (WaitForSingleObject(mutex, kMutexTimeoutMs) == WAIT_TIMEOUT) {
    LOG(ERROR) << "IPC client was not available even after " << kMutexTimeoutMs << " msec.";
  }
  // Released however the wait ended; releasing a mutex the thread does not own changes nothing.
  ScopedReleaseMutex release(mutex);

  path_manager_ = IPCPathManager::GetIPCPathManager(name);
  if (path_manager_ == nullptr) {
    LOG(ERROR) << "IPCPathManager::GetIPCPathManager failed";
    return;
  }

  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    std::string pipe_name;
    if (!path_manager_->MakeFallbackPathInfo() || !path_manager_->BuildPipeName(&pipe_name)) {
      continue;
    }
    const std::u16string wide_name = Util::Utf8ToWide(pipe_name);
    const LPCWSTR wide = wide_name.c_str();
    // On one processor, yield to the server before the open.
    if (ProcessorCount() == 1) WaitNamedPipeW(wide, NMPWAIT_NOWAIT);

    HANDLE pipe = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              kPipeOpenFlags, nullptr);
    const DWORD error = GetLastError();
    if (pipe != INVALID_HANDLE_VALUE) {
      if (pipe_handle_ != nullptr) CloseHandle(pipe_handle_);
      pipe_handle_ = pipe;
      SetFileCompletionNotificationModes(pipe, FILE_SKIP_SET_EVENT_ON_HANDLE);
      pipe_server_process_id_ = ::sorq::GetPipeServerProcessId(pipe);
      if (!path_manager_->IsExpectedServer(pipe_server_process_id_, server_path)) {
        LOG(ERROR) << "Connecting to invalid server";
        last_error_ = IPC_INVALID_SERVER;
        return;
      }
      connected_ = true;
      last_error_ = IPC_NO_ERROR;
      return;
    }
    if (error == ERROR_PIPE_BUSY) {
      if (WaitNamedPipeW(wide, kPipeBusyWaitMs)) continue;
      LOG(ERROR) << "WaitNamedPipe failed: " << GetLastError();
      if (attempt == kConnectAttempts - 1) {
        last_error_ = IPC_TIMEOUT_ERROR;
        return;
      }
      continue;
    }
    LOG(ERROR) << "Server is not running: " << error;
    // The next attempt reads the key file again.
    path_manager_->ClearPathInfo();
  }
}

bool IPCClient::Connected() const { return connected_; }

bool IPCClient::Call(const char* request, size_t request_size, char* response,
                     size_t* response_size, int32_t timeout_ms) {
  last_error_ = IPC_NO_ERROR;
  if (!connected_) {
    LOG(ERROR) << "IPCClient is not connected";
    last_error_ = IPC_NO_CONNECTION;
    return false;
  }
  const DWORD timeout = static_cast<DWORD>(timeout_ms);
  if (!SendIPCMessage(pipe_handle_, io_event_, request, request_size, timeout, &last_error_)) {
    LOG(ERROR) << "SendIPCMessage() failed";
    return false;
  }
  if (!RecvIPCMessage(pipe_handle_, io_event_, response, response_size, timeout, &last_error_)) {
    LOG(ERROR) << "RecvIPCMessage() failed";
    return false;
  }
  connected_ = false;
  CloseHandle(pipe_handle_);
  pipe_handle_ = nullptr;
  return true;
}

uint32_t IPCClient::GetServerProtocolVersion() const {
  return path_manager_ ? path_manager_->GetPathInfo().protocol_version() : 0;
}

std::string IPCClient::GetServerProductVersion() const {
  return path_manager_ ? path_manager_->GetPathInfo().product_version()
                       : ipc::IPCPathInfo().product_version();
}

uint32_t IPCClient::GetServerProcessId() const {
  // The process serving the pipe, never the key record's id, which processes of lower
  // integrity can write: the client waits on this process after a shut-down.
  return pipe_server_process_id_ == kInvalidProcessId ? 0 : pipe_server_process_id_;
}

IPCErrorCode IPCClient::GetLastCallError() const { return last_error_; }

bool TerminateServer(const std::string& name, const std::string& server_path) {
  IPCClient client(name, server_path);
  if (!client.Connected()) {
    if (client.GetLastCallError() != IPC_NO_CONNECTION) {
      // A busy pipe or a server of another program: something runs that is not ended here.
      LOG(ERROR) << "Server " << name << " cannot be reached: " << client.GetLastCallError();
      return false;
    }
    LOG(ERROR) << "Server " << name << " is not running";
    return true;
  }
  // The process at the other end of the pipe, never an id read from the key file, which
  // processes of lower integrity can write.
  const uint32_t id = client.GetPipeServerProcessId();
  if (id == 0 || id == kInvalidProcessId) {
    LOG(ERROR) << "pid is not a valid value: " << id;
    return false;
  }
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
  if (process == nullptr) {
    LOG(ERROR) << "OpenProcess failed: " << GetLastError();
    return false;
  }
  if (!TerminateProcess(process, 0)) {
    LOG(ERROR) << "TerminateProcess failed: " << GetLastError();
    CloseHandle(process);
    return false;
  }
  VLOG(1) << "Success to terminate the server: " << name << " " << id;
  CloseHandle(process);
  return true;
}

}  // namespace sorq
