/*
 * Pins down the exact text of log lines: the file layout with its header and size limits, the
 * shorter console layout, the names cut out of paths and signatures, and the messages QLogger
 * builds from a format. The fixture fixes the time zone and supplies one standard entry, and the
 * tests change single fields of it and compare the whole line. Format runs the formatter over a
 * buffer that may already be partly used and returns what was added. The QLogger tests read the
 * message before destruction, or capture what the destructor sends to the logger.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "log/formatter.h"
#include "log/qlogger.h"
#include "log/tests/capture.h"

namespace kesk::qlog {
namespace {

class FormatterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed zone eight hours east of UTC without daylight saving.
    setenv("TZ", "CST-8", 1);
    // The C library takes up a changed TZ here. The variable belongs to the whole process, so
    // setting it before each test also undoes the UTC zone one of them installs.
    tzset();
  }

  static LogEntryInfo Entry() {
    LogEntryInfo info{};
    info.level = Info;
    info.tag = "T";
    info.filename = "C:\\src\\app\\main.cpp";
    info.func_name = "void __cdecl Widget::Paint(int)";
    info.line = 67;
    // 2023-01-13 13:04:38.051 at +8.
    info.timeval = {1673586278, 51234};
    info.pid = 4512;
    info.tid = 4520;
    // Equal to tid, which marks the entry as coming from the main thread and puts the asterisk
    // after the thread number.
    info.maintid = 4520;
    return info;
  }

  // `size` is the whole buffer and `used` the part already taken, so the formatter has size - used
  // bytes of room.
  static std::string Format(const LogEntryInfo* info, const char* body, size_t size = 16384,
                            size_t used = 0) {
    std::vector<char> memory(size, '#');
    comm::PtrBuffer out(memory.data(), used, size);
    // Moves length and position behind the used part, so the line is appended there and the return
    // below can cut the used part off.
    out.SetLength(static_cast<int64_t>(used), used);
    log_format_line(info, body, out);
    return std::string(memory.data() + used, out.Length() - used);
  }
};

TEST_F(FormatterTest, LineLayoutOfTheMainThread) {
  const LogEntryInfo info = Entry();
  EXPECT_EQ(Format(&info, "hello"),
            "[I][2023-01-13 +8.0 13:04:38.051][4512, 4520*][T][main.cpp:67, Paint][hello\n");
}

TEST_F(FormatterTest, UtcOffsetIsPlusZero) {
  setenv("TZ", "UTC0", 1);
  tzset();
  const LogEntryInfo info = Entry();
  EXPECT_EQ(Format(&info, "hello"),
            "[I][2023-01-13 +0.0 05:04:38.051][4512, 4520*][T][main.cpp:67, Paint][hello\n");
}

TEST_F(FormatterTest, HeaderFieldsTable) {
  // Each case changes the standard entry and states the full line. A time of zero leaves the time
  // brackets empty, null texts leave their places empty, and a null body turns the level letter
  // into F whatever level was set. Microseconds are cut, not rounded: 999 gives .000 and 999999
  // gives .999.
  const struct {
    const char* name;
    void (*change)(LogEntryInfo&);
    const char* body;
    const char* want;
  } cases[] = {
      {"other thread", [](LogEntryInfo& i) { i.tid = 4600; }, "x",
       "[I][2023-01-13 +8.0 13:04:38.051][4512, 4600][T][main.cpp:67, Paint][x\n"},
      {"no time",
       [](LogEntryInfo& i) {
         i.timeval = {0, 0};
       },
       "x", "[I][][4512, 4520*][T][main.cpp:67, Paint][x\n"},
      {"nulls",
       [](LogEntryInfo& i) {
         i.tag = nullptr;
         i.filename = nullptr;
         i.func_name = nullptr;
         i.level = Warning;
       },
       "x", "[W][2023-01-13 +8.0 13:04:38.051][4512, 4520*][][:67, ][x\n"},
      {"null body", [](LogEntryInfo& i) { i.level = Debug; }, nullptr,
       "[F][2023-01-13 +8.0 13:04:38.051][4512, 4520*][T][main.cpp:67, Paint][error!! "
       "NULL==_logbody\n"},
      {"body with newline", [](LogEntryInfo&) {}, "done\n",
       "[I][2023-01-13 +8.0 13:04:38.051][4512, 4520*][T][main.cpp:67, Paint][done\n"},
      {"verbose letter", [](LogEntryInfo& i) { i.level = Verbose; }, "v",
       "[V][2023-01-13 +8.0 13:04:38.051][4512, 4520*][T][main.cpp:67, Paint][v\n"},
      {"negative numbers",
       [](LogEntryInfo& i) {
         i.pid = -1;
         i.tid = -12;
         i.line = -5;
       },
       "x", "[I][2023-01-13 +8.0 13:04:38.051][-1, -12][T][main.cpp:-5, Paint][x\n"},
      {"next second, first millisecond",
       [](LogEntryInfo& i) {
         i.timeval = {1673586279, 999};
       },
       "x", "[I][2023-01-13 +8.0 13:04:39.000][4512, 4520*][T][main.cpp:67, Paint][x\n"},
      {"last millisecond",
       [](LogEntryInfo& i) {
         i.timeval = {1673586278, 999999};
       },
       "x", "[I][2023-01-13 +8.0 13:04:38.999][4512, 4520*][T][main.cpp:67, Paint][x\n"},
  };
  for (const auto& c : cases) {
    // A fresh entry for each case, since the change writes into it.
    LogEntryInfo info = Entry();
    c.change(info);
    EXPECT_EQ(Format(&info, c.body), c.want) << c.name;
  }
  EXPECT_EQ(Format(nullptr, "bare"), "bare\n");
}

TEST_F(FormatterTest, HeaderIsCutAt1023BytesAndTheBodyFollows) {
  LogEntryInfo info = Entry();
  const std::string tag(2000, 'g');
  info.tag = tag.c_str();
  const std::string prefix = "[I][2023-01-13 +8.0 13:04:38.051][4512, 4520*][";
  // The prefix is 47 bytes long, so 976 bytes of the tag fit before the cut at 1023. The closing
  // bracket and the file and function fields are lost, and the body follows directly.
  EXPECT_EQ(Format(&info, "body"), prefix + std::string(1023 - prefix.size(), 'g') + "body\n");
}

TEST_F(FormatterTest, LongBodyIsCutTo65535Bytes) {
  const std::string body(70000, 'b');
  // 80000 bytes leave room enough for the limit on the body itself to act; in the 16384 byte
  // buffer further down the room decides, and 16384 - 130 = 16254 bytes remain.
  const std::string line = Format(nullptr, body.c_str(), 80000);
  EXPECT_EQ(line, std::string(65535, 'b') + "\n");
  // And always 130 bytes short of the buffer's end.
  const std::string short_room = Format(nullptr, body.c_str(), 16384);
  EXPECT_EQ(short_room, std::string(16384 - 130, 'b') + "\n");
}

TEST_F(FormatterTest, TooLittleRoomGivesTheLogSizeNotice) {
  // The first number in the notice is carried over between calls, so the three calls below depend
  // on their order. The second is the length of the refused body, 300 and then 4.
  const LogEntryInfo info = Entry();
  const std::string body(300, 'z');
  // 4000 bytes of room: under 5120.
  EXPECT_EQ(Format(&info, body.c_str(), 16384, 16384 - 4000),
            "[F]log_size <= 5*1024, err(1, 300)\n");
  // Under 128 bytes not even the notice fits; the count goes on until one does.
  EXPECT_EQ(Format(&info, "a", 16384, 16384 - 100), "");
  EXPECT_EQ(Format(&info, "abcd", 16384, 16384 - 4000), "[F]log_size <= 5*1024, err(2, 4)\n");
}

TEST_F(FormatterTest, ConsoleLine) {
  // Static, so that the lambda can write to it without a capture.
  static std::string captured;
  const auto previous = log_set_console_output([](const char* line) { captured = line; });
  LogEntryInfo info{};
  info.level = Error;
  info.filename = "/src/log/files.cpp";
  info.func_name = "bool Appender::OpenDayFile(const char*)";
  info.line = 12;
  log_format_console_line(&info, "open file error:2");
  EXPECT_EQ(captured, "[E][][files.cpp, OpenDayFile, 12][open file error:2\n");
  // The output is set for the whole process, so the earlier one is put back for later tests.
  log_set_console_output(previous);
}

TEST(ExtractNames, FileNames) {
  // Slashes count as separators when there is no backslash: "C:\src\a/b.cpp" keeps "a/b.cpp". A
  // path that ends in its separator comes back whole, and null gives an empty string.
  const struct {
    const char* path;
    const char* want;
  } cases[] = {{"C:\\src\\a/b.cpp", "a/b.cpp"}, {"dir/", "dir/"},       {"x/y/z.cpp", "z.cpp"},
               {"plain.cpp", "plain.cpp"},      {"C:\\d\\", "C:\\d\\"}, {nullptr, ""}};
  for (const auto& c : cases) EXPECT_STREQ(extract_file_name(c.path), c.want) << c.want;
}

TEST(ExtractNames, FunctionNames) {
  // The bare name is cut out where a return type stands before it and a parameter list after it;
  // the other signatures come back whole. A size of 4 holds three letters and the terminator,
  // hence "Pai".
  const struct {
    const char* sig;
    size_t size;
    const char* want;
  } cases[] = {
      {"void __cdecl Widget::Paint(int)", 128, "Paint"},
      {"Store::Put(const std::string &)", 128, "Store::Put(const std::string &)"},
      {"Widget::operator ()", 128, "Widget::operator ()"},
      {"EventCenter::postEvent", 128, "EventCenter::postEvent"},
      {"int ns::A::run(void) const", 128, "run"},
      {"void __cdecl Widget::Paint(int)", 4, "Pai"},
  };
  for (const auto& c : cases) {
    char out[128] = "untouched";
    extract_function_name(c.sig, out, c.size);
    EXPECT_STREQ(out, c.want) << c.sig;
  }
  char out[16] = "untouched";
  // With a null signature the output is not written at all, not even a terminator.
  extract_function_name(nullptr, out, sizeof(out));
  EXPECT_STREQ(out, "untouched");
}

TEST(QLogger, TypeSafeFormat) {
  const TypeSafeFormatArg x("x"), y("y"), empty(nullptr);
  // %0 and %1 pick an argument by index, %_ takes the next one in turn and %% is a percent sign.
  // An unknown letter, an index past the arguments or an argument with a null text puts a notice
  // into the message and raises the level to Fatal.
  const struct {
    const char* format;
    TypeSafeFormatArgs args;
    const char* want;
    int32_t level;
  } cases[] = {
      {"%1 and %0", {&x, &y}, "y and x", Info},
      {"%_-%_ 100%%", {&x, &y}, "x-y 100%", Info},
      {"%d", {&x}, "{!!! void QLogger::DoTypeSafeFormat: %d not fit mode !!!}d", Fatal},
      {"[%2]", {&x}, "[{!!! void QLogger::DoTypeSafeFormat: _args[2] == NULL !!!}]", Fatal},
      {"%0", {&empty}, "{!!! void QLogger::DoTypeSafeFormat: _args[0]->str() == NULL !!!}", Fatal},
  };
  for (const auto& c : cases) {
    QLogger logger(Info, "kesk::comm", __FILE__, __PRETTY_FUNCTION__, __LINE__, false, nullptr);
    logger.DoTypeSafeFormat(c.format, c.args);
    EXPECT_EQ(logger.message(), c.want) << c.format;
    EXPECT_EQ(logger.info().level, c.level) << c.format;
  }
}

TEST(QLogger, DestructorWritesWithTimeUnlessTheHookRefuses) {
  testing::CaptureAppender capture;
  const TypeSafeFormatArg arg("disk full");
  {
    // Each logger has its own block because the line is written by the destructor, which must have
    // run before the capture is checked. The second is refused by its hook and the third has no
    // message, so one line remains.
    QLogger logger(Fatal, "kesk::comm", "a.cpp", "f", 3, false, nullptr);
    logger.DoTypeSafeFormat("file system error:%_", {&arg});
  }
  {
    QLogger refused(Fatal, "kesk::comm", "a.cpp", "f", 4, false,
                    [](const LogEntryInfo&, const std::string&) { return false; });
    refused.DoTypeSafeFormat("dropped", {});
  }
  { QLogger empty(Info, "t", "a.cpp", "f", 5, false, nullptr); }
  ASSERT_EQ(capture.lines().size(), 1u);
  const auto& line = capture.lines()[0];
  EXPECT_EQ(line.text, "file system error:disk full");
  EXPECT_EQ(line.tag, "kesk::comm");
  // The constructor was given neither time nor process number, so both were filled in by the
  // logger.
  EXPECT_NE(line.info.timeval.tv_sec, 0);
  EXPECT_EQ(line.info.pid, logger_pid());
}

}  // namespace
}  // namespace kesk::qlog
