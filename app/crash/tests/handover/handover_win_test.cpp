// Crashes handed over end to end: a program that installed the client crashes, the reporter
// stand-in reads the block out of it, and the program ends with the exception code.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "app/base/install_path.h"
#include "ime/base/product_paths.h"
#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

namespace pavoke::app {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::ReadFile;
using pavoke::testing::TempDir;
using pavoke::testing::WinPath;
using Record = std::map<std::string, std::string>;

// Writes the install path value, or deletes it when there is no folder, which also restores a
// machine that had no value. The length given for REG_SZ is in bytes and includes the terminator:
// 10 units make 22 bytes.
void SetInstallPath(const std::optional<std::u16string>& folder) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPavokeRegistryKey, 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (folder) {
    RegSetValueExW(key, kInstallPathValue, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(folder->c_str()),
                   static_cast<DWORD>((folder->size() + 1) * sizeof(char16_t)));
  } else {
    RegDeleteValueW(key, kInstallPathValue);
  }
  RegCloseKey(key);
}

// An install folder with the stand-in as the reporter, and the crashing program beside it.
class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = temp_.path() / "install";
    app_ = temp_.path() / "app";
    fs::create_directories(install_);
    fs::create_directories(app_);
    fs::copy_file(PAVOKE_REPORTER_STAND_IN, install_ / "crashdesk_64.exe");
    fs::copy_file(PAVOKE_CRASH_VICTIM, app_ / "crash_victim.exe");
    fs::copy_file(PAVOKE_FILTER_PROBE_DLL, app_ / "filter_probe.dll");
    // The value in place has to be read before the next line overwrites it; TearDown puts it back.
    previous_install_path_ = ReadInstallPath();
    SetInstallPath(WinPath(install_));
    // Clears the variable that an earlier test in this process may have set; child processes
    // inherit the environment by default.
    SetStandInMode(u"");

    counter_ =
        fs::path(Unix(ime::GetDataDirectory().ToStdWString())) / "update" / "crash_count.ini";
    fs::create_directories(counter_.parent_path());
    // A known start: one counted crash makes it 42.
    pavoke::testing::WriteFile(counter_, "41");
  }

  void TearDown() override {
    SetInstallPath(previous_install_path_);
    fs::remove(counter_);
  }

  static void SetStandInMode(const std::u16string& mode) {
    SetEnvironmentVariableW(u"PAVOKE_STAND_IN_MODE", mode.empty() ? nullptr : mode.c_str());
  }

  // The Unix form of a Windows path, through Wine.
  static std::string Unix(const std::u16string& windows_path) {
    // Wine allocates the result on the process heap, so it is freed there once copied; a failed
    // conversion gives an empty string.
    char* unix_path = wine_get_unix_file_name(windows_path.c_str());
    std::string result = unix_path ? unix_path : "";
    HeapFree(GetProcessHeap(), 0, unix_path);
    return result;
  }

  pavoke::testing::ProcessResult Crash(const std::u16string& mode) {
    // The mode becomes argv[1] of the victim and the probe DLL argv[2]; the paths are quoted
    // because they may hold spaces.
    const std::u16string command = u"\"" + WinPath(app_ / "crash_victim.exe") + u"\" " + mode +
                                   u" \"" + WinPath(app_ / "filter_probe.dll") + u"\"";
    return pavoke::testing::RunProcess(command, 60000);
  }

  // Splits each line at its first '=' so that a value may contain others. Looking up a key that
  // was not written gives an empty string, so a check against real text fails instead of throwing.
  Record ReporterRecord() const {
    Record record;
    std::istringstream lines(ReadFile(install_ / "reporter.txt"));
    for (std::string line; std::getline(lines, line);) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) record[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return record;
  }

  std::string Counter() const { return ReadFile(counter_); }

  TempDir temp_;
  fs::path install_;
  fs::path app_;
  fs::path counter_;
  std::optional<std::u16string> previous_install_path_;
};

// Follows one null write through the whole hand-over: the command line, the block's fields, the
// live exception records, the range list, the exit code and the counter.
TEST_F(HandOver, AccessViolationIsReadByTheReporterAndEndsWithItsCode) {
  const auto result = Crash(u"access-violation");
  ASSERT_TRUE(result.started) << "CreateProcessW failed: " << result.error;
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0xC0000005u);

  Record r = ReporterRecord();
  ASSERT_EQ(r["valid"], "1") << r["command_line"];
  const std::string reporter =
      ime::WideString(WinPath(install_ / "crashdesk_64.exe").c_str()).ToUtf8();
  const std::string prefix = "\"" + reporter + "\" /buginfo:";
  ASSERT_EQ(r["command_line"].substr(0, prefix.size()), prefix);
  // What follows the prefix is three fields of 16 digits and a colon, 51 characters, and then the
  // process id. The length check keeps the indexing below in range.
  const std::string tail = r["command_line"].substr(prefix.size());
  // Three 16-digit upper-case hexadecimal values, the decimal process id, no extended record.
  ASSERT_GT(tail.size(), 3 * 17u);
  for (size_t field = 0; field < 3; ++field) {
    for (size_t i = 0; i < 16; ++i) {
      const char c = tail[field * 17 + i];
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << tail;
    }
    EXPECT_EQ(tail[field * 17 + 16], ':') << tail;
  }
  EXPECT_EQ(tail.substr(3 * 17), r["pid"] + " /extinfo:0000000000000000");
  EXPECT_EQ(r["pid"], r["process_id"]);

  EXPECT_EQ(r["flags"], "43");
  EXPECT_EQ(r["lcid"], "2052");
  EXPECT_EQ(r["app_name"], "PavokeTool");
  EXPECT_EQ(r["display_name"], "Tolmak输入法");
  EXPECT_EQ(r["restart_command_line"], "");
  const std::string data_folder = ime::GetDataDirectory().ToUtf8();
  // 7 is the length of "update" with its backslash; the rest of the path is left open.
  EXPECT_EQ(r["restart_program"].substr(0, data_folder.size() + 7), data_folder + "update\\");
  EXPECT_EQ(r["module_path"], ime::WideString(WinPath(app_ / "crash_victim.exe").c_str()).ToUtf8());
  // The paths here are ASCII: one unit a byte.
  EXPECT_EQ(std::stoul(r["size"]), 2464 + 22 + 20 + 2 * (r["restart_program"].size() + 1) + 2 +
                                       2 * (r["module_path"].size() + 1));
  EXPECT_EQ(r["report_flag"], "1");
  EXPECT_EQ(r["time_bit"], "1");
  EXPECT_EQ(r["log_info_off"], "1");
  EXPECT_NE(r["tick_count"], "0");
  // The victim crashes on the same thread that installed the client.
  EXPECT_EQ(r["crash_thread_id"], r["init_thread_id"]);
  EXPECT_EQ(r["extended_text_read"], "1");
  EXPECT_EQ(r["extended_text"], "");

  EXPECT_EQ(r["exception_code"], "C0000005");
  EXPECT_EQ(r["pointers_code"], "C0000005");
  EXPECT_EQ(r["context_matches"], "1");
  EXPECT_EQ(r["range_capacity"], "1023");
  EXPECT_EQ(r["range_count"], "3");
  EXPECT_EQ(r["ranges_match_pointers"], "1");
  EXPECT_NE(r["ranges"].find(":16;"), std::string::npos) << r["ranges"];
  EXPECT_NE(r["ranges"].find(":152;"), std::string::npos) << r["ranges"];
  EXPECT_NE(r["ranges"].find(":1232;"), std::string::npos) << r["ranges"];
  // No stack was swapped for this exception, so nothing was saved; the overflow test expects real
  // bounds here.
  EXPECT_EQ(r["saved_stack_base"], "0");

  EXPECT_EQ(Counter(), "42");
}

TEST_F(HandOver, OtherThreadsAreSuspendedWhileTheReporterReads) {
  const auto result = Crash(u"workers-then-access-violation");
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0xC0000005u);
  Record r = ReporterRecord();
  ASSERT_EQ(r["valid"], "1");
  // The victim starts two idle threads and the system may add its own, so the count is a lower
  // bound, while every thread counted must be suspended.
  EXPECT_GE(std::stoi(r["other_threads"]), 2);
  EXPECT_EQ(r["other_threads_suspended"], r["other_threads"]);
}

uint64_t HexValue(const std::string& text) { return std::stoull(text, nullptr, 16); }

TEST_F(HandOver, StackOverflowsRunTheHandOverOnAFresh64KiBStack) {
  struct Case {
    const char16_t* mode;
    bool other_thread;
  } cases[] = {{u"stack-overflow", false}, {u"thread-stack-overflow", true}};
  for (const Case& c : cases) {
    // Without this, a pass whose reporter did not run would read the record of the pass before.
    fs::remove(install_ / "reporter.txt");
    const auto result = Crash(c.mode);
    ASSERT_TRUE(result.started) << "CreateProcessW failed: " << result.error;
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0xC00000FDu) << c.other_thread;

    Record r = ReporterRecord();
    ASSERT_EQ(r["valid"], "1") << c.other_thread;
    EXPECT_EQ(r["exception_code"], "C00000FD");
    EXPECT_EQ(r["range_count"], "3");
    EXPECT_EQ(r["context_matches"], "1");
    // The client is installed on the main thread, so the ids differ only when the second thread
    // overflows.
    EXPECT_EQ(r["crash_thread_id"] != r["init_thread_id"], c.other_thread);
    // The overflowed stack is kept in the block, the fresh one is in the thread's TEB.
    const uint64_t saved_base = HexValue(r["saved_stack_base"]);
    const uint64_t saved_limit = HexValue(r["saved_stack_limit"]);
    const uint64_t base = HexValue(r["teb_stack_base"]);
    const uint64_t limit = HexValue(r["teb_stack_limit"]);
    EXPECT_GT(saved_base, saved_limit);
    EXPECT_NE(saved_base, base);
    EXPECT_EQ(base - limit, 65536u);
  }
  // Two crashes, counted from 41.
  EXPECT_EQ(Counter(), "43");
}

TEST_F(HandOver, HeapCorruptionGoesStraightToTheReporter) {
  const auto result = Crash(u"heap-corruption");
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0xC0000374u);
  EXPECT_EQ(ReporterRecord()["exception_code"], "C0000374");
  EXPECT_EQ(Counter(), "42");
}

TEST_F(HandOver, AnotherModuleCannotReplaceTheCrashFilter) {
  const auto result = Crash(u"replace-filter");
  ASSERT_FALSE(result.timed_out);
  // Not 0x77 (the replacement's code) and not 4 (the replacement was accepted).
  EXPECT_EQ(result.exit_code, 0xC0000005u);
  // The exit code alone could also come from the system's handling; the record shows that the
  // crash client's filter ran.
  EXPECT_EQ(ReporterRecord()["valid"], "1");
}

TEST_F(HandOver, AReporterThatDoesNotReleaseLeavesTheExceptionToTheSystem) {
  SetStandInMode(u"no-release");
  const auto result = Crash(u"access-violation");
  ASSERT_FALSE(result.timed_out);
  // The system's handling ends the process with the code as well.
  EXPECT_EQ(result.exit_code, 0xC0000005u);
  EXPECT_EQ(ReporterRecord()["valid"], "1");
  EXPECT_GE(std::stoi(Counter()), 42);
}

TEST_F(HandOver, WithoutAReporterNothingStartsAndTheSystemEndsTheProcess) {
  // Each entry must keep the client from starting a reporter. The last one has 253 units; a
  // backslash and the 16 of "crashdesk_64.exe" make 270, past the 260 of MAX_PATH.
  const std::optional<std::u16string> install_paths[] = {
      std::nullopt,                         // no value
      WinPath(temp_.path() / "empty"),      // no reporter in the folder
      u"Veltrix\\Pavoke",                   // a relative folder
      u"C:\\" + std::u16string(250, u'x'),  // no room for the reporter's name
  };
  fs::create_directories(temp_.path() / "empty");
  int expected_count = 41;
  for (const auto& install_path : install_paths) {
    SetInstallPath(install_path);
    const auto result = Crash(u"access-violation");
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0xC0000005u);
    EXPECT_FALSE(fs::exists(install_ / "reporter.txt"));
    // The crash is counted although no reporter runs: 42, 43, 44 and 45 over the four passes.
    EXPECT_EQ(Counter(), std::to_string(++expected_count));
  }
}

}  // namespace
}  // namespace pavoke::app
