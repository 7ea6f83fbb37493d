// The dictionary road through the hub window's own start-up under Wine, against hostile
// servers: the business-library stand-in asks the back-end stand-in for the lists, the
// converter-server stand-in reports what is installed and hears DICT_UPDATE, and the
// download-server stand-in serves the dictionaries, or bodies that never end.
#include <absl/strings/escaping.h>
#include <gtest/gtest.h>

#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/DictUpdate/dict_update_mgr.h"
#include "app/base/log_p.h"
#include "app/http_client/curl_http_client.h"
#include "app/http_client/http_client.h"
#include "app/hub/copy_data.h"
#include "app/hub/tests/program_package.h"
#include "app/hub/util_window.h"
#include "app/windows/tests/server_stand_in.h"
#include "generated/settings.h"
#include "ime/base/system_util.h"
#include "log/qlog.h"
#include "platform/utf.h"
#include "platform/win32.h"
#include "testing/cpu_time.h"
#include "testing/backend_win.h"
#include "testing/process_win.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "testing/wine_path_win.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace pavoke::app {
namespace {

namespace fs = std::filesystem;
using sorq::commands::Input;

// Every line the program's logger is handed, from any thread.
class LogLines {
 public:
  LogLines() {
    previous_ = kesk::qlog::logger_set_output(&Capture);
    kesk::qlog::logger_set_level(kesk::qlog::Info);
    detail::LogReadyMarker().store(this);
  }
  ~LogLines() {
    detail::LogReadyMarker().store(nullptr);
    kesk::qlog::logger_set_level(kesk::qlog::None);
    kesk::qlog::logger_set_output(previous_);
  }
  // Whether lines holding `start` and `end` have been logged yet, as the logging thread
  // logs them: the work between them is what the test watches.
  static void MarkOn(const std::string& start, const std::string& end) {
    std::lock_guard<std::mutex> guard(lock_);
    start_ = start;
    end_ = end;
  }
  static bool Started() { return started_; }
  static bool Ended() { return ended_; }
  static size_t Count(const std::string& part) {
    std::lock_guard<std::mutex> guard(lock_);
    size_t count = 0;
    for (const std::string& line : lines_) count += line.find(part) != std::string::npos;
    return count;
  }

 private:
  static void Capture(const kesk::qlog::LogEntryInfo*, const char* text) {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.emplace_back(text ? text : "");
    if (!start_.empty() && lines_.back().find(start_) != std::string::npos) started_ = true;
    if (started_ && !end_.empty() && lines_.back().find(end_) != std::string::npos) ended_ = true;
  }
  static inline std::mutex lock_;
  static inline std::string start_;
  static inline std::string end_;
  static inline std::atomic<bool> started_{false};
  static inline std::atomic<bool> ended_{false};
  static inline std::vector<std::string> lines_;
  kesk::qlog::LogAppenderFunc previous_ = nullptr;
};

// The most CPU time the hub's thread spent on one message (a message sent to it, or one
// posted and dispatched) in Pump: how long it keeps others waiting, whatever the load.
std::atomic<int64_t> g_longest_message_ns{0};

// Runs the thread's messages (the hub's) until `done` holds or the scaled time is up. It
// waits for messages as the program's loop does, so a message sent to the hub is taken at once.
::testing::AssertionResult Pump(const char* what, std::chrono::milliseconds quiet,
                                const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + testing::Scaled(quiet);
  for (;;) {
    MSG msg;
    for (;;) {
      const auto before = testing::ThreadCpuTime();
      // Messages sent from other threads are handled inside PeekMessageW.
      const bool got = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
      if (got) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      const int64_t spent = (testing::ThreadCpuTime() - before).count();
      if (spent > g_longest_message_ns) g_longest_message_ns = spent;
      if (!got) break;
    }
    if (done()) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= end) {
      return ::testing::AssertionFailure()
             << "waited " << testing::Scaled(quiet).count() << " ms for " << what;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// The test's dictionaries in the profile's "Dict" folder, all named "road_...".
void RemoveRoadDicts(const fs::path& dict) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dict, ignored)) {
    if (entry.path().filename().string().rfind("road_", 0) == 0) fs::remove_all(entry, ignored);
  }
}

struct Listed {
  std::string name;
  int32_t version;
  std::string url;
};

class DictRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The converter server with two installed dictionaries, as the hub's client finds it.
    server_ = std::make_unique<windowstest::ServerStandIn>(
        "engine_version=2.4.0\ncell_dict_version=7\ndict=road_a,1,11\ndict=road_x,3,13\n");
    profile_dict_ =
        pavoke::testing::UnixPathOf(platform::Utf8ToUtf16(sorq::SystemUtil::GetProfileFolder())) /
        "Dict";
    ASSERT_FALSE(profile_dict_.empty());
    RemoveRoadDicts(profile_dict_);
    fs::create_directories(www_);
    testing::WriteFile(www_ / "road_d", std::string(1000, 'd'));
    testing::WriteFile(www_ / "road_a", std::string(3000, 'a'));
    fs::create_directories(downloads_);
    const std::string tail =
        (testing::SourceDir() / "stand-ins" / "download_server" / "download_server.py").string() +
        "\" --dir \"" + downloads_.string() + "\" --root \"" + www_.string() + "\" --idle-exit 60";
    port_ = testing::StartPortServer(
        u"\"" + testing::WinPath("/usr/bin/python3") + u"\" \"" + platform::Utf8ToUtf16(tail),
        downloads_);
    ASSERT_NE(port_, 0);
    backend_ = std::make_unique<testing::BackendStandIn>(dir_.path() / "backend");
    ASSERT_TRUE(backend_->started());
    SetEnvironmentVariableW(u"KOVAR_BUSINESS_JOURNAL",
                            testing::WinPath(dir_.path() / "business.txt").c_str());
    SetEnvironmentVariableA("KOVAR_BUSINESS_ENDPOINT", backend_->endpoint().c_str());
    UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    hubtest::InstallProgramPackage();
  }

  void TearDown() override {
    if (UtilWindow* hub = GetUtilWindow()) DestroyWindow(hub->GetHWND());
    fs::remove(downloads_ / "hold");
    testing::StopPortServer(downloads_);
    // Transfers still running end, and take what they wrote with them.
    HttpClient::Shutdown(10000);
    RemoveRoadDicts(profile_dict_);
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // The normal list the back end answers with (the hot list is not found).
  void ListReply(const std::vector<Listed>& items) {
    update::GetImeDictListConfigResp reply;
    for (const Listed& l : items) {
      update::ImeDictItem* item = reply.add_dictitemlist();
      item->set_name(l.name);
      item->set_version(l.version);
      item->set_typeid_(l.version + 100);
      item->mutable_full()->set_cdnurl(l.url);
    }
    reply.set_interval(3600);
    testing::WriteFile(dir_.path() / "backend" / "reply_5.bin", reply.SerializeAsString());
  }

  // The hub as the program makes it; its readiness starts the dictionary updater.
  UtilWindow* StartHub() {
    CreateUtilWindow();
    return GetUtilWindow();
  }

  std::vector<Input> DictUpdates() const { return server_->Requests(Input::DICT_UPDATE); }

  // Sorted: downloads end in any order.
  static std::vector<std::pair<std::string, int32_t>> Names(const Input& in) {
    std::vector<std::pair<std::string, int32_t>> out;
    for (const auto& d : in.dict_list()) out.emplace_back(d.name(), d.version());
    std::sort(out.begin(), out.end());
    return out;
  }

  testing::TempDir dir_;
  std::unique_ptr<windowstest::ServerStandIn> server_;
  fs::path profile_dict_;
  fs::path www_ = dir_.path() / "www";
  fs::path downloads_ = dir_.path() / "downloads";
  int port_ = 0;
  std::unique_ptr<testing::BackendStandIn> backend_;
};

using NameList = std::vector<std::pair<std::string, int32_t>>;

// Bodies that never end, or announce 10 GiB: each stops at the limit (the client's seam sets
// a small one here), leaves no file or folder, and the installed version is announced.
TEST_F(DictRoad, BodiesOverTheLimitStopThereAndTheInstalledVersionIsAnnounced) {
  constexpr uint64_t kLimit = 1 << 20;
  TransferSettings settings;
  settings.max_get_bytes = kLimit;
  SetTransferSettings(settings);
  ListReply({{"road_a", 2, Url("/.huge")},
             {"road_b", 1, Url("/.endless")},
             {"road_c", 1, Url("/.unsized")},
             {"road_d", 1, Url("/road_d")}});
  ASSERT_NE(StartHub(), nullptr);
  ASSERT_TRUE(
      Pump("DICT_UPDATE", std::chrono::seconds(60), [&] { return !DictUpdates().empty(); }));
  const auto updates = DictUpdates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Names(updates[0]), (NameList{{"road_a", 1}, {"road_d", 1}, {"road_x", 3}}));
  for (const char* gone : {"road_a/2", "road_b", "road_c"}) {
    EXPECT_FALSE(fs::exists(profile_dict_ / gone)) << gone;
  }
  EXPECT_EQ(testing::ReadFile(profile_dict_ / "road_d" / "1" / "road_d"), std::string(1000, 'd'));
  // What the server could write before the client went away: the limit and what the sockets
  // hold, never the whole body.
  const auto ended = [&] { return testing::JournalEvents(downloads_ / "journal.txt", "endless"); };
  ASSERT_TRUE(Pump("the endless bodies' end", std::chrono::seconds(20),
                   [&] { return ended().size() == 3; }));
  for (const auto& e : ended()) {
    RecordProperty("sent_" + e.at("path").substr(2), e.at("bytes"));
    EXPECT_LT(std::stoull(e.at("bytes")), kLimit + (16u << 20)) << e.at("path");
  }
}

// Without the seam, the build setting is the dictionaries' limit: a length one byte over it is
// refused before the body (under the client's ceiling of 1 GiB it would be fetched).
TEST_F(DictRoad, TheBuildSettingIsTheDictionariesLimit) {
  LogLines log;
  ListReply({{"road_a", 2, Url("/.sized/" + std::to_string(settings::kDictDownloadMaxBytes + 1))}});
  ASSERT_NE(StartHub(), nullptr);
  ASSERT_TRUE(
      Pump("DICT_UPDATE", std::chrono::seconds(60), [&] { return !DictUpdates().empty(); }));
  EXPECT_EQ(Names(DictUpdates()[0]), (NameList{{"road_a", 1}, {"road_x", 3}}));
  EXPECT_EQ(LogLines::Count("doHttpGet failed, body over its limit"), 1u);
  EXPECT_FALSE(fs::exists(profile_dict_ / "road_a" / "2"));
  const auto ended = [&] { return testing::JournalEvents(downloads_ / "journal.txt", "endless"); };
  ASSERT_TRUE(
      Pump("the body's end", std::chrono::seconds(20), [&] { return ended().size() == 1; }));
  EXPECT_LT(std::stoull(ended()[0].at("bytes")), uint64_t{16} << 20);
}

// A second reply while the first one's download runs (here a manual request, as the debug
// window makes it) takes the download over: DICT_UPDATE announces the new version once.
TEST_F(DictRoad, ASecondReplyDuringTheDownloadAnnouncesTheNewVersion) {
  LogLines log;
  std::ofstream(downloads_ / "hold") << "hold";
  ListReply({{"road_a", 2, Url("/road_a")}});
  ASSERT_NE(StartHub(), nullptr);
  const auto held = [&] {
    return testing::JournalEvents(downloads_ / "journal.txt", "held").size() == 1;
  };
  ASSERT_TRUE(Pump("the download held half-way", std::chrono::seconds(30), held));
  DictUpdateMgr::getInstance()->RequestNormalDictConfig(true);
  ASSERT_TRUE(Pump("the second reply", std::chrono::seconds(30), [&] {
    return LogLines::Count("already downloading, taken over") == 1 || !DictUpdates().empty();
  }));
  fs::remove(downloads_ / "hold");
  ASSERT_TRUE(
      Pump("DICT_UPDATE", std::chrono::seconds(30), [&] { return !DictUpdates().empty(); }));
  // Nothing more is on its way that could send another.
  ASSERT_TRUE(Pump("the download's end", std::chrono::seconds(30),
                   [&] { return LogLines::Count("http download end") == 1; }));
  Pump("the events", std::chrono::milliseconds(0), [] { return true; });
  const auto updates = DictUpdates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Names(updates[0]), (NameList{{"road_a", 2}, {"road_x", 3}}));
  EXPECT_EQ(testing::ReadFile(profile_dict_ / "road_a" / "2" / "road_a"), std::string(3000, 'a'));
}

// A peer on a thread of its own that sends the input method's keyboard report every 20 ms,
// each with its number as the engine version, and counts the reports sent after the logged
// work began and answered before it ended.
class ReportSender {
 public:
  explicit ReportSender(HWND hub) : hub_(hub) {
    sender_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    thread_ = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
  }
  ~ReportSender() {
    Stop();
    DestroyWindow(sender_);
  }
  void Stop() {
    if (thread_ == nullptr) return;
    SetEvent(stop_);
    // The hub's thread answers only while it pumps.
    Pump("the sender's end", std::chrono::seconds(30),
         [&] { return WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0; });
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  int sent() const { return sent_; }
  int unanswered() const { return unanswered_; }
  int answered_during_the_work() const { return answered_during_; }
  // The longest wait for an answer: the machine's load as much as the hub, only printed.
  uint64_t longest_wait_ms() const { return longest_wait_ms_; }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<ReportSender*>(self)->Loop();
    return 0;
  }
  void Loop() {
    do {
      sorq::commands::PkStatKeyboardActiveReport report;
      report.set_engine_version("e" + std::to_string(sent_));
      std::string bytes = report.SerializeAsString();
      COPYDATASTRUCT cds{kCopyDataKeyboardActiveReport, static_cast<DWORD>(bytes.size()),
                         bytes.data()};
      DWORD_PTR result = 0;
      const bool began_during = LogLines::Started() && !LogLines::Ended();
      const ULONGLONG begin = GetTickCount64();
      // 30 s only stops a hub that never answers.
      const LRESULT answered =
          SendMessageTimeoutW(hub_, WM_COPYDATA, reinterpret_cast<WPARAM>(sender_),
                              reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK, 30000, &result);
      if (answered != 0 && began_during && !LogLines::Ended()) ++answered_during_;
      longest_wait_ms_ = std::max<uint64_t>(longest_wait_ms_, GetTickCount64() - begin);
      ++sent_;
      if (answered == 0) ++unanswered_;
    } while (WaitForSingleObject(stop_, 20) == WAIT_TIMEOUT);
  }

  HWND hub_;
  HWND sender_ = nullptr;
  HANDLE stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread_ = nullptr;
  std::atomic<int> sent_{0};
  std::atomic<int> unanswered_{0};
  std::atomic<int> answered_during_{0};
  std::atomic<uint64_t> longest_wait_ms_{0};
};

// The engine versions of the keyboard reports the business library was handed, in order.
std::vector<std::string> ReportedEngineVersions(const fs::path& journal) {
  std::vector<std::string> versions;
  for (const testing::JournalEntry& entry : testing::JournalEvents(journal, "report")) {
    const std::string text = entry.at("text");
    const size_t comma = text.find(", ");
    std::string bytes;
    sorq::commands::PkStatKeyboardActiveReport report;
    if (comma == std::string::npos || !absl::Base64Unescape(text.substr(comma + 2), &bytes) ||
        !report.ParseFromString(bytes)) {
      versions.push_back("(unreadable: " + text + ")");
      continue;
    }
    versions.push_back(report.engine_version());
  }
  return versions;
}

// 8,000 new dictionaries in one reply, every download failing at once: the hub answers the
// reports the input method sends while it works through the list, before the work is done, in
// order and none lost, and no message holds its thread for more than a budget of its CPU.
TEST_F(DictRoad, ALongListLeavesTheHubAnsweringEveryReport) {
  constexpr int kItems = 8000;
  // Of the hub thread's own CPU time, which a loaded machine does not stretch.
  constexpr auto kBudget = std::chrono::milliseconds(250);
  LogLines log;
  // From the list request (the converter server's start for the question before it is a wait
  // of its own) to the announcement that ends the round.
  LogLines::MarkOn("request normal dict list", "DICT_UPDATE ");
  std::vector<Listed> items;
  for (int i = 0; i < kItems; ++i) {
    items.push_back({"road_many_" + std::to_string(i), 1, Url("/missing/" + std::to_string(i))});
  }
  ListReply(items);
  UtilWindow* hub = StartHub();
  ASSERT_NE(hub, nullptr);
  ReportSender sender(hub->GetHWND());
  g_longest_message_ns = 0;
  const auto begin = GetTickCount64();
  ASSERT_TRUE(
      Pump("DICT_UPDATE", std::chrono::seconds(120), [&] { return !DictUpdates().empty(); }));
  const uint64_t round_ms = GetTickCount64() - begin;
  const auto longest = std::chrono::nanoseconds(g_longest_message_ns.load());
  sender.Stop();
  const long long longest_us =
      std::chrono::duration_cast<std::chrono::microseconds>(longest).count();
  RecordProperty("round_ms", std::to_string(round_ms));
  RecordProperty("reports", std::to_string(sender.sent()));
  RecordProperty("answered_during_the_work", std::to_string(sender.answered_during_the_work()));
  RecordProperty("longest_message_cpu_us", std::to_string(longest_us));
  RecordProperty("longest_wait_ms", std::to_string(sender.longest_wait_ms()));
  std::printf(
      "%d reports, %d answered during the %llu ms of work, the longest wait %llu ms; longest "
      "message %lld us of CPU\n",
      sender.sent(), sender.answered_during_the_work(), static_cast<unsigned long long>(round_ms),
      static_cast<unsigned long long>(sender.longest_wait_ms()), longest_us);
  EXPECT_EQ(LogLines::Count("http download start"), static_cast<size_t>(kItems));
  EXPECT_EQ(sender.unanswered(), 0);
  // A hub that took the list in one go would answer none of them before its end.
  EXPECT_GE(sender.answered_during_the_work(), 3);
  EXPECT_LT(longest, kBudget);
  std::vector<std::string> expected;
  for (int i = 0; i < sender.sent(); ++i) expected.push_back("e" + std::to_string(i));
  EXPECT_EQ(ReportedEngineVersions(dir_.path() / "business.txt"), expected);
  EXPECT_EQ(Names(DictUpdates()[0]), (NameList{{"road_a", 1}, {"road_x", 3}}));
  // No folder of the failed downloads stays.
  EXPECT_FALSE(fs::exists(profile_dict_ / "road_many_0"));
  EXPECT_FALSE(fs::exists(profile_dict_ / ("road_many_" + std::to_string(kItems - 1))));
}

// A reply over the largest item count is refused before its items are read, as one that does
// not parse: nothing is downloaded, and the hub answers meanwhile.
TEST_F(DictRoad, AReplyOverTheItemLimitIsRefusedWhole) {
  LogLines log;
  std::vector<Listed> items;
  for (uint32_t i = 0; i <= settings::kDictListMaxItems; ++i) {
    items.push_back({"road_over_" + std::to_string(i), 1, Url("/missing/" + std::to_string(i))});
  }
  ListReply(items);
  UtilWindow* hub = StartHub();
  ASSERT_NE(hub, nullptr);
  ReportSender sender(hub->GetHWND());
  ASSERT_TRUE(Pump("the refusal", std::chrono::seconds(60), [&] {
    return LogLines::Count("more than " + std::to_string(settings::kDictListMaxItems) + " items") ==
               1 &&
           LogLines::Count("normal dict list: 0 items") == 1;
  }));
  sender.Stop();
  EXPECT_EQ(sender.unanswered(), 0);
  EXPECT_EQ(LogLines::Count("http download start"), 0u);
  EXPECT_TRUE(DictUpdates().empty());
}

}  // namespace
}  // namespace pavoke::app
