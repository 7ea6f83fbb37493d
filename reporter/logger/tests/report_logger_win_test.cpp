// Google Test before the Windows headers: their macros rename names it declares.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reporter/logger/report_logger.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generated/settings.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::ReadFile;
using pavoke::testing::TempDir;
using pavoke::testing::WinPath;
using ::testing::ElementsAre;

// Gives each test its own folder and passes the log path explicitly, so the user's real log is not
// touched.
class ReportLoggerTest : public ::testing::Test {
 protected:
  fs::path Log() const { return temp_.path() / "crashdesk_64.tlg"; }
  ReportLoggerSetup Setup(const std::u16string& switches) const {
    // The parser is given a whole command line, so the program name comes first.
    return ReportLoggerSetup{u"crashdesk_64.exe " + switches, WinPath(Log())};
  }
  std::vector<std::u16string> Messages(const ReportLogger& logger) const {
    // Reads only records of this logger's session, so those of another logger in the same file do
    // not count.
    return TlgMessages(ReadTlgRecords(Log(), logger.session(), u"", 1000));
  }

  TempDir temp_;
};

TEST_F(ReportLoggerTest, RecordsReachTheLogWhenTheQueueIsFullAndAtClose) {
  ReportLogger logger(Setup(u"/logbuf:3"));
  EXPECT_NE(logger.session(), 0u);
  logger.Write(u"bugreport", u"one");
  logger.Write(u"bugreport", u"  two\r\n");
  // Two records are below the limit of 3, and the file is not even created before the first flush.
  EXPECT_FALSE(fs::exists(Log()));
  logger.Write(u"bugreport", u"three");
  EXPECT_THAT(Messages(logger), ElementsAre(u"one", u"two", u"three"));
  logger.Write(u"bugreport", u"four");
  // The flush emptied the queue, so the fourth record starts a new one and waits for Close.
  EXPECT_EQ(Messages(logger).size(), 3u);
  logger.Close();
  EXPECT_EQ(Messages(logger).size(), 4u);
  // Closed: nothing more is written.
  logger.Write(u"bugreport", u"five");
  logger.Flush();
  EXPECT_EQ(Messages(logger).size(), 4u);

  const std::string bytes = ReadFile(Log());
  uint32_t pid;
  // The process id lies 12 bytes into a record, and the first record starts the file.
  std::memcpy(&pid, bytes.data() + 12, 4);
  EXPECT_EQ(pid, GetCurrentProcessId());
}

TEST_F(ReportLoggerTest, TheSwitchesSetLevelAndBuffering) {
  const struct {
    const char16_t* switches;
    bool written;
    bool at_once;
  } cases[] = {
      {u"", true, false},
      {u"/0", false, false},
      {u"/1", false, false},
      {u"/loglevel:5", true, false},
      {u"/12", true, false},
      {u"/logbuf:1", true, true},
      {u"/loglevel:-3", false, false},
  };
  for (const auto& c : cases) {
    // Without this the file of the previous case would make the existence check pass.
    fs::remove(Log());
    ReportLogger logger(Setup(c.switches));
    logger.Write(u"bugreport", u"line");
    // The failure text gives the length of the switches to tell the cases apart, for instance 9
    // for "/logbuf:1"; "/0" and "/1" share the length 2.
    EXPECT_EQ(fs::exists(Log()), c.at_once) << std::u16string(c.switches).size();
    logger.Close();
    EXPECT_EQ(Messages(logger).size(), c.written ? 1u : 0u);
  }
}

TEST_F(ReportLoggerTest, ALargeLogIsRotatedAtStartKeepingTwoGenerations) {
  // 6 << 20 is 6291456 bytes, above the rotation limit.
  std::ofstream(Log(), std::ios::binary) << std::string(6 << 20, 'a');
  fs::path first = Log(), second = Log();
  first += ".1";
  second += ".2";
  std::ofstream(first, std::ios::binary) << "older";
  std::ofstream(second, std::ios::binary) << "oldest";
  ReportLogger logger(Setup(u"/logbuf:1"));
  // The constructor alone has rotated: the large log is now ".1", "older" has moved to ".2" and
  // "oldest" is gone.
  EXPECT_EQ(fs::file_size(first), 6u << 20);
  EXPECT_EQ(ReadFile(second), "older");
  logger.Write(u"bugreport", u"fresh");
  EXPECT_THAT(Messages(logger), ElementsAre(u"fresh"));

  // At the limit itself nothing moves.
  fs::resize_file(Log(), kTlgRotateSize);
  ReportLogger again(Setup(u""));
  // Rotate returns when the size is at most the limit, so the log keeps its size and ".1" still
  // holds the first rotation's file.
  EXPECT_EQ(fs::file_size(Log()), kTlgRotateSize);
  EXPECT_EQ(fs::file_size(first), 6u << 20);
}

TEST_F(ReportLoggerTest, AReadOnlyLogIsMadeWritable) {
  std::ofstream(Log(), std::ios::binary) << "";
  const std::u16string path = WinPath(Log());
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  // A queue limit of 1 makes the Write below flush at once, so the read-only handling runs inside
  // that call.
  ReportLogger logger(Setup(u"/logbuf:1"));
  logger.Write(u"bugreport", u"written");
  // As root here the file opens for writing despite the attribute; either way it is written.
  EXPECT_THAT(Messages(logger), ElementsAre(u"written"));
}

// A window of this process that keeps what WM_COPYDATA brings.
struct Listener {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_COPYDATA) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
      auto* self = reinterpret_cast<Listener*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      self->from = reinterpret_cast<HWND>(w);
      self->kinds.push_back(data->dwData);
      // Copied here because the data of WM_COPYDATA is valid only while the message is being
      // handled.
      self->records.append(static_cast<const char*>(data->lpData), data->cbData);
      return TRUE;
    }
    return DefWindowProcW(window, message, w, l);
  }
  Listener() {
    WNDCLASSW c{};
    c.lpfnWndProc = &Proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = u"ReportLoggerTestListener";
    RegisterClassW(&c);
    window = CreateWindowExW(0, c.lpszClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             c.hInstance, nullptr);
    // Set only after creation, which is enough: messages sent during creation go to
    // DefWindowProcW, and only WM_COPYDATA uses the pointer.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Listener() {
    // The test may have destroyed the window already.
    if (IsWindow(window)) DestroyWindow(window);
  }
  HWND window = nullptr;
  HWND from = nullptr;
  std::vector<ULONG_PTR> kinds;
  std::string records;
};

TEST_F(ReportLoggerTest, TheCommandWindowAnswersItsCodes) {
  ReportLogger logger(Setup(u""));
  // Found as a peer finds it: by class and title.
  HWND command = static_cast<HWND>(pavoke::testing::FindProcessWindow(
      GetCurrentProcessId(), HWND_MESSAGE, settings::kReporterLogWindowClass,
      u"loger command window"));
  // Needs the first logger of the process: once the class is registered, a later logger makes no
  // window.
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command, logger.command_window());
  const auto send = [&](WPARAM code, LPARAM value) {
    // The window belongs to this thread, so SendMessageW calls its procedure directly and the test
    // needs no message loop.
    return SendMessageW(command, kLoggerCommand, code, value);
  };
  EXPECT_EQ(send(kGetLevel, 0), 2);
  EXPECT_EQ(send(kSetLevel, 0), 1);
  // The level is now below the one the reporter logs at, so Enabled turns false; 3 lifts it above
  // again.
  EXPECT_EQ(send(kGetLevel, 0), 0);
  EXPECT_FALSE(logger.Enabled(kTlgLevel));
  EXPECT_EQ(send(kSetLevel, 3), 1);
  EXPECT_TRUE(logger.Enabled(kTlgLevel));
  EXPECT_EQ(send(kGetBuffered, 0), 1);
  EXPECT_EQ(send(kSetBuffered, 0), 1);
  EXPECT_EQ(send(kGetBuffered, 0), 0);
  // An unknown code is answered with 1, just like a successful set.
  EXPECT_EQ(send(0x12345678, 0), 1);
  EXPECT_EQ(send(kGetListener, 0), 0);

  // Unbuffered now: each line reaches the log and the listener at once.
  Listener listener;
  EXPECT_EQ(send(kSetListener, reinterpret_cast<LPARAM>(listener.window)), 1);
  EXPECT_EQ(send(kGetListener, 0), reinterpret_cast<LRESULT>(listener.window));
  logger.Write(u"bugreport", u"copied");
  EXPECT_EQ(listener.from, command);
  EXPECT_THAT(listener.kinds, ElementsAre(1u));
  // The log was new and the queue empty, so the file holds exactly the one record that the
  // listener received, byte for byte.
  EXPECT_EQ(listener.records, ReadFile(Log()));
  EXPECT_THAT(TlgMessages(listener.records), ElementsAre(u"copied"));

  // A listener that is gone is forgotten.
  DestroyWindow(listener.window);
  logger.Write(u"bugreport", u"after");
  EXPECT_EQ(send(kGetListener, 0), 0);
  // Still the single record from before: Write saw that the window was gone, cleared the listener
  // and sent nothing.
  EXPECT_EQ(listener.kinds.size(), 1u);
}

// A listener window on a thread of its own that stops taking messages once it is made.
struct HungListener {
  static DWORD WINAPI Thread(void* parameter) {
    auto* self = static_cast<HungListener*>(parameter);
    self->window =
        CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetEvent(self->made);
    // The thread waits without processing messages, so a message sent to its window from another
    // thread stays unanswered until release is set.
    WaitForSingleObject(self->release, INFINITE);
    // Has to happen on this thread, since a window can be destroyed only by the thread that made
    // it.
    DestroyWindow(self->window);
    return 0;
  }
  // The events below are member initializers and exist before this body runs, so the new thread
  // can use them from its start.
  HungListener() { thread = CreateThread(nullptr, 0, &Thread, this, 0, nullptr); }
  ~HungListener() {
    SetEvent(release);
    // The thread still uses this object and its events, so it must end before the handles are
    // closed.
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(made);
    CloseHandle(release);
  }
  HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;
  HWND window = nullptr;
};

TEST_F(ReportLoggerTest, AListenerThatStopsAnsweringIsDropped) {
  ReportLogger logger(Setup(u"/logbuf:1"));
  HungListener listener;
  // The window handle is written by the other thread and may be read only after this event.
  ASSERT_EQ(WaitForSingleObject(listener.made, 10000), WAIT_OBJECT_0);
  ASSERT_NE(listener.window, nullptr);
  HWND command = logger.command_window();
  EXPECT_EQ(SendMessageW(command, kLoggerCommand, kSetListener,
                         reinterpret_cast<LPARAM>(listener.window)),
            1);
  EXPECT_EQ(SendMessageW(command, kLoggerCommand, kGetListener, 0),
            reinterpret_cast<LRESULT>(listener.window));
  // Dropped at the first write that it leaves unanswered, so the next one has no one to wait for.
  logger.Write(u"bugreport", u"waits once");
  // The write above gave up after at most kListenerTimeoutMs and cleared the listener.
  EXPECT_EQ(SendMessageW(command, kLoggerCommand, kGetListener, 0), 0);
  logger.Write(u"bugreport", u"waits no more");
  EXPECT_EQ(SendMessageW(command, kLoggerCommand, kGetListener, 0), 0);
  // Losing the listener does not lose the record: both lines are queued and written after the
  // attempt to send.
  EXPECT_THAT(Messages(logger), ElementsAre(u"waits once", u"waits no more"));
}

TEST_F(ReportLoggerTest, AListenerWhoseOwnerCannotBeCheckedIsIgnored) {
  ReportLogger logger(Setup(u"/logbuf:1"));
  HWND command = logger.command_window();
  ASSERT_NE(command, nullptr);
  // Not a window: no process owns it, so its user and session are unknown.
  EXPECT_EQ(SendMessageW(command, kLoggerCommand, kSetListener, 0x5A5A0), 1);
  EXPECT_EQ(SendMessageW(command, kLoggerCommand, kGetListener, 0), 0);
  const std::vector<std::u16string> lines = Messages(logger);
  // The refusal is itself logged, and with a limit of 1 it is already in the file without a Close.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(u"ignored: no window"), std::u16string::npos);
}

}  // namespace
}  // namespace pavoke::reporter
