// Google Test before the Windows headers, whose macros (StrDup) it cannot take.
#include <gtest/gtest.h>

#include "reporter/dialogs/tests/dialog_test_support_win.h"

#include <fstream>

#include "testing/process_win.h"
#include "testing/screen_capture_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"
// After the Windows headers, which GDI+ builds on.
#include <gdiplus.h>

namespace pavoke::reporter::dialog_testing {

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token_, &input, nullptr);
}

GdiplusSession::~GdiplusSession() {
  // Objects made with GDI+ must be gone before this runs, so the session has to outlive them.
  if (token_ != 0) Gdiplus::GdiplusShutdown(token_);
}

// The thread may run at once and uses this object, so script_ is set in the initialiser list,
// before the thread is created. The script runs on that thread, which leaves the caller's free to
// run the dialog.
DialogDriver::DialogDriver(std::function<void(HWND)> script) : script_(std::move(script)) {
  thread_ = CreateThread(nullptr, 0, &DialogDriver::Run, this, 0, nullptr);
}

DialogDriver::~DialogDriver() {
  if (thread_ != nullptr) {
    // Gives the script time to finish, since it works on this object's members.
    WaitForSingleObject(thread_, pavoke::testing::ScaledMs(60000));
    CloseHandle(thread_);
  }
}

DWORD WINAPI DialogDriver::Run(void* parameter) {
  auto* self = static_cast<DialogDriver*>(parameter);
  HWND dialog = nullptr;
  // The dialog may not exist yet when the thread starts, so it is polled for. If none becomes
  // visible, the test gets a failure and the script is not run.
  const ::testing::AssertionResult shown =
      pavoke::testing::WaitFor("a visible dialog", std::chrono::seconds(30), [&] {
        DialogObject* current = CurrentDialogObject();
        dialog = current != nullptr ? current->window : nullptr;
        return dialog != nullptr && IsWindowVisible(dialog);
      });
  if (shown) {
    self->script_(dialog);
  } else {
    ADD_FAILURE() << shown.message();
  }
  return 0;
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  // Drops the wait's message: a timeout is just false, and the caller decides whether it is a
  // failure.
  return pavoke::testing::WaitFor("", std::chrono::milliseconds(timeout_ms), done);
}

RECT ClientRectOf(HWND dialog, int control) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, control), &rect);
  // Maps the rectangle's two corners as two points, from screen to dialog client coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int DialogUnitsDown(HWND dialog, int units) {
  RECT rect{0, units, 0, units};
  // Vertical units are eighths of the dialog font's base height: at 16 pixels, 15 units give 30.
  MapDialogRect(dialog, &rect);
  return rect.top;
}

// Captures the whole root window, so the window must be on screen first. Returns an empty path
// when it doesn't appear or no finished picture is found in time.
std::filesystem::path Screenshot(HWND window, const std::string& name) {
  // Sent to the window's thread: back once it has painted what changed.
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT frame{};
  GetWindowRect(window, &frame);
  const ::testing::AssertionResult shown = pavoke::testing::WaitForWindowOnScreen(
      name, window, frame.right - frame.left, frame.bottom - frame.top);
  if (!shown) {
    ADD_FAILURE() << shown.message();
    return {};
  }
  const std::filesystem::path folder = PAVOKE_DIALOG_SCREENS;
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / (name + ".png");
  // A picture left by an earlier run would otherwise satisfy the wait below.
  std::filesystem::remove(file);
  const std::string tail = "\" -window root \"" + file.string() + "\"";
  // Widens the path byte by byte, which holds for ASCII paths only.
  const std::u16string command = u"\"" + pavoke::testing::WinPath("/usr/bin/import") +
                                 std::u16string(tail.begin(), tail.end());
  pavoke::testing::RunProcess(command, 20000);
  // Wine hands a Unix program over without waiting for it: wait for its file instead.
  std::error_code error;
  uintmax_t size = 0;
  const bool written = WaitUntil(
      [&] {
        const uintmax_t now = std::filesystem::file_size(file, error);
        // Two polls in a row must see the same size above zero, so a half-written file isn't
        // taken: sizes 4096, 9000, 9000 settle at the third poll. An error resets the size to 0.
        const bool settled = !error && now > 0 && now == size;
        size = error ? 0 : now;
        return settled;
      },
      20000);
  return written ? file : std::filesystem::path();
}

ReportServer::ReportServer(const std::filesystem::path& folder) : folder_(folder) {
  std::filesystem::create_directories(folder_);
  // Written before the server starts, so the cases file named on its command line already exists.
  SetCase(R"({"cmd3": {"reply": "ack", "nRet": 0, "config": "<Config/>"}})");
  const auto script =
      pavoke::testing::SourceDir() / "stand-ins" / "report_server" / "report_server.py";
  const std::string tail = script.string() + "\" --dir \"" + folder_.string() + "\" --cases \"" +
                           (folder_ / "cases.json").string() + "\" --idle-exit 60";
  std::u16string command = u"\"" + pavoke::testing::WinPath("/usr/bin/python3") + u"\" \"" +
                           std::u16string(tail.begin(), tail.end());
  port_ = pavoke::testing::StartPortServer(command, folder_);
}

// Asks for the stop through a file in the shared folder and doesn't wait for the process to end.
ReportServer::~ReportServer() { std::ofstream(folder_ / "stop") << "stop"; }

void ReportServer::SetCase(const std::string& json) {
  pavoke::testing::WriteFile(folder_ / "cases.json", json);
}

}  // namespace pavoke::reporter::dialog_testing
