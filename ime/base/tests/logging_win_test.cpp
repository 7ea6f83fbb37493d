// A fatal statement raises a non-continuable structured exception carrying the last error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/base/logging.h"
#include "platform/win32.h"
#include <wine/exception.h>

namespace sorq {
namespace {

DWORD g_code = 0;
DWORD g_flags = 0;

LONG WINAPI Record(EXCEPTION_POINTERS* ptrs) {
  g_code = ptrs->ExceptionRecord->ExceptionCode;
  g_flags = ptrs->ExceptionRecord->ExceptionFlags;
  return EXCEPTION_EXECUTE_HANDLER;
}

struct Outcome {
  bool raised = false;
  DWORD code = 0;
  DWORD flags = 0;
};

// Runs `statement` under a structured-exception guard. The state lives in statics because the
// guard returns through a long jump.
Outcome Guarded(void (*statement)()) {
  static bool raised;
  raised = false;
  g_code = g_flags = 0;
  __TRY { statement(); }
  __EXCEPT(Record) { raised = true; }
  __ENDTRY
  return Outcome{raised, g_code, g_flags};
}

TEST(LoggingWin, FatalRaisesTheLastErrorAfterTheLineIsOut) {
  std::vector<std::string> lines;
  Logging::OpenStream("", [&](const std::string& line) { lines.push_back(line); });
  const Outcome fatal = Guarded([] {
    SetLastError(0x2A);
    LOG(FATAL) << "bye";
  });
  EXPECT_TRUE(fatal.raised);
  EXPECT_EQ(fatal.code, 0x2Au);
  EXPECT_TRUE(fatal.flags & EXCEPTION_NONCONTINUABLE);
  ASSERT_EQ(lines.size(), 2u);  // the created line, then the statement
  EXPECT_NE(lines[1].find("LOG(FATAL) bye\n"), std::string::npos);

  const Outcome disabled = Guarded([] {
    SetLastError(5);
    DLOG(FATAL) << "not written";
  });
  EXPECT_TRUE(disabled.raised);
  EXPECT_EQ(disabled.code, 5u);
  EXPECT_EQ(lines.size(), 2u);

  const Outcome error = Guarded([] { LOG(ERROR) << "goes on"; });
  EXPECT_FALSE(error.raised);
  Logging::OpenStream("", nullptr);
}

}  // namespace
}  // namespace sorq
