#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <vector>

#include "bench/engine_wnd.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"

namespace {

using UiLib::CControlUI;
using UiLib::CPaintManagerUI;
using UiLib::ThemeColorValue;

constexpr int kWidth = 800, kHeight = 600, kRows = 25, kColumns = 20;

using pavoke::bench::EngineWnd;

// 25 rows of 20 coloured controls (500 controls) under a vertical layout.
CControlUI* FiveHundredControls() {
  auto* root = new UiLib::CVerticalLayoutUI();
  root->SetBkColor(ThemeColorValue(0xFFFFFFFFu));
  for (int r = 0; r < kRows; ++r) {
    auto* row = new UiLib::CHorizontalLayoutUI();
    for (int c = 0; c < kColumns; ++c) {
      auto* control = new CControlUI();
      control->SetBkColor(ThemeColorValue(0xFF000000u | static_cast<uint32_t>(r * 9973 + c * 31)));
      control->SetBorderSize(1);
      control->SetBorderColor(ThemeColorValue(0xFF404040u));
      row->Add(control);
    }
    root->Add(row);
  }
  return root;
}

std::unique_ptr<EngineWnd> MakeWindow() {
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  auto wnd = std::make_unique<EngineWnd>(u"UiLibPaintBench");
  wnd->Create(nullptr, u"bench", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight);
  wnd->pm.AttachDialog(FiveHundredControls());
  return wnd;
}

void PaintNow(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// A new window's first WM_PAINT: layout of the whole tree, the DIB and canvas made, every
// control drawn and the frame blitted to the window.
void BM_FirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto wnd = MakeWindow();
    state.ResumeTiming();
    PaintNow(*wnd);
    state.PauseTiming();
    wnd.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

// The root asks for layout again: every control is placed anew, the buffers are rebuilt and
// the whole window is drawn.
void BM_RelayoutAndRepaint(benchmark::State& state) {
  auto wnd = MakeWindow();
  PaintNow(*wnd);
  for (auto _ : state) {
    wnd->pm.GetRoot()->NeedUpdate();
    PaintNow(*wnd);
  }
}
BENCHMARK(BM_RelayoutAndRepaint)->Unit(benchmark::kMillisecond);

// A repaint with nothing to lay out: the tree drawn into the kept DIB and blitted.
void BM_Repaint(benchmark::State& state) {
  auto wnd = MakeWindow();
  PaintNow(*wnd);
  for (auto _ : state) PaintNow(*wnd);
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

// The floor: one opaque fill of the same area straight on Cairo.
void BM_CairoFill(benchmark::State& state) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                          CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(pixels.data());
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFill)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
