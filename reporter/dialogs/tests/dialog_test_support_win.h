// What the dialog tests share: GDI+ for the process, a driver thread that acts on the open
// dialog while the test thread runs its modal loop, the report-server stand-in and
// screenshots of the display kept beside the build.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "reporter/dialogs/dialog_object_win.h"

namespace pavoke::reporter::dialog_testing {

// Starts GDI+ for the test's process and shuts it down again.
class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();

 private:
  ULONG_PTR token_ = 0;
};

// Runs `script` on a Win32 thread of its own once a dialog object has a visible window; the
// script gets that window. Joined by the destructor.
class DialogDriver {
 public:
  explicit DialogDriver(std::function<void(HWND dialog)> script);
  ~DialogDriver();

 private:
  static DWORD WINAPI Run(void* self);
  std::function<void(HWND)> script_;
  HANDLE thread_ = nullptr;
};

// Until `done` or the time (stretched by PAVOKE_TEST_TIME_SCALE) is up; false on time-out.
bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms);

// The window's client rectangle of a control.
RECT ClientRectOf(HWND dialog, int control);
// Dialog units in pixels of this dialog.
int DialogUnitsDown(HWND dialog, int units);

// import -window root into <build>/dialog-screens/<name>.png once `window`'s thread has painted
// what changed and the screen shows it; the path, empty on failure.
std::filesystem::path Screenshot(HWND window, const std::string& name);

// stand-ins/report_server/report_server.py in `folder`.
class ReportServer {
 public:
  explicit ReportServer(const std::filesystem::path& folder);
  ~ReportServer();
  std::filesystem::path journal() const { return folder_ / "journal.txt"; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  void SetCase(const std::string& json);

 private:
  std::filesystem::path folder_;
  int port_ = 0;
};

}  // namespace pavoke::reporter::dialog_testing
