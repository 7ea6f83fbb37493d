#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/business/business_api.h"
#include "app/business/business_setup.h"
#include "platform/win32.h"
#include "testing/backend_win.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"

namespace pavoke::app {
namespace {

using testing::JournalEvents;

// Collects one task reply. The event is manual-reset, so it stays signalled once set. The object
// must outlive the callback, which is why each test waits on it before leaving scope.
struct Reply {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<uint64_t> context{0};
  std::string bytes;
  DWORD thread = 0;
};
// Has to point at a live Reply before a task is started, since OnReply writes through it without a
// check.
Reply* g_reply = nullptr;
HANDLE g_ready = nullptr;
// Starts at -1 so that a result of 0 can only come from a callback.
std::atomic<int32_t> g_ready_result{-1};
std::atomic<DWORD> g_ready_thread{0};
std::atomic<int> g_log_lines{0};
// Threads the stand-in called back on.
std::mutex g_threads_lock;
std::vector<DWORD> g_callback_threads;

// Callbacks record their thread before they signal, so the id is in the list by the time the
// waiting test goes on to TearDown.
void NoteCallbackThread() {
  std::lock_guard<std::mutex> lock(g_threads_lock);
  g_callback_threads.push_back(GetCurrentThreadId());
}

// SetEvent comes last: the test wakes on it and reads the result and thread id at once.
void PV_BUSINESS_CALL OnReady(void*, int32_t result) {
  g_ready_result = result;
  g_ready_thread = GetCurrentThreadId();
  NoteCallbackThread();
  SetEvent(g_ready);
}

void PV_BUSINESS_CALL OnLog(void*, const char*) { ++g_log_lines; }

// The bytes are copied because the reply is read after the callback has returned. A null or empty
// reply leaves the string empty, and the event is set in either case.
void PV_BUSINESS_CALL OnReply(uint64_t context, int32_t, int32_t, const char* data,
                              int32_t length) {
  g_reply->context = context;
  if (data != nullptr && length > 0) g_reply->bytes.assign(data, static_cast<size_t>(length));
  g_reply->thread = GetCurrentThreadId();
  NoteCallbackThread();
  SetEvent(g_reply->done);
}

class BusinessStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal_ = dir_.path() / "business.txt";
    // The variable must be set before the first library call of the test, so that its events go to
    // this test's journal.
    SetEnvironmentVariableW(u"KOVAR_BUSINESS_JOURNAL", testing::WinPath(journal_).c_str());
    g_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  // The stand-in's threads end right after their callback; a process that exits while one
  // of them is still ending can crash inside Wine's teardown, so the test waits for them.
  void TearDown() override {
    std::lock_guard<std::mutex> lock(g_threads_lock);
    for (DWORD id : g_callback_threads) {
      // A thread that is already gone may no longer open by its id; there is then nothing to wait
      // for. The wait is capped at five seconds per thread.
      if (HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id)) {
        WaitForSingleObject(thread, 5000);
        CloseHandle(thread);
      }
    }
    g_callback_threads.clear();
  }
  testing::TempDir dir_;
  std::filesystem::path journal_;
};

TEST_F(BusinessStandInTest, ReadsTheRecordsBackAndReportsReadyFromItsOwnThread) {
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_READY_RESULT", u"0");
  const BusinessSetup setup("Z:\\work\\business\\", true, 1234567890123ull, "1.0.3.17", OnLog);
  business_initialize(setup.config(), nullptr, OnReady, nullptr);
  ASSERT_EQ(WaitForSingleObject(g_ready, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(g_ready_result, 0);
  // Readiness must come from a thread other than the caller's.
  EXPECT_NE(g_ready_thread, GetCurrentThreadId());
  EXPECT_EQ(g_log_lines, 1);  // the stand-in logs through the callback it was given

  const auto init = JournalEvents(journal_, "initialize");
  ASSERT_EQ(init.size(), 1u);
  const testing::JournalEntry& e = init[0];
  EXPECT_EQ(e.at("kind"), "2");
  EXPECT_EQ(e.at("log"), "set");
  EXPECT_EQ(e.at("work_folder"), "Z:\\work\\business\\");
  EXPECT_EQ(e.at("debug_net"), "1");
  EXPECT_EQ(e.at("uin"), "1234567890123");
  EXPECT_EQ(e.at("level"), "2");
  EXPECT_EQ(e.at("app.kind"), "6");
  EXPECT_EQ(e.at("app.version"), "1.0.3.17");
  EXPECT_EQ(e.at("app.device"), "my pc");
  EXPECT_EQ(e.at("app.extra"), "");
  // Both reserved arguments of business_initialize were passed as null.
  EXPECT_EQ(e.at("reserved"), "null,null");
  EXPECT_EQ(JournalEvents(journal_, "ready").size(), 1u);
}

TEST_F(BusinessStandInTest, ReadinessFailureAndAccountNumber) {
  // A non-zero result has to reach the callback unchanged, here 7.
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_READY_RESULT", u"7");
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_UIN", u"4242");
  EXPECT_EQ(business_get_uin(), 4242u);
  const BusinessSetup setup("", false, 4242, "", nullptr);
  business_initialize(setup.config(), nullptr, OnReady, nullptr);
  ASSERT_EQ(WaitForSingleObject(g_ready, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(g_ready_result, 7);
  EXPECT_EQ(JournalEvents(journal_, "get_uin").at(0).at("uin"), "4242");
  EXPECT_EQ(JournalEvents(journal_, "initialize").at(0).at("log"), "null");
}

TEST_F(BusinessStandInTest, TaskGoesToTheBackEndAndRepliesWithTheContext) {
  // The literal is split because a hex escape takes in every hex digit that follows, and "abc"
  // would be swallowed by \x03. The explicit length gives the five bytes 0a 03 61 62 63.
  const std::string canned(
      "\x0a\x03"
      "abc",
      5);
  // The number in the file name is the sub-command it answers, here kBusinessSubFeatures, 13.
  testing::WriteFile(dir_.path() / "backend" / "reply_13.bin", canned);
  testing::BackendStandIn backend(dir_.path() / "backend");
  ASSERT_TRUE(backend.started());
  const std::string endpoint = backend.endpoint();
  SetEnvironmentVariableA("KOVAR_BUSINESS_ENDPOINT", endpoint.c_str());

  Reply reply;
  g_reply = &reply;
  // Four bytes including a zero at the end: the journal's "08021000" shows that the length counts,
  // not a terminator.
  const char request[] = {0x08, 0x02, 0x10, 0x00};
  business_net_start_task(kBusinessNetCommand, kBusinessSubFeatures, request, sizeof(request), 77,
                          OnReply);
  ASSERT_EQ(WaitForSingleObject(reply.done, 15000), WAIT_OBJECT_0);
  EXPECT_EQ(reply.context, 77u);
  EXPECT_EQ(reply.bytes, canned);
  EXPECT_NE(reply.thread, GetCurrentThreadId());

  const auto tasks = JournalEvents(journal_, "task");
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].at("command"), "4814");
  EXPECT_EQ(tasks[0].at("sub"), "13");
  EXPECT_EQ(tasks[0].at("bytes"), "08021000");
  const auto served = testing::ReadJournal(backend.journal());
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].at("sub"), "13");
  EXPECT_EQ(served[0].at("context"), "77");
  EXPECT_EQ(served[0].at("bytes"), "08021000");

  // No canned reply for this sub-command: the callback still comes once, without bytes.
  Reply empty;
  // Redirected only after the first reply has arrived, so that reply cannot land in the second
  // object.
  g_reply = &empty;
  business_net_start_task(kBusinessNetCommand, kBusinessSubDictList, request, 0, 5, OnReply);
  ASSERT_EQ(WaitForSingleObject(empty.done, 15000), WAIT_OBJECT_0);
  EXPECT_EQ(empty.context, 5u);
  EXPECT_TRUE(empty.bytes.empty());
  // Index 1 is the second reply of this test; the first belongs to the canned answer.
  EXPECT_EQ(JournalEvents(journal_, "reply").at(1).at("status"), "404");
}

TEST_F(BusinessStandInTest, ReportsAreJournaled) {
  // The two report functions differ in the journal by their mode, and the text goes through
  // unchanged, trailing comma and space included.
  business_report_single("pk_stat_candidate_click_report", "pk_stat_candidate_click_report, ");
  business_report_instantly("n", "n, YWJj");
  const auto reports = JournalEvents(journal_, "report");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].at("mode"), "single");
  EXPECT_EQ(reports[0].at("text"), "pk_stat_candidate_click_report, ");
  EXPECT_EQ(reports[1].at("mode"), "instantly");
  EXPECT_EQ(reports[1].at("text"), "n, YWJj");
}

}  // namespace
}  // namespace pavoke::app
