// The signature check, the helper tool's download and hold, and the refused links under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "reporter/trust/trust_rules.h"
#include "reporter/trust/trust_win.h"
#include "reporter/upload/internet_deadline_win.h"
#include "reporter/upload/report_uploader_win.h"
#include "testing/cpu_time.h"
#include "testing/process_win.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

using pavoke::testing::TempDir;
using pavoke::testing::WinPath;

const std::filesystem::path kWinePe = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";

// stand-ins/download_server serving `root`.
class DownloadServer {
 public:
  DownloadServer(const std::filesystem::path& folder, const std::filesystem::path& root)
      : folder_(folder) {
    std::filesystem::create_directories(folder_);
    const auto script =
        pavoke::testing::SourceDir() / "stand-ins" / "download_server" / "download_server.py";
    const std::string tail = script.string() + "\" --dir \"" + folder_.string() + "\" --root \"" +
                             root.string() + "\" --idle-exit 60";
    std::u16string command =
        u"\"" + WinPath("/usr/bin/python3") + u"\" \"" + std::u16string(tail.begin(), tail.end());
    port_ = pavoke::testing::StartPortServer(command, folder_);
  }
  ~DownloadServer() { std::ofstream(folder_ / "stop") << "stop"; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

 private:
  std::filesystem::path folder_;
  int port_ = 0;
};

// The report's session, as the reporter downloads the tool over it.
struct Session {
  ReportUploader handle{UploadContext{}};
};

TEST(TrustCheck, UnsignedPeIsNotTrustedAndNamesNoSigner) {
  TempDir dir;
  std::filesystem::copy_file(kWinePe / "hostname.exe", dir.path() / "tool.exe");
  const std::u16string path = WinPath(dir.path() / "tool.exe");
  std::u16string signer = u"unchanged";
  LONG result = 0;
  EXPECT_FALSE(VerifyFileTrust(path, INVALID_HANDLE_VALUE, signer, &result));
  EXPECT_EQ(static_cast<uint32_t>(result), 0x800B0100u);  // TRUST_E_NOSIGNATURE
  EXPECT_EQ(signer, u"unchanged");
  EXPECT_FALSE(IsTrustedSigner(path, signer));
  EXPECT_EQ(signer, u"unchanged");
}

TEST(HelperTool, DownloadedToolIsHeldUntilStartedAndUnsignedIsRefused) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "root" / "site_media");
  std::filesystem::copy_file(kWinePe / "cmd.exe",
                             dir.path() / "root" / "site_media" / "ZIVovurerIzava.exe");
  DownloadServer server(dir.path() / "server", dir.path() / "root");
  ASSERT_NE(server.port(), 0);
  std::filesystem::create_directories(dir.path() / "tool");
  const std::u16string folder = WinPath(dir.path() / "tool") + u"\\";
  Session session;
  HelperTool tool;
  ASSERT_TRUE(tool.Download(session.handle, server.url("/site_media/ZIVovurerIzava.exe"), folder));
  EXPECT_EQ(tool.path(), folder + u"ZIVovurerIzava.exe");
  EXPECT_EQ(pavoke::testing::ReadFile(dir.path() / "tool" / "ZIVovurerIzava.exe"),
            pavoke::testing::ReadFile(kWinePe / "cmd.exe"));

  // Held: nobody may write, replace or delete it before it starts.
  HANDLE writer = CreateFileW(reinterpret_cast<const WCHAR*>(tool.path().c_str()), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_FALSE(DeleteFileW(reinterpret_cast<const WCHAR*>(tool.path().c_str())));

  std::u16string signer;
  LONG result = 0;
  EXPECT_FALSE(tool.IsTrusted(signer, &result));
  EXPECT_EQ(static_cast<uint32_t>(result), 0x800B0100u);
  EXPECT_TRUE(signer.empty());
  // Refused: gone from its folder, and nothing is left to start.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tool" / "ZIVovurerIzava.exe"));
  EXPECT_FALSE(tool.Run(HelperToolCommandLine(tool.path(), 1237, u"HASH") + u" /c exit 0"));

  // Started (here without the check, to see the hold end): it runs and waits, then the file
  // is free again.
  ASSERT_TRUE(tool.Download(session.handle, server.url("/site_media/ZIVovurerIzava.exe"), folder));
  EXPECT_TRUE(tool.Run(HelperToolCommandLine(tool.path(), 1237, u"HASH") + u" /c exit 0"));
  EXPECT_TRUE(DeleteFileW(reinterpret_cast<const WCHAR*>(tool.path().c_str())));
}

// stand-ins/report_server answering the helper tool's download as `tool_case` says.
class ToolServer {
 public:
  ToolServer(const std::filesystem::path& folder, const std::string& tool_case) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    pavoke::testing::WriteFile(folder_ / "cases.json", "{\"tool\": " + tool_case + "}");
    const auto script =
        pavoke::testing::SourceDir() / "stand-ins" / "report_server" / "report_server.py";
    const std::string tail = script.string() + "\" --dir \"" + folder_.string() + "\" --cases \"" +
                             (folder_ / "cases.json").string() + "\" --idle-exit 60";
    port_ = pavoke::testing::StartPortServer(
        u"\"" + WinPath("/usr/bin/python3") + u"\" \"" + std::u16string(tail.begin(), tail.end()),
        folder_);
  }
  ~ToolServer() { std::ofstream(folder_ / "stop") << "stop"; }
  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/site_media/ZIVovurerIzava.exe";
  }
  int port() const { return port_; }
  std::filesystem::path journal() const { return folder_ / "journal.txt"; }

 private:
  std::filesystem::path folder_;
  int port_ = 0;
};

struct CutDownload {
  const char* name;
  const char* tool_case;
  DWORD deadline_ms;
  const char* logged;
};

void PrintTo(const CutDownload& c, std::ostream* out) { *out << c.name; }

// One test each: a cut download reads 32 MiB in chunks of 1023 bytes, each socket read a trip
// to the wineserver, which a whole suite in parallel keeps busy (16-39 s a case seen there).
class HelperToolCut : public ::testing::TestWithParam<CutDownload> {};

INSTANTIATE_TEST_SUITE_P(
    HelperTool, HelperToolCut,
    ::testing::Values(
        CutDownload{"SentWithoutEnd", R"({"reply": "endless"})", kHelperToolDeadlineMs,
                    "DownloadHelperTool: over 33554432 bytes: dropped"},
        CutDownload{"HeaderOneByteASecond", R"({"reply": "trickle", "interval": 1})", 3000,
                    "DownloadHelperTool: not done within 3000 ms: given up"},
        // Kept alive with a length: closing the cut request would read the rest of the 1 GiB.
        CutDownload{"OneGiBKeptAlive", R"({"reply": "huge"})", kHelperToolDeadlineMs,
                    "DownloadHelperTool: over 33554432 bytes: dropped"},
        // Header lines without end, as fast as they are read: WinInet keeps every one.
        CutDownload{"HeaderFlood", R"({"reply": "flood"})", kHelperToolDeadlineMs,
                    "DownloadHelperTool: the reply's header grew the reporter past 67108864 "
                    "bytes: given up"}),
    [](const ::testing::TestParamInfo<CutDownload>& info) { return info.param.name; });

TEST_P(HelperToolCut, ADownloadPastItsSizeOrItsDeadlineIsCutAndLeavesNoFile) {
  const CutDownload& c = GetParam();
  TempDir dir;
  ToolServer server(dir.path() / "server", c.tool_case);
  ASSERT_NE(server.port(), 0);
  const std::u16string folder = WinPath(dir.path()) + u"\\";
  std::vector<std::string> lines;
  HelperTool tool;
  PROCESS_MEMORY_COUNTERS before{};
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before));
  const ULONGLONG start = GetTickCount64();
  auto session = std::make_unique<Session>();
  EXPECT_FALSE(tool.Download(session->handle, server.url(), folder, c.deadline_ms,
                             [&](const std::string& line) { lines.push_back(line); }));
  PROCESS_MEMORY_COUNTERS after{};
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after));
  // The header's limit and the tool's bytes (a string grown past the tool's limit holds up to
  // twice it), with room for what one look at the growth lets through.
  const uint64_t grown = after.PeakPagefileUsage - before.PagefileUsage;
  EXPECT_LT(grown, kReplyHeaderMemoryLimit + 2 * kHelperToolLimit + (32u << 20)) << grown;
  // The session's end must not read what the cut request left (the rest of 1 GiB: seconds of
  // this thread's CPU); its own time is the machine's load, and only printed.
  const ULONGLONG closing = GetTickCount64();
  const auto closing_cpu = pavoke::testing::ThreadCpuTime();
  session.reset();
  const auto closed_cpu = pavoke::testing::ThreadCpuTime() - closing_cpu;
  const ULONGLONG closed_in = GetTickCount64() - closing;
  EXPECT_LT(closed_cpu, std::chrono::milliseconds(500));
  const ULONGLONG took = GetTickCount64() - start;
  std::printf(
      "%s: %llu ms, the session closed in %llu ms (%lld ms of CPU), peak %llu bytes "
      "over the start\n",
      c.name, static_cast<unsigned long long>(took), static_cast<unsigned long long>(closed_in),
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(closed_cpu).count()),
      static_cast<unsigned long long>(grown));
  // What cut it, by its line: the size, the header, or the deadline.
  EXPECT_EQ(lines, std::vector<std::string>{c.logged});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ZIVovurerIzava.exe"));
  std::u16string signer;
  EXPECT_FALSE(tool.IsTrusted(signer));
  EXPECT_FALSE(tool.Run(u"x"));
}

// Up to the limit a download is complete and kept for the check; failing it removes it. One
// test a size, for the same reason as the cut downloads.
class HelperToolSize : public ::testing::TestWithParam<size_t> {};

INSTANTIATE_TEST_SUITE_P(HelperTool, HelperToolSize,
                         ::testing::Values(size_t{1}, kHelperToolLimit - 1, kHelperToolLimit));

TEST_P(HelperToolSize, AnUntrustedToolIsRemovedWhateverItsSize) {
  const size_t size = GetParam();
  TempDir dir;
  const std::filesystem::path served = dir.path() / "served.exe";
  pavoke::testing::WriteFile(served, std::string(size, 'M'));
  ToolServer server(dir.path() / "server",
                    R"({"reply": "file", "path": ")" + served.string() + R"("})");
  ASSERT_NE(server.port(), 0);
  std::filesystem::create_directories(dir.path() / "tool");
  const std::u16string folder = WinPath(dir.path() / "tool") + u"\\";
  Session session;
  HelperTool tool;
  ASSERT_TRUE(tool.Download(session.handle, server.url(), folder));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "tool" / "ZIVovurerIzava.exe"), size);
  std::u16string signer;
  EXPECT_FALSE(tool.IsTrusted(signer));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tool" / "ZIVovurerIzava.exe"));
}

TEST(HelperTool, ARedirectIsNotFollowedAndItsAnswerIsNoTool) {
  TempDir dir;
  const std::filesystem::path served = dir.path() / "served.exe";
  pavoke::testing::WriteFile(served, std::string(4096, 'M'));
  ToolServer elsewhere(dir.path() / "elsewhere",
                       R"({"reply": "file", "path": ")" + served.string() + R"("})");
  ASSERT_NE(elsewhere.port(), 0);
  const std::u16string folder = WinPath(dir.path()) + u"\\";
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    ToolServer server(dir.path() / ("server" + std::to_string(status)),
                      R"({"reply": "redirect", "status": )" + std::to_string(status) +
                          R"(, "location": ")" + elsewhere.url() + R"("})");
    ASSERT_NE(server.port(), 0);
    std::vector<std::string> lines;
    Session session;
    HelperTool tool;
    EXPECT_FALSE(tool.Download(session.handle, server.url(), folder, kHelperToolDeadlineMs,
                               [&](const std::string& line) { lines.push_back(line); }));
    EXPECT_EQ(lines, std::vector<std::string>{"DownloadHelperTool: HTTP status " +
                                              std::to_string(status) + ": not the tool"});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ZIVovurerIzava.exe"));
    EXPECT_EQ(pavoke::testing::JournalEvents(server.journal(), "get").size(), 1u);
  }
  EXPECT_TRUE(pavoke::testing::JournalEvents(elsewhere.journal(), "get").empty());
}

TEST(HelperTool, FailedDownloadLeavesNoFile) {
  TempDir dir;
  const std::u16string folder = WinPath(dir.path()) + u"\\";
  Session session;
  HelperTool tool;
  EXPECT_FALSE(
      tool.Download(session.handle, "http://127.0.0.1:1/site_media/ZIVovurerIzava.exe", folder));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ZIVovurerIzava.exe"));
  std::u16string signer;
  EXPECT_FALSE(tool.IsTrusted(signer));
  EXPECT_FALSE(tool.Run(u"x"));
}

TEST(BrowserOpening, OtherSchemesAreRefusedWithALogLine) {
  std::vector<std::string> lines;
  const UploadLog log = [&](const std::string& line) { lines.push_back(line); };
  EXPECT_FALSE(OpenUrlWithDefBrowser(u"file:///C:/windows/system32/cmd.exe", log));
  EXPECT_FALSE(OpenUrlWithDefBrowser(u"C:\\windows\\system32\\cmd.exe", log));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "OpenUrlWithDefBrowser: refused, not an http, https or veltrix link");
  // Wine registers its own browser program for "http", and it exists.
  EXPECT_EQ(GetDefaultBrowserKind(), 1);
}

TEST(HelperTool, FolderUnderApplicationDataElseTheReportFolder) {
  WCHAR base[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base), S_OK);
  const std::u16string misc = std::u16string(base) + u"\\Veltrix\\KX\\Misc";
  const std::u16string tool = misc + u"\\ZIVovurerIzava";
  RemoveDirectoryW(tool.c_str());
  const bool had_misc = GetFileAttributesW(misc.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!had_misc) {
    // Only the last level is made: without its parent the report folder serves.
    EXPECT_EQ(GetHelperToolFolder(u"C:\\reports\\"), u"C:\\reports\\");
    CreateDirectoryW((std::u16string(base) + u"\\Veltrix").c_str(), nullptr);
    CreateDirectoryW((std::u16string(base) + u"\\Veltrix\\KX").c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryW(misc.c_str(), nullptr));
  }
  EXPECT_EQ(GetHelperToolFolder(u"C:\\reports\\"), tool + u"\\");
  EXPECT_NE(GetFileAttributesW(tool.c_str()), INVALID_FILE_ATTRIBUTES);
  RemoveDirectoryW(tool.c_str());
  if (!had_misc) RemoveDirectoryW(misc.c_str());
}

}  // namespace
}  // namespace pavoke::reporter
