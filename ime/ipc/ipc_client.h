// The pipe client of the converter server. Wire protocol: the pipe
// "\\.\pipe\pavoke.<key>.<IPC name>", one exchange per connection; the request is the bytes of
// one write and the reply what one read returns, with no header, length or terminator; the
// client closing its end after the read tells the server the reply was taken. Windows build
// only.
#pragma once

#include <cstdint>
#include <string>

#include "ime/ipc/ipc_client_interface.h"

namespace sorq {

class IPCPathManager;

class IPCClient : public IPCClientInterface {
 public:
  // Connects to the server of `name` whose pipe server process runs `server_path`. Without a
  // path the server check refuses every server.
  explicit IPCClient(const std::string& name);
  IPCClient(const std::string& name, const std::string& server_path);
  ~IPCClient() override;
  IPCClient(const IPCClient&) = delete;
  IPCClient& operator=(const IPCClient&) = delete;

  bool Connected() const override;
  // At most one successful exchange per object; a second Call fails with IPC_NO_CONNECTION.
  // A time-out leaves no I/O pending. A reply that fills the buffer with more waiting fails
  // with IPC_BROKEN_MESSAGE.
  bool Call(const char* request, size_t request_size, char* response, size_t* response_size,
            int32_t timeout_ms) override;
  uint32_t GetServerProtocolVersion() const override;
  std::string GetServerProductVersion() const override;
  uint32_t GetServerProcessId() const override;
  IPCErrorCode GetLastCallError() const override;

  // The process id of the pipe's server end as the system reports it (not the key record);
  // 0 when no pipe was opened, 0xFFFFFFFF when the system could not tell.
  uint32_t GetPipeServerProcessId() const { return pipe_server_process_id_; }

 private:
  void Init(const std::string& name, const std::string& server_path);

  void* pipe_handle_ = nullptr;
  // Manual-reset event of every overlapped write and read; null when it could not be made.
  void* io_event_ = nullptr;
  bool connected_ = false;
  IPCPathManager* path_manager_ = nullptr;
  IPCErrorCode last_error_ = IPC_NO_ERROR;
  uint32_t pipe_server_process_id_ = 0;
};

// Ends the running server of `name`: the process that serves the pipe, and only when it runs
// `server_path`. True when it was ended or when no server runs; false when the server is
// another program, its pipe stays busy, or it cannot be ended.
bool TerminateServer(const std::string& name, const std::string& server_path);

}  // namespace sorq
