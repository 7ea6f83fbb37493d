// The flow in this process: this test is the "crashed process" (its block, its event, its
// handle), the steps of other parts are fakes that record what the flow asked of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "app/crash/block/crash_block.h"
#include "app/crash/block/reporter_command.h"
#include "platform/utf.h"
#include "reporter/flow/bug_report_info.h"
#include "reporter/logger/report_logger.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace pavoke::reporter {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::TempDir;
using pavoke::testing::WinPath;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

DWORD WINAPI NoUpload(void*) { return 0; }

class FakeSteps : public ReportSteps {
 public:
  explicit FakeSteps(HANDLE exit_event) : exit_event_(exit_event) {}

  void AddEventLog(const std::u16string& app, const char16_t* event) override {
    Note("count " + Utf8(app) + " " + Utf8(event));
  }
  void ReadInternalMode(const std::u16string& app) override { Note("internal " + Utf8(app)); }
  bool WriteDump(CBugReportInfo&, DumpKind kind) override {
    // The dump writer is single-threaded: no two dumps may be written at once.
    if (writing_.fetch_add(1) != 0) dumps_overlapped = true;
    struct Done {
      std::atomic<int>& writing;
      ~Done() { writing.fetch_sub(1); }
    } done{writing_};
    if (dump_ms != 0) WaitForSingleObject(stop_, dump_ms);
    if (kind == DumpKind::kMini && hang_mini_dump) WaitForSingleObject(stop_, INFINITE);
    if (kind == DumpKind::kMid) {
      SetEvent(mid_begun_);
      if (hang_mid_dump) WaitForSingleObject(stop_, INFINITE);
      Sleep(150);
      // A dump is written while the crashed process is still held.
      released_during_dump = released_during_dump || Released();
    }
    if (kind == DumpKind::kFull) released_during_dump = released_during_dump || Released();
    Note("dump " + std::to_string(static_cast<uint32_t>(kind)));
    return kind != DumpKind::kMini || mini_dump_ok;
  }
  void WalkStack(CBugReportInfo&, bool mini) override {
    Note(std::string("walk ") + (mini ? "after mini" : "without mini"));
    if (walk_out_of_memory) throw std::bad_alloc();
  }
  bool WriteCrashText(CBugReportInfo& info) override {
    Note("text");
    if (text_out_of_memory) throw std::bad_alloc();
    info.crash_hash = u"0123456789ABCDEF0123456789ABCDEF";
    return true;
  }
  void WriteInventory(const std::u16string& app) override {
    inventory_busy_seen = ProcessState().inventory_busy.load();
    Note("inventory " + Utf8(app));
  }
  HANDLE StartSummaryUpload(CBugReportInfo&) override {
    Note("cmd3");
    if (!with_summary) return nullptr;
    return CreateThread(nullptr, 0, &NoUpload, nullptr, 0, nullptr);
  }
  bool SummaryAcknowledged() override {
    ++ack_polls;
    return ack_polls > 2;
  }
  bool FullDumpWanted(CBugReportInfo&) override {
    // Asked while the mid dump is being written, however slowly its thread starts.
    if (full_dump_wanted) WaitForSingleObject(mid_begun_, 5000);
    return full_dump_wanted;
  }
  void ShowFullDumpProgress(CBugReportInfo&) override {
    Note("progress");
    ProcessState().full_dump_thread = StartFullDumpThread(nullptr);
  }
  bool ShowReportDialog(CBugReportInfo&, bool restart_ticked) override {
    Note(std::string("dialog ") + (restart_ticked ? "ticked" : "unticked") +
         (Released() ? " released" : " held"));
    return false;
  }
  std::optional<int> ConfigResult() override { return config_result; }
  void SendDetails(CBugReportInfo&, const std::u16string& description,
                   const std::u16string& account, bool silent) override {
    Note("cmd4 [" + Utf8(description) + "] " + Utf8(account) + (silent ? " silent" : ""));
    if (hang_details) WaitForSingleObject(stop_, INFINITE);
  }
  void SendUserActions(CBugReportInfo&, const uint32_t (&)[5]) override {}
  std::optional<uint32_t> FullDumpFlagToSet(CBugReportInfo&) override { return flag_to_set; }
  void WriteFullDumpPolicy(CBugReportInfo& info, uint32_t flag) override {
    Note("policy " + std::to_string(flag) + " " + Utf8(info.crash_hash));
  }

  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }
  void Stop() { SetEvent(stop_); }
  bool Idle() const { return writing_.load() == 0; }

  bool mini_dump_ok = true;
  // How long each dump takes (until the steps are stopped).
  DWORD dump_ms = 0;
  bool hang_mini_dump = false;
  bool walk_out_of_memory = false;
  bool text_out_of_memory = false;
  bool hang_mid_dump = false;
  bool hang_details = false;
  bool with_summary = false;
  bool full_dump_wanted = false;
  std::optional<int> config_result;
  std::optional<uint32_t> flag_to_set;
  std::atomic<int> ack_polls{0};
  std::atomic<bool> released_during_dump{false};
  std::atomic<bool> dumps_overlapped{false};
  std::atomic<int> inventory_busy_seen{-1};

 private:
  static std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }
  bool Released() const { return WaitForSingleObject(exit_event_, 0) == WAIT_OBJECT_0; }
  void Note(const std::string& call) {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back(call);
  }

  HANDLE exit_event_;
  std::atomic<int> writing_{0};
  HANDLE mid_begun_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::mutex lock_;
  std::vector<std::string> calls_;
};

class ReportFlow : public ::testing::Test {
 protected:
  ReportFlow() {
    const app::CrashBlockStrings strings{u"PavokeTool", u"Tolmak", u"", u"", u"C:\\app.exe"};
    block_.resize(app::CrashBlockSize(strings));
    app::WriteCrashBlockStrings(Block(), strings);
    Block()->Flags = app::kCompanionCrashFlags;
    Block()->Lcid = 2052;
    std::memcpy(Block()->AccountText, u"10001", 12);
  }
  ~ReportFlow() override {
    steps_.Stop();
    CloseHandle(event_);
  }

  app::CrashReportBlock* Block() { return reinterpret_cast<app::CrashReportBlock*>(block_.data()); }

  // The command line the crash client would write, with handles the report object owns.
  std::u16string CommandLine() {
    HANDLE event = nullptr;
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), event_, GetCurrentProcess(), &event, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    char16_t line[512];
    app::FormatReporterCommandLine(line, 512, u"C:\\crashdesk_64.exe", event, self, block_.data(),
                                   GetCurrentProcessId(), nullptr);
    return line;
  }

  FlowSettings Settings() const {
    FlowSettings s = FlowSettings::Defaults();
    s.ack_round_ms = 10;
    return s;
  }

  bool Released() const { return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }

  // This process's log lines.
  static std::vector<std::string> LogLines() {
    ReportLogger& logger = ReportLogger::Instance();
    logger.Flush();
    char* unix_path = wine_get_unix_file_name(logger.path().c_str());
    const fs::path log = unix_path;
    HeapFree(GetProcessHeap(), 0, unix_path);
    std::vector<std::string> lines;
    for (const std::u16string& m : TlgMessages(ReadTlgRecords(log, logger.session(), u"", 1000))) {
      lines.push_back(platform::Utf16ToUtf8(m));
    }
    return lines;
  }

  // One report on `steps` through to its end: the program released, the inventory waited for.
  void ReportWith(FakeSteps& steps, const FlowSettings& settings, int* result = nullptr) {
    ResetEvent(event_);
    CBugReportInfo info(steps, settings);
    ASSERT_TRUE(info.Init(CommandLine()));
    const int ran = RunReport(info);
    if (result != nullptr) *result = ran;
    EXPECT_TRUE(Released());
    WaitForSingleObject(info.inventory_thread, pavoke::testing::ScaledMs(10000));
  }

  std::vector<uint8_t> block_;
  // Made before the steps, which watch it.
  HANDLE event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  FakeSteps steps_{event_};
};

TEST_F(ReportFlow, TheNormalOrderWritesTheMiniDumpFirstAndReleasesAfterTheDumps) {
  {
    CBugReportInfo info(steps_, Settings());
    ASSERT_TRUE(info.Init(CommandLine()));
    EXPECT_EQ(info.crashed_process_id, GetCurrentProcessId());
    EXPECT_EQ(ProcessState().language, 2052u);
    EXPECT_TRUE(ProcessState().no_tick_count == false);
    EXPECT_FALSE(Released());
    EXPECT_EQ(RunReport(info), 1);
    EXPECT_TRUE(Released());
    WaitForSingleObject(info.inventory_thread, pavoke::testing::ScaledMs(10000));
  }
  const std::vector<std::string> calls = steps_.calls();
  ASSERT_GE(calls.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 5),
              ElementsAre("count PavokeTool CrashCount", "internal PavokeTool", "dump 32",
                          "walk after mini", "text"));
  EXPECT_THAT(calls, IsSupersetOf({"dump 2400", "inventory PavokeTool", "cmd3"}));
  EXPECT_FALSE(steps_.released_during_dump);
  EXPECT_EQ(steps_.inventory_busy_seen, 1);
  EXPECT_EQ(ProcessState().inventory_busy, 0);
  // Without the upload's thread there is nothing to wait for.
  EXPECT_EQ(steps_.ack_polls, 0);
  const std::vector<std::string> lines = LogLines();
  EXPECT_THAT(lines, Contains("通知崩溃进程退出"));
  EXPECT_THAT(lines, Contains("No need to set registry FULLDUMP flag."));
}

TEST_F(ReportFlow, AFailedMiniDumpIsLoggedAndTheWalkIsToldSo) {
  steps_.mini_dump_ok = false;
  CBugReportInfo info(steps_, Settings());
  ASSERT_TRUE(info.Init(CommandLine()));
  EXPECT_THAT(steps_.calls(), Contains("walk after mini").Times(0));
  EXPECT_THAT(steps_.calls(), Contains("walk without mini"));
  EXPECT_THAT(LogLines(), Contains("[2]创建mini dump文件失败"));
  RunReport(info);
}

TEST_F(ReportFlow, ASilentReportWithAFullDumpSendsTheDetailsWithoutADialog) {
  steps_.full_dump_wanted = true;
  steps_.with_summary = true;
  steps_.config_result = 0;
  steps_.flag_to_set = 5;
  CBugReportInfo info(steps_, Settings());
  ASSERT_TRUE(info.Init(CommandLine()));
  RunReport(info);
  const std::vector<std::string> calls = steps_.calls();
  EXPECT_THAT(calls, IsSupersetOf({"dump 2407", "cmd4 [] 10001 silent",
                                   "policy 5 0123456789ABCDEF0123456789ABCDEF"}));
  EXPECT_THAT(calls, Not(Contains(HasSubstr("dialog"))));
  EXPECT_FALSE(steps_.released_during_dump);
  EXPECT_FALSE(steps_.dumps_overlapped);
  // The acknowledgement came in the third round.
  EXPECT_EQ(steps_.ack_polls, 3);
  EXPECT_THAT(LogLines(), Contains("no ui, but need detail"));
}

TEST_F(ReportFlow, WithADialogTheFullDumpRunsUnderTheProgressDialogAndTheReportFollowsTheRelease) {
  Block()->Flags = 0;
  steps_.full_dump_wanted = true;
  CBugReportInfo info(steps_, Settings());
  ASSERT_TRUE(info.Init(CommandLine()));
  RunReport(info);
  EXPECT_THAT(steps_.calls(), IsSupersetOf({"progress", "dump 2407", "dialog ticked released"}));
  EXPECT_FALSE(steps_.released_during_dump);
  EXPECT_FALSE(steps_.dumps_overlapped);
  EXPECT_EQ(ProcessState().full_dump_thread.load(), nullptr);
}

TEST_F(ReportFlow, AHungDumpWriterHoldsTheCrashedProcessOnlyAsLongAsTheSetting) {
  // Whichever dump hangs, the program is released after the setting's wait, the report goes on
  // with what was written, and no further dump is started beside the held writer.
  const struct {
    const char* name;
    bool mini;
    const char* logged;
  } cases[] = {
      {"mini", true, "mini dump thread still running after 300 ms"},
      {"mid", false, "mid dump thread still running after 300 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSteps steps(event_);
    steps.hang_mini_dump = c.mini;
    steps.hang_mid_dump = !c.mini;
    // (The fake asks for the full dump once the mid dump has begun.)
    steps.full_dump_wanted = !c.mini;
    FlowSettings settings = Settings();
    settings.dump_join_ms = 300;
    // The hung dump waits until the test ends it: the report's end did not wait for it.
    ASSERT_NO_FATAL_FAILURE(ReportWith(steps, settings));
    const std::vector<std::string> calls = steps.calls();
    EXPECT_THAT(calls, Contains("text"));
    EXPECT_THAT(calls, Not(Contains("dump 2407")));
    if (c.mini) {
      EXPECT_THAT(calls, Contains("walk without mini"));
      EXPECT_THAT(calls, Not(Contains("dump 2400")));
    }
    const std::vector<std::string> lines = LogLines();
    EXPECT_THAT(lines, Contains(HasSubstr(c.logged)));
    if (!c.mini) {
      EXPECT_THAT(lines, Contains("full dump not started: the dump writer is still held"));
    }
    // The held writer's thread still uses the steps: they outlive it.
    steps.Stop();
    EXPECT_TRUE(pavoke::testing::WaitFor("the held dump's end", std::chrono::seconds(10),
                                         [&] { return steps.Idle(); }));
  }
}

TEST_F(ReportFlow, DumpsThatEachTakeMostOfTheirWaitShareOneBudgetBeforeTheRelease) {
  // Each dump alone ends inside its wait; the mini dump takes two thirds of the budget, the
  // mid dump is waited for only what is left, and no full dump starts after it.
  // The mini dump ends a third of the budget before its join gives up: a stall of the machine
  // longer than that changes the path, so the times stretch with the scale.
  const uint32_t budget_ms = pavoke::testing::ScaledMs(3000);
  FakeSteps steps(event_);
  steps.dump_ms = budget_ms * 2 / 3;
  steps.full_dump_wanted = true;
  steps.with_summary = true;
  FlowSettings settings = Settings();
  settings.dump_join_ms = budget_ms;
  settings.release_budget_ms = budget_ms;
  settings.ack_round_ms = pavoke::testing::ScaledMs(1000);
  ASSERT_NO_FATAL_FAILURE(ReportWith(steps, settings));
  // The mid dump was still being written when the program was let go.
  EXPECT_TRUE(pavoke::testing::WaitFor("the mid dump's end", std::chrono::seconds(20),
                                       [&] { return steps.Idle(); }));
  EXPECT_TRUE(steps.released_during_dump);
  const std::vector<std::string> calls = steps.calls();
  EXPECT_THAT(calls, Contains("walk after mini"));
  EXPECT_THAT(calls, Contains("text"));
  EXPECT_THAT(calls, Not(Contains("dump 2407")));
  const std::vector<std::string> lines = LogLines();
  EXPECT_THAT(lines, Contains(HasSubstr("mid dump waits ")));
  EXPECT_THAT(lines, Contains(HasSubstr("ms: what is left of the " + std::to_string(budget_ms) +
                                        " ms before the release")));
  EXPECT_THAT(lines, Contains(HasSubstr("mid dump thread still running after")));
  EXPECT_THAT(lines, Contains("full dump not started: the dump writer is still held"));
  steps.Stop();
}

TEST_F(ReportFlow, AnAllocationThatFailsInTheWalkOrTheTextStillLeadsToTheRelease) {
  const struct {
    bool walk, text;
    const char* logged;
  } cases[] = {
      {true, false, "the stack walk: out of memory, left out"},
      {false, true, "the crash text: out of memory, left out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    FakeSteps steps(event_);
    steps.walk_out_of_memory = c.walk;
    steps.text_out_of_memory = c.text;
    int result = 0;
    ASSERT_NO_FATAL_FAILURE(ReportWith(steps, Settings(), &result));
    EXPECT_EQ(result, 1);
    EXPECT_THAT(steps.calls(), IsSupersetOf({"text", "dump 2400"}));
    const std::vector<std::string> lines = LogLines();
    EXPECT_THAT(lines, Contains(c.logged));
    EXPECT_THAT(lines, Contains("通知崩溃进程退出"));
    if (c.text) EXPECT_THAT(lines, Contains("[2]创建bug info txt文件失败"));
  }
}

// The bound's end of the process, here: noted, and the hung step let go.
struct BoundEnd {
  std::atomic<ULONGLONG> at{0};
  std::atomic<int> code{-1};
  FakeSteps* steps = nullptr;
} g_bound_end;

void EndAtTheBound(int code) {
  g_bound_end.code = code;
  g_bound_end.at = GetTickCount64();
  g_bound_end.steps->Stop();
}

TEST_F(ReportFlow, AfterTheReleaseTheReporterEndsAtItsBoundWhateverItStillWaitsFor) {
  steps_.config_result = 0;
  steps_.hang_details = true;
  g_bound_end.steps = &steps_;
  FlowSettings settings = Settings();
  settings.life_after_release_ms = 500;
  settings.end_process = &EndAtTheBound;
  CBugReportInfo info(steps_, settings);
  ASSERT_TRUE(info.Init(CommandLine()));
  RunReport(info);
  ASSERT_TRUE(Released());
  EXPECT_EQ(g_bound_end.code, 0);
  const std::vector<std::string> lines = LogLines();
  EXPECT_THAT(lines, Contains("the reporter still runs 500 ms after the release: it ends"));
  EXPECT_THAT(steps_.calls(), Contains("cmd4 [] 10001 silent"));
}

TEST_F(ReportFlow, ABlockThatCannotBeTakenStartsNothing) {
  Block()->Size = app::kCrashBlockFixedSize - 1;
  CBugReportInfo info(steps_, Settings());
  EXPECT_FALSE(info.Init(CommandLine()));
  EXPECT_TRUE(steps_.calls().empty());
  EXPECT_FALSE(Released());
  EXPECT_THAT(LogLines(), Contains(HasSubstr("Read process bug info size failed, CmdLine=")));
}

// A program to restart and a "crashed" process whose real image decides where it may be.
class Restart : public ReportFlow {
 protected:
  void SetUp() override {
    fs::create_directories(temp_.path() / "app");
    fs::create_directories(temp_.path() / "other");
    for (const char* folder : {"app", "other"}) {
      fs::copy_file(PAVOKE_REPORTER_CRASHER, temp_.path() / folder / "crasher.exe");
    }
    // The crashed program, held before it runs any of its code.
    const std::u16string image = WinPath(temp_.path() / "app" / "crasher.exe");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::u16string line = u"\"" + image + u"\"";
    ASSERT_TRUE(CreateProcessW(image.c_str(), line.data(), nullptr, nullptr, FALSE,
                               CREATE_SUSPENDED, nullptr, nullptr, &startup, &crashed_))
        << "CreateProcessW failed: " << GetLastError();
  }
  void TearDown() override {
    TerminateProcess(crashed_.hProcess, 1);
    CloseHandle(crashed_.hProcess);
    CloseHandle(crashed_.hThread);
  }

  // Restarts `program` with a command line that makes it note its start in `marker`.
  bool RestartWith(const std::u16string& program, const fs::path& marker) {
    const std::u16string command = u"\"" + program + u"\" started \"" + WinPath(marker) + u"\"";
    const app::CrashBlockStrings strings{u"PavokeTool", u"Tolmak", program, command, program};
    block_.assign(app::CrashBlockSize(strings), 0);
    app::WriteCrashBlockStrings(Block(), strings);
    Block()->Flags = app::kCompanionCrashFlags;
    CBugReportInfo info(steps_, Settings());
    EXPECT_TRUE(info.Init(CommandLine()));
    // The block came from this process; the image is the held program's.
    HANDLE process = nullptr;
    DuplicateHandle(GetCurrentProcess(), crashed_.hProcess, GetCurrentProcess(), &process, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    BugInfo held;
    held.process = reinterpret_cast<uintptr_t>(process);
    held.process_id = crashed_.dwProcessId;
    info.process.Attach(held);
    const bool started = RestartCrashProcess(info);
    WaitForSingleObject(info.inventory_thread, pavoke::testing::ScaledMs(10000));
    WaitForSingleObject(info.mid_dump_thread, 10000);
    return started;
  }

  TempDir temp_;
  PROCESS_INFORMATION crashed_{};
};

TEST_F(Restart, StartsOnlyAnExistingProgramAtTheCrashedImage) {
  const fs::path marker = temp_.path() / "started.txt";
  const struct {
    fs::path program;
    bool started;
  } cases[] = {
      {temp_.path() / "other" / "crasher.exe", false},
      {temp_.path() / "app" / "missing.exe", false},
      {temp_.path() / "app", false},
      {temp_.path() / "app" / "crasher.exe", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RestartWith(WinPath(c.program), marker), c.started) << c.program;
  }
  // The program restarted ran with the block's command line.
  EXPECT_TRUE(pavoke::testing::WaitFor("the restarted program's mark", std::chrono::seconds(10),
                                       [&] { return fs::exists(marker); }));
  const std::vector<std::string> lines = LogLines();
  EXPECT_THAT(lines, Contains(HasSubstr("restart skipped: \"" +
                                        platform::Utf16ToUtf8(WinPath(temp_.path() / "other")))));
}

}  // namespace
}  // namespace pavoke::reporter
