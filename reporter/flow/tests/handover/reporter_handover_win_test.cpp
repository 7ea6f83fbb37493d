// The real crashdesk_64.exe handed crashes: a program with the crash client crashes, the
// reporter reads its block, logs, runs its flow and releases it; the reporter started by this
// test on a block of its own memory; and crashdesk_32.exe handed a 32-bit program's crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/base/install_path.h"
#include "app/crash/block/crash_block.h"
#include "app/crash/block/reporter_command.h"
#include "generated/settings.h"
#include "platform/utf.h"
#include "platform/win32.h"
#include "reporter/core/tlg_record.h"
#include "testing/process_win.h"
#include "testing/stand_in_journal.h"
#include "testing/unix_process.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace pavoke::reporter {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::ReadFile;
using pavoke::testing::TempDir;
using pavoke::testing::WinPath;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

void SetInstallPath(const std::optional<std::u16string>& folder) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, app::kPavokeRegistryKey, 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (folder) {
    RegSetValueExW(key, app::kInstallPathValue, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(folder->c_str()),
                   static_cast<DWORD>((folder->size() + 1) * sizeof(char16_t)));
  } else {
    RegDeleteValueW(key, app::kInstallPathValue);
  }
  RegCloseKey(key);
}

std::string Unix(const std::u16string& windows_path) {
  char* unix_path = wine_get_unix_file_name(windows_path.c_str());
  std::string result = unix_path ? unix_path : "";
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// Where the reporter logs: the roaming folder's "Veltrix\Logs\<reporter>.tlg".
fs::path ReporterLog(const char* file = "crashdesk_64.tlg") {
  WCHAR folder[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, TRUE);
  return fs::path(Unix(folder)) / "Veltrix" / "Logs" / file;
}

std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// The reporter's report folder: LocalAppDataLow's "Veltrix".
std::u16string ReportFolderWin() {
  constexpr GUID kLocalAppDataLow = {
      0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
  PWSTR known = nullptr;
  if (FAILED(SHGetKnownFolderPath(kLocalAppDataLow, 0, nullptr, &known))) return u"";
  std::u16string folder = std::u16string(known) + u"\\Veltrix";
  CoTaskMemFree(known);
  return folder;
}

// The report files of one program in the report folder, by kind (".txt", ".dmp",
// "MidDump.dmp", "FullDump.dmp", "FMD5.txt").
std::vector<fs::path> ReportFiles(const std::string& stem, const std::string& kind) {
  std::vector<fs::path> files;
  const fs::path folder = Unix(ReportFolderWin());
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  const std::regex name(stem + "[0-9a-f]*(\\.txt|\\.dmp|MidDump\\.dmp|FullDump\\.dmp|FMD5\\.txt)");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::smatch match;
    const std::string file = entry.path().filename().string();
    if (std::regex_match(file, match, name) && (kind.empty() || match[1] == kind)) {
      files.push_back(entry.path());
    }
  }
  return files;
}

// A text report: UTF-8 after a byte-order mark, each of `sections`, and at its end the
// signature, which the reporter's log lines give as the crash's hash. Returns the signature.
std::string ExpectTextReport(const fs::path& file, std::initializer_list<const char*> sections,
                             const std::vector<std::string>& lines) {
  const std::string text = ReadFile(file);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  for (const char* section : sections) EXPECT_THAT(text, HasSubstr(section));
  std::smatch signature;
  const std::string tail = text.substr(text.size() - std::min<size_t>(text.size(), 60));
  if (!std::regex_search(tail, signature, std::regex("Crash Signature: ([0-9A-F]{32})$"))) {
    ADD_FAILURE() << "no crash signature at the end: " << tail;
    return {};
  }
  EXPECT_THAT(lines, Contains("Hash=" + signature[1].str()));
  return signature[1].str();
}

uint32_t CrashCount(const char16_t* application) {
  const std::u16string ini = ReportFolderWin() + u"\\BREvent.ini";
  return GetPrivateProfileIntW(application, u"CrashCount", 0, ini.c_str());
}

// The inventory reads the application's folders from its reporter key.
void SetInventoryFolder(const std::optional<std::u16string>& folder) {
  const std::u16string key = u"SOFTWARE\\Veltrix\\bugReport\\PavokeTool";
  if (!folder) {
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    return;
  }
  HKEY opened;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &opened, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(opened, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder->c_str()),
                 static_cast<DWORD>((folder->size() + 1) * sizeof(char16_t)));
  RegCloseKey(opened);
}

// The messages of the first logging session in the log, once its last line is there (the
// reporter writes its queue when it ends).
std::vector<std::string> ReporterLines(const std::u16string& last_line,
                                       const char* log_file = "crashdesk_64.tlg") {
  const fs::path log = ReporterLog(log_file);
  const std::string wanted = Utf8(last_line);
  std::vector<std::string> lines;
  const ::testing::AssertionResult written =
      pavoke::testing::WaitFor("the reporter's log line", std::chrono::seconds(30), [&] {
        const std::string bytes = fs::exists(log) ? ReadFile(log) : std::string();
        if (bytes.size() < kTlgHeadSize) return false;
        uint32_t session;
        std::memcpy(&session, bytes.data() + 48, 4);
        lines.clear();
        for (const std::u16string& m :
             TlgMessages(ReadTlgRecords(log, session, u"bugreport", 1000))) {
          lines.push_back(Utf8(m));
        }
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
          return l.find(wanted) != std::string::npos;
        });
      });
  if (!written) ADD_FAILURE() << written.message() << ": no \"" << wanted << "\" in " << log;
  return lines;
}

struct Bitness;

// The crasher's one inventory, once its thread (not joined before the release) has written its
// last line.
void ReadInventory(std::string* inventory) {
  const std::vector<fs::path> inventories = ReportFiles("crasher", "FMD5.txt");
  ASSERT_EQ(inventories.size(), 1u);
  EXPECT_TRUE(pavoke::testing::WaitFor("the inventory's total", std::chrono::seconds(10), [&] {
    *inventory = ReadFile(inventories[0]);
    return inventory->find("Total Files:") != std::string::npos;
  }));
}

class ReporterHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = temp_.path() / "install";
    app_ = temp_.path() / "app";
    fs::create_directories(install_);
    fs::create_directories(app_);
    // The reporter the install step laid out, as the product ships it.
    fs::copy_file(pavoke::testing::InstallBin() / "crashdesk_64.exe",
                  install_ / "crashdesk_64.exe");
    fs::copy_file(PAVOKE_REPORTER_CRASHER, app_ / "crasher.exe");
    previous_install_path_ = app::ReadInstallPath();
    SetInstallPath(WinPath(install_));
    std::error_code ec;
    fs::remove(ReporterLog(), ec);
    fs::remove(ReporterLog("crashdesk_32.tlg"), ec);
    for (const char* stem : {"crasher", "app", "PavokeUpdate", "x86crasher"}) {
      for (const fs::path& file : ReportFiles(stem, "")) fs::remove(file, ec);
    }
    SetInventoryFolder(WinPath(app_));
  }
  void TearDown() override {
    SetInstallPath(previous_install_path_);
    SetInventoryFolder(std::nullopt);
  }

  struct Crash {
    pavoke::testing::ProcessResult result;
    double crash_to_end_ms = 0;
  };
  Crash CrashWith(const std::u16string& mode, const char* program = "crasher.exe") {
    const fs::path stamp = temp_.path() / "crash-time.txt";
    const std::u16string command =
        u"\"" + WinPath(app_ / program) + u"\" " + mode + u" \"" + WinPath(stamp) + u"\"";
    Crash crash;
    crash.result = pavoke::testing::RunProcess(command, 300000);
    LARGE_INTEGER end{}, frequency{};
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    if (fs::exists(stamp)) {
      const long long crashed = std::stoll(ReadFile(stamp));
      crash.crash_to_end_ms = 1000.0 * static_cast<double>(end.QuadPart - crashed) /
                              static_cast<double>(frequency.QuadPart);
    }
    return crash;
  }
  // Lays out the bitness's reporter and crasher, and crashes it in `mode` to its end.
  void LayOutAndCrash(const Bitness& b, const std::u16string& mode, Crash* crash);

  TempDir temp_;
  fs::path install_;
  fs::path app_;
  std::optional<std::u16string> previous_install_path_;
};

TEST(ReporterInstall, TheReporterIsWhereTheCrashClientLooks) {
  const std::u16string path = app::ReporterPathIn(WinPath(pavoke::testing::InstallBin()));
  ASSERT_FALSE(path.empty());
  const std::string bytes = ReadFile(Unix(path));
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "MZ");
  EXPECT_EQ(bytes, ReadFile(PAVOKE_REPORTER_PE));
}

TEST_F(ReporterHandOver, AnAccessViolationIsReadLoggedAndReleased) {
  const uint32_t count_before = CrashCount(u"PavokeTool");
  const Crash crash = CrashWith(u"access-violation");
  ASSERT_TRUE(crash.result.started);
  ASSERT_FALSE(crash.result.timed_out);
  EXPECT_EQ(crash.result.exit_code, 0xC0000005u);
  std::printf("crash to the crashed process's end: %.0f ms\n", crash.crash_to_end_ms);
  RecordProperty("crash_to_end_ms", static_cast<int>(crash.crash_to_end_ms));

  const std::vector<std::string> lines = ReporterLines(u"No need to set registry FULLDUMP flag.");
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines[0], HasSubstr("bugreport cmdline:\"" +
                                  Utf8(WinPath(install_ / "crashdesk_64.exe")) + "\" /buginfo:"));
  EXPECT_THAT(lines[0], HasSubstr(", BUGREPORT_VERSION：4.2"));
  EXPECT_THAT(lines, Contains(HasSubstr("bReadBugReportInfoSizeSucc:1,")));
  // The companion passes no ext-info record.
  EXPECT_THAT(lines, Contains(HasSubstr("Parse cmd line (ext info) failed")));
  // The dumps and the text are written. No report server listens: the summary fails, the
  // acknowledgement is awaited its 10 s, the process is released and no details follow.
  for (const char* failed :
       {"[2]创建mini dump文件失败", "[2]创建bug info txt文件失败", "[2]创建mid dump文件失败"}) {
    EXPECT_THAT(lines, Not(Contains(failed)));
  }
  EXPECT_THAT(lines, Contains("开始异步发送CMD3信息..."));
  EXPECT_THAT(lines, Contains("发送CMD3失败"));
  EXPECT_THAT(lines, Contains("通知崩溃进程退出"));
  EXPECT_GE(crash.crash_to_end_ms, 10000.0);
  EXPECT_THAT(lines, Not(Contains(HasSubstr("CMD4"))));
  EXPECT_THAT(lines, Not(Contains("no ui, but need detail")));
  // Silent, no restart: no dialog and nothing started.
  EXPECT_THAT(lines, Not(Contains(HasSubstr("report dialog"))));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("restart"))));

  // The crash is counted in "BREvent.ini", and the log says so.
  const uint32_t count = CrashCount(u"PavokeTool");
  EXPECT_EQ(count, count_before + 1);
  EXPECT_THAT(lines, Contains("PavokeTool:CrashCount=" + std::to_string(count)));

  // The text report: UTF-8 after a byte-order mark, its sections, then the signature.
  const std::vector<fs::path> texts = ReportFiles("crasher", ".txt");
  ASSERT_EQ(texts.size(), 1u);
  ExpectTextReport(texts[0],
                   {"\r\nTolmak输入法 ", "Type: EXCEPTION_ACCESS_VIOLATION", "\r\nCallStack:\r\n",
                    "Regs:\r\nRAX=", "DWORD_PTRs at teb:\r\n", "Modules(By Load Order):\r\n[",
                    "\r\nThirdPartyModules:\r\n", "Windows:\r\n", "crasher.exe"},
                   lines);

  // The mini and mid dumps, handed to the independent readers (reporter_handover.dumps_read_back).
  const std::vector<fs::path> minis = ReportFiles("crasher", ".dmp");
  const std::vector<fs::path> mids = ReportFiles("crasher", "MidDump.dmp");
  ASSERT_EQ(minis.size(), 1u);
  ASSERT_EQ(mids.size(), 1u);
  EXPECT_EQ(minis[0].filename().string(), texts[0].stem().string() + ".dmp");
  EXPECT_EQ(ReadFile(minis[0]).substr(0, 4), "MDMP");
  EXPECT_EQ(ReadFile(mids[0]).substr(0, 4), "MDMP");
  const fs::path evidence = PAVOKE_HANDOVER_EVIDENCE;
  fs::create_directories(evidence);
  fs::copy_file(minis[0], evidence / "crasher.dmp", fs::copy_options::overwrite_existing);
  fs::copy_file(mids[0], evidence / "MidDump.dmp", fs::copy_options::overwrite_existing);
  // The companion keeps no range list: no mark; the thread is the reader's own finding.
  pavoke::testing::WriteFile(evidence / "facts.txt", "");

  // The inventory of the application's folder, which holds the crashed program.
  std::string inventory;
  ASSERT_NO_FATAL_FAILURE(ReadInventory(&inventory));
  EXPECT_THAT(inventory, HasSubstr("crasher.exe"));
  EXPECT_THAT(inventory, HasSubstr("Total Files: 1"));
}

TEST_F(ReporterHandOver, InstallFoldersOffTheLocalDrivesAreLeftOutOfTheInventory) {
  // The inventory starts before the release: a share or a pipe from the registry would have
  // the reporter reach out while the program waits.
  const std::u16string share = u"\\\\pavoke-nohost\\share\\app";
  const std::u16string pipe = u"\\\\.\\pipe\\pavoke-inventory";
  SetInventoryFolder(share + u";" + pipe + u";" + WinPath(app_));
  const Crash crash = CrashWith(u"access-violation");
  ASSERT_TRUE(crash.result.started);
  ASSERT_FALSE(crash.result.timed_out);
  EXPECT_EQ(crash.result.exit_code, 0xC0000005u);
  const std::vector<std::string> lines =
      ReporterLines(u"install folder off the local drives, not listed: " + pipe);
  EXPECT_THAT(lines, Contains("install folder off the local drives, not listed: " + Utf8(share)));
  std::string inventory;
  ASSERT_NO_FATAL_FAILURE(ReadInventory(&inventory));
  EXPECT_THAT(inventory, HasSubstr("crasher.exe"));
  EXPECT_THAT(inventory, Not(HasSubstr("pavoke-nohost")));
  EXPECT_THAT(inventory, Not(HasSubstr("pavoke-inventory")));
}

// stand-ins/report_server on the report address the reporter is built with.
class ReportServer {
 public:
  ReportServer(const fs::path& folder, const std::string& cases) : folder_(folder) {
    fs::create_directories(folder_);
    pavoke::testing::WriteFile(folder_ / "cases.json", cases);
    const fs::path script =
        pavoke::testing::SourceDir() / "stand-ins" / "report_server" / "report_server.py";
    const std::string tail = script.string() + "\" --dir \"" + folder_.string() + "\" --cases \"" +
                             (folder_ / "cases.json").string() + "\" --port " +
                             std::to_string(kPort) + " --idle-exit 120";
    port_ = pavoke::testing::StartPortServer(
        u"\"" + WinPath("/usr/bin/python3") + u"\" \"" + std::u16string(tail.begin(), tail.end()),
        folder_);
  }
  ~ReportServer() {
    if (port_ != 0) pavoke::testing::StopPortServer(folder_);
  }
  int port() const { return port_; }
  fs::path journal() const { return folder_ / "journal.txt"; }

  // The port of the reporter's BR_SERVER_URL in this build.
  static constexpr int kPort = 18090;

 private:
  fs::path folder_;
  int port_ = 0;
};

// What the report server received of one crash: the summary (CMD3) with the reporter's full
// key list, then the details (CMD4), each once, and nothing it refused. Empty after a failure.
struct SentReport {
  pavoke::testing::JournalEntry summary;
  pavoke::testing::JournalEntry details;
};
std::optional<SentReport> SummaryThenDetails(const ReportServer& server) {
  std::vector<pavoke::testing::JournalEntry> cmd3, cmd4, refused;
  for (const pavoke::testing::JournalEntry& entry :
       pavoke::testing::ReadJournal(server.journal())) {
    if (entry.event == "cmd3") cmd3.push_back(entry);
    if (entry.event == "cmd4") cmd4.push_back(entry);
    if (entry.event == "reject") refused.push_back(entry);
  }
  // The journal says who sent what when: the reporter is the only sender on this port.
  if (cmd3.size() != 1 || cmd4.size() != 1 || !refused.empty()) {
    ADD_FAILURE() << cmd3.size() << " summaries, " << cmd4.size() << " details and "
                  << refused.size()
                  << " refused instead of one, one and none: " << ReadFile(server.journal());
    return std::nullopt;
  }
  EXPECT_EQ(cmd3[0].at("keys"),
            "AppName,AppVer,Cmd,Contact,CrashInfo,ErrAdd,Ext1,Ext2,LCID,MID,ModBaseAddr,"
            "ModuleName,OSBuildNo,OSID,OSMajVer,OSMinVer,ToolVer,UIN,UserAction,Version");
  return SentReport{cmd3[0], cmd4[0]};
}

uint64_t RegistryDword(const std::u16string& key, const char16_t* name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                   &size) != ERROR_SUCCESS) {
    return ~0ull;
  }
  return value;
}

std::u16string RegistryText(const std::u16string& key, const char16_t* name) {
  char16_t value[128] = {};
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return u"";
  }
  return value;
}

TEST_F(ReporterHandOver, TheSilentRoadSendsTheSummaryThenTheDetailsWithTheFullDump) {
  // The server wants the details and a full dump of this crash for every account.
  ReportServer server(temp_.path() / "server",
                      R"({"cmd3": {"reply": "ack", "nRet": 0, "config": )"
                      R"("<C><FDUMP><FLAG>2</FLAG><REGFLAG>1</REGFLAG></FDUMP></C>"}})");
  ASSERT_EQ(server.port(), ReportServer::kPort);
  fs::copy_file(PAVOKE_REPORTER_CRASHER, app_ / "PavokeUpdate.exe");
  const Crash crash = CrashWith(u"access-violation", "PavokeUpdate.exe");
  const auto ended = fs::file_time_type::clock::now();
  ASSERT_FALSE(crash.result.timed_out);
  EXPECT_EQ(crash.result.exit_code, 0xC0000005u);
  std::printf("crash to the crashed process's end: %.0f ms\n", crash.crash_to_end_ms);

  const std::vector<std::string> lines = ReporterLines(u"发送CMD4成功");
  EXPECT_THAT(lines, Contains("发送CMD3成功"));
  EXPECT_THAT(lines, Contains("no ui, but need detail"));
  // Records and payloads are logged by their keys' lengths only.
  EXPECT_THAT(lines, Contains(HasSubstr("cmd3:AppName(10) AppVer(")));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("Data="))));

  // Every dump, the full one too, is complete before the crashed process ends.
  const std::vector<fs::path> mids = ReportFiles("PavokeUpdate", "MidDump.dmp");
  const std::vector<fs::path> fulls = ReportFiles("PavokeUpdate", "FullDump.dmp");
  const std::vector<fs::path> texts = ReportFiles("PavokeUpdate", ".txt");
  ASSERT_EQ(mids.size(), 1u);
  ASSERT_EQ(fulls.size(), 1u);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(ReadFile(fulls[0]).substr(0, 4), "MDMP");
  for (const fs::path& dump : {mids[0], fulls[0]}) {
    EXPECT_LE(fs::last_write_time(dump), ended) << dump;
  }

  const std::optional<SentReport> sent = SummaryThenDetails(server);
  ASSERT_TRUE(sent);
  const pavoke::testing::JournalEntry& cmd3 = sent->summary;
  const pavoke::testing::JournalEntry& cmd4 = sent->details;
  EXPECT_EQ(cmd3.at("Contact"), "a999;20");
  // The details: the crash text, and a package of the mid dump, the text and the inventory
  // that Python's zipfile reads back whole.
  EXPECT_THAT(cmd4.at("keys"), HasSubstr("UserDescription,Version,detail1,detail2"));
  EXPECT_EQ(cmd4.at("UserDescription"), "[" + fulls[0].stem().string() + "]");
  EXPECT_EQ(cmd4.at("testzip"), "ok");
  EXPECT_EQ(cmd4.at("zip_entries"), "PavokeToolMidDump.dmp,PavokeTool.txt,PavokeToolFMD5.txt");
  EXPECT_THAT(cmd4.at("detail1"), HasSubstr("Type: EXCEPTION_ACCESS_VIOLATION"));
  const fs::path package = temp_.path() / "server" / "detail2-1.zip";
  const std::string text = ReadFile(texts[0]);
  // Byte for byte the report files, as Python's zipfile reads them out.
  const fs::path answer = temp_.path() / "same.txt";
  pavoke::testing::UnixProcess python;
  ASSERT_TRUE(python.Start({"python3", "-c",
                            "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                            "print(z.read('PavokeTool.txt') == open(sys.argv[2], 'rb').read(), "
                            "z.read('PavokeToolMidDump.dmp') == open(sys.argv[3], 'rb').read())",
                            package.string(), texts[0].string(), mids[0].string()},
                           answer.string()));
  EXPECT_EQ(python.Wait(30000), 0);
  EXPECT_EQ(ReadFile(answer), "True True\n");

  // The rule's flag for this crash's hash, as the policy records it.
  std::smatch signature;
  ASSERT_TRUE(std::regex_search(text, signature, std::regex("Crash Signature: ([0-9A-F]{32})")));
  const std::u16string key = u"SOFTWARE\\Veltrix\\bugReport\\PavokeTool";
  EXPECT_EQ(RegistryDword(key, u"FullDump"), 1u);
  EXPECT_EQ(Utf8(RegistryText(key, u"HASH")), signature[1].str());
}

// Set by the Wine environment (scripts/with-wine.sh): a kernel without IA32 emulation runs no
// 32-bit program, Windows or not.
bool Runs32Bit() {
  const char* runs_32bit = std::getenv("PAVOKE_RUNS_32BIT");
  return runs_32bit == nullptr || std::strcmp(runs_32bit, "0") != 0;
}

TEST_F(ReporterHandOver, TheX86ReporterTakesA32BitCrashDownTheSilentRoad) {
  if (!Runs32Bit()) GTEST_SKIP() << "this machine runs no 32-bit programs";
  ReportServer server(temp_.path() / "server",
                      R"({"cmd3": {"reply": "ack", "nRet": 0, "config": )"
                      R"("<C><FDUMP><FLAG>2</FLAG><REGFLAG>1</REGFLAG></FDUMP></C>"}})");
  ASSERT_EQ(server.port(), ReportServer::kPort);
  fs::copy_file(PAVOKE_REPORTER_PE_X86, install_ / "crashdesk_32.exe");
  fs::copy_file(PAVOKE_REPORTER_CRASHER_X86, app_ / "x86crasher.exe");
  const Crash crash = CrashWith(u"access-violation", "x86crasher.exe");
  const auto ended = fs::file_time_type::clock::now();
  ASSERT_TRUE(crash.result.started);
  ASSERT_FALSE(crash.result.timed_out);
  EXPECT_EQ(crash.result.exit_code, 0xC0000005u);
  std::printf("crash to the crashed process's end: %.0f ms\n", crash.crash_to_end_ms);

  const std::vector<std::string> lines = ReporterLines(u"发送CMD4成功", "crashdesk_32.tlg");
  ASSERT_FALSE(lines.empty());
  // Handles and the block's address as the 32-bit C run time prints them: 8 digits.
  EXPECT_THAT(lines[0], ::testing::ContainsRegex(
                            "/buginfo:[0-9A-F]{8}:[0-9A-F]{8}:[0-9A-F]{8}:[0-9]+ /extinfo:0{8}, "));
  EXPECT_THAT(lines, Contains(HasSubstr(",SizeOfStruct:1801")));
  EXPECT_THAT(lines, Contains(HasSubstr("bReadBugReportInfoSizeSucc:1,")));
  for (const char* failed :
       {"[2]创建mini dump文件失败", "[2]创建bug info txt文件失败", "[2]创建mid dump文件失败"}) {
    EXPECT_THAT(lines, Not(Contains(failed)));
  }
  EXPECT_THAT(lines, Contains("发送CMD3成功"));
  EXPECT_THAT(lines, Contains("no ui, but need detail"));

  // The text report of the 32-bit build: its registers, its own walk down to the crasher.
  const std::vector<fs::path> texts = ReportFiles("x86crasher", ".txt");
  ASSERT_EQ(texts.size(), 1u);
  const std::string signature = ExpectTextReport(
      texts[0],
      {"\r\nTolmak输入法 ", "Type: EXCEPTION_ACCESS_VIOLATION", "\r\nCallStack:\r\nx86crasher + 0x",
       "Regs:\r\nEAX=", "DWORD_PTRs at teb:\r\n", "Modules(By Load Order):\r\n[",
       "\r\nThirdPartyModules:\r\n"},
      lines);

  // Every dump, the full one too, complete before the crashed process ends; the mini and mid
  // dumps go to the independent readers (reporter_handover.x86_dumps_read_back).
  const std::vector<fs::path> minis = ReportFiles("x86crasher", ".dmp");
  const std::vector<fs::path> mids = ReportFiles("x86crasher", "MidDump.dmp");
  const std::vector<fs::path> fulls = ReportFiles("x86crasher", "FullDump.dmp");
  ASSERT_EQ(minis.size(), 1u);
  ASSERT_EQ(mids.size(), 1u);
  ASSERT_EQ(fulls.size(), 1u);
  for (const fs::path& dump : {minis[0], mids[0], fulls[0]}) {
    EXPECT_EQ(ReadFile(dump).substr(0, 4), "MDMP") << dump;
    EXPECT_LE(fs::last_write_time(dump), ended) << dump;
  }
  const fs::path evidence = fs::path(PAVOKE_HANDOVER_EVIDENCE).string() + "-x86";
  fs::create_directories(evidence);
  fs::copy_file(minis[0], evidence / "crasher.dmp", fs::copy_options::overwrite_existing);
  fs::copy_file(mids[0], evidence / "MidDump.dmp", fs::copy_options::overwrite_existing);
  pavoke::testing::WriteFile(evidence / "facts.txt", "word 4\n");

  // What the server received, decoded: the summary, then the details with the packed files.
  const std::optional<SentReport> sent = SummaryThenDetails(server);
  ASSERT_TRUE(sent);
  const pavoke::testing::JournalEntry& cmd3 = sent->summary;
  const pavoke::testing::JournalEntry& cmd4 = sent->details;
  EXPECT_EQ(cmd3.at("AppName"), "PavokeTool");
  // 4.2, build 70000.
  EXPECT_EQ(cmd3.at("AppVer"), "4090000");
  EXPECT_EQ(cmd3.at("ToolVer"), "4.2");
  EXPECT_THAT(cmd3.at("ErrAdd"), ::testing::MatchesRegex("[1-9][0-9]*"));
  // The first module on the stack and the fault's offset in it: the crasher is a real PE.
  for (const pavoke::testing::JournalEntry* message : {&cmd3, &cmd4}) {
    EXPECT_EQ(message->at("ModuleName"), "x86crasher.exe");
    EXPECT_THAT(message->at("ModBaseAddr"), ::testing::MatchesRegex("[1-9][0-9]*"));
  }
  EXPECT_EQ(cmd4.at("UserDescription"), "[" + fulls[0].stem().string() + "]");
  EXPECT_EQ(cmd4.at("testzip"), "ok");
  EXPECT_EQ(cmd4.at("zip_entries"), "PavokeToolMidDump.dmp,PavokeTool.txt,PavokeToolFMD5.txt");
  EXPECT_THAT(cmd4.at("detail1"), HasSubstr("Regs: EAX="));
  EXPECT_THAT(cmd4.at("detail1"), HasSubstr("Crash Signature: " + signature));
}

TEST_F(ReporterHandOver, TheX86ReporterReportsAndReleasesACrashWhoseExceptionPointersAreUnmapped) {
  if (!Runs32Bit()) GTEST_SKIP() << "this machine runs no 32-bit programs";
  ReportServer server(temp_.path() / "server", R"({"cmd3": {"reply": "ack", "nRet": 0}})");
  ASSERT_EQ(server.port(), ReportServer::kPort);
  fs::copy_file(PAVOKE_REPORTER_PE_X86, install_ / "crashdesk_32.exe");
  fs::copy_file(PAVOKE_REPORTER_CRASHER_X86, app_ / "x86crasher.exe");
  const Crash crash = CrashWith(u"bad-pointers", "x86crasher.exe");
  ASSERT_TRUE(crash.result.started);
  ASSERT_FALSE(crash.result.timed_out);
  // Only a release ends the crasher with the exception's code: a reporter that just ends
  // leaves it to the system's handling.
  EXPECT_EQ(crash.result.exit_code, 0xC0000005u);
  std::printf("crash to the crashed process's end: %.0f ms\n", crash.crash_to_end_ms);

  const std::vector<std::string> lines = ReporterLines(u"发送CMD4成功", "crashdesk_32.tlg");
  EXPECT_THAT(lines, Contains(::testing::ContainsRegex(
                         "^exception pointers at [0-9A-F]{8} unreadable: the dump takes the")));
  for (const char* failed :
       {"[2]创建mini dump文件失败", "[2]创建bug info txt文件失败", "[2]创建mid dump文件失败"}) {
    EXPECT_THAT(lines, Not(Contains(failed)));
  }
  EXPECT_THAT(lines, Contains("发送CMD3成功"));
  EXPECT_THAT(lines, Contains("通知崩溃进程退出"));
  const std::vector<fs::path> texts = ReportFiles("x86crasher", ".txt");
  ASSERT_EQ(texts.size(), 1u);
  ExpectTextReport(texts[0],
                   {"Type: EXCEPTION_ACCESS_VIOLATION", "\r\nCallStack:\r\nx86crasher + 0x",
                    " unreadable: the exception record and the registers are the crash block's "
                    "copy\r\nRegs:\r\nEAX="},
                   lines);
  for (const char* kind : {".dmp", "MidDump.dmp"}) {
    const std::vector<fs::path> dumps = ReportFiles("x86crasher", kind);
    ASSERT_EQ(dumps.size(), 1u) << kind;
    EXPECT_EQ(ReadFile(dumps[0]).substr(0, 4), "MDMP");
  }
  const std::optional<SentReport> sent = SummaryThenDetails(server);
  ASSERT_TRUE(sent);
  EXPECT_THAT(sent->details.at("detail1"), HasSubstr(" unreadable: the exception record"));
}

// The MinGW crashers of both bitnesses with their reporters: what a case needs of each.
struct Bitness {
  const char* name;
  const char* reporter_pe;
  const char* reporter;
  const char* crasher_pe;
  const char* crasher;
  const char* stem;
  const char* log;
};
const Bitness kBitnesses[] = {
    {"x64", PAVOKE_REPORTER_PE, "crashdesk_64.exe", PAVOKE_REPORTER_CRASHER_X64, "x64crasher.exe",
     "x64crasher", "crashdesk_64.tlg"},
    {"x86", PAVOKE_REPORTER_PE_X86, "crashdesk_32.exe", PAVOKE_REPORTER_CRASHER_X86,
     "x86crasher.exe", "x86crasher", "crashdesk_32.tlg"},
};

// Lays out the reporter and the crasher of the bitness, with no older report or log of it.
void LayOut(const Bitness& b, const fs::path& install, const fs::path& app) {
  std::error_code ec;
  fs::copy_file(b.reporter_pe, install / b.reporter, fs::copy_options::overwrite_existing, ec);
  fs::copy_file(b.crasher_pe, app / b.crasher, fs::copy_options::overwrite_existing, ec);
  fs::remove(ReporterLog(b.log), ec);
  for (const fs::path& file : ReportFiles(b.stem, "")) fs::remove(file, ec);
}

// The bitnesses this machine runs programs of.
std::vector<Bitness> RunnableBitnesses() {
  std::vector<Bitness> runnable;
  for (const Bitness& b : kBitnesses) {
    if (std::string(b.name) != "x86" || Runs32Bit()) runnable.push_back(b);
  }
  return runnable;
}

void ReporterHandOver::LayOutAndCrash(const Bitness& b, const std::u16string& mode, Crash* crash) {
  LayOut(b, install_, app_);
  *crash = CrashWith(mode, b.crasher);
  ASSERT_TRUE(crash->result.started);
  ASSERT_FALSE(crash->result.timed_out);
  EXPECT_EQ(crash->result.exit_code, 0xC0000005u);
}

TEST_F(ReporterHandOver, ADamagedLoaderListHoldsNoDumpWriterAndTheReportIsSent) {
  // The program is released before the dumps' bound would have passed (no dump writer holds
  // it), and the report goes on without dumps.
  constexpr double kReleaseBoundMs = settings::kReporterDumpJoinSeconds * 1000.0;
  for (const Bitness& b : RunnableBitnesses()) {
    for (const char16_t* mode : {u"loader-loop", u"loader-extra:3000"}) {
      SCOPED_TRACE(std::string(b.name) + " " + Utf8(mode));
      ReportServer server(temp_.path() / ("server-" + std::string(b.name) + Utf8(mode).substr(7)),
                          R"({"cmd3": {"reply": "ack", "nRet": 0}})");
      ASSERT_EQ(server.port(), ReportServer::kPort);
      Crash crash;
      ASSERT_NO_FATAL_FAILURE(LayOutAndCrash(b, mode, &crash));
      std::printf("%s %s: crash to the crashed process's end: %.0f ms\n", b.name,
                  Utf8(mode).c_str(), crash.crash_to_end_ms);
      EXPECT_LT(crash.crash_to_end_ms, kReleaseBoundMs);
      const std::vector<std::string> lines = ReporterLines(u"发送CMD4成功", b.log);
      EXPECT_THAT(lines, Contains("通知崩溃进程退出"));
      EXPECT_THAT(lines, Contains(HasSubstr("no dump: the loader list is damaged or holds")));
      if (std::u16string(mode) == u"loader-loop") {
        EXPECT_THAT(lines, Contains(HasSubstr("module list loops at 0x")));
      }
      EXPECT_THAT(ReportFiles(b.stem, ".txt"), ::testing::SizeIs(1));
      EXPECT_THAT(ReportFiles(b.stem, ".dmp"), ::testing::IsEmpty());
      const std::optional<SentReport> sent = SummaryThenDetails(server);
      ASSERT_TRUE(sent);
      EXPECT_THAT(sent->details.at("detail1"), HasSubstr("Type: EXCEPTION_ACCESS_VIOLATION"));
    }
  }
}

TEST_F(ReporterHandOver, LongLoaderNamesAreReadWithinABudgetAndTheReportStillGoes) {
  // 4,000 entries each naming one 32,000-character local path: read whole, 256 MB a walk.
  // Every read of names before the release shares 4 MiB.
  constexpr size_t kTextLimit = 5u << 20;
  for (const Bitness& b : RunnableBitnesses()) {
    SCOPED_TRACE(b.name);
    ReportServer server(temp_.path() / ("server-long-" + std::string(b.name)),
                        R"({"cmd3": {"reply": "ack", "nRet": 0}})");
    ASSERT_EQ(server.port(), ReportServer::kPort);
    Crash crash;
    ASSERT_NO_FATAL_FAILURE(LayOutAndCrash(b, u"loader-long:4000", &crash));
    std::printf("%s: crash to the crashed process's end: %.0f ms\n", b.name, crash.crash_to_end_ms);
    const std::vector<std::string> lines = ReporterLines(u"发送CMD4成功", b.log);
    EXPECT_THAT(lines, Contains("通知崩溃进程退出"));
    // The walk and the text take one list, read once: its bytes are counted once.
    EXPECT_THAT(lines, Contains(HasSubstr("module names past 4194304 bytes, walk ended")).Times(1));
    EXPECT_THAT(lines, Contains(HasSubstr("module names cut at 1024 units")).Times(1));
    EXPECT_THAT(lines, Contains(HasSubstr("modules more, left out past 1048576 units")));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("out of memory"))));
    const std::vector<fs::path> texts = ReportFiles(b.stem, ".txt");
    ASSERT_EQ(texts.size(), 1u);
    const uintmax_t text_bytes = fs::file_size(texts[0]);
    std::printf("%s: text %ju bytes\n", b.name, text_bytes);
    EXPECT_LE(text_bytes, kTextLimit);
    const std::optional<SentReport> sent = SummaryThenDetails(server);
    ASSERT_TRUE(sent);
    const std::string& detail = sent->details.at("detail1");
    std::printf("%s: detail1 %zu bytes\n", b.name, detail.size());
    EXPECT_LE(detail.size(), kTextLimit);
    EXPECT_THAT(detail, HasSubstr("Type: EXCEPTION_ACCESS_VIOLATION"));
    EXPECT_THAT(detail, HasSubstr("pppp<cut>"));
  }
}

TEST_F(ReporterHandOver, TwelveExtraFilesOfTheInternalLimitShareOneBudget) {
  // Internal mode lifts each file's limit to 64 MiB; twelve such files (hard links of one file)
  // are more than a 32-bit reporter can hold at once. The bytes compress well: the budget is
  // about sizes, and packing and sending 64 MiB of noise takes a loaded machine past the wait.
  constexpr size_t kExtraBytes = 64u << 20;
  // A short folder of the test's own: the registry value holds 780 units of paths at most.
  const fs::path extras = fs::path("/tmp") / ("pv" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(extras);
  struct Remove {
    fs::path folder;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } remove{extras};
  pavoke::testing::WriteFile(extras / "x00.bin", std::string(kExtraBytes, 'x'));
  std::u16string list;
  for (int i = 0; i < 12; ++i) {
    const fs::path file =
        extras / ("x" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bin");
    if (i > 0) fs::create_hard_link(extras / "x00.bin", file);
    list += (i ? u";" : u"") + WinPath(file);
  }
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Veltrix\\bugReport\\PavokeTool", 0,
                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD internal = 1;
  RegSetValueExW(key, u"bUseInterMod", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&internal),
                 sizeof(internal));
  RegSetValueExW(key, u"ExtRptFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                 static_cast<DWORD>((list.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  for (const Bitness& b : RunnableBitnesses()) {
    SCOPED_TRACE(b.name);
    ReportServer server(temp_.path() / ("server-extras-" + std::string(b.name)),
                        R"({"cmd3": {"reply": "ack", "nRet": 0}})");
    ASSERT_EQ(server.port(), ReportServer::kPort);
    Crash crash;
    ASSERT_NO_FATAL_FAILURE(LayOutAndCrash(b, u"access-violation", &crash));
    const std::vector<std::string> lines = ReporterLines(u"发送CMD4成功", b.log);
    // The first file takes the whole budget; the other eleven are left out, each with its line,
    // in every package built (one over the size is built again with the mini dump).
    const auto left_out = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("add zip. file size over the 0 bytes left, [") == 0;
    });
    EXPECT_GT(left_out, 0);
    EXPECT_EQ(left_out % 11, 0);
    const std::vector<pavoke::testing::JournalEntry> cmd4 =
        pavoke::testing::JournalEvents(server.journal(), "cmd4");
    ASSERT_EQ(cmd4.size(), 1u);
    EXPECT_EQ(cmd4[0].at("testzip"), "ok");
    EXPECT_EQ(cmd4[0].at("zip_entries"),
              "PavokeToolMidDump.dmp,PavokeTool.txt,PavokeToolFMD5.txt,x00.bin");
  }
}

TEST_F(ReporterHandOver, AReplyHeaderFloodIsGivenUpAndTheProgramReleased) {
  // Header lines without end to the summary: the reporter gives the request up once it has
  // grown past its limit, long before the request's deadline, and releases the program.
  for (const Bitness& b : RunnableBitnesses()) {
    SCOPED_TRACE(b.name);
    ReportServer server(temp_.path() / ("server-flood-" + std::string(b.name)),
                        R"({"cmd3": {"reply": "flood"}})");
    ASSERT_EQ(server.port(), ReportServer::kPort);
    Crash crash;
    ASSERT_NO_FATAL_FAILURE(LayOutAndCrash(b, u"access-violation", &crash));
    std::printf("%s: crash to the crashed process's end: %.0f ms\n", b.name, crash.crash_to_end_ms);
    const std::vector<std::string> lines =
        ReporterLines(u"No need to set registry FULLDUMP flag.", b.log);
    EXPECT_THAT(lines, Contains(HasSubstr("the reply's header grew the reporter past 67108864 "
                                          "bytes: given up")));
    EXPECT_THAT(lines, Contains("发送CMD3失败"));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("not done within"))));
  }
}

// A named pipe that counts who connects to it, on a thread of its own.
class PipeListener {
 public:
  explicit PipeListener(std::u16string name) : name_(std::move(name)) {
    thread_ = CreateThread(nullptr, 0, &PipeListener::Listen, this, 0, nullptr);
  }
  ~PipeListener() {
    SetEvent(stop_);
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
    CloseHandle(stop_);
  }
  int connections() const { return connections_.load(); }
  bool listening() const { return listening_.load(); }

 private:
  static DWORD WINAPI Listen(void* parameter) {
    auto* self = static_cast<PipeListener*>(parameter);
    HANDLE connected = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (;;) {
      HANDLE pipe =
          CreateNamedPipeW(self->name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                           PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
      if (pipe == INVALID_HANDLE_VALUE) break;
      self->listening_ = true;
      OVERLAPPED overlapped{};
      ResetEvent(connected);
      overlapped.hEvent = connected;
      bool now = ConnectNamedPipe(pipe, &overlapped) != FALSE;
      if (!now && GetLastError() == ERROR_PIPE_CONNECTED) now = true;
      if (!now && GetLastError() == ERROR_IO_PENDING) {
        HANDLE waits[2] = {connected, self->stop_};
        now = WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0;
        if (!now) CancelIo(pipe);
      }
      if (now) ++self->connections_;
      CloseHandle(pipe);
      if (!now) break;
    }
    CloseHandle(connected);
    return 0;
  }

  std::u16string name_;
  HANDLE stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread_ = nullptr;
  std::atomic<int> connections_{0};
  std::atomic<bool> listening_{false};
};

TEST_F(ReporterHandOver, AModuleOnAPipePathIsNeverOpenedBeforeTheRelease) {
  for (const Bitness& b : RunnableBitnesses()) {
    SCOPED_TRACE(b.name);
    const std::string id = std::to_string(GetCurrentProcessId()) + "-" + b.name;
    const std::u16string pipe =
        u"\\\\.\\pipe\\pavoke-module-probe-" + std::u16string(id.begin(), id.end());
    PipeListener listener(pipe);
    ASSERT_TRUE(pavoke::testing::WaitFor("the pipe", std::chrono::seconds(10),
                                         [&] { return listener.listening(); }));
    // Without a server: the program is released after the acknowledgement's wait.
    Crash crash;
    ASSERT_NO_FATAL_FAILURE(LayOutAndCrash(b, u"loader-path:" + pipe, &crash));
    const int before_release = listener.connections();
    std::printf("%s: %d connections to the module's pipe before the release\n", b.name,
                before_release);
    EXPECT_EQ(before_release, 0);
    const std::vector<std::string> lines =
        ReporterLines(u"No need to set registry FULLDUMP flag.", b.log);
    EXPECT_THAT(lines, Not(Contains("[2]创建mini dump文件失败")));
    // The module is listed by the name the loader list gives it, without its file's facts.
    const std::vector<fs::path> texts = ReportFiles(b.stem, ".txt");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_THAT(ReadFile(texts[0]), HasSubstr(Utf8(pipe) + " [] [0]"));
  }
}

TEST_F(ReporterHandOver, ABlockOneByteShortIsRefusedAndTheProgramStillEnds) {
  const Crash crash = CrashWith(u"short-block");
  ASSERT_FALSE(crash.result.timed_out);
  // Released by the reporter's end; the system's handling ends it with the code.
  EXPECT_EQ(crash.result.exit_code, 0xC0000005u);
  const std::vector<std::string> lines = ReporterLines(u"Read process bug info size failed");
  EXPECT_THAT(lines, Contains(HasSubstr(",SizeValue:2463,SizeOfStruct:2464")));
  EXPECT_THAT(lines, Not(Contains("通知崩溃进程退出")));
}

TEST_F(ReporterHandOver, AStackOverflowTakesTheOverflowOrderAndRestoresTheTeb) {
  const Crash crash = CrashWith(u"stack-overflow");
  ASSERT_FALSE(crash.result.timed_out);
  EXPECT_EQ(crash.result.exit_code, 0xC00000FDu);
  const std::vector<std::string> lines = ReporterLines(u"通知崩溃进程退出");
  EXPECT_THAT(lines, Contains(HasSubstr(": 1")));
  EXPECT_THAT(lines, Contains(HasSubstr("stack overflow: TEB ")));
  EXPECT_THAT(lines, Contains("stack overflow: TEB stack restored: 1"));
  EXPECT_THAT(lines, Not(Contains("[1]创建bug info txt文件失败")));
  // No mini dump in this order; the text, the mid dump and the inventory are written.
  EXPECT_THAT(ReportFiles("crasher", ".dmp"), ::testing::IsEmpty());
  EXPECT_THAT(ReportFiles("crasher", ".txt"), ::testing::SizeIs(1));
  EXPECT_THAT(ReportFiles("crasher", "MidDump.dmp"), ::testing::SizeIs(1));
}

// This process is the "crashed" one: its block, its event, its handle.
class ReporterOnOwnBlock : public ReporterHandOver {
 protected:
  struct Run {
    uint32_t exit_code = 0;
    bool released = false;
  };
  // `process` stands in for this process's handle on the command line when given.
  Run StartReporter(const std::vector<uint8_t>& block_bytes, const void* ext_info = nullptr,
                    std::optional<HANDLE> process = std::nullopt) {
    block_ = block_bytes;
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
    const std::u16string reporter = WinPath(install_ / "crashdesk_64.exe");
    char16_t command_line[512];
    app::FormatReporterCommandLine(command_line, 512, reporter.c_str(), event,
                                   process.value_or(self), block_.data(), GetCurrentProcessId(),
                                   ext_info);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    Run run;
    if (!CreateProcessW(reporter.c_str(), command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
      ADD_FAILURE() << "reporter not started: " << GetLastError();
      return run;
    }
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 180000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(started.hProcess, &code);
    run.exit_code = code;
    run.released = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    CloseHandle(event);
    CloseHandle(self);
    return run;
  }

  static std::vector<uint8_t> Block(uint32_t size_field, const char16_t* program = u"C:\\app.exe") {
    const app::CrashBlockStrings strings{u"PavokeTool", u"Tolmak输入法", u"", u"", program};
    std::vector<uint8_t> bytes(app::CrashBlockSize(strings));
    auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
    app::WriteCrashBlockStrings(block, strings);
    block->Flags = app::kCompanionCrashFlags;
    block->Size = size_field == 0 ? block->Size : size_field;
    return bytes;
  }

  std::vector<uint8_t> block_;
};

TEST_F(ReporterOnOwnBlock, ExitCodesTellWhetherTheBlockWasTaken) {
  // With an ext-info record: its size, two values and a text, read through the handle.
  std::vector<uint8_t> ext(12 + 8, 0);
  const uint32_t fields[3] = {static_cast<uint32_t>(ext.size()), 7, 9};
  std::memcpy(ext.data(), fields, 12);
  std::memcpy(ext.data() + 12, u"ext", 6);
  const Run taken = StartReporter(Block(0), ext.data());
  EXPECT_EQ(taken.exit_code, 0u);
  EXPECT_TRUE(taken.released);
  EXPECT_THAT(ReporterLines(u"通知崩溃进程退出"), Contains("Ext1=7, Ext2=9, Ext3=ext"));

  std::error_code ec;
  fs::remove(ReporterLog(), ec);
  const Run refused = StartReporter(Block(app::kCrashBlockFixedSize - 1));
  EXPECT_EQ(refused.exit_code, 2u);
  EXPECT_FALSE(refused.released);
  EXPECT_THAT(ReporterLines(u"Read process bug info size failed"),
              Not(Contains("通知崩溃进程退出")));
}

TEST_F(ReporterOnOwnBlock, ExceptionPointersThatCannotBeTakenStillGiveTheWholeReport) {
  // A record whose parameter count runs past its 15 slots, behind readable pointers.
  EXCEPTION_RECORD damaged{};
  damaged.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  damaged.NumberParameters = 0x7FFFFFFF;
  CONTEXT context{};
  EXCEPTION_POINTERS damaged_pointers{&damaged, &context};
  void* region = VirtualAlloc(nullptr, 0x10000, MEM_RESERVE, PAGE_NOACCESS);
  VirtualFree(region, 0, MEM_RELEASE);
  const struct {
    const char* name;
    uintptr_t pointers;
  } cases[] = {
      {"unmapped", reinterpret_cast<uintptr_t>(region) + 0x100},
      {"parameter count past the record", reinterpret_cast<uintptr_t>(&damaged_pointers)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(ReporterLog(), ec);
    for (const fs::path& file : ReportFiles("app", "")) fs::remove(file, ec);
    std::vector<uint8_t> bytes = Block(0);
    auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
    block->ExceptionPointersAddress = c.pointers;
    block->CrashThreadId = GetCurrentThreadId();
    const Run run = StartReporter(bytes);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_TRUE(run.released);
    const std::vector<std::string> lines = ReporterLines(u"通知崩溃进程退出");
    EXPECT_THAT(lines, Contains(HasSubstr(" unreadable: the dump takes the crash block's record")));
    EXPECT_THAT(lines, Not(Contains("[2]创建mini dump文件失败")));
    EXPECT_THAT(lines, Not(Contains("[2]创建mid dump文件失败")));
    const std::vector<fs::path> texts = ReportFiles("app", ".txt");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_THAT(ReadFile(texts[0]),
                HasSubstr(" unreadable: the exception record and the registers are the crash "
                          "block's copy\r\nRegs:\r\nRAX="));
    for (const char* kind : {".dmp", "MidDump.dmp"}) {
      const std::vector<fs::path> dumps = ReportFiles("app", kind);
      ASSERT_EQ(dumps.size(), 1u) << kind;
      EXPECT_EQ(ReadFile(dumps[0]).substr(0, 4), "MDMP");
    }
  }
}

TEST_F(ReporterOnOwnBlock, AHandleThatIsNotTheCrashedProcessIsRefused) {
  // -1 is the reporter's own process to the reporter: its memory, its dumps.
  const Run run = StartReporter(Block(0), nullptr, reinterpret_cast<HANDLE>(-1));
  EXPECT_EQ(run.exit_code, 2u);
  EXPECT_FALSE(run.released);
  const std::vector<std::string> lines = ReporterLines(u"Read process bug info size failed");
  EXPECT_THAT(lines, Contains(HasSubstr("open process handle failed, cmd line=")));
  EXPECT_THAT(lines, Contains(HasSubstr("bReadBugReportInfoSizeSucc:0,")));
  EXPECT_THAT(ReportFiles("app", ""), ::testing::IsEmpty());
}

TEST_F(ReporterOnOwnBlock, AProgramPathClimbingOutOfTheReportFolderWritesOnlyInIt) {
  // "<report folder>x/../../../Victim/victim.txt" would be AppData\Victim\victim.txt.
  const fs::path victim = fs::path(Unix(ReportFolderWin())).parent_path().parent_path() / "Victim";
  fs::create_directories(victim);
  pavoke::testing::WriteFile(victim / "victim.txt", "the user's own");
  pavoke::testing::WriteFile(victim / "victim.dmp", "the user's own");
  std::error_code ec;
  for (const fs::path& file : ReportFiles("victim", "")) fs::remove(file, ec);
  const Run run = StartReporter(Block(0, u"C:\\x/../../../Victim/victim.exe"));
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_TRUE(run.released);
  ReporterLines(u"通知崩溃进程退出");
  EXPECT_EQ(ReadFile(victim / "victim.txt"), "the user's own");
  EXPECT_EQ(ReadFile(victim / "victim.dmp"), "the user's own");
  EXPECT_THAT(ReportFiles("victim", ".txt"), ::testing::SizeIs(1));
  fs::remove_all(victim, ec);
}

TEST_F(ReporterOnOwnBlock, ProgramNamesOfAnyLengthStillGiveEveryReportFile) {
  const struct {
    const char* name;
    std::u16string title;
    std::string stem;  // a pattern of the files' stem
  } cases[] = {
      // Cut to fit the report folder's path: every file keeps the same cut stem.
      {"40000 units", std::u16string(40000, u'n'), "n+"},
      // Short enough in units, too long in the bytes of the file system underneath.
      {"300 Chinese characters", std::u16string(300, u'崩'), "CrashReport"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(ReporterLog(), ec);
    for (const char* stem : {"n+", "CrashReport"}) {
      for (const fs::path& file : ReportFiles(stem, "")) fs::remove(file, ec);
    }
    const std::u16string program = u"C:\\app\\" + c.title + u".exe";
    const Run run = StartReporter(Block(0, program.c_str()));
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_TRUE(run.released);
    ReporterLines(u"通知崩溃进程退出");
    const std::vector<fs::path> texts = ReportFiles(c.stem, ".txt");
    ASSERT_EQ(texts.size(), 1u);
    const std::string stem = texts[0].stem().string();
    for (const char* kind : {".dmp", "MidDump.dmp"}) {
      const std::vector<fs::path> dumps = ReportFiles(c.stem, kind);
      ASSERT_EQ(dumps.size(), 1u) << kind;
      EXPECT_EQ(dumps[0].filename().string(), stem + kind);
      EXPECT_EQ(ReadFile(dumps[0]).substr(0, 4), "MDMP");
    }
    // The inventory's thread is not joined before the release.
    EXPECT_TRUE(pavoke::testing::WaitFor("the inventory", std::chrono::seconds(20), [&] {
      return ReportFiles(c.stem, "FMD5.txt").size() == 1;
    }));
    // Folder, name and the longest suffix within MAX_PATH.
    EXPECT_LE(ReportFolderWin().size() + 1 + stem.size() + std::strlen("FullDump.dmp"), 259u);
  }
}

TEST_F(ReporterOnOwnBlock, WithoutItsReportFolderTheReporterLogsWhyAndEnds34) {
  // A file where the folder belongs: the folder can be neither found nor made.
  const fs::path folder = Unix(ReportFolderWin());
  const fs::path kept = folder.string() + ".kept";
  std::error_code ec;
  fs::remove_all(kept, ec);
  fs::rename(folder, kept, ec);
  pavoke::testing::WriteFile(folder, "not a folder");
  const Run run = StartReporter(Block(0));
  fs::remove(folder, ec);
  if (fs::exists(kept)) fs::rename(kept, folder, ec);
  EXPECT_EQ(run.exit_code, 34u);
  EXPECT_FALSE(run.released);
  EXPECT_THAT(ReporterLines(u"; the reporter ends (34)"), Contains(HasSubstr("cannot be made: ")));
}

TEST_F(ReporterOnOwnBlock, TheTebWordsHoldTheSavedStackOnlyWhileTheReportIsBuilt) {
  // A TEB of this process as the crashing thread's: its stack words are replaced and put back.
  uintptr_t teb[3] = {0, 0x7000, 0x6000};
  std::vector<uint8_t> bytes = Block(0);
  auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
  block->SavedStackBase = 0x5000;
  block->SavedStackLimit = 0x4000;
  block->CrashThreadTeb = reinterpret_cast<uintptr_t>(teb);
  const Run run = StartReporter(bytes);
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_TRUE(run.released);
  EXPECT_EQ(teb[1], 0x7000u);
  EXPECT_EQ(teb[2], 0x6000u);
  const std::vector<std::string> lines = ReporterLines(u"通知崩溃进程退出");
  EXPECT_THAT(lines, Contains(HasSubstr("stack 0000000000007000-0000000000006000 set to the saved "
                                        "0000000000005000-0000000000004000: 1")));
  EXPECT_THAT(lines, Contains("stack overflow: TEB stack restored: 1"));
}

}  // namespace
}  // namespace pavoke::reporter
