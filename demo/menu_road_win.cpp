// The input method's side of the menu road: a window in front (the application being typed
// into), the input method's status bar, the menu command sent as the input method sends it,
// and presses of the real pointer where the road script says.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "demo/commands.h"
#include "platform/win32.h"

namespace pavoke::demo {

namespace {

constexpr DWORD kWaitMs = 20000;
// Travels in dwData of the WM_COPYDATA. The "sent" line prints this 0 as literal text, so the two
// must change together.
constexpr ULONG_PTR kShowMenuCommand = 0;

struct Renderer {
  WPARAM code;
  LPARAM value;
};
// Filled by DemoProc and read by the command loop, both on the main thread, so it needs no lock.
std::vector<Renderer> g_renderer;

LRESULT CALLBACK DemoProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Registering the same string gives the same number in every process of the session, which is
  // how another program can address this window.
  static const UINT renderer = RegisterWindowMessageW(u"pavoke.renderer.message");
  if (msg == renderer) {
    g_renderer.push_back({wparam, lparam});
    return 0;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT
    // and the pump would never run dry.
    HDC dc = BeginPaint(hwnd, &ps);
    char16_t text[128] = {};
    GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(text), 128);
    RECT r{};
    GetClientRect(hwnd, &r);
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(text), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// `at` is the outer frame in screen coordinates, turned into a position and size: {700, 80, 1240,
// 380} becomes 540 by 300 at (700, 80).
HWND MakeWindow(const char16_t* class_name, const char16_t* title, DWORD style, DWORD ex_style,
                RECT at, HBRUSH brush) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DemoProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = brush;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = class_name;
  RegisterClassW(&wc);
  return CreateWindowExW(ex_style, class_name, title, style | WS_VISIBLE, at.left, at.top,
                         at.right - at.left, at.bottom - at.top, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

void Print(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  // Standard output to a pipe is buffered in full, so without the flush the script would wait for
  // an answer that is still held here.
  std::fflush(stdout);
}

// Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives two.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out += *text < 0x80 ? char(*text) : '?';
  return out;
}

std::string Rect(const RECT& r) {
  return std::to_string(r.left) + "\t" + std::to_string(r.top) + "\t" + std::to_string(r.right) +
         "\t" + std::to_string(r.bottom);
}

// Lines of standard input, read on a thread of their own so the window keeps answering.
std::mutex g_lines_lock;
// Shared with the reader thread, as is g_input_done: touch both only under g_lines_lock.
std::deque<std::string> g_lines;
bool g_input_done = false;
HANDLE g_line_ready = nullptr;

DWORD WINAPI ReadLines(void*) {
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), stdin) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::lock_guard<std::mutex> guard(g_lines_lock);
    g_lines.push_back(line);
    SetEvent(g_line_ready);
  }
  std::lock_guard<std::mutex> guard(g_lines_lock);
  // The end is signalled like a line, otherwise NextLine could sleep forever once the script
  // closes its pipe.
  g_input_done = true;
  SetEvent(g_line_ready);
  return 0;
}

// Being a do loop, PumpFor(0) still empties the message queue once and returns without waiting.
void PumpFor(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Sleeps until a message comes, 10 ms at most, so the loop neither spins nor overruns its end
    // by much.
    if (ms > 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount64() < end);
}

// The next line of the road script, while the windows keep answering; false at its end.
bool NextLine(std::string* line) {
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(g_lines_lock);
      // The queue is looked at before the end flag, so lines read before the end of input are
      // still handed out. It is also looked at before waiting, because several SetEvent calls can
      // merge into one wake-up of this auto-reset event.
      if (!g_lines.empty()) {
        *line = g_lines.front();
        g_lines.pop_front();
        return true;
      }
      if (g_input_done) return false;
    }
    // Reached with the lock released, so ReadLines can add a line meanwhile. Either the event or a
    // window message ends the wait, and the loop then checks the queue again.
    MsgWaitForMultipleObjects(1, &g_line_ready, FALSE, INFINITE, QS_ALLINPUT);
    PumpFor(0);
  }
}

// A visible window of the class in another process.
HWND FindShown(const char16_t* class_name) {
  HWND w = nullptr;
  // Passing the last window back in continues the search behind it, so a hidden or own window does
  // not mask a later match.
  while ((w = FindWindowExW(nullptr, w, class_name, nullptr))) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != GetCurrentProcessId() && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// Gives the window last found, even after the time limit. The caller must compare it with `shown`:
// a non-null result means failure when waiting for a window to go.
HWND WaitShown(const char16_t* class_name, bool shown) {
  const ULONGLONG end = GetTickCount64() + kWaitMs;
  for (;;) {
    HWND w = FindShown(class_name);
    if ((w != nullptr) == shown || GetTickCount64() > end) return w;
    PumpFor(50);
  }
}

std::string ClassOf(HWND w) {
  if (w == nullptr) return "none";
  char16_t name[128] = {};
  GetClassNameW(w, reinterpret_cast<LPWSTR>(name), 128);
  return Narrow(name);
}

// A varint-coded field of a protobuf message.
void Field(std::string* out, int number, uint64_t value) {
  // The tag is the number shifted by three with wire type 0, in a single byte, so `number` must
  // stay below 16. The value follows in groups of seven bits, lowest first, with the top bit set
  // on all but the last: 300 gives AC 02. A zero still writes one byte.
  out->push_back(char(number << 3));
  do {
    const uint8_t low = value & 0x7F;
    value >>= 7;
    out->push_back(char(value ? low | 0x80 : low));
  } while (value);
}

}  // namespace

int RunMenuRoad() {
  // Made before the reader thread starts, since ReadLines signals it. The second argument makes it
  // auto-reset.
  g_line_ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HWND hub = FindWindowW(u"UtilWindow", nullptr);
  if (hub == nullptr) {
    Print("hub_window\tmissing\tfailed");
    return 1;
  }
  // The application being typed into, in front; and the input method's status bar.
  HWND front =
      MakeWindow(u"PavokeDemoEditor", u"the application in front", WS_OVERLAPPED | WS_CAPTION, 0,
                 {700, 80, 1240, 380}, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // WS_EX_NOACTIVATE keeps a click on the bar from taking the foreground away from the front
  // window.
  HWND status_bar =
      MakeWindow(u"StatusBarWnd", u"IME", WS_POPUP | WS_BORDER, WS_EX_NOACTIVATE | WS_EX_TOPMOST,
                 {900, 700, 1020, 732}, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  SetForegroundWindow(front);
  // Lets both windows paint and the activation settle before the foreground is reported.
  PumpFor(300);
  Print("front\t" + Rect([&] {
          RECT r{};
          GetWindowRect(front, &r);
          return r;
        }()) +
        "\t" + (GetForegroundWindow() == front ? "foreground" : "not foreground"));
  Print("status_bar\t" + Rect([&] {
          RECT r{};
          GetWindowRect(status_bar, &r);
          return r;
        }()));
  CreateThread(nullptr, 0, &ReadLines, nullptr, 0, nullptr);
  Print("ready");

  std::string line;
  while (NextLine(&line)) {
    char name[64] = {};
    int x = 0;
    int y = 0;
    if (line == "open") {
      // As the input method sends it: from the status bar, the point beside it.
      std::string request;
      // Each field takes two bytes, giving 10 00 18 00 20 01, so the "sent" line ends in 6.
      Field(&request, 2, 0);
      Field(&request, 3, 0);
      Field(&request, 4, 1);
      COPYDATASTRUCT data{kShowMenuCommand, DWORD(request.size()), request.data()};
      DWORD_PTR result = 0;
      // WM_COPYDATA must be sent, not posted, as `request` has to live until the receiver has read
      // it. While this call waits, messages sent to the status bar are still delivered to
      // DemoProc.
      SendMessageTimeoutW(hub, WM_COPYDATA, reinterpret_cast<WPARAM>(status_bar),
                          reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &result);
      Print("sent\tWM_COPYDATA\t0\t" + std::to_string(request.size()));
    } else if (std::sscanf(line.c_str(), "press %d %d", &x, &y) == 2) {
      // The button events below carry no movement, so they land wherever the cursor is; it must be
      // placed first.
      SetCursorPos(x, y);
      INPUT inputs[2] = {};
      for (INPUT& input : inputs) input.type = INPUT_MOUSE;
      inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
      inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
      const UINT sent = SendInput(2, inputs, sizeof(INPUT));
      PumpFor(100);
      Print("pressed\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t" +
            (sent == 2 ? "ok" : "failed"));
    } else if (std::sscanf(line.c_str(), "move %d %d", &x, &y) == 2) {
      SetCursorPos(x, y);
      PumpFor(100);
      Print("moved");
    } else if (std::sscanf(line.c_str(), "shown %63s", name) == 1 ||
               std::sscanf(line.c_str(), "gone %63s", name) == 1) {
      const bool shown = line.rfind("shown", 0) == 0;
      // Widens byte by byte, which is right for ASCII class names. The %63s leaves room in `name`
      // for the final zero.
      std::u16string wide(name, name + std::string(name).size());
      HWND w = WaitShown(wide.c_str(), shown);
      // Stays all zeros when no window is found, so a successful "gone" ends in four zeros.
      RECT r{};
      if (w != nullptr) GetWindowRect(w, &r);
      Print(std::string(shown ? "shown\t" : "gone\t") + name + "\t" +
            ((w != nullptr) == shown ? "ok" : "failed") + "\t" + Rect(r));
    } else if (line == "escape") {
      // The user's own key, to the window in front.
      INPUT inputs[2] = {};
      for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = VK_ESCAPE;
      }
      // Both entries name the same key; only this flag makes the second one its release.
      inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
      const UINT sent = SendInput(2, inputs, sizeof(INPUT));
      PumpFor(100);
      Print(std::string("escaped\t") + (sent == 2 ? "ok" : "failed"));
    } else if (std::sscanf(line.c_str(), "close %63s", name) == 1) {
      std::u16string wide(name, name + std::string(name).size());
      // As the shell closes a window: a WM_CLOSE from another process is dropped.
      if (HWND w = FindShown(wide.c_str())) PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
      Print("closing");
    } else if (std::sscanf(line.c_str(), "owner %63s", name) == 1) {
      std::u16string wide(name, name + std::string(name).size());
      HWND w = FindShown(wide.c_str());
      // "none" stands both for a missing window and for a window without an owner.
      Print(std::string("owner\t") + name + "\t" +
            (w != nullptr ? ClassOf(GetWindow(w, GW_OWNER)) : std::string("none")));
    } else if (line == "foreground") {
      HWND w = GetForegroundWindow();
      // The demo's own window is reported as "front" rather than by its class, so the script can
      // tell it at once.
      Print("foreground\t" + (w == front ? std::string("front") : ClassOf(w)));
    } else if (line == "renderer") {
      // The list is not cleared, so a repeated "renderer" shows the earlier messages again.
      for (const Renderer& r : g_renderer) {
        Print("renderer\t" + std::to_string(r.code) + "\t" + std::to_string(r.value));
      }
      Print("renderer_done");
    } else {
      break;
    }
  }
  DestroyWindow(status_bar);
  DestroyWindow(front);
  return 0;
}

}  // namespace pavoke::demo
