// Reads and writes through a real process handle (this process's).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reporter/flow/crashed_process.h"

namespace pavoke::reporter {
namespace {

// Attaches a WinCrashedProcess to the test's own process, so what it reads and writes through the
// handle can be checked against pages_ directly.
class OwnProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    HANDLE self = nullptr;
    // GetCurrentProcess gives the pseudo-handle -1, which Attach refuses; the duplicate is a real
    // handle. Attach takes it over, so process_ closes it in its destructor.
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    BugInfo info;
    info.process = reinterpret_cast<uintptr_t>(self);
    info.process_id = GetCurrentProcessId();
    ASSERT_TRUE(process_.Attach(info));
    // Two zero-filled pages of 4096 bytes side by side, for reads across the boundary.
    pages_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages_, nullptr);
  }
  void TearDown() override { VirtualFree(pages_, 0, MEM_RELEASE); }

  uint64_t At(size_t offset) const { return reinterpret_cast<uintptr_t>(pages_ + offset); }

  WinCrashedProcess process_;
  uint8_t* pages_ = nullptr;
};

TEST_F(OwnProcess, TextsAreReadPageByPageToTheirTerminator) {
  // Across the page boundary.
  const std::u16string text(2000, u'z');
  // The text starts at 4056, 20 units before the boundary, and its 2001 units with the terminator
  // take 4002 bytes, ending at 8058, inside the 8192 committed.
  std::memcpy(pages_ + 4096 - 40, text.c_str(), 2 * (text.size() + 1));
  EXPECT_EQ(ReadRemoteString(process_, At(4096 - 40)), text);
  const std::u16string terminated = u"crashdesk";
  std::memcpy(pages_ + 100, terminated.c_str(), 2 * (terminated.size() + 1));
  EXPECT_EQ(ReadRemoteString(process_, At(100)), terminated);
}

// Wine reads even committed PAGE_NOACCESS pages through a process handle; the null page is
// unmapped for certain.
TEST_F(OwnProcess, WordsAreReadAndWrittenWhereMemoryIsMapped) {
  uint8_t out[64] = {};
  EXPECT_EQ(process_.Read(0x10, out, sizeof(out)), 0u);
  EXPECT_NE(process_.LastError(), 0u);
  EXPECT_EQ(ReadRemoteString(process_, 0x10), u"");
  const uint64_t word = 0x1122334455667788u;
  std::memcpy(pages_ + 8, &word, 8);
  // The offset is added to the base: At(0) with 8 finds the word stored at pages_ + 8.
  EXPECT_EQ(ReadRemotePointer(process_, At(0), 8), word);
  // An unreadable word comes back as 0, not as an error.
  EXPECT_EQ(ReadRemotePointer(process_, 0x10, 0), 0u);
  EXPECT_TRUE(process_.WriteWord(At(16), 0xABCD));
  EXPECT_EQ(ReadRemotePointer(process_, At(0), 16), 0xABCDu);
  EXPECT_FALSE(process_.WriteWord(0x10, 1));
}

TEST(ProcessHandle, IsTakenOnlyWhenItNamesTheCommandLinesProcess) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION other{};
  char16_t line[] = u"cmd.exe /c exit 0";
  // Suspended, the child runs none of its code and keeps its id and handle valid until it is
  // terminated below.
  ASSERT_TRUE(CreateProcessW(nullptr, reinterpret_cast<WCHAR*>(line), nullptr, nullptr, FALSE,
                             CREATE_SUSPENDED, nullptr, nullptr, &startup, &other))
      << "CreateProcessW failed: " << GetLastError();
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  const DWORD me = GetCurrentProcessId();
  const struct {
    const char* name;
    HANDLE handle;
    DWORD process_id;
    bool taken;
  } cases[] = {
      {"this process's own pseudo-handle", GetCurrentProcess(), other.dwProcessId, false},
      {"the pseudo-handle with this process's id", GetCurrentProcess(), me, false},
      {"the thread's pseudo-handle", GetCurrentThread(), me, false},
      {"another process's handle", other.hProcess, me, false},
      {"not a handle", reinterpret_cast<HANDLE>(0x7FF0), me, false},
      {"the process named", self, me, true},
  };
  // Each pass has its own object, whose destructor closes a handle it took: self is gone after the
  // last pass and needs no CloseHandle here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WinCrashedProcess process;
    BugInfo info;
    info.process = reinterpret_cast<uintptr_t>(c.handle);
    info.process_id = c.process_id;
    EXPECT_EQ(process.Attach(info), c.taken);
    EXPECT_EQ(process.handle(), c.taken ? c.handle : nullptr);
    uint8_t byte = 0;
    // Reads byte through the handle into itself: 1 byte when taken, 0 when refused, since handle_
    // stayed null.
    EXPECT_EQ(process.Read(reinterpret_cast<uintptr_t>(&byte), &byte, 1), c.taken ? 1u : 0u);
  }
  // The handles refused are left as they were: still open.
  EXPECT_NE(GetProcessId(other.hProcess), 0u);
  TerminateProcess(other.hProcess, 0);
  CloseHandle(other.hThread);
  CloseHandle(other.hProcess);
}

}  // namespace
}  // namespace pavoke::reporter
