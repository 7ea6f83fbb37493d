// The dictionary road through the hub window's own start-up under Wine, against hostile
// servers: the business-library stand-in asks the back-end stand-in for the lists, the
// converter-server stand-in reports what is installed and hears DICT_UPDATE, and the
// download-server stand-in serves the dictionaries, or bodies that never end.
#include <gtest/gtest.h>

#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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
  // The tick at which a line holding `needle` is first logged, on the logging thread itself.
  static void MarkOn(const std::string& needle) {
    std::lock_guard<std::mutex> guard(lock_);
    needle_ = needle;
  }
  static uint64_t MarkTick() { return mark_tick_; }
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
    if (mark_tick_ == 0 && !needle_.empty() && lines_.back().find(needle_) != std::string::npos) {
      mark_tick_ = GetTickCount64();
    }
  }
  static inline std::mutex lock_;
  static inline std::string needle_;
  static inline std::atomic<uint64_t> mark_tick_{0};
  static inline std::vector<std::string> lines_;
  kesk::qlog::LogAppenderFunc previous_ = nullptr;
};

// Runs the thread's messages (the hub's) until `done` holds or the scaled time is up. It
// waits for messages as the program's loop does, so a message sent to the hub is taken at once.
::testing::AssertionResult Pump(const char* what, std::chrono::milliseconds quiet,
                                const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + testing::Scaled(quiet);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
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

// A peer on a thread of its own that sends the input method's keyboard report every 20 ms
// and keeps the longest wait for an answer.
class ReportSender {
 public:
  explicit ReportSender(HWND hub) : hub_(hub) {
    sender_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    sorq::commands::PkStatKeyboardActiveReport report;
    report.set_engine_version("e7");
    bytes_ = report.SerializeAsString();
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
  // The longest answer to a send that started at or after the log's mark.
  uint64_t longest_ms() const { return longest_ms_; }
  int sent() const { return sent_; }
  int unanswered() const { return unanswered_; }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<ReportSender*>(self)->Loop();
    return 0;
  }
  void Loop() {
    do {
      COPYDATASTRUCT cds{kCopyDataKeyboardActiveReport, static_cast<DWORD>(bytes_.size()),
                         bytes_.data()};
      DWORD_PTR result = 0;
      const ULONGLONG begin = GetTickCount64();
      const LRESULT answered =
          SendMessageTimeoutW(hub_, WM_COPYDATA, reinterpret_cast<WPARAM>(sender_),
                              reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK, 30000, &result);
      const uint64_t mark = LogLines::MarkTick();
      if (mark != 0 && begin >= mark) {
        longest_ms_ = std::max<uint64_t>(longest_ms_, GetTickCount64() - begin);
      }
      ++sent_;
      if (answered == 0) ++unanswered_;
    } while (WaitForSingleObject(stop_, 20) == WAIT_TIMEOUT);
  }

  HWND hub_;
  HWND sender_ = nullptr;
  std::string bytes_;
  HANDLE stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread_ = nullptr;
  std::atomic<uint64_t> longest_ms_{0};
  std::atomic<int> sent_{0};
  std::atomic<int> unanswered_{0};
};

// 8,000 new dictionaries in one reply, every download failing at once: the hub answers every
// report the input method sends meanwhile, none is lost, and the round still ends.
TEST_F(DictRoad, ALongListLeavesTheHubAnsweringEveryReport) {
  constexpr int kItems = 8000;
  constexpr uint64_t kBudgetMs = 250;
  LogLines log;
  // Timed from the list request on: the converter server's start for the question before it
  // is a wait of its own.
  LogLines::MarkOn("request normal dict list");
  std::vector<Listed> items;
  for (int i = 0; i < kItems; ++i) {
    items.push_back({"road_many_" + std::to_string(i), 1, Url("/missing/" + std::to_string(i))});
  }
  ListReply(items);
  UtilWindow* hub = StartHub();
  ASSERT_NE(hub, nullptr);
  ReportSender sender(hub->GetHWND());
  const auto begin = GetTickCount64();
  ASSERT_TRUE(
      Pump("DICT_UPDATE", std::chrono::seconds(120), [&] { return !DictUpdates().empty(); }));
  const uint64_t round_ms = GetTickCount64() - begin;
  sender.Stop();
  RecordProperty("round_ms", std::to_string(round_ms));
  RecordProperty("reports", std::to_string(sender.sent()));
  RecordProperty("longest_answer_ms", std::to_string(sender.longest_ms()));
  EXPECT_EQ(LogLines::Count("http download start"), static_cast<size_t>(kItems));
  EXPECT_EQ(sender.unanswered(), 0);
  EXPECT_LT(sender.longest_ms(), testing::ScaledMs(kBudgetMs));
  const auto reports = testing::JournalEvents(dir_.path() / "business.txt", "report").size();
  EXPECT_EQ(reports, static_cast<size_t>(sender.sent()));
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
