// The upload against the report-server stand-in: every message decoded and checked there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "reporter/upload/internet_deadline_win.h"
#include "reporter/upload/report_uploader_win.h"
#include "testing/cpu_time.h"
#include "testing/stand_in_journal.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

using pavoke::testing::JournalEvents;

// stand-ins/report_server/report_server.py in a folder of the test's own.
class ReportServer {
 public:
  // Starts the server process with its folder and case file on the command line. A port of 0 means
  // it did not come up, so tests that talk to it assert on port() first.
  explicit ReportServer(const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    const auto script =
        pavoke::testing::SourceDir() / "stand-ins" / "report_server" / "report_server.py";
    // The text begins without a quote because the command below supplies the one before the
    // script's path; the first quote in here closes that path.
    const std::string tail = script.string() + "\" --dir \"" + folder_.string() + "\" --cases \"" +
                             cases().string() + "\" --idle-exit 60";
    // Each byte of the tail becomes one UTF-16 unit, which is right for ASCII only, so the source
    // folder and the temporary folder need ASCII paths.
    std::u16string command = u"\"" + pavoke::testing::WinPath("/usr/bin/python3") + u"\" \"" +
                             std::u16string(tail.begin(), tail.end());
    port_ = pavoke::testing::StartPortServer(command, folder_);
  }
  // Shutdown is asked for by a file named "stop" in the server's folder. The temporary stream is
  // closed at the end of the statement, so the file is complete by then; the destructor does not
  // wait for the process.
  ~ReportServer() { std::ofstream(folder_ / "stop") << "stop"; }

  std::filesystem::path cases() const { return folder_ / "cases.json"; }
  std::filesystem::path journal() const { return folder_ / "journal.txt"; }
  // Address and port together. The port makes it particular to this server, which CacheHolds
  // relies on when it searches cached URLs for it.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  // Rewrites the case file named on the command line, so a test can change the reply between two
  // requests without restarting the server.
  void SetCase(const std::string& json) { pavoke::testing::WriteFile(cases(), json); }

 private:
  std::filesystem::path folder_;
  int port_ = 0;
};

// The same report for every test apart from the account, which decides whether CMD5 is sent. The
// start of crash_info is also the text the first test searches the log for, so the two must change
// together.
ReportFields Fields(uint32_t account) {
  ReportFields f;
  f.account_number = account;
  f.app_name = u"PavokeUpdate";
  f.version_major = 4;
  f.silent = true;
  f.crash_info = "Q1JBU0g%3D";
  f.error_offset = "4660";
  f.first_module = u"PavokeUpdate.exe";
  f.machine_id = 42;
  return f;
}

// Holds what an uploader reports back through its callbacks. The order of members matters: server
// is built from dir's path, and being destroyed before dir it can still write its stop file there.
struct Harness {
  pavoke::testing::TempDir dir;
  ReportServer server{dir.path() / "server"};
  std::vector<std::string> lines;
  std::string config;
  // -1 stands for "no configuration received". SendCMD4 then skips its request, so tests that send
  // CMD4 without a CMD3 before it set this to 0 by hand.
  int result = -1;
  int fdump_calls = 0;

  // The callbacks capture this harness by pointer, so it must stay in place and outlive every
  // uploader made from the context. The default account, 1234, is one for which CMD5 is not sent;
  // tests that need CMD5 pass 1237.
  UploadContext Context(uint32_t account = 1234) {
    UploadContext c;
    // The account is captured by value because the parameter is gone by the time the uploader asks
    // for the fields.
    c.fields = [account] { return Fields(account); };
    c.server_url = "http://" + server.host() + "/cgi-bin/bugreport";
    c.report_server = server.host();
    c.apply_config = [this](const std::string& text, int r) {
      config = text;
      result = r;
      return true;
    };
    c.config_result = [this] { return result; };
    // Only counts the calls. The tests use the count to tell an answer that was accepted from one
    // that was empty or failed.
    c.set_full_dump_flag = [this] {
      ++fdump_calls;
      return false;
    };
    c.log = [this](const std::string& line) { lines.push_back(line); };
    return c;
  }
  // Every line gets a line break in front, so a failed expectation prints the log below its own
  // message. It also serves searches for part of a line, which Logged cannot do.
  std::string Joined() const {
    std::string all;
    for (const auto& l : lines) all += "\n" + l;
    return all;
  }
  // Compares whole lines, so the expected text must match the uploader's message to the last
  // character.
  bool Logged(const std::string& line) const {
    for (const auto& l : lines) {
      if (l == line) return true;
    }
    return false;
  }
};

TEST(ReportUploader, Cmd3ReachesTheServerAndTheAcknowledgementSetsTheConfiguration) {
  Harness h;
  ASSERT_NE(h.server.port(), 0);
  h.server.SetCase(
      R"({"cmd3": {"reply": "ack", "nRet": 0, "config": "<Config><FDUMP/></Config>"}})");
  // Held by a shared_ptr because StartCMD3Thread takes one: the thread shares ownership of the
  // uploader while it runs.
  auto shared = std::make_shared<ReportUploader>(h.Context());
  ReportUploader& uploader = *shared;
  EXPECT_EQ(uploader.acknowledged(), 0u);
  HANDLE thread = ReportUploader::StartCMD3Thread(shared);
  ASSERT_NE(thread, nullptr);
  // The callbacks write config, result and lines from the other thread without a lock. Waiting for
  // its end is what makes reading them below well defined.
  ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(uploader.acknowledged(), 1u);
  EXPECT_EQ(h.config, "<Config><FDUMP/></Config>");
  EXPECT_EQ(h.result, 0);
  EXPECT_EQ(h.fdump_calls, 1);
  const auto cmd3 = JournalEvents(h.server.journal(), "cmd3");
  ASSERT_EQ(cmd3.size(), 1u);
  EXPECT_EQ(cmd3[0].at("key"), "1");
  EXPECT_EQ(cmd3[0].at("Contact"), "a999;20");
  // The names are in byte order and compared as one string, so a missing field fails the test just
  // as an additional one does.
  EXPECT_EQ(cmd3[0].at("keys"),
            "AppName,AppVer,Cmd,Contact,CrashInfo,ErrAdd,Ext1,Ext2,LCID,MID,ModBaseAddr,"
            "ModuleName,OSBuildNo,OSID,OSMajVer,OSMinVer,ToolVer,UIN,UserAction,Version");
  EXPECT_TRUE(JournalEvents(h.server.journal(), "reject").empty());
  EXPECT_TRUE(h.Logged("发送CMD3成功"));
  // The crash information goes to the server but must not appear in the log.
  for (const auto& line : h.lines) EXPECT_EQ(line.find("Q1JBU0g"), std::string::npos) << line;
}

TEST(ReportUploader, UnreadableOrEmptyAcknowledgements) {
  Harness h;
  ASSERT_NE(h.server.port(), 0);
  h.server.SetCase(R"({"cmd3": {"reply": "raw", "raw": "key=1&data=x&more=2"}})");
  ReportUploader garbled(h.Context());
  EXPECT_EQ(garbled.SendCMD3(1), 1u);  // a non-empty answer counts even unparsed
  // apply_config did not run, so the result is still -1. That is what makes the SendCMD4 below
  // skip its request.
  EXPECT_EQ(h.result, -1);
  EXPECT_EQ(h.fdump_calls, 1);
  EXPECT_TRUE(h.Logged("解析CMD3 ACK的key&data失败"));
  // No configuration: no details follow.
  DetailInput input;
  input.description = u"desc";
  // A skipped CMD4 counts as success: true here does not mean that something was sent, which is
  // why the journal is checked as well.
  EXPECT_TRUE(garbled.SendCMD4(input));
  EXPECT_TRUE(h.Logged("CMD3出错，无需发送CMD4"));
  EXPECT_TRUE(JournalEvents(h.server.journal(), "cmd4").empty());

  h.server.SetCase(R"({"cmd3": {"reply": "empty"}})");
  ReportUploader empty(h.Context());
  EXPECT_EQ(empty.SendCMD3(1), 0u);
  // The count is carried over from the garbled reply above, so 1 means that the empty reply added
  // no call.
  EXPECT_EQ(h.fdump_calls, 1);
  EXPECT_TRUE(h.Logged("从服务器读取CMD3 ACK失败 - Data is empty."));
}

TEST(ReportUploader, Cmd4CarriesTheDetailPackage) {
  Harness h;
  ASSERT_NE(h.server.port(), 0);
  // Takes the place of a CMD3 that succeeded; with the initial -1 the details would not be sent.
  h.result = 0;
  ReportUploader uploader(h.Context());
  const std::string package = pavoke::testing::ReadFile(pavoke::testing::SourceDir() / "reporter" /
                                                        "upload" / "tests" / "detail_package.zip");
  DetailInput input;
  input.description = u"描述";
  input.account = u"someone";
  input.detail = true;
  input.crash_text = u"crash text";
  // Captures the local package by reference, so the callback may only be used while this test's
  // variables exist.
  input.package = [&](bool) { return package; };
  EXPECT_TRUE(uploader.SendCMD4(input));
  const auto cmd4 = JournalEvents(h.server.journal(), "cmd4");
  ASSERT_EQ(cmd4.size(), 1u);
  // Compared with CMD3, Contact, Ext1 and Ext2 are gone, and Account, UserDescription, detail1 and
  // detail2 are added: 20 - 3 + 4 = 21 names. The lower-case ones come last because the order is
  // by byte.
  EXPECT_EQ(cmd4[0].at("keys"),
            "Account,AppName,AppVer,Cmd,CrashInfo,ErrAdd,LCID,MID,ModBaseAddr,ModuleName,"
            "OSBuildNo,OSID,OSMajVer,OSMinVer,ToolVer,UIN,UserAction,UserDescription,Version,"
            "detail1,detail2");
  EXPECT_EQ(cmd4[0].at("UserDescription"), "描述");
  EXPECT_EQ(cmd4[0].at("detail1"), "crash text");
  EXPECT_EQ(cmd4[0].at("testzip"), "ok");
  EXPECT_EQ(cmd4[0].at("zip_entries"), "PavokeUpdate_mini.dmp,PavokeUpdate.txt,FMD5.txt");
  // The server's saved copy must equal the package byte for byte, which shows that zero bytes and
  // line ends in it survive the upload.
  EXPECT_EQ(pavoke::testing::ReadFile(h.dir.path() / "server" / "detail2-1.zip"), package);
  for (const auto& line : h.lines) EXPECT_EQ(line.find("someone"), std::string::npos) << line;

  // Nothing of value: no request.
  DetailInput nothing;
  // An account name alone does not count as worth sending, so the journal still holds the single
  // CMD4 from above.
  nothing.account = u"1234";
  EXPECT_TRUE(uploader.SendCMD4(nothing));
  EXPECT_TRUE(h.Logged("无有价值信息，无需发送CMD4"));
  EXPECT_EQ(JournalEvents(h.server.journal(), "cmd4").size(), 1u);
}

TEST(ReportUploader, Cmd5OnlyForOneAccountInTen) {
  Harness h;
  ASSERT_NE(h.server.port(), 0);
  // Only the first of the five slots holds an action. The slots with 0xFFFFFFFF produce no field,
  // so UserAction1 is the only action among the keys expected below.
  const uint32_t actions[5] = {1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  ReportUploader other(h.Context(1234));
  // Returns true although nothing is sent for this account; only the empty journal tells the skip
  // from a sent request.
  EXPECT_TRUE(other.SendCMD5(actions));
  EXPECT_TRUE(JournalEvents(h.server.journal(), "cmd5").empty());
  ReportUploader sampled(h.Context(1237));
  EXPECT_TRUE(sampled.SendCMD5(actions));
  const auto cmd5 = JournalEvents(h.server.journal(), "cmd5");
  ASSERT_EQ(cmd5.size(), 1u);
  // CMD5 goes to a path of its own, although the context's server_url names /cgi-bin/bugreport.
  EXPECT_EQ(cmd5[0].at("path"), "/cgi-bin/bugrptex");
  EXPECT_EQ(cmd5[0].at("keys"), "AppName,AppVer,Cmd,MID,ToolVer,UIN,UserAction1,Version");
  EXPECT_EQ(cmd5[0].at("UserAction1"), "1");
}

// Whether the user's internet cache holds anything fetched from `host`.
bool CacheHolds(const std::string& host) {
  // Cache entries vary in length, and their strings lie in the same buffer behind the structure,
  // so it is made far larger than the structure itself (1 << 16 = 65536 bytes).
  std::vector<char> buffer(1 << 16);
  DWORD size = static_cast<DWORD>(buffer.size());
  auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
  HANDLE find = FindFirstUrlCacheEntryA(nullptr, entry, &size);
  // An empty cache also gives a null handle, and then nothing from the host can be in it.
  if (find == nullptr) return false;
  bool found = false;
  do {
    if (entry->lpszSourceUrlName != nullptr &&
        std::string(entry->lpszSourceUrlName).find(host) != std::string::npos) {
      found = true;
    }
    // The calls overwrite size with the length of the entry they return. Without this reset, an
    // entry longer than the one before it would not fit the size claimed.
    size = static_cast<DWORD>(buffer.size());
  } while (!found && FindNextUrlCacheEntryA(find, entry, &size));
  FindCloseUrlCache(find);
  return found;
}

TEST(ReportUploader, AServerThatNeverAnswersOrAnswersWithoutEndIsLeftInTime) {
  Harness h;
  ASSERT_NE(h.server.port(), 0);
  UploadContext context = h.Context();
  // Short enough for the silent cases to end quickly; the context is shared by all the uploaders
  // of this test.
  context.timeout_ms = 2000;
  struct Case {
    const char* json;
    const char* logged;
  } cases[] = {
      {R"({"cmd3": {"reply": "silent"}})", "发送CMD3失败"},
      {R"({"cmd3": {"reply": "huge"}})", "从服务器读取CMD3 ACK失败 - reply over 1048576 bytes."},
  };
  for (const Case& c : cases) {
    h.server.SetCase(c.json);
    ReportUploader uploader(context);
    // A server that never answers ends the request only by its time-outs (the test's own limit
    // stops one that hangs); the line says which of them ended it.
    EXPECT_EQ(uploader.SendCMD3(1), 0u) << c.json;
    EXPECT_TRUE(h.Logged(c.logged)) << c.json << h.Joined();
    // Neither a missing answer nor an oversized one may lead to the full-dump call, unlike the
    // unparsable but complete answer in the earlier test.
    EXPECT_EQ(h.fdump_calls, 0);
  }
  // The details to a server that takes them and never answers.
  h.server.SetCase(R"({"cmd4": {"reply": "silent"}})");
  h.result = 0;
  ReportUploader uploader(context);
  DetailInput input;
  input.description = u"desc";
  // False here because a request was made and failed; a CMD4 that is skipped returns true.
  EXPECT_FALSE(uploader.SendCMD4(input));
  EXPECT_TRUE(h.Logged("发送CMD4失败"));
  EXPECT_FALSE(CacheHolds(h.server.host()));
}

TEST(ReportUploader, EachRequestEndsWithinItsDeadlineHoweverSlowlyTheServerAnswers) {
  Harness h;
  ASSERT_NE(h.server.port(), 0);
  h.result = 0;
  UploadContext context = h.Context(1237);  // a sampled account: CMD5 is sent too
  // No single operation waits long enough for WinInet's own time-outs: only the deadline ends
  // a header sent one byte every half second.
  context.timeout_ms = 30000;
  context.deadline_ms = 3000;
  DetailInput input;
  input.description = u"desc";
  const uint32_t actions[5] = {1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  struct Case {
    // The three commands take different arguments and return different types, so each case wraps
    // its call into one that gives true for success.
    const char* json;
    std::function<bool(ReportUploader&)> send;
    const char* logged;
  } cases[] = {
      {R"({"cmd3": {"reply": "trickle", "interval": 0.5}})",
       [](ReportUploader& u) { return u.SendCMD3(1) != 0; }, "发送CMD3失败"},
      {R"({"cmd4": {"reply": "trickle", "interval": 0.5}})",
       [&](ReportUploader& u) { return u.SendCMD4(input); }, "发送CMD4失败"},
      {R"({"cmd5": {"reply": "trickle", "interval": 0.5}})",
       [&](ReportUploader& u) { return u.SendCMD5(actions); }, "发送CMD5失败"},
  };
  for (const Case& c : cases) {
    h.server.SetCase(c.json);
    // Each case must find its own deadline line; one left from the case before would satisfy the
    // search below.
    h.lines.clear();
    const ULONGLONG start = GetTickCount64();
    {
      // The inner block destroys the uploader before the clock is read, so the time spent closing
      // its handles is measured too.
      ReportUploader uploader(context);
      EXPECT_FALSE(c.send(uploader)) << c.json;
    }
    const ULONGLONG took = GetTickCount64() - start;
    std::printf("%s: %llu ms\n", c.json, static_cast<unsigned long long>(took));
    // Not before the deadline, and ended by it (its line); how much later is the load.
    EXPECT_GE(took, context.deadline_ms) << c.json;
    EXPECT_TRUE(h.Logged(c.logged)) << c.json << h.Joined();
    EXPECT_NE(h.Joined().find(" not done within 3000 ms: given up"), std::string::npos) << c.json;
  }
}

TEST(ReportUploader, ARequestLeftWithItsReplyUnreadIsNeverDrained) {
  // 4 GiB kept alive with its length (HTTP/1.1), as fast as it is read, to CMD3 (cut at its
  // limit) and to CMD4 (whose reply is not wanted): a request closed before its reply's end
  // would have WinInet read the rest on this thread (measured: 2.7 s for 1 GiB); the uploader,
  // and closing it, take a few tens of milliseconds of its CPU.
  Harness h;
  ASSERT_NE(h.server.port(), 0);
  h.result = 0;
  UploadContext context = h.Context();
  context.deadline_ms = 10000;
  DetailInput input;
  input.description = u"desc";
  // 4294967296 bytes are 4 GiB, one more than a 32-bit length can hold.
  for (const char* json : {R"({"cmd3": {"reply": "huge", "size": 4294967296}})",
                           R"({"cmd4": {"reply": "huge", "size": 4294967296}})"}) {
    h.server.SetCase(json);
    const ULONGLONG start = GetTickCount64();
    // Measures the CPU time of this thread, not elapsed time, so waiting on a busy machine does
    // not count against the uploader.
    const auto start_cpu = pavoke::testing::ThreadCpuTime();
    {
      ReportUploader uploader(context);
      if (std::string(json).find("cmd3") != std::string::npos) {
        EXPECT_EQ(uploader.SendCMD3(1), 0u);
        EXPECT_TRUE(h.Logged("从服务器读取CMD3 ACK失败 - reply over 1048576 bytes."));
      } else {
        // CMD4 succeeds although the reply is left unread, because its body is not needed; CMD3
        // needs the body and therefore fails at its size limit.
        EXPECT_TRUE(uploader.SendCMD4(input));
      }
    }
    const auto cpu = std::chrono::duration_cast<std::chrono::milliseconds>(
        pavoke::testing::ThreadCpuTime() - start_cpu);
    const ULONGLONG took = GetTickCount64() - start;
    std::printf("%s: %llu ms, %lld ms of CPU\n", json, static_cast<unsigned long long>(took),
                static_cast<long long>(cpu.count()));
    // At the measured 2.7 s for 1 GiB, reading all 4 GiB would take about 10.8 s, so the 2 s bound
    // tells draining from closing with a wide margin on both sides.
    EXPECT_LT(cpu, std::chrono::milliseconds(2000)) << json;
  }
}

TEST(ReportUploader, AHeaderFloodIsGivenUpBeforeTheReporterGrowsPastTheLimit) {
  Harness h;
  ASSERT_NE(h.server.port(), 0);
  h.result = 0;
  UploadContext context = h.Context(1237);
  // Long enough that the memory limit is reached first; the log line checked at the end confirms
  // which of the two ended the request.
  context.deadline_ms = 60000;
  DetailInput input;
  input.description = u"desc";
  const uint32_t actions[5] = {1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  const struct {
    const char* json;
    std::function<bool(ReportUploader&)> send;
  } cases[] = {
      {R"({"cmd3": {"reply": "flood"}})", [](ReportUploader& u) { return u.SendCMD3(1) != 0; }},
      {R"({"cmd4": {"reply": "flood"}})", [&](ReportUploader& u) { return u.SendCMD4(input); }},
      {R"({"cmd5": {"reply": "flood"}})", [&](ReportUploader& u) { return u.SendCMD5(actions); }},
  };
  for (const auto& c : cases) {
    h.server.SetCase(c.json);
    h.lines.clear();
    PROCESS_MEMORY_COUNTERS before{};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before));
    const ULONGLONG start = GetTickCount64();
    {
      ReportUploader uploader(context);
      EXPECT_FALSE(c.send(uploader)) << c.json;
    }
    const ULONGLONG took = GetTickCount64() - start;
    PROCESS_MEMORY_COUNTERS after{};
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after));
    // The peak covers the whole life of the process, so it cannot be below the usage read before,
    // and the difference cannot wrap. Memory used by earlier cases or tests can only make the
    // figure larger.
    const uint64_t grown = after.PeakPagefileUsage - before.PagefileUsage;
    std::printf("%s: %llu ms, peak %llu bytes over the start\n", c.json,
                static_cast<unsigned long long>(took), static_cast<unsigned long long>(grown));
    // The limit, with room for what one look at the growth lets through.
    EXPECT_LT(grown, kReplyHeaderMemoryLimit + (32u << 20)) << c.json;
    // Given up by the memory's limit (its line), not by the deadline.
    EXPECT_NE(h.Joined().find("the reply's header grew the reporter past 67108864 bytes"),
              std::string::npos)
        << c.json << h.Joined();
  }
}

TEST(ReportUploader, OnlyTheServersOwnOkIsAnAnswer) {
  // Redirects are not followed (a redirect to a listening server would be journalled there),
  // and a sound acknowledgement under another status is no answer.
  Harness h;
  // Lives inside the harness's folder and is declared after the harness, so it writes its stop
  // file before that folder is removed.
  ReportServer elsewhere(h.dir.path() / "elsewhere");
  ASSERT_NE(h.server.port(), 0);
  ASSERT_NE(elsewhere.port(), 0);
  // The second server would give a sound acknowledgement, so a redirect that was followed would
  // show both in the count and in its journal.
  elsewhere.SetCase(R"({"cmd3": {"reply": "ack", "nRet": 0}})");
  const std::string location = "http://" + elsewhere.host() + "/cgi-bin/bugreport";
  for (int status : {301, 302, 303, 307, 308, 500, 201}) {
    // Integer division keeps the first digit: 307 / 100 is 3, a redirect, while 500 and 201 give 5
    // and 2 and use the "status" reply.
    const bool redirect = status / 100 == 3;
    h.server.SetCase(std::string(R"({"cmd3": {"reply": ")") + (redirect ? "redirect" : "status") +
                     R"(", "status": )" + std::to_string(status) + R"(, "location": ")" + location +
                     R"("}})");
    h.lines.clear();
    ReportUploader uploader(h.Context());
    EXPECT_EQ(uploader.SendCMD3(1), 0u) << status;
    EXPECT_EQ(uploader.acknowledged(), 0u) << status;
    // 201 is refused like the errors, although it is a success code.
    EXPECT_TRUE(h.Logged("从服务器读取CMD3 ACK失败 - HTTP status " + std::to_string(status) + "."))
        << status << h.Joined();
  }
  EXPECT_TRUE(JournalEvents(elsewhere.journal(), "cmd3").empty());
  // One request for each of the seven statuses: all of them reached the server, and none was
  // repeated.
  EXPECT_EQ(JournalEvents(h.server.journal(), "cmd3").size(), 7u);
}

TEST(ReportUploader, TheSummarysThreadKeepsTheUploaderUntilItEnds) {
  Harness h;
  ASSERT_NE(h.server.port(), 0);
  h.server.SetCase(R"({"cmd3": {"reply": "trickle", "interval": 0.5}})");
  UploadContext context = h.Context();
  context.deadline_ms = 2000;
  auto uploader = std::make_shared<ReportUploader>(context);
  // Observes the uploader without owning it, so the checks below see only the references held by
  // others.
  const std::weak_ptr<ReportUploader> watch = uploader;
  HANDLE thread = ReportUploader::StartCMD3Thread(uploader);
  ASSERT_NE(thread, nullptr);
  // The reporter lets its own go while the summary still runs.
  uploader.reset();
  // The slow reply keeps the thread busy until the 2000 ms deadline, so it is the thread's own
  // reference that keeps the uploader alive here.
  EXPECT_FALSE(watch.expired());
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  // The thread must have released its reference before it ended; otherwise the uploader would
  // still exist after the wait.
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(h.Logged("发送CMD3失败")) << h.Joined();
}

TEST(ReportUploader, AcknowledgementsAreNotCached) {
  Harness h;
  ASSERT_NE(h.server.port(), 0);
  h.server.SetCase(R"({"cmd3": {"reply": "ack", "nRet": 0, "config": "<C/>"}})");
  ReportUploader uploader(h.Context());
  EXPECT_EQ(uploader.SendCMD3(1), 1u);
  EXPECT_EQ(h.config, "<C/>");
  // The acknowledgement was read in full just before, so this checks a complete reply, where the
  // earlier cache check follows failed requests.
  EXPECT_FALSE(CacheHolds(h.server.host()));
}

TEST(ReportUploader, RefusedAddressesAndNoServer) {
  Harness h;
  UploadContext context = h.Context();
  // The scheme in capitals is enough for the address to be refused: opening the connection fails,
  // and both that and the failed choice of server are logged.
  context.server_url = "HTTP://127.0.0.1/cgi-bin/bugreport";
  ReportUploader upper(context);
  EXPECT_EQ(upper.SendCMD3(1), 0u);
  EXPECT_TRUE(h.Logged("打开BR服务器连接(url=HTTP://127.0.0.1/cgi-bin/bugreport)失败"));
  EXPECT_TRUE(h.Logged("在发送CMD3的时候选择BR服务器失败"));

  // A port nobody listens on: the send fails.
  context = h.Context();
  context.server_url = "http://127.0.0.1:1/cgi-bin/bugreport";
  ReportUploader nobody(context);
  EXPECT_EQ(nobody.SendCMD3(1), 0u);
  EXPECT_TRUE(h.Logged("发送CMD3失败"));
}

}  // namespace
}  // namespace pavoke::reporter
