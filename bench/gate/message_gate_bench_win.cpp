// What the message gate costs a message: an engine window beside a plain window of the system's
// own class procedure, same-thread, posted and cross-thread, and an engine window's whole life.
// "requests/msg" counts wineserver requests: under Wine each is one write to the server's pipe,
// so the thread's (or, across threads, the process's) write calls count them exactly.
// The plain peers run first, before the thread has made any engine window.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "bench/engine_wnd.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace {

constexpr UINT kBenchMessage = WM_USER + 1;

uint64_t WriteCalls(const char* file) {
  std::ifstream io(file);
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return 0;
}
uint64_t ThreadRequests() { return WriteCalls("/proc/thread-self/io"); }
uint64_t ProcessRequests() { return WriteCalls("/proc/self/io"); }

// Counts what it is sent, with nothing of the engine.
int g_plain_handled = 0;
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == kBenchMessage) {
    ++g_plain_handled;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

HWND MakePlainWindow(DWORD style = WS_POPUP) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"GateBenchPlain";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, u"GateBenchPlain", u"plain", style, 0, 0, 200, 100, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

class CountingWnd : public pavoke::bench::EngineWnd {
 public:
  CountingWnd() : EngineWnd(u"GateBenchEngine") {}
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == kBenchMessage) {
      ++handled;
      return 0;
    }
    return EngineWnd::HandleMessage(msg, wparam, lparam);
  }
  int handled = 0;
};

std::unique_ptr<CountingWnd> MakeEngineWindow(DWORD style = WS_POPUP) {
  UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  auto wnd = std::make_unique<CountingWnd>();
  wnd->Create(nullptr, u"engine", style, 0, 0, 0, 200, 100);
  auto* root = new UiLib::CControlUI();
  root->SetBkColor(UiLib::ThemeColorValue(0xFFFFFFFFu));
  wnd->pm.AttachDialog(root);
  return wnd;
}

void Report(benchmark::State& state, uint64_t requests) {
  state.SetItemsProcessed(state.iterations());
  state.counters["requests/msg"] =
      benchmark::Counter(static_cast<double>(requests) / static_cast<double>(state.iterations()));
}

void SendLoop(benchmark::State& state, HWND hwnd) {
  SendMessageW(hwnd, kBenchMessage, 0, 0);
  const uint64_t before = ThreadRequests();
  for (auto _ : state) SendMessageW(hwnd, kBenchMessage, 0, 0);
  Report(state, ThreadRequests() - before);
}

// Post, then retrieve and dispatch as the engine's loop does (its translation first).
void PostLoop(benchmark::State& state, HWND hwnd) {
  MSG msg;
  const uint64_t before = ThreadRequests();
  for (auto _ : state) {
    PostMessageW(hwnd, kBenchMessage, 0, 0);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (UiLib::CPaintManagerUI::TranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  Report(state, ThreadRequests() - before);
}

struct CrossSend {
  HWND hwnd;
  int64_t count;
};

DWORD WINAPI SendFromWorker(void* param) {
  const auto* send = static_cast<const CrossSend*>(param);
  for (int64_t i = 0; i < send->count; ++i) SendMessageW(send->hwnd, kBenchMessage, 0, 0);
  return 0;
}

// Another thread sends; this one answers each send as it waits for messages.
void CrossLoop(benchmark::State& state, HWND hwnd, const int* handled) {
  CrossSend send{hwnd, static_cast<int64_t>(state.max_iterations)};
  const int start = *handled;
  const uint64_t before = ProcessRequests();
  HANDLE worker = CreateThread(nullptr, 0, &SendFromWorker, &send, 0, nullptr);
  int want = start;
  MSG msg;
  for (auto _ : state) {
    ++want;
    while (*handled < want) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_SENDMESSAGE);
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  Report(state, ProcessRequests() - before);
}

void PaintNow(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void BM_PlainSameThreadSend(benchmark::State& state) {
  HWND hwnd = MakePlainWindow();
  SendLoop(state, hwnd);
  DestroyWindow(hwnd);
}
BENCHMARK(BM_PlainSameThreadSend);

void BM_PlainPostPeekDispatch(benchmark::State& state) {
  HWND hwnd = MakePlainWindow();
  PostLoop(state, hwnd);
  DestroyWindow(hwnd);
}
BENCHMARK(BM_PlainPostPeekDispatch);

void BM_PlainCrossThreadSend(benchmark::State& state) {
  HWND hwnd = MakePlainWindow();
  CrossLoop(state, hwnd, &g_plain_handled);
  DestroyWindow(hwnd);
}
BENCHMARK(BM_PlainCrossThreadSend)->UseRealTime();

void BM_PlainWindowOpenPaintClose(benchmark::State& state) {
  const uint64_t before = ThreadRequests();
  for (auto _ : state) {
    HWND hwnd = MakePlainWindow(WS_POPUP | WS_VISIBLE);
    PaintNow(hwnd);
    DestroyWindow(hwnd);
  }
  Report(state, ThreadRequests() - before);
}
BENCHMARK(BM_PlainWindowOpenPaintClose)->UseRealTime();

void BM_EngineSameThreadSend(benchmark::State& state) {
  auto wnd = MakeEngineWindow();
  SendLoop(state, wnd->GetHWND());
}
BENCHMARK(BM_EngineSameThreadSend);

void BM_EnginePostPeekDispatch(benchmark::State& state) {
  auto wnd = MakeEngineWindow();
  PostLoop(state, wnd->GetHWND());
}
BENCHMARK(BM_EnginePostPeekDispatch);

void BM_EngineCrossThreadSend(benchmark::State& state) {
  auto wnd = MakeEngineWindow();
  CrossLoop(state, wnd->GetHWND(), &wnd->handled);
}
BENCHMARK(BM_EngineCrossThreadSend)->UseRealTime();

// An engine window made, shown, painted and destroyed.
void BM_EngineWindowOpenPaintClose(benchmark::State& state) {
  MakeEngineWindow();  // the first window's one-time set-up stays out
  const uint64_t before = ThreadRequests();
  for (auto _ : state) {
    auto wnd = MakeEngineWindow(WS_POPUP | WS_VISIBLE);
    PaintNow(wnd->GetHWND());
  }
  Report(state, ThreadRequests() - before);
}
BENCHMARK(BM_EngineWindowOpenPaintClose)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
