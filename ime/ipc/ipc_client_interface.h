// One request and one reply over a per-user named pipe to a server of the input method.
// An object lives for exactly one exchange: it connects when made, carries one request and
// is thrown away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorq {

enum IPCErrorCode : int32_t {
  IPC_NO_ERROR = 0,
  // Also the value while connecting, and after a failed connection without a finer cause.
  IPC_NO_CONNECTION = 1,
  // The pipe stayed busy, or the write or the read did not finish in time.
  IPC_TIMEOUT_ERROR = 2,
  IPC_READ_ERROR = 3,
  IPC_WRITE_ERROR = 4,
  // The pipe's server process does not run the expected server program.
  IPC_INVALID_SERVER = 5,
  // An empty buffer, a short write, a failed completion or an unexpected wait result.
  IPC_UNKNOWN_ERROR = 6,
  // The reply filled the whole buffer and more was waiting: it is never cut and passed on.
  IPC_BROKEN_MESSAGE = 7,
};

class IPCClientInterface {
 public:
  virtual ~IPCClientInterface() = default;
  // The connection succeeded and no exchange has completed yet.
  virtual bool Connected() const = 0;
  // Writes `request` in one write and reads the reply in one read into `response`, whose
  // capacity is `*response_size` on entry and which holds the reply's size on success.
  // Each of the two steps waits at most `timeout_ms`. False on any failure; the cause is
  // GetLastCallError().
  virtual bool Call(const char* request, size_t request_size, char* response, size_t* response_size,
                    int32_t timeout_ms) = 0;
  // The server's key record, as written by the server when it started (or the fallback
  // record when the key file could not be read); the server is not asked.
  virtual uint32_t GetServerProtocolVersion() const = 0;
  virtual std::string GetServerProductVersion() const = 0;
  // The process at the server end of the opened pipe as the system reports it; 0 when no
  // pipe was opened or the system could not tell.
  virtual uint32_t GetServerProcessId() const = 0;
  // The error of the last connection attempt or exchange.
  virtual IPCErrorCode GetLastCallError() const = 0;
};

}  // namespace sorq
