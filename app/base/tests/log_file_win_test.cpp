// The logger as InitLogIn sets it up, read back from its file with the log decoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/base/log.h"
#include "app/base/log_bridges.h"
#include "app/base/log_init.h"
#include "ime/base/logging.h"
#include "log/qlog.h"
#include "platform/win32.h"
#include "testing/decoded_log.h"
#include "testing/test_support.h"

namespace pavoke::app {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::LogLine;

// Each case runs in a process of its own: the logger opens once per process.
std::vector<LogLine> RunAndDecode(const pavoke::testing::TempDir& dir, void (*produce)()) {
  // Runs the whole life of the logger: open, produce, stop the flush thread, close, decode. The
  // thread is stopped before the close so that it cannot flush a logger being closed, and decoding
  // waits for the close so that buffered lines are in the file.
  InitLogIn(dir.win() + u"\\log\\");
  produce();
  StopLogFlushThread();
  kesk::qlog::qlog_close();
  std::vector<std::string> errors;
  std::vector<LogLine> lines = pavoke::testing::DecodeLogFolder(dir.path() / "log", &errors);
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  return lines;
}

// Gives the first line with exactly this tag whose body contains the part, or null. The pointer
// refers into `lines` and is valid only as long as that vector is.
const LogLine* Find(const std::vector<LogLine>& lines, const std::string& tag,
                    const std::string& body_part) {
  for (const LogLine& l : lines) {
    if (l.tag == tag && l.body.find(body_part) != std::string::npos) return &l;
  }
  return nullptr;
}

TEST(LogFile, BridgedLinesArriveWithTheirLevelTagAndText) {
  pavoke::testing::TempDir dir;
  // The lambda must stay without captures, since RunAndDecode takes a plain function pointer.
  const auto lines = RunAndDecode(dir, [] {
    QVKVLogHandler(2, "a.cpp", 7, "f", "x 100% {} %s");
    QVKVLogHandler(9, "b.cpp", 8, "g", "odd");
    sorq::Logging::OpenStream("", &SorqLogSink);
    LOG(ERROR) << "key { a: 1 } 5%s";
    sorq::Logging::OpenStream("", nullptr);
    log_callback(nullptr, "net ok 50% {0}");
    PV_LOG(kLogDebug, "M", "F::f", "below the level");
  });

  const LogLine* store = Find(lines, "QV_PAVOKEQVKV", "<a.cpp:7::f>");
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->level, 'W');
  EXPECT_EQ(store->function, "QVKVLogHandler");
  EXPECT_EQ(store->body, "<a.cpp:7::f> x 100% {} %s");
  // The file recorded is the bridge's own; the store's "a.cpp:7" survives only in the body.
  EXPECT_EQ(store->file_line.rfind("log_bridges.cpp:", 0), 0u) << store->file_line;

  const LogLine* odd = Find(lines, "QV_PAVOKEQVKV", "<b.cpp:8::g>");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->level, 'I');
  EXPECT_EQ(odd->body, "level N <b.cpp:8::g> odd");

  const LogLine* stream = Find(lines, "QV_PAVOKEPavokeUpdate", "LOG(ERROR)");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->level, 'I');
  EXPECT_EQ(stream->function, "SorqLogSink");
  // The start of a stream line varies from run to run, so only its end is compared. The size check
  // comes first because a shorter body would make the unsigned subtraction wrap.
  const std::string tail = ") LOG(ERROR) key { a: 1 } 5%s";
  ASSERT_GE(stream->body.size(), tail.size());
  EXPECT_EQ(stream->body.substr(stream->body.size() - tail.size()), tail) << stream->body;
  EXPECT_NE(Find(lines, "QV_PAVOKEPavokeUpdate", "Log file created at: "), nullptr);

  const LogLine* business = Find(lines, "QV_PAVOKEUtilWindow", "net ok");
  ASSERT_NE(business, nullptr);
  EXPECT_EQ(business->level, 'I');
  EXPECT_EQ(business->function, "log_callback");
  EXPECT_EQ(business->body, " : net ok 50% {0}");

  EXPECT_EQ(Find(lines, "QV_PAVOKEM", "below the level"), nullptr) << "the level is Info";
}

TEST(LogFile, LinesAfterShutDownAreDropped) {
  pavoke::testing::TempDir dir;
  const auto lines = RunAndDecode(dir, [] { PV_LOG(kLogInfo, "M", "F::f", "before"); });
  // RunAndDecode has closed the logger by now and `lines` was read before this statement, so the
  // folder has to be decoded a second time.
  PV_LOG(kLogError, "M", "F::f", "after close");
  EXPECT_NE(Find(lines, "QV_PAVOKEM", "before"), nullptr);
  std::vector<std::string> errors;
  const auto again = pavoke::testing::DecodeLogFolder(dir.path() / "log", &errors);
  EXPECT_EQ(Find(again, "QV_PAVOKEM", "after close"), nullptr);
}

TEST(LogFile, RelativeFolderOpensNothing) {
  pavoke::testing::TempDir dir;
  // A relative folder would resolve against the current directory: here the test's own.
  ASSERT_TRUE(SetCurrentDirectoryW(dir.win().c_str()));
  // None of these names a full path: the first two depend on the current directory, "\log\" on the
  // current drive and "C:log\" on the current directory of drive C.
  for (const char16_t* folder : {u"", u"log\\", u"\\log\\", u"C:log\\"}) {
    EXPECT_FALSE(InitLogIn(folder));
  }
  PV_LOG(kLogError, "M", "F::f", "nowhere");
  // The shut-down calls have to cope with a logger that was never opened.
  StopLogFlushThread();
  kesk::qlog::qlog_close();
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace pavoke::app
