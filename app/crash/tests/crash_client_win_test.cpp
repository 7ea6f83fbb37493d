/*
 * Tests the crash client inside the test process, without crashing it. Installing builds one block
 * of process data and strings and overwrites the start of kernel32's SetUnhandledExceptionFilter,
 * so the tests read the block back and compare the function's first bytes. Uninstalling has to
 * drop the block and its memory ranges and restore the bytes and the earlier filter. The fixture
 * uninstalls after each of its tests because this state belongs to the whole process. The last
 * test, on the counter file, needs no client and works in a temporary folder.
 */
#include "app/crash/crash_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ime/base/product_paths.h"
#include "platform/win32.h"
#include "testing/test_support.h"

namespace pavoke::app {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::TempDir;
using pavoke::testing::WinPath;

using SetFilterFn = LPTOP_LEVEL_EXCEPTION_FILTER(WINAPI*)(LPTOP_LEVEL_EXCEPTION_FILTER);
using ProbeFn = void*(__cdecl*)(void*);

// Fields of the packed block are copied before gtest binds references to them.
template <typename T>
T Copy(T value) {
  return value;
}

// Looks the function up by name to get its address inside kernel32, because that is where the
// patched bytes are, whichever import a module calls through.
SetFilterFn KernelSetFilter() {
  return reinterpret_cast<SetFilterFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(u"kernel32"), "SetUnhandledExceptionFilter")));
}

// Takes four bytes, the length of the patch, with an explicit count so that a zero byte does not
// end the string.
std::string FirstBytes(SetFilterFn function) {
  return std::string(reinterpret_cast<const char*>(reinterpret_cast<void*>(function)), 4);
}

LONG WINAPI FilterA(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }
LONG WINAPI FilterB(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

class CrashClient : public ::testing::Test {
 protected:
  // Runs also after tests that have already uninstalled, so uninstalling must tolerate a second
  // call.
  void TearDown() override { UninstallCrashClient(); }
};

TEST_F(CrashClient, InstallFillsTheBlock) {
  const std::u16string restart = u"C:\\data\\update\\1.2.3.4";
  InstallCrashClient(restart.c_str(), 2, 3, 4);
  const CrashReportBlock* block = CurrentCrashBlock();
  ASSERT_NE(block, nullptr);
  WCHAR module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  const std::u16string module_path(reinterpret_cast<const char16_t*>(module));
  // 2464 bytes of fixed part, then the strings with their terminators at two bytes a unit: 22 for
  // the 10 letters of PavokeTool, 20 for the 9 units of the display name, 46 for this 22-unit
  // restart path, 2 for the empty command line, then the module path.
  EXPECT_EQ(Copy(block->Size),
            2464 + 22 + 20 + 2 * (restart.size() + 1) + 2 + 2 * (module_path.size() + 1));
  EXPECT_TRUE(IsValidCrashBlock(block, block->Size));
  EXPECT_EQ(Copy(block->Flags), 43u);
  EXPECT_EQ(Copy(block->ProcessId), GetCurrentProcessId());
  EXPECT_EQ(Copy(block->InitThreadId), GetCurrentThreadId());
  EXPECT_EQ(Copy(block->ProcessPeb), reinterpret_cast<uintptr_t>(NtCurrentTeb()->Peb));
  EXPECT_EQ(Copy(block->Lcid), 2052u);
  EXPECT_EQ(Copy(block->VersionMajor), 2);
  EXPECT_EQ(Copy(block->VersionMinor), 3);
  EXPECT_EQ(Copy(block->VersionBuild), 4u);
  EXPECT_EQ(Copy(block->ReportFlag), 1);
  EXPECT_EQ(Copy(block->CrashInfoTimeBit), 1);
  EXPECT_EQ(Copy(block->dwGetLogInfoOff), 1u);
  EXPECT_EQ(CrashBlockString(block, block->AppNameOffset), u"PavokeTool");
  EXPECT_EQ(CrashBlockString(block, block->DisplayNameOffset), u"Tolmak输入法");
  EXPECT_EQ(CrashBlockString(block, block->RestartProgramOffset), restart);
  EXPECT_EQ(CrashBlockString(block, block->RestartCommandLineOffset), u"");
  EXPECT_EQ(CrashBlockString(block, block->ModulePathOffset), module_path);
  // Crash-time fields wait for a crash.
  EXPECT_EQ(Copy(block->CrashThreadId), 0u);
  EXPECT_EQ(Copy(block->CrashThreadTeb), 0u);
  EXPECT_EQ(Copy(block->SavedStackBase), 0u);
  EXPECT_EQ(Copy(block->MemoryRangeListAddress), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
}

TEST_F(CrashClient, SetupTwiceKeepsOneBlockAndTheFirstSavedBytes) {
  const std::string original = FirstBytes(KernelSetFilter());
  SetupCrashReporting();
  const CrashReportBlock* block = CurrentCrashBlock();
  ASSERT_NE(block, nullptr);
  const std::u16string restart = CrashBlockString(block, block->RestartProgramOffset);
  const std::u16string expected_start = ime::GetDataDirectory().ToStdWString() + u"update\\";
  EXPECT_EQ(restart.substr(0, expected_start.size()), expected_start);
  // If a second setup saved the bytes again, it would save the patch as the original, and the
  // uninstall below would restore the patch.
  SetupCrashReporting();
  EXPECT_EQ(CurrentCrashBlock(), block);
  UninstallCrashClient();
  EXPECT_EQ(CurrentCrashBlock(), nullptr);
  EXPECT_EQ(FirstBytes(KernelSetFilter()), original);
}

TEST_F(CrashClient, NoModuleReplacesTheFilterUntilUninstall) {
  HMODULE probe_dll = LoadLibraryW(WinPath(PAVOKE_FILTER_PROBE_DLL).c_str());
  ASSERT_NE(probe_dll, nullptr);
  auto probe = reinterpret_cast<ProbeFn>(
      reinterpret_cast<void*>(GetProcAddress(probe_dll, "ProbeSetFilter")));
  ASSERT_NE(probe, nullptr);
  const SetFilterFn set_filter = KernelSetFilter();
  const std::string original = FirstBytes(set_filter);
  // A known filter from before the install, so that the end of the test can tell that this one
  // came back.
  probe(reinterpret_cast<void*>(&FilterA));

  InstallCrashClient(u"restart", 1, 2, 3);
  EXPECT_EQ(FirstBytes(set_filter), std::string("\x48\x33\xC0\xC3", 4));
  EXPECT_EQ(probe(reinterpret_cast<void*>(&FilterB)), nullptr);
  EXPECT_EQ(SetUnhandledExceptionFilter(&FilterB), nullptr) << "the program's own import";

  UninstallCrashClient();
  EXPECT_EQ(FirstBytes(set_filter), original);
  // The filter from before the install is back, and the function works again.
  EXPECT_EQ(probe(reinterpret_cast<void*>(&FilterB)), reinterpret_cast<void*>(&FilterA));
  EXPECT_EQ(probe(nullptr), reinterpret_cast<void*>(&FilterB));
}

TEST_F(CrashClient, MemoryRangesNeedABlockAndGoWithIt) {
  EXPECT_FALSE(AddCrashMemoryRange(0x1000, 16));
  InstallCrashClient(u"restart", 1, 2, 3);
  EXPECT_TRUE(AddCrashMemoryRange(0x1000, 16));
  EXPECT_TRUE(AddCrashMemoryRange(0x2000, 152));
  const auto* list = reinterpret_cast<const CrashMemoryRange*>(
      static_cast<uintptr_t>(CurrentCrashBlock()->MemoryRangeListAddress));
  ASSERT_NE(list, nullptr);
  // Entry 0 is the header: its address field holds the capacity and its size field the count, 2
  // after two adds. The ranges start at entry 1, so list[2] is the second one.
  EXPECT_EQ(list[0].address, 1023u);
  EXPECT_EQ(list[0].size, 2u);
  EXPECT_EQ(list[2].address, 0x2000u);
  EXPECT_EQ(list[2].size, 152u);
  UninstallCrashClient();
  EXPECT_FALSE(AddCrashMemoryRange(0x3000, 1));
}

TEST(CrashCounterFile, RaisesTheCountInTheDataFolder) {
  TempDir temp;
  const ime::WideString data_folder((WinPath(temp.path()) + u"\\").c_str());
  const fs::path counter = temp.path() / "update" / "crash_count.ini";

  // The folder is not created here.
  IncrementCrashCountIn(data_folder);
  EXPECT_FALSE(fs::exists(temp.path() / "update"));

  fs::create_directories(temp.path() / "update");
  // The new count is written without a line break, so "9\r\n" becomes "10"; a missing file or one
  // without a number starts at 1.
  struct Case {
    const char* before;  // null: no file
    const char* after;
  } cases[] = {{nullptr, "1"}, {"41", "42"}, {"x", "1"}, {"", "1"}, {"9\r\n", "10"}};
  for (const Case& c : cases) {
    fs::remove(counter);
    if (c.before) pavoke::testing::WriteFile(counter, c.before);
    IncrementCrashCountIn(data_folder);
    EXPECT_EQ(pavoke::testing::ReadFile(counter), c.after) << (c.before ? c.before : "(none)");
  }
  IncrementCrashCountIn(data_folder);
  EXPECT_EQ(pavoke::testing::ReadFile(counter), "11");
}

}  // namespace
}  // namespace pavoke::app
