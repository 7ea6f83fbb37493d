// A list of 100 and of 10,000 label rows in a real window under Wine: its first paint, and one
// wheel step (scroll and repaint) or one selection step (Down, which scrolls the new row into
// view). The peer is the same rows as labels in a plain vertical layout with a scroll bar,
// which lays out, visits and tests every row at each step.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/engine_wnd.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/list/list.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;

int g_rows = 0;
bool g_list = true;

std::string WindowXml() {
  std::string xml = R"(<Window size="400,300"><VerticalLayout bkcolor="#FFFFFFFF">)";
  // Both draw the same: one line of text per row, no row backgrounds.
  xml += g_list ? R"(<List name="rows" vscrollbar="true" header="hidden" itemtextcolor="#FF20242C"
                        itemhottextcolor="#FF20242C" itemhotbkcolor="#00000000"
                        itemselectedbkcolor="#FFCFE3FF">)"
                : R"(<VerticalLayout name="rows" vscrollbar="true">)";
  for (int i = 0; i < g_rows; ++i) {
    const std::string text = "row " + std::to_string(i);
    xml += g_list ? "<ListLabelElement text=\"" + text + "\" height=\"20\" width=\"380\"/>"
                  : "<Label text=\"" + text +
                        "\" height=\"20\" width=\"380\" textcolor=\"#FF20242C\"/>";
  }
  xml += g_list ? "</List>" : "</VerticalLayout>";
  return xml + "</VerticalLayout></Window>";
}

using pavoke::bench::EngineWnd;

std::unique_ptr<EngineWnd> Build(int rows, bool list) {
  pavoke::bench::StartEngineOnce(&WindowXml);
  g_rows = rows;
  g_list = list;
  return pavoke::bench::BuildWindow(u"UiLibListBench", u"list bench", kWidth, kHeight);
}

void PaintNow(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// What the window repaints after a change: only what was invalidated.
void RepaintDirty(HWND hwnd) { UpdateWindow(hwnd); }

void FirstPaint(benchmark::State& state, bool list) {
  for (auto _ : state) {
    state.PauseTiming();
    auto wnd = Build(static_cast<int>(state.range(0)), list);
    state.ResumeTiming();
    PaintNow(wnd->GetHWND());
    state.PauseTiming();
    wnd.reset();
    state.ResumeTiming();
  }
}

// Down then up, so that the view stays near the top and every step moves it.
void WheelStep(benchmark::State& state, bool list) {
  auto wnd = Build(static_cast<int>(state.range(0)), list);
  PaintNow(wnd->GetHWND());
  UiLib::CControlUI* rows = wnd->pm.FindControl(u"rows");
  bool down = true;
  for (auto _ : state) {
    UiLib::UiEvent wheel{UiLib::kEventScrollWheel};
    wheel.wParam = down ? 1 : 0;
    wheel.pSender = rows;
    rows->Event(wheel);
    RepaintDirty(wnd->GetHWND());
    down = !down;
  }
}

// Down over the first 40 rows and back with Home: each step selects and scrolls into view.
void SelectStep(benchmark::State& state) {
  auto wnd = Build(static_cast<int>(state.range(0)), true);
  PaintNow(wnd->GetHWND());
  auto* list = static_cast<UiLib::CListUI*>(wnd->pm.FindControl(u"rows"));
  list->SelectItem(0, false);
  for (auto _ : state) {
    UiLib::UiEvent key{UiLib::kEventKeyDown};
    key.chKey = list->GetCurSel() >= 40 ? VK_HOME : VK_DOWN;
    list->Event(key);
    RepaintDirty(wnd->GetHWND());
  }
}

void List_FirstPaint(benchmark::State& s) { FirstPaint(s, true); }
void Layout_FirstPaint(benchmark::State& s) { FirstPaint(s, false); }
void List_WheelStep(benchmark::State& s) { WheelStep(s, true); }
void Layout_WheelStep(benchmark::State& s) { WheelStep(s, false); }
void List_SelectStep(benchmark::State& s) { SelectStep(s); }

BENCHMARK(List_FirstPaint)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Layout_FirstPaint)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(List_WheelStep)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Layout_WheelStep)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(List_SelectStep)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
