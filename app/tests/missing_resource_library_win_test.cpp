// PavokeUpdate installed without the engine's resource library beside it: the settings window's
// report button cannot build its notice (the notice's layout lives in that library). Each press
// gives one error box, owned by the settings window and in front of it, and a line in the log;
// closing the box with the real pointer leaves the program running and the settings window
// answering, and no further box comes.
#include <gtest/gtest.h>

// Its generated messages come before the Windows headers, whose A/W macros clash with them.
#include "ime/client/client.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/tests/message_box_win.h"
#include "app/tests/program_log_win.h"
#include "ime/ipc/ipc_client.h"
#include "platform/utf.h"
#include "platform/win32.h"
#include "testing/mouse_input_win.h"
#include "testing/process_win.h"
#include "testing/screen_capture_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace {

namespace fs = std::filesystem;
using pavoke::app_testing::MessageOf;
using pavoke::app_testing::ShownWindows;
using pavoke::testing::StartedProcess;

// The install folder as the installer lays it out, but for LumoResource.dll.
constexpr const char* kInstalled[] = {"PavokeUpdate.exe", "kovar_business.dll", "pavoke_server.exe",
                                      "pavoke_tip.dll",   "crashdesk_64.exe",   "PavokeSetup.exe"};
// The menu's "settings" entry and the settings window's report button (report_btn), from their
// windows' top-left corners at 96 DPI, as their layouts place them.
constexpr POINT kMenuSettingsEntry{127, 70};
constexpr POINT kReportButton{58, 502};
constexpr char16_t kPavokeKey[] = u"Software\\Veltrix\\Pavoke";
constexpr char kFailureLine[] = "the report notice cannot be shown";
// The system's message box.
constexpr char16_t kBoxClass[] = u"#32770";

void PumpOwnMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::string TextOf(HWND w) {
  char16_t text[256] = {};
  GetWindowTextW(w, text, 256);
  std::string out;
  for (const char16_t* c = text; *c != 0; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
  return out;
}

// Every top-level window of process `pid`: class, title, visible, owner's class; for messages.
std::string WindowsOf(DWORD pid) {
  std::string out;
  for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, nullptr); w != nullptr;
       w = FindWindowExW(nullptr, w, nullptr, nullptr)) {
    DWORD owner_pid = 0;
    GetWindowThreadProcessId(w, &owner_pid);
    if (owner_pid != pid) continue;
    char16_t name[64] = {};
    GetClassNameW(w, name, 64);
    out += "\n  " + TextOf(w) + " [";
    for (const char16_t* c = name; *c != 0; ++c) out += static_cast<char>(*c);
    out += IsWindowVisible(w) ? "] visible" : "] hidden";
  }
  return out;
}

// The lines of this run: the log starts with what an earlier run left in its mapped buffer,
// and this run's own lines come after its start line.
int CountLines(const std::string& body) {
  std::vector<std::string> errors;
  int count = 0;
  for (const auto& line : pavoke::app_testing::ProgramLogLines(&errors)) {
    if (line.function == "wWinMain" && line.body == "start") count = 0;
    if (line.body == body) ++count;
  }
  return count;
}

class MissingResourceLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    pavoke::testing::RestPointer();
    install_ = dir_.path() / "install";
    fs::create_directories(install_);
    for (const char* name : kInstalled) {
      std::error_code error;
      fs::create_hard_link(pavoke::testing::InstallBin() / name, install_ / name, error);
      if (error) fs::copy_file(pavoke::testing::InstallBin() / name, install_ / name);
    }
    ASSERT_FALSE(fs::exists(install_ / "LumoResource.dll"));
    // The converter server the program starts from where the install path says: the settings
    // window reads its options from it and shows them without the banner of unread options.
    pavoke::testing::WriteFile(install_ / "pavoke_server.switches", "engine_version=2.4.0\n");
    const std::u16string folder = pavoke::testing::WinPath(install_);
    RegSetKeyValueW(HKEY_CURRENT_USER, kPavokeKey, u"InstallPath", REG_SZ, folder.c_str(),
                    static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t)));
    // The input method's status bar, which the menu opens beside.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = u"StatusBarWnd";
    RegisterClassW(&wc);
    status_bar_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST, u"StatusBarWnd", u"IME",
                                  WS_POPUP | WS_BORDER | WS_VISIBLE, 900, 700, 120, 32, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(status_bar_, nullptr);
    pavoke::app_testing::DeleteProgramLogs();
    ASSERT_TRUE(pavoke::testing::StartProgram(
        pavoke::testing::WinPath(install_ / "PavokeUpdate.exe"), &program_));
    hub_ = static_cast<HWND>(
        pavoke::testing::WaitForProcessWindow(program_.pid, u"UtilWindow", 20000));
    ASSERT_NE(hub_, nullptr);
  }

  void TearDown() override {
    if (program_.process != nullptr && WaitForSingleObject(program_.process, 0) == WAIT_TIMEOUT) {
      PostThreadMessageW(program_.tid, WM_QUIT, 0, 0);
      if (WaitForSingleObject(program_.process, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(program_.process, 1);
      }
    }
    sorq::TerminateServer(
        sorq::kServerIPCName,
        pavoke::platform::Utf16ToUtf8(pavoke::testing::WinPath(install_ / "pavoke_server.exe")));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPavokeKey, u"InstallPath");
    if (status_bar_ != nullptr) DestroyWindow(status_bar_);
    pavoke::testing::RestPointer();
  }

  // Still running, and `hwnd` answers.
  bool Answers(HWND hwnd) {
    if (WaitForSingleObject(program_.process, 0) != WAIT_TIMEOUT) return false;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_BLOCK, pavoke::testing::ScaledMs(10000),
                               &result) != 0;
  }

  // The menu command as the input method sends it, from its status bar; then the real pointer
  // on the menu's "settings" entry. The settings window, or null.
  HWND OpenSettingWindow() {
    const std::string request("\x10\x00\x18\x00\x20\x01", 6);  // x 0, y 0, from the status bar
    COPYDATASTRUCT data{0, static_cast<DWORD>(request.size()), const_cast<char*>(request.data())};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(hub_, WM_COPYDATA, reinterpret_cast<WPARAM>(status_bar_),
                        reinterpret_cast<LPARAM>(&data), SMTO_BLOCK, 10000, &result);
    HWND menu = nullptr;
    EXPECT_TRUE(pavoke::testing::WaitFor("the menu", std::chrono::seconds(20), [&] {
      PumpOwnMessages();
      const std::vector<HWND> shown = ShownWindows(program_.pid, u"ConfigMenuWindow");
      menu = shown.empty() ? nullptr : shown[0];
      return menu != nullptr;
    }));
    if (menu == nullptr) return nullptr;
    RECT at{};
    GetWindowRect(menu, &at);
    EXPECT_TRUE(pavoke::testing::ClickOver(
        menu, {at.left + kMenuSettingsEntry.x, at.top + kMenuSettingsEntry.y}, PumpOwnMessages));
    HWND settings = nullptr;
    EXPECT_TRUE(pavoke::testing::WaitFor("the settings window", std::chrono::seconds(20), [&] {
      PumpOwnMessages();
      const std::vector<HWND> shown = ShownWindows(program_.pid, u"SettingWindow");
      settings = shown.empty() ? nullptr : shown[0];
      return settings != nullptr;
    }));
    return settings;
  }

  pavoke::testing::TempDir dir_;
  fs::path install_;
  StartedProcess program_;
  HWND hub_ = nullptr;
  HWND status_bar_ = nullptr;
};

TEST_F(MissingResourceLibrary, EachReportPressShowsOneOwnedBoxAndTheProgramGoesOn) {
  HWND settings = OpenSettingWindow();
  ASSERT_NE(settings, nullptr);
  // Twice: a second press after the first failure fails the same way, once.
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE("press " + std::to_string(press));
    RECT at{};
    GetWindowRect(settings, &at);
    ASSERT_TRUE(pavoke::testing::ClickOver(
        settings, {at.left + kReportButton.x, at.top + kReportButton.y}, PumpOwnMessages));
    HWND box = nullptr;
    ASSERT_TRUE(pavoke::testing::WaitFor("the error box", std::chrono::seconds(20), [&] {
      PumpOwnMessages();
      const std::vector<HWND> boxes = ShownWindows(program_.pid, kBoxClass);
      box = boxes.empty() ? nullptr : boxes[0];
      return box != nullptr;
    })) << WindowsOf(program_.pid);
    EXPECT_EQ(ShownWindows(program_.pid, kBoxClass).size(), 1u);
    EXPECT_EQ(GetWindow(box, GW_OWNER), settings);
    EXPECT_EQ(TextOf(box), "UiLib");
    const std::u16string message = MessageOf(box);
    EXPECT_NE(message.find(u"加载资源文件失败"), std::u16string::npos);
    EXPECT_NE(message.find(u"lumo/Dialog/AlertDialog.xml"), std::u16string::npos);
    ASSERT_TRUE(pavoke::testing::WaitFor("the box in front", std::chrono::seconds(10), [&] {
      PumpOwnMessages();
      return GetForegroundWindow() == box;
    }));
    {
      // Each press's box, the second after a failure has been through once.
      RECT frame{};
      GetWindowRect(settings, &frame);
      RECT box_frame{};
      GetWindowRect(box, &box_frame);
      UnionRect(&frame, &frame, &box_frame);
      // Painted before the picture: the update region goes out through a send, answered.
      UpdateWindow(box);
      Answers(box);
      pavoke::testing::ScreenCapture(frame.left, frame.top, frame.right - frame.left,
                                     frame.bottom - frame.top)
          .SaveArtefact("missing_resource_library_report_box_" + std::to_string(press) + ".png");
    }
    // Its OK button, pressed with the real pointer.
    HWND ok = FindWindowExW(box, nullptr, u"Button", nullptr);
    ASSERT_NE(ok, nullptr);
    RECT button{};
    GetWindowRect(ok, &button);
    ASSERT_TRUE(pavoke::testing::ClickOver(
        ok, {(button.left + button.right) / 2, (button.top + button.bottom) / 2}, PumpOwnMessages));
    // Back in the settings window: no box, and the window enabled and answering.
    ASSERT_TRUE(pavoke::testing::WaitFor("the settings window back", std::chrono::seconds(20), [&] {
      PumpOwnMessages();
      return ShownWindows(program_.pid, kBoxClass).empty() && IsWindowEnabled(settings) &&
             Answers(settings);
    })) << WindowsOf(program_.pid);
    EXPECT_TRUE(IsWindowVisible(settings));
    EXPECT_TRUE(ShownWindows(program_.pid, u"LumoDialog").empty());
  }
  // It ends when told to, as it does with every window in order.
  ASSERT_TRUE(PostThreadMessageW(program_.tid, WM_QUIT, 0, 0));
  ASSERT_EQ(WaitForSingleObject(program_.process, pavoke::testing::ScaledMs(20000)), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(program_.process, &code);
  EXPECT_EQ(code, 0u);
  // Written out at its end: each press logged its failure once.
  EXPECT_EQ(CountLines(kFailureLine), 2);
}

}  // namespace
