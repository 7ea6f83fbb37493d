/*
 * Resolves the key of a server's pipe and checks which program serves that pipe.
 * MakeFallbackPathInfo fills the record from the key file or from the user's SID, and
 * BuildPipeName then turns it into a name, so it has to run second. Once the pipe is open,
 * IsExpectedServer compares the serving process with the expected program. Managers are shared
 * across the process through a registry, and each guards its record and its remembered server with
 * its own mutex.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ime/base/file_util.h"
#include "ime/base/logging.h"
#include "ime/base/sha1.h"
#include "ime/base/system_util.h"
#include "ime/base/util.h"
#include "ime/base/version.h"
#include "ime/base/win_util.h"
#include "ime/ipc/ipc_key.h"
#include "ime/ipc/ipc_path_manager.h"
#include "platform/win32.h"

namespace sorq {
namespace {

constexpr char kPipePrefix[] = "\\\\.\\pipe\\pavoke.";
// Inclusive: a file of 2095 bytes is read, one of 2096 is refused.
constexpr LONGLONG kMaxKeyFileSize = 2095;
constexpr uint32_t kFallbackProtocolVersion = 3;

struct ManagerRegistry {
  absl::Mutex mutex;
  std::map<std::string, std::unique_ptr<IPCPathManager>> managers ABSL_GUARDED_BY(mutex);
};

ManagerRegistry& Registry() {
  // Lives until the process ends, with every manager in it.
  static ManagerRegistry* const registry = new ManagerRegistry;
  return *registry;
}

// Closes the handle on every return path of LoadKeyFile.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

}  // namespace

IPCPathManager::IPCPathManager(std::string name) : name_(std::move(name)) {}

IPCPathManager* IPCPathManager::GetIPCPathManager(const std::string& name) {
  ManagerRegistry& registry = Registry();
  // Held over both lookup and creation, so two threads asking for one name get the same manager.
  absl::MutexLock lock(&registry.mutex);
  // A new name inserts a null entry, filled on the next line. The manager is held by pointer, so
  // its address stays valid as the map grows.
  std::unique_ptr<IPCPathManager>& manager = registry.managers[name];
  if (manager == nullptr) manager = std::make_unique<IPCPathManager>(name);
  return manager.get();
}

bool IPCPathManager::MakeFallbackPathInfo() {
  {
    absl::MutexLock lock(&mutex_);
    if (!path_info_.key().empty()) return true;
  }
  // Not under the lock: LoadKeyFile takes it itself.
  if (LoadKeyFile()) return true;
  absl::MutexLock lock(&mutex_);
  // The lock was released in between, so another thread may have set a key by now; that key is
  // kept.
  if (path_info_.key().empty()) path_info_.set_key(DeriveKeyFromSid());
  path_info_.set_protocol_version(kFallbackProtocolVersion);
  path_info_.set_product_version(kImeVersion);
  return true;
}

bool IPCPathManager::BuildPipeName(std::string* pipe_name) const {
  if (pipe_name == nullptr) {
    LOG(ERROR) << "ipc_name is nullptr";
    return false;
  }
  absl::MutexLock lock(&mutex_);
  if (path_info_.key().empty()) {
    LOG(ERROR) << "ipc_path_info_ is empty";
    return false;
  }
  *pipe_name = kPipePrefix + path_info_.key() + "." + name_;
  return true;
}

// Failures before the parse leave the record as it was; a failed parse clears it. The mutex is
// held throughout, file reading included, so other threads never see a half-parsed record.
bool IPCPathManager::LoadKeyFile() {
  absl::MutexLock lock(&mutex_);
  const std::string path = GetKeyFilePath(name_);
  const std::u16string wide = Util::Utf8ToWide(path);
  // The server may rewrite or delete the file while it is open here.
  FileHandle file(wide.empty()
                      ? INVALID_HANDLE_VALUE
                      : CreateFileW(wide.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    LOG(ERROR) << "cannot open: " << path << " " << GetLastError();
    return false;
  }
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size)) {
    LOG(ERROR) << "GetFileSize failed: " << GetLastError();
    return false;
  }
  // Checked before the allocation, so the file's size cannot force a large buffer, and the cast to
  // size_t below stays in range.
  if (size.QuadPart <= 0 || size.QuadPart > kMaxKeyFileSize) {
    LOG(ERROR) << "Invalid file size: " << kMaxKeyFileSize + 1;
    return false;
  }
  std::vector<char> bytes(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
    LOG(ERROR) << "ReadFile failed: " << GetLastError();
    return false;
  }
  // The file can shrink between the size query and the read, since writers are not locked out.
  if (read != bytes.size()) {
    LOG(ERROR) << "read_size != size";
    return false;
  }
  if (!ParseKeyFile(std::string_view(bytes.data(), bytes.size()), &path_info_)) return false;
  VLOG(1) << "ClientIPCKey: " << path_info_.key();
  VLOG(1) << "ProtocolVersion: " << path_info_.protocol_version();
  return true;
}

// Cheap answers come first: the fixed cases, then the remembered pair, and only then the system
// queries. The mutex is held throughout, so the remembered id and path always change together.
bool IPCPathManager::IsExpectedServer(uint32_t process_id, const std::string& server_path) {
  absl::MutexLock lock(&mutex_);
  // Without a known server program any process could pose as the server.
  if (server_path.empty()) return false;
  if (process_id == 0) return true;
  if (process_id == UINT32_MAX) {
    VLOG(1) << "pid is -1. so assume that it is an invalid program";
    return false;
  }
  // The remembered process with a different path is refused at once, without a query, and the
  // remembered pair stays.
  if (process_id == server_process_id_) return server_path == server_path_;
  // Forgotten before the checks, so a refused process leaves no accepted pair behind.
  server_process_id_ = 0;
  server_path_.clear();

  std::u16string expected;
  if (auto it = nt_path_cache_.find(server_path); it != nt_path_cache_.end()) {
    expected = it->second;
  } else if (WinUtil::GetFinalNtPath(Util::Utf8ToWide(server_path), &expected)) {
    // Only successful conversions are stored; a path that failed is tried again on the next call.
    nt_path_cache_[server_path] = expected;
  }
  if (expected.empty()) return false;
  std::u16string image;
  if (!WinUtil::GetProcessImagePath(process_id, &image)) return false;
  // Exact, without case folding.
  if (image != expected) return false;
  // Reached only after a match, so the pair always describes an accepted server.
  server_path_ = server_path;
  server_process_id_ = process_id;
  std::string cached;
  Util::WideToUtf8(expected.c_str(), &cached);
  VLOG(1) << "server path: " << server_path << " " << cached;
  return true;
}

// Copied under the lock, so the caller can read the result while other threads reload or clear the
// record.
ipc::IPCPathInfo IPCPathManager::GetPathInfo() const {
  absl::MutexLock lock(&mutex_);
  return path_info_;
}

void IPCPathManager::ClearPathInfo() {
  absl::MutexLock lock(&mutex_);
  // Only the record goes; the remembered server and the cached NT paths stay.
  path_info_.Clear();
}

std::string GetKeyFilePath(const std::string& name) {
  const std::string folder = SystemUtil::GetProfileFolder();
  if (folder.empty()) return {};
  return FileUtil::JoinPath({folder, name + ".ipc"});
}

// Needs no file: the same SID text always gives the same key. SHA-1 yields 20 bytes, of which
// KeyFromDigest uses the first 16.
std::string DeriveKeyFromSid() {
  const std::string sid = SystemUtil::GetUserSidText();
  return KeyFromDigest(Sha1Digest(sid.data(), sid.size()));
}

}  // namespace sorq
