// The about and update window beside the real hub window, with the text-service stand-in
// installed, the installer stand-in (stand-ins/pavoke_setup) served by the download server
// stand-in, and clicks given as real input (SendInput through Wine to the X server): the offer,
// the download with its progress, the digest check, the silent start, the installer's reports,
// the failures, the heights, and the quit 2 s after closing.
// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

// Before the Windows headers too, whose A/W macros clash with its names.
#include <absl/strings/escaping.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/DictUpdate/file_md5.h"
#include "app/event/event_center.h"
#include "app/http_client/http_client.h"
#include "generated/settings.h"
#include "app/hub/util_window.h"
#include "app/resource.h"
#include "app/update/update_check.h"
#include "app/windows/about_window.h"
#include "app/windows/download_progress.h"
#include "app/windows/open_url.h"
#include "app/windows/tests/companion_window.h"
#include "app/windows/tests/hub_reports.h"
#include "app/windows/tests/window_picture.h"
#include "app/windows/tests/x_keyboard.h"
#include "ime/base/product_paths.h"
#include "ime/base/wide_string.h"
#include "platform/utf.h"
#include "testing/mouse_input_win.h"
#include "testing/process_win.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/scroll_bar.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/button.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/label/label.h"
#include "ui/controls/text_view/text_view.h"

namespace pavoke::app {
namespace {

namespace pb = sorq::commands;
using std::chrono::seconds;

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

struct Offer {
  std::string url;
  std::string md5;
  std::string desc = "修复了若干问题\n提升了输入速度";
  bool need_reboot = false;
};

// Records the events the window posts through the hub, with their arrival times.
class EventLog : public EventHandler {
 public:
  explicit EventLog(std::vector<int32_t> ids) {
    for (int32_t id : ids) EventCenter::getInstance()->regEventProc(registrations_, id, this);
  }
  ~EventLog() override { EventHandler::unregEvents(registrations_); }
  void eventProc(int32_t id, int64_t flag, EventParam* param) override {
    auto* progress = dynamic_cast<ProgressResponse*>(param);
    events.push_back({id, flag, progress ? progress->percent : -1, GetTickCount64()});
  }
  struct Event {
    int32_t id;
    int64_t flag;
    int32_t percent;
    ULONGLONG tick;
  };
  std::vector<Event> events;

 private:
  EventRegList registrations_;
};

// A left-button drag given to the X server through its XTest extension, as a hand on the
// mouse gives it: Wine may hand a caption drag to the X side, where input injected into Wine
// alone never arrives. False when the display or the extension cannot be had.
bool XTestDrag(POINT from, POINT to) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  if (x11 == nullptr || xtst == nullptr) return false;
  auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
  auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
  auto motion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(
      dlsym(xtst, "XTestFakeMotionEvent"));
  auto button = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
      dlsym(xtst, "XTestFakeButtonEvent"));
  if (!open || !flush || !close || !motion || !button) return false;
  void* display = open(nullptr);
  if (display == nullptr) return false;
  // Queued whole at the server: a move loop that starts on the press finds the rest there.
  motion(display, -1, from.x, from.y, 0);
  button(display, 1, 1, 50);
  for (int step = 1; step <= 4; ++step) {
    motion(display, -1, from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4,
           30);
  }
  button(display, 1, 0, 50);
  flush(display);
  close(display);
  return true;
}

// The engine pumped until the about window is gone.
bool WaitClosed() {
  return testing::WaitFor("the window closed", seconds(5), [] {
    windowstest::PumpEngine();
    return GetAboutWindow() == nullptr;
  });
}

// The engine pumped until event 6 has come.
bool WaitQuit(const EventLog& quit) {
  return testing::WaitFor("event 6", seconds(10), [&] {
    windowstest::PumpEngine();
    return !quit.events.empty();
  });
}

class AboutWindowTest : public ::testing::Test {
 protected:
  explicit AboutWindowTest(int dpi = 96) : engine_(dpi) {}
  void SetUp() override {
    ASSERT_TRUE(engine_.HasPackages());
    // No converter server: one left registered by another run would be started.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, u"Software\\Veltrix\\Pavoke", u"InstallPath");
    EventCenter::getInstance()->init();
    ASSERT_TRUE(hub_.Started());
    // The text service of version 1.2.0.0, where the product looks for it.
    tip_ = ime::GetTipDllPath();
    ASSERT_FALSE(tip_.empty());
    ASSERT_TRUE(CopyFileW(testing::WinPath(PAVOKE_TIP_DLL_FILE).c_str(), tip_.c_str(), FALSE));

    std::filesystem::create_directories(www_);
    std::filesystem::copy_file(PAVOKE_SETUP_FILE, www_ / "PavokeSetup.exe");
    ASSERT_TRUE(FileMd5Hex(testing::WinPath(www_ / "PavokeSetup.exe"), &md5_));
    // Served with its digest, but no program: the shell cannot start it.
    testing::WriteFile(www_ / "Broken.exe", std::string(4096, 'x'));
    ASSERT_TRUE(FileMd5Hex(testing::WinPath(www_ / "Broken.exe"), &broken_md5_));
    const std::string tail =
        (testing::SourceDir() / "stand-ins" / "download_server" / "download_server.py").string() +
        "\" --dir \"" + server_dir_.string() + "\" --root \"" + www_.string() + "\" --idle-exit 60";
    std::filesystem::create_directories(server_dir_);
    port_ = testing::StartPortServer(
        u"\"" + testing::WinPath("/usr/bin/python3") + u"\" \"" + platform::Utf8ToUtf16(tail),
        server_dir_);
    ASSERT_NE(port_, 0);
    SetEnvironmentVariableW(u"PAVOKE_SETUP_JOURNAL", testing::WinPath(setup_journal_).c_str());
    Installer("1690");
    ime::WideString setup;
    setup.GetSetupPath().RemoveFile();
  }
  void TearDown() override {
    std::ofstream(server_dir_ / "stop") << "stop";
    std::filesystem::remove(server_dir_ / "hold");
    if (AboutWindow* about = GetAboutWindow()) DestroyWindow(about->GetHWND());
    windowstest::PumpEngine();
    KillHungInstallers();
    // The clicks leave the pointer over where the window was.
    pavoke::testing::RestPointer();
    DeleteFileW(tip_.c_str());
#if PAVOKE_TEST_HOOKS
    SetRebootForTest(nullptr);
    SetSetupDeadlineForTest(std::chrono::milliseconds(0));
#endif
    SetEnvironmentVariableW(u"PAVOKE_SETUP_GO", nullptr);
  }

  std::string Url(const std::string& file) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + file;
  }
  static void Installer(const char* outcome) {
    SetEnvironmentVariableA("PAVOKE_SETUP_EXIT", outcome);
  }
  // The offer reaches the hub as the back end's reply does (event 4).
  void Offered(const Offer& offer) {
    const std::string inner =
        "{\"version_new\":{\"version_desc\":\"Pavoke \",\"version_joint\":\"9.1.0.2\","
        "\"FileVersionMSHigh\":9,\"FileVersionMSLow\":1,\"FileVersionLSHigh\":0,"
        "\"FileVersionLSLow\":2},\"update_desc\":" +
        JsonString(offer.desc) + ",\"md5\":" + JsonString(offer.md5) +
        ",\"url\":" + JsonString(offer.url) +
        ",\"need_reboot\":" + (offer.need_reboot ? "true" : "false") + "}";
    QueryUpdateInfoResp reply;
    reply.rsp.set_features("{\"win_config\":" + JsonString(inner) + "}");
    GetUtilWindow()->eventProc(kEventUpdateInfo, 1, &reply);
    ASSERT_TRUE(GetUtilWindow()->updateAvailable());
  }
  Offer GoodOffer() const { return Offer{Url("PavokeSetup.exe"), md5_}; }

  // Built hidden as at start-up, then shown at a place of its own, topmost for the clicks.
  AboutWindow& Show() {
    CreateAboutWindow();
    ShowAboutWindow();
    AboutWindow* about = GetAboutWindow();
    EXPECT_NE(about, nullptr);
    SetWindowPos(about->GetHWND(), HWND_TOPMOST, 740, 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    windowstest::PumpEngine();
    return *about;
  }
  template <typename T = UiLib::CControlUI>
  static T* Find(AboutWindow& about, const char16_t* name) {
    return dynamic_cast<T*>(about.GetPaintManager().FindControl(name));
  }
  static std::string Text(AboutWindow& about, const char16_t* name) {
    return Find(about, name)->GetText().ToUtf8();
  }
  // The button closes the window; event 6 (flag 1) follows 2000 ms after the close, which
  // came after the click (the tick counts in whole ms).
  static void ClickClosesThenQuits(AboutWindow& about, const char16_t* button,
                                   const EventLog& quit) {
    const ULONGLONG clicked = GetTickCount64();
    Click(about, button);
    ASSERT_TRUE(WaitClosed());
    ASSERT_TRUE(WaitQuit(quit));
    EXPECT_EQ(quit.events[0].flag, 1);
    // Not before its 2000 ms; how much later is the machine's load, and only printed.
    EXPECT_GE(quit.events[0].tick - clicked, 1999u);
    std::printf("event 6 %llu ms after the click\n",
                static_cast<unsigned long long>(quit.events[0].tick - clicked));
  }
  // The close button closes the window, and no event 6 follows.
  static void ClickClosesWithoutQuit(AboutWindow& about, const EventLog& quit) {
    Click(about, u"close_btn");
    ASSERT_TRUE(WaitClosed());
    EXPECT_FALSE(testing::WaitFor("no event 6", std::chrono::milliseconds(2600), [&] {
      windowstest::PumpEngine();
      return !quit.events.empty();
    }));
  }
  // A left click on the control, given as real input at its centre on the screen.
  static void Click(AboutWindow& about, const char16_t* name) {
    windowstest::PumpEngine();
    UiLib::CControlUI* control = Find(about, name);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->IsVisible());
    const RECT r = control->GetPos();
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(about.GetHWND(), &at);
    SetCursorPos(at.x, at.y);
    windowstest::PumpEngine();
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
  }
  static bool WaitState(AboutWindow& about, AboutState state, seconds within = seconds(20)) {
    return testing::WaitFor(AboutStateName(state), within, [&] {
      windowstest::PumpEngine();
      return about.state() == state;
    });
  }
  // The installer stand-in's runs: command line, outcome, process id.
  std::vector<std::vector<std::string>> SetupRuns() const {
    std::vector<std::vector<std::string>> runs;
    std::ifstream in(setup_journal_);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> fields;
      std::stringstream split(line);
      for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
      // Its closing line ("exit", code) belongs to the run before it.
      if (!fields.empty() && fields[0] != "exit") runs.push_back(fields);
    }
    return runs;
  }
  // The exit codes the installer stand-in's runs wrote, in order.
  std::vector<std::string> SetupExits() const {
    std::vector<std::string> codes;
    std::ifstream in(setup_journal_);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("exit\t", 0) == 0) codes.push_back(line.substr(5));
    }
    return codes;
  }
  // Ends the installer stand-in's runs that were asked to hang.
  void KillHungInstallers() const {
    for (const auto& run : SetupRuns()) {
      if (run.size() != 3 || run[1] != "hang") continue;
      if (HANDLE installer = OpenProcess(PROCESS_TERMINATE, FALSE, std::stoul(run[2]))) {
        TerminateProcess(installer, 9);
        CloseHandle(installer);
      }
    }
  }
  bool ServerJournalHas(const std::string& event) const {
    std::ifstream in(server_dir_ / "journal.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(event + "\t", 0) == 0) return true;
    }
    return false;
  }
  static int WindowHeight(AboutWindow& about) {
    RECT r{};
    GetWindowRect(about.GetHWND(), &r);
    return r.bottom - r.top;
  }
  bool Reported(int scene, int action) const {
    for (const auto& r : hub_.Reports()) {
      if (r == std::make_pair(scene, action)) return true;
    }
    return false;
  }

  // Offers descriptions of three, four and six lines and checks the frame of each, with a
  // picture as about_window_<lines><suffix>.
  void CheckDescriptions(const std::string& suffix) {
    struct Case {
      const char* name;
      std::string desc;
      int lines;
    };
    const Case cases[] = {
        {"three_lines", "第一行\n第二行\n第三行", 3},
        {"four_lines", "一\n二\n三\n四", 4},
        {"six_lines", "一\n二\n三\n四\n五\n六", 6},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Offer offer = GoodOffer();
      offer.desc = c.desc;
      Offered(offer);
      AboutWindow& about = Show();
      auto* text = Find<UiLib::CTextViewUI>(about, u"update_log_label");
      ASSERT_NE(text->paragraph_, nullptr);
      ASSERT_EQ(text->paragraph_->lineCount(), static_cast<size_t>(c.lines));
      const float pitch = text->paragraph_->getHeight() / static_cast<float>(c.lines);
      const testing::PixelView pixels = windowstest::PaintedPixels(about);
      ASSERT_NE(pixels.pixels, nullptr);

      auto* frame = Find<UiLib::CContainerUI>(about, u"update_log_wrappper");
      const RECT box = frame->GetPos();
      const int shown = std::min(c.lines, 4);
      EXPECT_NEAR(box.bottom - box.top, pitch * static_cast<float>(shown), 0.5f);
      // The card holds the title and the frame, and nothing below them.
      const RECT card = frame->GetParent()->GetPos();
      EXPECT_EQ(card.bottom - box.bottom, UiLib::CDPI::GetInstance()->ScaleY(12));
      // No ink of a next line in the frame's last two rows.
      RECT last_rows = box;
      last_rows.top = box.bottom - 2;
      if (frame->GetVerticalScrollBar() != nullptr) last_rows.right -= 12;
      EXPECT_GE(windowstest::DarkestIn(pixels, last_rows), 0xF0);

      ASSERT_TRUE(windowstest::Picture(about, std::string("about_window_") + c.name + suffix));
      UiLib::CScrollBarBase* bar = frame->GetVerticalScrollBar();
      if (c.lines > 4) {
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->IsVisible());
        EXPECT_NEAR(bar->GetScrollRange(), pitch * static_cast<float>(c.lines - 4), 1.0f);
        EXPECT_EQ(frame->GetHorizontalScrollBar(), nullptr);
        // The thumb is drawn with the pointer elsewhere.
        EXPECT_LT(windowstest::DarkestIn(pixels, bar->GetPos()), 0xE8);
        // It is as long as the share of the text the frame shows (the long bars' minimum gives
        // way to the short track), and the real wheel over the text moves it to the track's
        // end.
        auto* concrete = dynamic_cast<UiLib::CScrollBarUI*>(bar);
        ASSERT_NE(concrete, nullptr);
        const RECT track = bar->GetPos();
        const int length = track.bottom - track.top;
        const RECT top = concrete->GetThumbRect();
        const int thumb = top.bottom - top.top;
        EXPECT_LE(thumb, length * length / (length + bar->GetScrollRange()) + 1)
            << thumb << " of " << length;
        EXPECT_EQ(top.top, track.top);
        POINT over{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        ClientToScreen(about.GetHWND(), &over);
        ASSERT_TRUE(testing::MoveOver(about.GetHWND(), over, [] { windowstest::PumpEngine(); }));
        for (int notch = 0; notch < 8 && bar->GetScrollPos() < bar->GetScrollRange(); ++notch) {
          testing::SendWheel(-1);
          testing::WaitFor("the text scrolled", seconds(2), [&] {
            windowstest::PumpEngine();
            return concrete->GetThumbRect().top != top.top ||
                   bar->GetScrollPos() == bar->GetScrollRange();
          });
        }
        EXPECT_EQ(bar->GetScrollPos(), bar->GetScrollRange());
        const RECT end = concrete->GetThumbRect();
        EXPECT_EQ(end.bottom, track.bottom);
        EXPECT_EQ(end.top - top.top, length - thumb);
        testing::RestPointer();
        ASSERT_TRUE(
            windowstest::Picture(about, std::string("about_window_") + c.name + "_end" + suffix));
      } else {
        EXPECT_TRUE(bar == nullptr || !bar->IsVisible());
      }
      DestroyWindow(about.GetHWND());
      windowstest::PumpEngine();
    }
  }

  // Installs the offer (with a reboot or not) and closes the window each way a user closes a
  // window from the keyboard or the shell: each closes it, and event 6 follows.
  void ClosesEveryWayAfterTheInstallation(bool need_reboot) {
    windowstest::XKeyboard x;
    ASSERT_TRUE(x.Usable());
    // The program's accelerator table, as start-up gives it to the hub window.
    GetUtilWindow()->setAccelerators(
        LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS)));
    ASSERT_NE(GetUtilWindow()->accelerators(), nullptr);
    const struct {
      const char* what;
      std::function<void(HWND)> close;
    } ways[] = {
        {"Escape", [&](HWND) { x.Key(0xFF1B); }},
        {"Alt+F4", [&](HWND) { x.Chord(0xFFE9, 0xFFC1); }},
        {"Ctrl+W", [&](HWND) { x.Chord(0xFFE3, 0x77); }},
        {"the shell's close", [](HWND hwnd) { PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    const AboutState installed = need_reboot ? AboutState::kRebootNeeded : AboutState::kInstalled;
    for (const auto& way : ways) {
      SCOPED_TRACE(way.what);
      Offer offer = GoodOffer();
      offer.need_reboot = need_reboot;
      Offered(offer);
      EventLog quit({kEventQuit});
      AboutWindow& about = Show();
      Click(about, u"update_btn");
      ASSERT_TRUE(WaitState(about, installed));
      HWND hwnd = about.GetHWND();
      ASSERT_TRUE(testing::WaitFor("the window with the X input focus", seconds(5), [&] {
        windowstest::PumpEngine();
        return x.Focus() == windowstest::XKeyboard::WindowOf(hwnd);
      }));
      way.close(hwnd);
      ASSERT_TRUE(WaitClosed());
      ASSERT_TRUE(WaitQuit(quit));
      EXPECT_EQ(quit.events.size(), 1u);
      EXPECT_EQ(quit.events[0].flag, 1);
    }
  }

  windowstest::CompanionEngine engine_;
  windowstest::HubReports hub_;
  testing::TempDir dir_;
  std::filesystem::path www_ = dir_.path() / "www";
  std::filesystem::path server_dir_ = dir_.path() / "server";
  std::filesystem::path setup_journal_ = dir_.path() / "setup.txt";
  std::u16string tip_;
  std::string md5_;
  std::string broken_md5_;
  int port_ = 0;
};

// The same at 144 DPI, for the pictures at that scale.
class AboutWindowTest144 : public AboutWindowTest {
 protected:
  AboutWindowTest144() : AboutWindowTest(144) {}
};

TEST_F(AboutWindowTest, WithoutAnOfferShowsTheInstalledVersionOnly) {
  AboutWindow& about = Show();
  EXPECT_EQ(about.state(), AboutState::kNoOffer);
  EXPECT_EQ(Text(about, u"version_desc_label"), "Beta 1.2.0.0");
  EXPECT_FALSE(Find(about, u"update_btn_layout")->IsVisible());
  EXPECT_FALSE(Find(about, u"update_log_layout")->IsVisible());
  EXPECT_EQ(WindowHeight(about), 430);
  ASSERT_TRUE(windowstest::Picture(about, "about_window_no_offer"));
  EXPECT_TRUE(Reported(pb::pk_pc_app_scene_about, pb::pk_pc_app_action_exposure_update));
}

TEST_F(AboutWindowTest, DownloadsChecksAndStartsTheInstallerSilentlyAndQuitsTwoSecondsAfterClose) {
  Offered(GoodOffer());
  EventLog quit({kEventQuit});
  AboutWindow& about = Show();
  EXPECT_EQ(about.state(), AboutState::kOffered);
  EXPECT_EQ(Text(about, u"version_desc_label"), "Beta 1.2.0.0");
  EXPECT_EQ(Text(about, u"update_btn"), "更新到最新版本 9.1.0.2");
  EXPECT_EQ(Find<UiLib::CTextViewUI>(about, u"update_log_label")->GetText().ToUtf8(),
            "修复了若干问题\n提升了输入速度");
  ASSERT_TRUE(windowstest::Picture(about, "about_window_offered"));

  Click(about, u"update_btn");
  ASSERT_TRUE(WaitState(about, AboutState::kInstalled));
  // The file in place is the offer's, and it was started once with the silent switch.
  std::string digest;
  ime::WideString setup;
  ASSERT_TRUE(FileMd5Hex(setup.GetSetupPath().ToStdWString(), &digest));
  EXPECT_EQ(digest, md5_);
  const auto runs = SetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs[0][0].find("PavokeSetup.exe"), std::string::npos) << runs[0][0];
  EXPECT_EQ(runs[0][0].substr(runs[0][0].size() - 9), " /Silence") << runs[0][0];

  EXPECT_EQ(Text(about, u"rest_progress_label"), "当前已是最新版本");
  EXPECT_FALSE(Find(about, u"updated_progress_layout")->IsVisible());
  EXPECT_EQ(Text(about, u"version_desc_label"), "Pavoke 9.1.0.2");
  EXPECT_TRUE(Find(about, u"close_btn")->IsEnabled());
  EXPECT_FALSE(GetUtilWindow()->updateAvailable());
  ASSERT_TRUE(windowstest::Picture(about, "about_window_installed"));
  for (auto report :
       {std::pair{pb::pk_pc_app_scene_about, pb::pk_pc_app_action_click_update},
        std::pair{pb::pk_pc_app_scene_update_progress, pb::pk_pc_app_action_exposure},
        std::pair{pb::pk_pc_app_scene_update_success, pb::pk_pc_app_action_exposure}}) {
    EXPECT_TRUE(Reported(report.first, report.second)) << report.first << "," << report.second;
  }

  // The close button ends the program 2 s later.
  ASSERT_NO_FATAL_FAILURE(ClickClosesThenQuits(about, u"close_btn", quit));
  EXPECT_EQ(quit.events.size(), 1u);
}

TEST_F(AboutWindowTest, TheInstalledWindowClosesFromTheKeyboardAndTheShellAndQuits) {
  ClosesEveryWayAfterTheInstallation(false);
}

TEST_F(AboutWindowTest, TheRebootPromptClosesFromTheKeyboardAndTheShellAndQuits) {
  ClosesEveryWayAfterTheInstallation(true);
}

// The update button hides while the download runs and hands the keyboard on; after a failed
// download the retry button has it again, and Space from the keyboard retries.
TEST_F(AboutWindowTest, AfterAFailedDownloadTheRetryButtonHasTheKeyboard) {
  windowstest::XKeyboard x;
  ASSERT_TRUE(x.Usable());
  Offer offer = GoodOffer();
  offer.md5 = std::string(32, '0');
  Offered(offer);
  AboutWindow& about = Show();
  UiLib::CPaintManagerUI& pm = about.GetPaintManager();
  UiLib::CControlUI* update = Find(about, u"update_btn");
  ASSERT_TRUE(testing::WaitFor("the keyboard on the update button", seconds(5), [&] {
    windowstest::PumpEngine();
    return pm.GetFocus() == update &&
           x.Focus() == windowstest::XKeyboard::WindowOf(about.GetHWND());
  }));
  x.Key(0x20);
  ASSERT_TRUE(WaitState(about, AboutState::kDownloadFailed));
  EXPECT_EQ(pm.GetFocus(), update)
      << (pm.GetFocus() != nullptr ? pm.GetFocus()->GetName().ToUtf8() : "no control");
  EXPECT_FALSE(Reported(pb::pk_pc_app_scene_update_failed, pb::pk_pc_app_action_click_update));
  x.Key(0x20);
  ASSERT_TRUE(testing::WaitFor("the retry's report", seconds(10), [&] {
    windowstest::PumpEngine();
    return Reported(pb::pk_pc_app_scene_update_failed, pb::pk_pc_app_action_click_update);
  }));
  ASSERT_TRUE(WaitState(about, AboutState::kDownloadFailed));
  EXPECT_EQ(pm.GetFocus(), update);
}

TEST_F(AboutWindowTest, AnInstallationThatNeedsARebootOffersBothButtons) {
  Offer offer = GoodOffer();
  offer.need_reboot = true;
  Offered(offer);
  int reboots = 0;
#if PAVOKE_TEST_HOOKS
  SetRebootForTest([&] {
    ++reboots;
    return true;
  });
#endif
  AboutWindow& about = Show();
  Click(about, u"update_btn");
  ASSERT_TRUE(WaitState(about, AboutState::kRebootNeeded));
  EXPECT_TRUE(Find(about, u"reboot_layout")->IsVisible());
  EXPECT_TRUE(Find(about, u"reboot_now_btn")->IsVisible());
  EXPECT_TRUE(Find(about, u"reboot_later_btn")->IsVisible());
  EXPECT_FALSE(Find(about, u"progress_layout")->IsVisible());
  EXPECT_EQ(Text(about, u"version_desc_label"), "Pavoke 9.1.0.2");
  ASSERT_TRUE(windowstest::Picture(about, "about_window_reboot_needed"));
#if PAVOKE_TEST_HOOKS
  // The shutdown privilege is asked for for real; only the reboot itself is replaced.
  Click(about, u"reboot_now_btn");
  ASSERT_TRUE(testing::WaitFor("the reboot and the close", seconds(5), [&] {
    windowstest::PumpEngine();
    return GetAboutWindow() == nullptr;
  }));
  EXPECT_EQ(reboots, 1);
#endif
}

TEST_F(AboutWindowTest, TheLaterButtonAlsoQuitsTwoSecondsLater) {
  Offer offer = GoodOffer();
  offer.need_reboot = true;
  Offered(offer);
  EventLog quit({kEventQuit});
  AboutWindow& about = Show();
  Click(about, u"update_btn");
  ASSERT_TRUE(WaitState(about, AboutState::kRebootNeeded));
  ASSERT_NO_FATAL_FAILURE(ClickClosesThenQuits(about, u"reboot_later_btn", quit));
}

TEST_F(AboutWindowTest, AWrongDigestFailsStartsNothingAndTheRetryReportsTheFailedScene) {
  Offer offer = GoodOffer();
  offer.md5 = std::string(32, '0');
  Offered(offer);
  AboutWindow& about = Show();
  Click(about, u"update_btn");
  ASSERT_TRUE(WaitState(about, AboutState::kDownloadFailed));
  EXPECT_TRUE(SetupRuns().empty());
  EXPECT_EQ(Text(about, u"update_btn"), "更新未成功 · 请重试");
  EXPECT_TRUE(Find(about, u"update_btn_layout")->IsVisible());
  EXPECT_FALSE(Find(about, u"progress_layout")->IsVisible());
  EXPECT_TRUE(Find(about, u"close_btn")->IsEnabled());
  EXPECT_FALSE(about.updating());
  ASSERT_TRUE(windowstest::Picture(about, "about_window_download_failed"));
  EXPECT_TRUE(Reported(pb::pk_pc_app_scene_update_failed, pb::pk_pc_app_action_exposure));
  EXPECT_FALSE(Reported(pb::pk_pc_app_scene_update_failed, pb::pk_pc_app_action_click_update));

  Click(about, u"update_btn");
  ASSERT_TRUE(testing::WaitFor("the retry's report", seconds(10), [&] {
    windowstest::PumpEngine();
    return Reported(pb::pk_pc_app_scene_update_failed, pb::pk_pc_app_action_click_update);
  }));
  ASSERT_TRUE(WaitState(about, AboutState::kDownloadFailed));
  // Closing a failed window does not end the program.
  EventLog quit({kEventQuit});
  ASSERT_NO_FATAL_FAILURE(ClickClosesWithoutQuit(about, quit));
}

// Each way an update can fail after the click ends in the failed state, closable.
TEST_F(AboutWindowTest, EveryFailureAfterTheClickLeavesTheWindowClosable) {
#if PAVOKE_TEST_HOOKS
  SetSetupDeadlineForTest(std::chrono::milliseconds(testing::ScaledMs(1500)));
#else
  GTEST_SKIP() << "the installer's deadline is shortened through a test hook";
#endif
  struct Case {
    const char* what;
    std::string url;
    std::string md5;
    const char* outcome;
    size_t runs;
  };
  const Case cases[] = {
      {"a download the client refuses (no address)", "", md5_, "1690", 0},
      {"a download the server does not have", Url("Missing.exe"), md5_, "1690", 0},
      {"an installer that cannot be started", Url("Broken.exe"), broken_md5_, "1690", 0},
      {"an installer that reports failure (1691)", Url("PavokeSetup.exe"), md5_, "1691", 1},
      {"an installer that ends and reports nothing until the deadline", Url("PavokeSetup.exe"),
       md5_, "0", 1},
      // One byte over the installer's own limit, refused before the body.
      {"a download over the installer's limit",
       Url(".sized/" + std::to_string(settings::kSetupDownloadMaxBytes + 1)), md5_, "1690", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(setup_journal_);
    Installer(c.outcome);
    Offered(Offer{c.url, c.md5});
    AboutWindow& about = Show();
    ASSERT_EQ(about.state(), AboutState::kOffered);
    Click(about, u"update_btn");
    ASSERT_TRUE(WaitState(about, AboutState::kDownloadFailed));
    EXPECT_EQ(SetupRuns().size(), c.runs);
    EXPECT_TRUE(Find(about, u"close_btn")->IsEnabled());
    EXPECT_FALSE(about.updating());
    EXPECT_EQ(Text(about, u"update_btn"), "更新未成功 · 请重试");
    // Escape closes it again.
    SendMessageW(about.GetHWND(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitClosed());
  }
  // The body over the limit was refused on its length: of it, only what the sockets took.
  const auto sent = [&] { return testing::JournalEvents(server_dir_ / "journal.txt", "endless"); };
  ASSERT_TRUE(
      testing::WaitFor("the refused body's end", seconds(20), [&] { return sent().size() == 1; }));
  EXPECT_LT(std::stoull(sent()[0].at("bytes")), uint64_t{16} << 20);
}

// The server holds the transfer after half the file: the window still answers and moves, its
// close stays disabled, and the progress goes on when the server does.
TEST_F(AboutWindowTest, TheDownloadRunsOffTheUiThreadAndTheProgressReachesEightyPercent) {
  Installer("hang");
  Offered(GoodOffer());
  EventLog progress({kEventDownloadProgress});
  AboutWindow& about = Show();
  std::ofstream(server_dir_ / "hold") << "hold";
  Click(about, u"update_btn");
  ASSERT_TRUE(testing::WaitFor("the held transfer's progress", seconds(20), [&] {
    windowstest::PumpEngine();
    return ServerJournalHas("held") && !progress.events.empty() &&
           Text(about, u"rest_progress_label").find("%") != std::string::npos;
  }));
  windowstest::PumpEngine();
  const std::string held_text = Text(about, u"rest_progress_label");
  EXPECT_EQ(about.state(), AboutState::kDownloading);
  EXPECT_EQ(Text(about, u"updated_progress_label"), held_text);
  // A download can always be given up.
  EXPECT_TRUE(Find(about, u"close_btn")->IsEnabled());
  ASSERT_TRUE(windowstest::Picture(about, "about_window_downloading"));

  // Answers at once, and a drag on the caption moves it.
  HWND hwnd = about.GetHWND();
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer), 0);
  RECT before{};
  GetWindowRect(hwnd, &before);
  const POINT grab{before.left + 60, before.top + 24};
  ASSERT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(grab.x, grab.y)), HTCAPTION);
  ASSERT_TRUE(XTestDrag(grab, {grab.x - 40, grab.y + 30}));
  EXPECT_TRUE(testing::WaitFor("the window moved", seconds(5), [&] {
    windowstest::PumpEngine();
    RECT now{};
    GetWindowRect(hwnd, &now);
    return now.left != before.left || now.top != before.top;
  }));
  std::filesystem::remove(server_dir_ / "hold");
  ASSERT_TRUE(WaitState(about, AboutState::kInstalling));
  windowstest::PumpEngine();
  // p = 100 shows 80 % and a bar of 240 x 0.8 = 192 dp (96 DPI: pixels).
  EXPECT_EQ(Text(about, u"rest_progress_label"), "正在更新 80%");
  EXPECT_EQ(Text(about, u"updated_progress_label"), "正在更新 80%");
  EXPECT_EQ(progress.events.back().percent, 100);
  for (size_t i = 1; i < progress.events.size(); ++i) {
    EXPECT_NE(progress.events[i].percent, progress.events[i - 1].percent);
    EXPECT_EQ(progress.events[i].flag, 1);
  }
  EXPECT_FALSE(Find(about, u"close_btn")->IsEnabled());
  ASSERT_TRUE(windowstest::Picture(about, "about_window_installing"));
  // Laid out by the paint the picture waited for.
  const RECT bar = Find(about, u"updated_progress_layout")->GetPos();
  const RECT whole = Find(about, u"rest_progress_layout")->GetPos();
  EXPECT_EQ(bar.left, whole.left);
  EXPECT_EQ(bar.right - bar.left, 192);

  // The installer hangs until the end of the test kills it.
  ASSERT_TRUE(testing::WaitFor("the installer's start", seconds(10), [&] {
    windowstest::PumpEngine();
    return !SetupRuns().empty();
  }));
  EXPECT_EQ(SetupRuns().size(), 1u);
}

// A retry's bar starts from nothing, not where the failed attempt stopped, while its server
// has sent nothing yet. The window can be closed during the download, by its button or by
// Escape: the transfer ends, the program goes on, and the address is free for the next try.
TEST_F(AboutWindowTest, ARetryStartsFromNothingAndClosingDuringTheDownloadGivesItUp) {
  Offer offer = GoodOffer();
  offer.md5 = std::string(32, '0');  // downloads whole, then fails its digest
  Offered(offer);
  EventLog quit({kEventQuit});
  AboutWindow& about = Show();
  Click(about, u"update_btn");
  ASSERT_TRUE(WaitState(about, AboutState::kDownloadFailed));
  EXPECT_EQ(Text(about, u"rest_progress_label"), "正在更新 80%");

  const auto silent = [&] { return testing::JournalEvents(server_dir_ / "journal.txt", "silent"); };
  const auto gone = [&] { return testing::JournalEvents(server_dir_ / "journal.txt", "gone"); };
  Offered(Offer{Url(".silent"), md5_});
  Click(about, u"update_btn");
  ASSERT_TRUE(testing::WaitFor("the retry at the server", seconds(20), [&] {
    windowstest::PumpEngine();
    return silent().size() == 1;
  }));
  windowstest::PumpEngine();
  EXPECT_EQ(about.state(), AboutState::kDownloading);
  EXPECT_EQ(Text(about, u"rest_progress_label"), "正在更新 0%");
  EXPECT_EQ(Text(about, u"updated_progress_label"), "正在更新 0%");
  const RECT bar = Find(about, u"updated_progress_layout")->GetPos();
  EXPECT_EQ(bar.right - bar.left, 0);
  EXPECT_TRUE(Find(about, u"close_btn")->IsEnabled());
  ASSERT_NO_FATAL_FAILURE(ClickClosesWithoutQuit(about, quit));
  ASSERT_TRUE(
      testing::WaitFor("the transfer's end", seconds(10), [&] { return gone().size() == 1; }));

  // Escape, in a window built anew, on the same address.
  AboutWindow& again = Show();
  Click(again, u"update_btn");
  ASSERT_TRUE(testing::WaitFor("the second try at the server", seconds(20), [&] {
    windowstest::PumpEngine();
    return silent().size() == 2;
  }));
  EXPECT_EQ(again.state(), AboutState::kDownloading);
  SendMessageW(again.GetHWND(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitClosed());
  ASSERT_TRUE(
      testing::WaitFor("the transfer's end", seconds(10), [&] { return gone().size() == 2; }));
  EXPECT_TRUE(quit.events.empty());
  ime::WideString setup;
  EXPECT_FALSE(PathFileExistsW(setup.GetSetupPath().c_str()));
}

// An installer that hands its work to a process of its own ends before its report comes: the
// window goes on waiting, and the report that follows is the installed state, whose close ends
// the program.
TEST_F(AboutWindowTest, AnInstallerThatEndsBeforeItsReportIsWaitedForAndItsSuccessStillQuits) {
  Installer("handover");
  // The copy reports only once this file exists.
  const std::filesystem::path go = dir_.path() / "go";
  SetEnvironmentVariableW(u"PAVOKE_SETUP_GO", testing::WinPath(go).c_str());
  Offered(GoodOffer());
  EventLog quit({kEventQuit});
  AboutWindow& about = Show();
  Click(about, u"update_btn");
  ASSERT_TRUE(WaitState(about, AboutState::kInstalling));
  ASSERT_TRUE(testing::WaitFor("the first installer's end, seen by the window", seconds(20), [&] {
    windowstest::PumpEngine();
    return SetupExits() == std::vector<std::string>{"0"} && !about.watchingInstaller();
  }));
  windowstest::PumpEngine();
  EXPECT_EQ(about.state(), AboutState::kInstalling);
  EXPECT_TRUE(about.updating());
  EXPECT_FALSE(Find(about, u"close_btn")->IsEnabled());
  SendMessageW(about.GetHWND(), WM_CLOSE, 0, 0);
  windowstest::PumpEngine();
  ASSERT_EQ(GetAboutWindow(), &about);

  std::ofstream(go) << "go";
  ASSERT_TRUE(WaitState(about, AboutState::kInstalled));
  const auto runs = SetupRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0][1], "handover");
  EXPECT_EQ(runs[1][1], "1690");
  EXPECT_EQ(runs[1][0], runs[0][0]);
  EXPECT_TRUE(about.updating());
  EXPECT_EQ(Text(about, u"rest_progress_label"), "当前已是最新版本");
  EXPECT_TRUE(Find(about, u"close_btn")->IsEnabled());
  ASSERT_NO_FATAL_FAILURE(ClickClosesThenQuits(about, u"close_btn", quit));
  EXPECT_EQ(quit.events.size(), 1u);
}

// An installer that never reports fails at the deadline, counted from its start: the window
// can then be closed, and closing it does not end the program.
TEST_F(AboutWindowTest, AnInstallerThatHangsFailsAtTheDeadlineAndTheWindowCloses) {
#if !PAVOKE_TEST_HOOKS
  GTEST_SKIP() << "the installer's deadline is shortened through a test hook";
#else
  const uint32_t deadline_ms = testing::ScaledMs(2000);
  SetSetupDeadlineForTest(std::chrono::milliseconds(deadline_ms));
  Installer("hang");
  Offered(GoodOffer());
  EventLog quit({kEventQuit});
  AboutWindow& about = Show();
  const ULONGLONG clicked = GetTickCount64();
  Click(about, u"update_btn");
  ASSERT_TRUE(WaitState(about, AboutState::kInstalling));
  const ULONGLONG installing = GetTickCount64();
  EXPECT_FALSE(Find(about, u"close_btn")->IsEnabled());
  // Refused, and the window says why.
  EXPECT_FALSE(about.sayingWhyItStaysOpen());
  SendMessageW(about.GetHWND(), WM_CLOSE, 0, 0);
  windowstest::PumpEngine();
  ASSERT_EQ(GetAboutWindow(), &about);
  EXPECT_TRUE(about.sayingWhyItStaysOpen());

  ASSERT_TRUE(WaitState(about, AboutState::kDownloadFailed, seconds(30)));
  const ULONGLONG failed = GetTickCount64();
  // Not before the deadline; how much later is the machine's load, and only printed.
  EXPECT_GE(failed - clicked, deadline_ms);
  std::printf("failed %llu ms after the installer's start was seen (deadline %u ms)\n",
              static_cast<unsigned long long>(failed - installing), deadline_ms);
  EXPECT_TRUE(about.watchingInstaller());
  EXPECT_FALSE(about.updating());
  EXPECT_TRUE(Find(about, u"close_btn")->IsEnabled());
  EXPECT_EQ(Text(about, u"update_btn"), "更新未成功 · 请重试");
  EXPECT_TRUE(Reported(pb::pk_pc_app_scene_update_failed, pb::pk_pc_app_action_exposure));

  ASSERT_NO_FATAL_FAILURE(ClickClosesWithoutQuit(about, quit));
#endif
}

// Any process can post 1690 to the hub window, and an installer of an earlier session may: in
// every state without an installer of this window's waiting for its report, the window's state
// stays, a later offer is still shown, and a close does not end the program. The report of the
// window's own installer, after such a stray one, is still the installed state.
TEST_F(AboutWindowTest, AStraySetupReportChangesNothingUnlessItsInstallerIsWaitedFor) {
  struct Case {
    const char* what;
    bool offer;
    std::string md5;  // empty: no click on the update button
    AboutState state;
  };
  const Case cases[] = {
      {"no offer", false, "", AboutState::kNoOffer},
      {"an offer", true, "", AboutState::kOffered},
      {"a download that failed its digest", true, std::string(32, '0'),
       AboutState::kDownloadFailed},
  };
  const auto stray = [] {
    ASSERT_TRUE(PostMessageW(GetUtilWindow()->GetHWND(), kMsgSetupFinish, 0, 0));
    windowstest::PumpEngine();
    SendMessageW(GetUtilWindow()->GetHWND(), WM_NULL, 0, 0);
    windowstest::PumpEngine();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.offer) {
      Offer offer = GoodOffer();
      if (!c.md5.empty()) offer.md5 = c.md5;
      Offered(offer);
    }
    EventLog quit({kEventQuit});
    AboutWindow& about = Show();
    if (!c.md5.empty()) {
      Click(about, u"update_btn");
      ASSERT_TRUE(WaitState(about, c.state));
    }
    ASSERT_EQ(about.state(), c.state);
    const std::string version = Text(about, u"version_desc_label");
    ASSERT_NO_FATAL_FAILURE(stray());
    EXPECT_EQ(about.state(), c.state);
    EXPECT_FALSE(about.updating());
    EXPECT_EQ(Text(about, u"version_desc_label"), version);
    EXPECT_FALSE(Find(about, u"reboot_layout")->IsVisible());
    EXPECT_TRUE(Find(about, u"close_btn")->IsEnabled());
    if (c.md5.empty()) {
      // The next offer is shown.
      Offered(GoodOffer());
      ShowAboutWindow();
      windowstest::PumpEngine();
      EXPECT_EQ(about.state(), AboutState::kOffered);
    }
    ASSERT_NO_FATAL_FAILURE(ClickClosesWithoutQuit(about, quit));
    std::filesystem::remove(setup_journal_);
  }

  // While the download runs, a stray report changes nothing either; the installer's own report
  // that follows is the installed state.
  Offered(GoodOffer());
  AboutWindow& about = Show();
  std::ofstream(server_dir_ / "hold") << "hold";
  Click(about, u"update_btn");
  ASSERT_TRUE(testing::WaitFor("the held transfer", seconds(20), [&] {
    windowstest::PumpEngine();
    return ServerJournalHas("held");
  }));
  ASSERT_NO_FATAL_FAILURE(stray());
  EXPECT_EQ(about.state(), AboutState::kDownloading);
  std::filesystem::remove(server_dir_ / "hold");
  ASSERT_TRUE(WaitState(about, AboutState::kInstalled));
  EXPECT_EQ(SetupRuns().size(), 1u);
  EXPECT_TRUE(about.updating());
}

// The description's frame shows at most four whole lines, sized by the lines' own pitch: it
// ends between two lines, its card ends with it, and a frame with more to show keeps its
// scroll bar drawn.
TEST_F(AboutWindowTest, TheDescriptionShowsWholeLinesAndScrollsBeyondFour) {
  CheckDescriptions("");
}

TEST_F(AboutWindowTest144, TheDescriptionShowsWholeLinesAndScrollsBeyondFour) {
  CheckDescriptions("_144");
}

// The sink posts each change of the whole percentage once, nothing for 0 bytes, and starts
// afresh with every download.
TEST_F(AboutWindowTest, TheProgressSinkPostsEachChangeOnceAndStartsAfreshPerDownload) {
  EXPECT_EQ(DownloadProgressCallback::Percentage(0, 10), 0);
  EXPECT_EQ(DownloadProgressCallback::Percentage(200, 99), 49);
  EXPECT_EQ(DownloadProgressCallback::Percentage(3, 1), 33);
  EXPECT_EQ(DownloadProgressCallback::Percentage(4000000000u, 4000000000u), 100);

  EventLog log({kEventDownloadProgress});
  DownloadProgressCallback* sink = DownloadProgressCallback::getInstance();
  sink->Reset();
  const std::vector<std::pair<ULONG, ULONG>> calls = {{100, 0},    {100, 10},  {100, 10},
                                                      {1000, 105}, {100, 100}, {100, 100}};
  for (auto [total, received] : calls) {
    EXPECT_EQ(sink->OnProgress(total, received, 0, nullptr), S_OK);
  }
  // A retried download reaches 100 again and says so.
  sink->Reset();
  sink->OnProgress(0, 5, 0, nullptr);  // total unknown: 0, the start value
  sink->OnProgress(100, 100, 0, nullptr);
  ASSERT_TRUE(testing::WaitFor("the posted events", seconds(5), [&] {
    windowstest::PumpEngine();
    return log.events.size() >= 3;
  }));
  windowstest::PumpEngine();
  std::vector<int32_t> percents;
  for (const auto& e : log.events) percents.push_back(e.percent);
  EXPECT_EQ(percents, (std::vector<int32_t>{10, 100, 100}));

  IUnknown* unknown = nullptr;
  EXPECT_EQ(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(sink));
  EXPECT_EQ(sink->Release(), 1u);
  void* other = &other;
  EXPECT_EQ(sink->QueryInterface(IID_IStream, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(sink->GetPriority(nullptr), E_NOTIMPL);
}

TEST_F(AboutWindowTest, OnlyWebAddressesAreOpened) {
  for (const char16_t* address : {u"http://127.0.0.1/a", u"HTTPS://example.invalid/x"}) {
    EXPECT_TRUE(IsWebAddress(address)) << platform::Utf16ToUtf8(address);
  }
  for (const char16_t* address :
       {u"", u"http://", u"file:///C:/windows/notepad.exe", u"C:\\windows\\notepad.exe",
        u"javascript:alert(1)", u"ftp://127.0.0.1/", u" https://127.0.0.1/", u"httpx://a"}) {
    EXPECT_FALSE(IsWebAddress(address)) << platform::Utf16ToUtf8(address);
    EXPECT_FALSE(OpenUrl(address)) << platform::Utf16ToUtf8(address);
  }
  EXPECT_EQ(platform::Utf16ToUtf8(UserAgreementAddress()),
            "https://127.0.0.1/page/article/index/3.html");
  EXPECT_EQ(platform::Utf16ToUtf8(PrivacyPolicyAddress()),
            "https://127.0.0.1/page/article/index/4.html");
}

}  // namespace
}  // namespace pavoke::app
