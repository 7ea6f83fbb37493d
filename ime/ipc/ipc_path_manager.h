// Finds the per-user IPC key of a server's pipe and checks who serves the pipe. The key
// comes from the key file the server writes into the profile folder ("<IPC name>.ipc", one
// serialised IPCPathInfo of 1 to 2095 bytes), or, when that is missing or unusable, from the
// user's SID. The manager only reads the key file; it never writes or deletes it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "absl/base/thread_annotations.h"
#include "absl/synchronization/mutex.h"
#include "ipc/ipc.pb.h"

namespace sorq {

class IPCPathManager {
 public:
  // The manager of `name`, made on first request and kept until the process ends; the same
  // name always gives the same object. Never null.
  static IPCPathManager* GetIPCPathManager(const std::string& name);

  // Makes sure the record holds a key: loads the key file, else builds the fallback record
  // (the SID-derived key, protocol 3, product "0.8.1.0"). Once resolved, the key stays until
  // ClearPathInfo. Always true.
  bool MakeFallbackPathInfo();

  // "\\.\pipe\pavoke.<key>.<name>"; false (logged) for a null output or an empty key.
  bool BuildPipeName(std::string* pipe_name) const;

  // True when process `process_id` runs the program at `server_path` (UTF-8), compared as
  // NT device paths. Process id 0 is accepted unchecked; an empty path and -1 are refused.
  // The last accepted pair is remembered, and answers again without asking the system.
  bool IsExpectedServer(uint32_t process_id, const std::string& server_path);

  // Reads and checks the key file into the record; false (logged, record cleared where it
  // was parsed) when the file is missing, empty, over 2095 bytes, unreadable, unparsable or
  // its key is not well formed.
  bool LoadKeyFile();

  // A copy of the current record.
  ipc::IPCPathInfo GetPathInfo() const;
  // Empties the record, so that the next MakeFallbackPathInfo resolves the key again.
  void ClearPathInfo();

  explicit IPCPathManager(std::string name);
  IPCPathManager(const IPCPathManager&) = delete;
  IPCPathManager& operator=(const IPCPathManager&) = delete;

 private:
  mutable absl::Mutex mutex_;
  ipc::IPCPathInfo path_info_ ABSL_GUARDED_BY(mutex_);
  const std::string name_;
  std::string server_path_ ABSL_GUARDED_BY(mutex_);
  uint32_t server_process_id_ ABSL_GUARDED_BY(mutex_) = 0;
  // The NT device path of every server path seen; never emptied.
  std::map<std::string, std::u16string> nt_path_cache_ ABSL_GUARDED_BY(mutex_);
};

// The key file of `name` in the profile folder; empty when there is no profile folder.
std::string GetKeyFilePath(const std::string& name);

// SHA-1 of the user's SID text, first 16 bytes as lower-case hexadecimal.
std::string DeriveKeyFromSid();

}  // namespace sorq
