// The key file lives in the prefix's profile folder: these cases hold its lock, and each
// uses an IPC name of its own.
#include <gtest/gtest.h>

#include <string>

#include "absl/flags/flag.h"
#include "ime/base/sha1.h"
#include "ime/base/system_util.h"
#include "ime/base/tests/log_capture.h"
#include "ime/base/util.h"
#include "ime/base/win_util.h"
#include "ime/ipc/ipc_key.h"
#include "ime/ipc/ipc_path_manager.h"
#include "ime/ipc/tests/process_fixture_win.h"
#include "ipc/ipc.pb.h"

namespace sorq {
namespace {

constexpr char kKeyA[] = "00112233445566778899aabbccddeeff";
constexpr char kKeyB[] = "ffeeddccbbaa99887766554433221100";

std::string Utf8(const std::u16string& wide) {
  std::string out;
  Util::WideToUtf8(wide.c_str(), &out);
  return out;
}

// A key file written for one IPC name, removed again when the object goes.
class KeyFile {
 public:
  KeyFile(const std::string& name, const std::string& bytes)
      : path_(Util::Utf8ToWide(GetKeyFilePath(name))) {
    // The writing sits in a void method because ASSERT macros cannot be used in a constructor.
    Write(bytes);
  }
  ~KeyFile() { DeleteFileW(path_.c_str()); }
  void Write(const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file, so a second Write replaces the whole record
    // instead of overlaying it.
    HANDLE h = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(h);
  }

 private:
  std::u16string path_;
};

constexpr uint32_t kServerPid = 4242;

// Zero for process_id or product_size leaves that field out of the record altogether, which is how
// the cases get a file without a process id or a version.
std::string Record(const std::string& key, uint32_t process_id = kServerPid,
                   size_t product_size = 0) {
  ipc::IPCPathInfo info;
  info.set_key(key);
  if (process_id != 0) info.set_process_id(process_id);
  if (product_size != 0) info.set_product_version(std::string(product_size, '9'));
  return info.SerializeAsString();
}

void ExpectFallback(IPCPathManager* manager) {
  const ipc::IPCPathInfo info = manager->GetPathInfo();
  EXPECT_EQ(info.key(), DeriveKeyFromSid());
  EXPECT_EQ(info.protocol_version(), 3u);
  EXPECT_EQ(info.product_version(), "0.8.1.0");
  EXPECT_FALSE(info.has_process_id());
  EXPECT_FALSE(info.has_thread_id());
}

TEST(IPCPathManager, KeyFilePathIsInTheProfileFolder) {
  const std::string folder = SystemUtil::GetProfileFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(GetKeyFilePath("session"), folder + "\\session.ipc");
}

TEST(IPCPathManager, WithoutKeyFileThePipeIsNamedAfterTheSid) {
  testing::LogCapture log;
  IPCPathManager* manager = IPCPathManager::GetIPCPathManager("test-nofile");
  // A missing key file still counts as success, because the key can be derived from the SID. Only
  // the log shows the failed open, with Windows error 2, file not found.
  ASSERT_TRUE(manager->MakeFallbackPathInfo());
  ExpectFallback(manager);
  std::string pipe;
  ASSERT_TRUE(manager->BuildPipeName(&pipe));
  EXPECT_EQ(pipe, "\\\\.\\pipe\\pavoke." + DeriveKeyFromSid() + ".test-nofile");
  EXPECT_TRUE(log.Has("LOG(ERROR) cannot open: " + GetKeyFilePath("test-nofile") + " 2\n"))
      << log.All();

  const std::string sid = SystemUtil::GetUserSidText();
  // Ties the two helpers together: the derived key is the hex form of the first 16 bytes of the
  // SHA-1 of the SID text, so it stays the same for a given user.
  EXPECT_EQ(DeriveKeyFromSid(), KeyFromDigest(Sha1Digest(sid.data(), sid.size())));
  if (sid == "S-1-5-21-0-0-0-1000") {  // Wine's user
    EXPECT_EQ(DeriveKeyFromSid(), "838180e977848124a1b2f9a7258c4e70");
  }
}

TEST(IPCPathManager, KeyFileCases) {
  // 34 bytes of key, 3 of process id (10 92 21), then the product version's tag and two
  // length bytes.
  const size_t fill_to_2095 = 2095 - 34 - 3 - 3;
  // The fill is 2095 - 40 = 2055 characters, a length that needs two varint bytes, so the
  // "largest" record is 34 + 3 + 3 + 2055 = 2095 bytes and is accepted. One more character makes
  // 2096, which is refused. The "malformed" row announces 64 bytes (0x40) but carries only the 32
  // of the key.
  struct Case {
    const char* what;
    std::string bytes;
    const char* key;    // null: the fallback record
    const char* error;  // the ERROR line for a refused file
  } cases[] = {
      {"empty", "", nullptr, "Invalid file size: 2096"},
      {"largest", Record(kKeyA, kServerPid, fill_to_2095), kKeyA, nullptr},
      {"one over", Record(kKeyA, kServerPid, fill_to_2095 + 1), nullptr, "Invalid file size: 2096"},
      {"upper case", Record("00112233445566778899AABBCCDDEEFF", 55), nullptr,
       "IPCServer::key is invalid"},
      {"short key", Record(std::string(kKeyA, 31), 55), nullptr, "IPCServer::key is invalid"},
      {"malformed", "\x0a\x40" + std::string(kKeyA), nullptr, "ParseFromStream failed"},
      {"no process id", Record(kKeyA, 0), nullptr, "IPCServer::process_id is invalid"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a name of its own: a manager is kept per name and does not read the file
    // again once it has a key, so a shared name would repeat the first case's answer.
    const std::string name = "test-case" + std::to_string(n++);
    KeyFile file(name, c.bytes);
    testing::LogCapture log;
    IPCPathManager* manager = IPCPathManager::GetIPCPathManager(name);
    // True for the refused files as well; a bad file leads to the fallback record, not to a
    // failure.
    ASSERT_TRUE(manager->MakeFallbackPathInfo());
    if (c.key != nullptr) {
      EXPECT_EQ(manager->GetPathInfo().key(), c.key);
      // The long version must come through whole, which shows that a file at the size limit is not
      // cut short.
      EXPECT_EQ(manager->GetPathInfo().product_version().size(), fill_to_2095);
    } else {
      ExpectFallback(manager);
      EXPECT_TRUE(log.Has(std::string("LOG(ERROR) ") + c.error + "\n")) << log.All();
    }
  }
}

TEST(IPCPathManager, ValidKeyFileWithoutVersionsKeepsTheDefaults) {
  KeyFile file("test-noversion", Record(kKeyA));
  // The key and version lines checked below are verbose output, so the level is raised before the
  // manager reads the file.
  absl::SetFlag(&FLAGS_v, 1);
  testing::LogCapture log;
  IPCPathManager* manager = IPCPathManager::GetIPCPathManager("test-noversion");
  ASSERT_TRUE(manager->MakeFallbackPathInfo());
  const ipc::IPCPathInfo info = manager->GetPathInfo();
  EXPECT_EQ(info.key(), kKeyA);
  EXPECT_EQ(info.protocol_version(), 0u);
  EXPECT_EQ(info.product_version(), "0.0.0.0");
  EXPECT_EQ(info.process_id(), kServerPid);
  EXPECT_TRUE(log.Has(std::string("ClientIPCKey: ") + kKeyA)) << log.All();
  EXPECT_TRUE(log.Has("ProtocolVersion: 0")) << log.All();
}

// Goes through the life of a cached key: key A is read, the file changes to key B, a second call
// still answers A, and only after ClearPathInfo does the next call read B.
TEST(IPCPathManager, KeyIsReadOnceUntilCleared) {
  KeyFile file("test-once", Record(kKeyA));
  IPCPathManager* manager = IPCPathManager::GetIPCPathManager("test-once");
  ASSERT_TRUE(manager->MakeFallbackPathInfo());
  file.Write(Record(kKeyB));
  ASSERT_TRUE(manager->MakeFallbackPathInfo());
  EXPECT_EQ(manager->GetPathInfo().key(), kKeyA);
  manager->ClearPathInfo();
  // A cleared record has no field set and so serialises to zero bytes; until the key is resolved
  // again, GetPathInfo returns this empty record.
  EXPECT_EQ(manager->GetPathInfo().ByteSizeLong(), 0u);
  ASSERT_TRUE(manager->MakeFallbackPathInfo());
  EXPECT_EQ(manager->GetPathInfo().key(), kKeyB);
  // The manager left the file as it was.
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(GetFileAttributesExW(Util::Utf8ToWide(GetKeyFilePath("test-once")).c_str(),
                                   GetFileExInfoStandard, &data));
  // The records for both keys have the same length, so this shows that the file still exists and
  // was not truncated or extended, not which key it holds.
  EXPECT_EQ(data.nFileSizeLow, Record(kKeyB).size());
}

TEST(IPCPathManager, OneManagerPerName) {
  IPCPathManager* session = IPCPathManager::GetIPCPathManager("session");
  EXPECT_EQ(IPCPathManager::GetIPCPathManager("session"), session);
  EXPECT_NE(IPCPathManager::GetIPCPathManager("renderer"), session);
}

// MakeFallbackPathInfo is deliberately not called for this name, so the manager has no key.
// BuildPipeName must then fail and leave the caller's string untouched.
TEST(IPCPathManager, PipeNameNeedsOutputAndKey) {
  testing::LogCapture log;
  IPCPathManager* manager = IPCPathManager::GetIPCPathManager("test-unresolved");
  std::string pipe = "kept";
  EXPECT_FALSE(manager->BuildPipeName(nullptr));
  EXPECT_FALSE(manager->BuildPipeName(&pipe));
  EXPECT_EQ(pipe, "kept");
  EXPECT_TRUE(log.Has("LOG(ERROR) ipc_name is nullptr")) << log.All();
  EXPECT_TRUE(log.Has("LOG(ERROR) ipc_path_info_ is empty")) << log.All();
}

TEST(IPCPathManager, ExpectedServerRunsTheProgramAtThePath) {
  pavoke::testing::TempDir dir;
  testing::SleeperProcess server(dir, "pavoke_server.exe");
  ASSERT_TRUE(server.started());
  // The second file really exists, so the refusal below comes from the process running a different
  // image and not from a path that cannot be resolved.
  pavoke::testing::WriteFile(dir.path() / "other.exe", "x");
  const std::string path = Utf8(server.path());
  const std::string other = Utf8(dir.win() + u"\\other.exe");

  // The final NT path of the image file is the image path of the process started from it.
  std::u16string file_nt, image_nt;
  ASSERT_TRUE(WinUtil::GetFinalNtPath(server.path(), &file_nt));
  ASSERT_TRUE(WinUtil::GetProcessImagePath(server.id(), &image_nt));
  EXPECT_EQ(Utf8(image_nt), Utf8(file_nt));

  absl::SetFlag(&FLAGS_v, 1);
  testing::LogCapture log;
  IPCPathManager* manager = IPCPathManager::GetIPCPathManager("test-server");
  // The wrong path is asked first: a refusal must not be remembered in a way that blocks the right
  // path for the same process.
  EXPECT_FALSE(manager->IsExpectedServer(server.id(), other));
  EXPECT_TRUE(manager->IsExpectedServer(server.id(), path));
  EXPECT_TRUE(log.Has("server path: " + path + " " + Utf8(file_nt))) << log.All();

  // Remembered: answered without the process once it is gone.
  server.End();
  // End() has closed the process handle and waited for the id to stop opening, so a fresh look-up
  // could not succeed here; the answer comes from what the manager remembered.
  EXPECT_TRUE(manager->IsExpectedServer(server.id(), path));
  // What is remembered covers the path as well as the id, so a known id does not vouch for another
  // program.
  EXPECT_FALSE(manager->IsExpectedServer(server.id(), other));
  // Another process resets what was remembered.
  EXPECT_FALSE(manager->IsExpectedServer(GetCurrentProcessId(), path));
  // The same call returned true above. The query for this test's own process displaced the
  // remembered pair, and the ended server can no longer be looked up.
  EXPECT_FALSE(manager->IsExpectedServer(server.id(), path));
}

TEST(IPCPathManager, ExpectedServerSpecialIds) {
  absl::SetFlag(&FLAGS_v, 1);
  testing::LogCapture log;
  IPCPathManager* manager = IPCPathManager::GetIPCPathManager("test-ids");
  // Id 0 is accepted without a look-up as long as a server path is given; the empty path further
  // down refuses even id 0.
  EXPECT_TRUE(manager->IsExpectedServer(0, "C:\\any\\pavoke_server.exe"));
  // 0xFFFFFFFF is -1 seen as an unsigned 32-bit value, hence the wording of the log line.
  EXPECT_FALSE(manager->IsExpectedServer(0xFFFFFFFFu, "C:\\any\\pavoke_server.exe"));
  EXPECT_TRUE(log.Has("pid is -1. so assume that it is an invalid program")) << log.All();
  // With no known server program, no peer is accepted.
  EXPECT_FALSE(manager->IsExpectedServer(GetCurrentProcessId(), ""));
  EXPECT_FALSE(manager->IsExpectedServer(0, ""));
  // A path that names no file.
  EXPECT_FALSE(manager->IsExpectedServer(GetCurrentProcessId(), "C:\\no\\such.exe"));
}

}  // namespace
}  // namespace sorq
