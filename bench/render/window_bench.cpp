/*
 * Times four steps in the life of a window, building, first paint, resize and repaint, for a UiLib
 * window and for a hand-written Cairo and Pango window with the same 200 labelled cells. Each step
 * is a template that takes a factory and needs from its result only a pointer to something that
 * converts to HWND, so both sides run through the same timing code. PaintNow makes the drawing
 * happen inside the measured call. The reporter stores each result under its function name and
 * finally pairs the Engine_ and Peer_ names to print ratios.
 */
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/engine_wnd.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/layout_builder.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/register_controls.h"
#include "ui/qvRender/gdi/control_gdi_adapter.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kRows = 20, kLabels = 5, kButtons = 5;
constexpr int kColumns = kLabels + kButtons;
// The second width for the resize step: ten columns go from 80 to 76 pixels each.
constexpr int kNarrowWidth = 760;
constexpr const char* kFace = "WenQuanYi Micro Hei";
constexpr int kFontPx = 14;
constexpr uint32_t kLabelBk = 0xFFF4F6FA, kButtonBk = 0xFF2F7CF6, kBorder = 0xFF8A94A6;
constexpr uint32_t kLabelText = 0xFF20242C, kButtonText = 0xFFFFFFFF;

std::string LabelText(int row, int column) {
  // The number makes every cell's text different: row 3, column 2 gives 32. Both windows take
  // their texts from these two functions, so they show the same strings.
  return "标签 Label " + std::to_string(row * kColumns + column);
}
std::string ButtonText(int row, int column) {
  return "按钮 " + std::to_string(row * kColumns + column);
}

char Hex(uint32_t v) { return "0123456789ABCDEF"[v & 0xF]; }
std::string Argb(uint32_t c) {
  std::string s = "#";
  // Takes the highest four bits first and relies on Hex to mask off the rest, so 0xFF2F7CF6
  // becomes #FF2F7CF6 with alpha in front.
  for (int shift = 28; shift >= 0; shift -= 4) s += Hex(c >> shift);
  return s;
}

// 221 controls: a vertical layout of 20 rows, each of five labels and five buttons.
std::string WindowXml() {
  std::string xml = "<Window size=\"800,600\"><Font name=\"" + std::string(kFace) + "\" size=\"" +
                    std::to_string(kFontPx) +
                    "\" default=\"true\"/><VerticalLayout bkcolor=\"#FFFFFFFF\">";
  for (int r = 0; r < kRows; ++r) {
    xml += "<HorizontalLayout>";
    for (int c = 0; c < kLabels; ++c) {
      // Values are pasted in without XML escaping. That holds as long as the texts contain no
      // quotes, ampersands or angle brackets.
      xml += "<Label text=\"" + LabelText(r, c) + "\" bkcolor=\"" + Argb(kLabelBk) +
             "\" textcolor=\"" + Argb(kLabelText) + "\" bordersize=\"1\" bordercolor=\"" +
             Argb(kBorder) + "\" endellipsis=\"true\" textpadding=\"4,0,4,0\"/>";
    }
    for (int c = kLabels; c < kColumns; ++c) {
      xml += "<Button text=\"" + ButtonText(r, c) + "\" bkcolor=\"" + Argb(kButtonBk) +
             "\" textcolor=\"" + Argb(kButtonText) + "\" bordersize=\"1\" bordercolor=\"" +
             Argb(kBorder) + "\" align=\"center\"/>";
    }
    xml += "</HorizontalLayout>";
  }
  return xml + "</VerticalLayout></Window>";
}

void PaintNow(HWND hwnd) {
  // UpdateWindow sends WM_PAINT only if some area is invalid, so the whole client area is
  // invalidated first. The message goes straight to the window procedure, and the call returns
  // once it has been handled, which keeps the painting inside the timed region.
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// ---- The engine: the window built from the XML by the layout builder.

using pavoke::bench::EngineWnd;

void StartEngineOnce() {
  // The static's initialiser runs once per process, however many windows the benchmarks build.
  static const bool started = [] {
    // What the program's start-up does before its first window.
    UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    UiLib::RegisterControlGdiHelpers();
    UiLib::RegisterStandardControls();
    UiLib::CDPI::GetInstance()->Init();
    // Serves the layout from memory, with no file on disk. The text is generated again at each
    // read, and names other than window.xml are refused.
    UiLib::SetLayoutFileReader([](const UiLib::CUiString& name, std::string* bytes) {
      if (name != u"window.xml") return false;
      *bytes = WindowXml();
      return true;
    });
    return true;
  }();
  (void)started;
}

std::unique_ptr<EngineWnd> BuildEngineWindow() {
  // The set-up has to come first: it registers the controls and the file reader that the builder
  // relies on below.
  StartEngineOnce();
  auto wnd = std::make_unique<EngineWnd>(u"UiLibWindowBench");
  wnd->Create(nullptr, u"engine", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight);
  UiLib::CLayoutBuilder builder;
  UiLib::CControlUI* root = builder.Create(u"window.xml", nullptr, nullptr, &wnd->pm, nullptr);
  wnd->pm.AttachDialog(root);
  return wnd;
}

// ---- The peer: the same rectangles and texts drawn with Cairo and Pango into a DIB, blitted
// to the window at WM_PAINT.

struct PeerItem {
  uint32_t bk, text;
  bool centre;
  PangoLayout* layout;
  double x, y, w, h;
};

// Keeps one Pango layout per cell for its whole life and a DIB that is reused between paints.
// WM_SIZE only sets a flag; the next Paint then places the cells again and replaces the DIB, so
// several size changes before a paint cost one layout.
class PeerWindow {
 public:
  PeerWindow() {
    // A window class name can be registered only once per process, while many of these windows are
    // created.
    static const ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &PeerWindow::Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = u"CairoPangoWindowBench";
      return RegisterClassW(&wc);
    }();
    (void)atom;
    hwnd_ = CreateWindowExW(0, u"CairoPangoWindowBench", u"peer", WS_POPUP | WS_VISIBLE, 0, 0,
                            kWidth, kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    // Messages sent during CreateWindowExW arrive before this is stored, so Proc passes them to
    // the default handler. The size message missed that way does not matter, because
    // layout_needed_ starts out true.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
    font_ = pango_font_description_from_string(kFace);
    // An absolute size is in device units times PANGO_SCALE, here 14 * 1024 = 14336, so the text
    // is 14 pixels high at any screen resolution.
    pango_font_description_set_absolute_size(font_, kFontPx * PANGO_SCALE);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const bool label = c < kLabels;
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_font_description(layout, font_);
        // Pango copies the text, so the temporary string may go at the end of this statement.
        pango_layout_set_text(layout, (label ? LabelText(r, c) : ButtonText(r, c)).c_str(), -1);
        // This has an effect only once a width is set, which Layout does.
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        items_.push_back({label ? kLabelBk : kButtonBk, label ? kLabelText : kButtonText, !label,
                          layout, 0, 0, 0, 0});
      }
    }
  }
  ~PeerWindow() {
    // Destroyed first, so that Proc can no longer be called with this object while its members are
    // being released.
    DestroyWindow(hwnd_);
    DropSurface();
    for (PeerItem& item : items_) g_object_unref(item.layout);
    pango_font_description_free(font_);
    g_object_unref(context_);
  }
  operator HWND() const { return hwnd_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<PeerWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The surface is left alone here; the work waits for the next paint.
    if (self != nullptr && msg == WM_SIZE) {
      self->layout_needed_ = true;
      return 0;
    }
    if (self != nullptr && msg == WM_PAINT) {
      self->Paint();
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
  }

  // Rows of equal height, columns of equal width, each text as wide as its cell.
  void Layout(int width, int height) {
    const double row_h = double(height) / kRows, col_w = double(width) / kColumns;
    for (size_t i = 0; i < items_.size(); ++i) {
      PeerItem& item = items_[i];
      // Both edges of a cell are cut to whole pixels and the width is their difference, so
      // neighbours meet without gaps. At a width of 805, columns are 80.5 wide: the first spans 0
      // to 80, the second 80 to 161.
      item.x = int(i % kColumns * col_w);
      item.y = int(i / kColumns * row_h);
      item.w = int((i % kColumns + 1) * col_w) - item.x;
      item.h = int((i / kColumns + 1) * row_h) - item.y;
      // Leaves 4 pixels on each side, like the labels' textpadding in the XML. An 80 pixel cell
      // gives its text 72 pixels, and longer text is cut with an ellipsis.
      pango_layout_set_width(item.layout, int(item.w - 8) * PANGO_SCALE);
    }
    layout_needed_ = false;
  }

  void DropSurface() {
    // The order matters: the Cairo objects draw into the DIB's memory, so they go before it, and a
    // bitmap cannot be deleted while it is selected into a DC, so the DC goes before the bitmap.
    // The pointers are then cleared, which makes a second call harmless and tells Paint to build
    // new ones.
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    if (dc_ != nullptr) DeleteDC(dc_);
    if (dib_ != nullptr) DeleteObject(dib_);
    cr_ = nullptr;
    surface_ = nullptr;
    dc_ = nullptr;
    dib_ = nullptr;
  }

  static void Source(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
  }

  void Paint() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    // The DIB has the size of the client area, so a new layout also throws away the old buffer.
    if (layout_needed_) {
      Layout(client.right, client.bottom);
      DropSurface();
    }
    PAINTSTRUCT ps{};
    BeginPaint(hwnd_, &ps);
    if (dib_ == nullptr) {
      BITMAPINFO info{};
      // The negative height asks for a top-down bitmap, whose first row in memory is the top one,
      // as Cairo expects. At 32 bits per pixel rows need no padding, so the stride is width * 4.
      info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB};
      void* bits = nullptr;
      dib_ = CreateDIBSection(ps.hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      dc_ = CreateCompatibleDC(ps.hdc);
      SelectObject(dc_, dib_);
      surface_ =
          cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits), CAIRO_FORMAT_RGB24,
                                              client.right, client.bottom, client.right * 4);
      cr_ = cairo_create(surface_);
      // Gives Pango the new context's transformation and font options, so that text is measured
      // the way it will be drawn.
      pango_cairo_update_context(cr_, context_);
    }
    Source(cr_, 0xFFFFFFFF);
    cairo_paint(cr_);
    cairo_set_line_width(cr_, 1);
    for (PeerItem& item : items_) {
      cairo_rectangle(cr_, item.x, item.y, item.w, item.h);
      Source(cr_, item.bk);
      cairo_fill(cr_);
      // A line of width 1 is centred on its path, so the half pixel inset makes it cover whole
      // pixels. With x 80 and width 80, the vertical sides fall on pixel columns 80 and 159.
      cairo_rectangle(cr_, item.x + 0.5, item.y + 0.5, item.w - 1, item.h - 1);
      Source(cr_, kBorder);
      cairo_stroke(cr_);
      int tw = 0, th = 0;
      pango_layout_get_pixel_size(item.layout, &tw, &th);
      // Buttons are centred and labels start 4 pixels in. The cut to int keeps text on whole
      // pixels: a 50 pixel text in an 80 pixel cell starts 15 in.
      const double tx = item.centre ? item.x + int((item.w - tw) / 2) : item.x + 4;
      cairo_move_to(cr_, tx, item.y + int((item.h - th) / 2));
      Source(cr_, item.text);
      pango_cairo_show_layout(cr_, item.layout);
    }
    // Cairo has to finish its drawing before GDI reads the same memory.
    cairo_surface_flush(surface_);
    const RECT& rc = ps.rcPaint;
    // The buffer is drawn in full, but only the invalid rectangle is copied to the window.
    BitBlt(ps.hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, dc_, rc.left, rc.top,
           SRCCOPY);
    EndPaint(hwnd_, &ps);
  }

  HWND hwnd_ = nullptr;
  PangoContext* context_ = nullptr;
  PangoFontDescription* font_ = nullptr;
  std::vector<PeerItem> items_;
  bool layout_needed_ = true;
  HBITMAP dib_ = nullptr;
  HDC dc_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// ---- The four steps, for each side.

template <typename Make>
void Build(benchmark::State& state, Make make) {
  // Only the factory call is timed; the window is destroyed while the clock is stopped.
  for (auto _ : state) {
    auto wnd = make();
    state.PauseTiming();
    wnd.reset();
    state.ResumeTiming();
  }
}

// The reverse of Build: making and destroying the window are left out, and one paint is timed. A
// new window is needed each time, since only its first paint includes the layout and the making of
// the buffers.
template <typename Make>
void FirstPaint(benchmark::State& state, Make make) {
  for (auto _ : state) {
    state.PauseTiming();
    auto wnd = make();
    state.ResumeTiming();
    PaintNow(*wnd);
    state.PauseTiming();
    wnd.reset();
    state.ResumeTiming();
  }
}

// A resize between two widths: every control placed again and the window drawn anew.
template <typename Make>
void Relayout(benchmark::State& state, Make make) {
  auto wnd = make();
  // Painted once before the loop, so the first layout is not counted as a resize.
  PaintNow(*wnd);
  bool narrow = false;
  for (auto _ : state) {
    // The width has to change on every pass, because setting the same size again would send no
    // WM_SIZE. The first pass goes from 800 to 760. SetWindowPos delivers the message before it
    // returns, so the paint that follows sees the new size.
    narrow = !narrow;
    SetWindowPos(*wnd, nullptr, 0, 0, narrow ? kNarrowWidth : kWidth, kHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    PaintNow(*wnd);
  }
}

template <typename Make>
void Repaint(benchmark::State& state, Make make) {
  auto wnd = make();
  // The first paint does the layout and makes the buffers, which leaves only drawing and copying
  // to the loop.
  PaintNow(*wnd);
  for (auto _ : state) PaintNow(*wnd);
}

auto MakePeer() { return std::make_unique<PeerWindow>(); }

void Engine_Build(benchmark::State& s) { Build(s, BuildEngineWindow); }
void Peer_Build(benchmark::State& s) { Build(s, MakePeer); }
void Engine_FirstPaint(benchmark::State& s) { FirstPaint(s, BuildEngineWindow); }
void Peer_FirstPaint(benchmark::State& s) { FirstPaint(s, MakePeer); }
void Engine_Relayout(benchmark::State& s) { Relayout(s, BuildEngineWindow); }
void Peer_Relayout(benchmark::State& s) { Relayout(s, MakePeer); }
void Engine_Repaint(benchmark::State& s) { Repaint(s, BuildEngineWindow); }
void Peer_Repaint(benchmark::State& s) { Repaint(s, MakePeer); }

BENCHMARK(Engine_Build)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Build)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Engine_FirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_FirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Engine_Relayout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Relayout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Engine_Repaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Repaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console report, then each step's engine time over the peer's of the same run (medians
// when the run repeats). Real time: under Wine much of the cost is in the window server.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Failed runs are dropped, and of the aggregates only the median is kept.
      if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
        continue;
      // With repetitions the single runs are passed over, so the stored value is the median and
      // not whichever run came last.
      if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
      // The function name lacks the suffix that UseRealTime adds to the full name, so the keys
      // match those looked up in Finalize. Times are in each benchmark's own unit, milliseconds
      // for all of them here.
      ms_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto line = [&](const char* what, double engine, double peer) {
      // A benchmark that did not run, for example because of a filter, reads as 0 from the map;
      // its line is left out, which also avoids dividing by zero.
      if (engine > 0 && peer > 0) {
        std::printf("%-22s engine %8.2f ms  Cairo + Pango %8.2f ms  %.2fx\n", what, engine, peer,
                    engine / peer);
      }
    };
    // These words must match the registered function names after their prefix; a renamed benchmark
    // would silently lose its line.
    for (const char* step : {"Build", "FirstPaint", "Relayout", "Repaint"}) {
      line(step, ms_[std::string("Engine_") + step], ms_[std::string("Peer_") + step]);
    }
    line("Build + FirstPaint", ms_["Engine_Build"] + ms_["Engine_FirstPaint"],
         ms_["Peer_Build"] + ms_["Peer_FirstPaint"]);
  }

 private:
  std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  // Calls ReportRuns as results come in and Finalize at the end, so the ratios are printed below
  // the usual table.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
