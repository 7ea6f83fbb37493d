/*
 * Checks the path of a log message from kvLog through the level threshold, the formatting and the
 * cut of the file name to the handler, or to stdout when no handler is set. Handler and level are
 * process-wide, so the fixture sets both before each test and removes the handler afterwards; the
 * stdout test sets its own.
 */
#include "QVKV/Core/KVLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pavoke::qvkv {
namespace {

// Holds copies of the strings, so a record does not depend on the handler's pointers once the call
// is over.
struct Record {
  int level;
  std::string file;
  int line;
  std::string function;
  std::string message;
};
std::vector<Record> g_records;

// The handler gets the line before the function, while kvLog takes the function before the line.
void capture(int level, const char* file, int line, const char* function,
             const std::string& message) {
  g_records.push_back({level, file, line, function, message});
}

class KVLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_records.clear();
    setLogHandler(capture);
    setLogLevel(KVLogInfo);
  }
  void TearDown() override { setLogHandler(nullptr); }
};

TEST_F(KVLogTest, LevelDropsMessagesBelowIt) {
  setLogLevel(KVLogWarning);
  kvLog(KVLogDebug, "a.cpp", "f", 1, "debug");
  kvLog(KVLogInfo, "a.cpp", "f", 2, "info");
  kvLog(KVLogWarning, "a.cpp", "f", 3, "warning");
  kvLog(KVLogError, "a.cpp", "f", 4, "error");
  ASSERT_EQ(g_records.size(), 2u);
  EXPECT_EQ(g_records[0].message, "warning");
  EXPECT_EQ(g_records[0].level, KVLogWarning);
  EXPECT_EQ(g_records[1].message, "error");

  // A threshold of 4 lies above the error level, so even errors are dropped and the count stays at
  // 2.
  setLogLevel(4);
  kvLog(KVLogError, "a.cpp", "f", 5, "silenced");
  EXPECT_EQ(g_records.size(), 2u);
}

TEST_F(KVLogTest, MessagesAroundTheFirstBufferArriveWhole) {
  // Lengths 15, 16 and 17 straddle a 16-byte boundary and 300 goes far past it; length 0 must
  // still deliver one record with an empty message.
  for (size_t length : {0u, 1u, 15u, 16u, 17u, 300u}) {
    g_records.clear();
    const std::string text(length, 'x');
    kvLog(KVLogInfo, "a.cpp", "f", 1, "%s", text.c_str());
    ASSERT_EQ(g_records.size(), 1u);
    EXPECT_EQ(g_records[0].message, text) << length;
  }
  g_records.clear();
  kvLog(KVLogInfo, "a.cpp", "f", 1, "[%s] %d, %zu", "PavokeUpdateInfo", -7, size_t{42});
  EXPECT_EQ(g_records[0].message, "[PavokeUpdateInfo] -7, 42");
}

TEST_F(KVLogTest, FileIsCutToItsBaseName) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/src/QVKV/Core/QVKV.cpp", "QVKV.cpp"},
      {"C:\\src\\QVKV_IO.cpp", "QVKV_IO.cpp"},
      {"C:\\src\\a/b\\MemoryFile_Win32.cpp", "b\\MemoryFile_Win32.cpp"},
      {"plain.cpp", "plain.cpp"},
  };
  // The third path fixes the precedence: a forward slash decides the cut even when a backslash
  // follows it, so "b\\" stays in the name.
  for (const Case& c : cases) {
    g_records.clear();
    kvLog(KVLogError, c.path, "open", 7, "x");
    ASSERT_EQ(g_records.size(), 1u);
    EXPECT_EQ(g_records[0].file, c.expected) << c.path;
    EXPECT_EQ(g_records[0].line, 7);
    EXPECT_EQ(g_records[0].function, "open");
  }
}

TEST(KVLogStdout, WithoutHandlerPrintsOneLine) {
  setLogHandler(nullptr);
  setLogLevel(KVLogInfo);
  ::testing::internal::CaptureStdout();
  kvLog(KVLogError, "/x/MemoryFile_Win32.cpp", "open", 88, "fail to open:[%s], %d", "C:\\a", 5);
  kvLog(KVLogInfo, "b.cpp", "g", 1, "i");
  kvLog(KVLogWarning, "b.cpp", "g", 2, "w");
  // This level, nine above debug, passes the info threshold and is expected under the tag N.
  kvLog(KVLogDebug + 9, "b.cpp", "g", 3, "n");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "[E] <MemoryFile_Win32.cpp:88::open> fail to open:[C:\\a], 5\n"
            "[I] <b.cpp:1::g> i\n"
            "[W] <b.cpp:2::g> w\n"
            "[N] <b.cpp:3::g> n\n");
}

}  // namespace
}  // namespace pavoke::qvkv
