// layout_trial <tree_nodes|labels|attributes|list_rows|chained_styles> <includes>
// layout_trial <rich_marks|rich_clusters|rich_cgj|rich_malformed>[_paste] <units>
// The first form builds main.xml, which includes a file of 100 elements `includes` times into
// a window's container, and prints whether the build succeeded, its wall and CPU time and the
// process's peak working set. tree_nodes and labels each take a 20 KB style of the global
// theme; attributes are labels of twenty short attributes; list_rows are plain list rows;
// chained_styles are single labels (one per include) whose style names the next of 300. The
// second sets (or, with "_paste", pastes from the clipboard) a text of `units` UTF-16 units into
// a rich edit of a shown window (combining marks after one letter, letters each with as many
// marks as the entry cut keeps, or lone surrogates and reversed pairs) and times the entry and
// the first paint.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/engine_wnd.h"
#include "platform/win32.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/layout/layout_builder.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/controls/register_controls.h"
#include "ui/controls/rich_edit/rich_edit.h"
#include "ui/controls/rich_edit/txt_win_host.h"
#include "ui/controls/testing/clipboard_text.h"
#include "ui/qvRender/gdi/control_gdi_adapter.h"

#include <psapi.h>

namespace {

std::map<std::u16string, std::string> g_files;

double CpuMs() {
  FILETIME create, exit, kernel, user;
  GetThreadTimes(GetCurrentThread(), &create, &exit, &kernel, &user);
  auto ms = [](const FILETIME& t) {
    return ((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
  };
  return ms(kernel) + ms(user);
}

double PeakMb() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc.PeakWorkingSetSize / 1048576.0;
}

int per_file = 100;

void Files(const std::string& shape, int count) {
  std::string element, container = "VerticalLayout";
  if (shape == "tree_nodes") {
    element = R"(<TreeNode style="@style:big"/>)";
    container = "TreeView";
  } else if (shape == "labels") {
    element = R"(<Label style="@style:big"/>)";
  } else if (shape == "attributes") {
    // Twenty short attributes of a label, the kind that each parse a value.
    element = R"(<Label width="10" height="10" text="t" bkcolor="#FF102030" textcolor="#FF000000" )"
              R"(bordersize="1" bordercolor="#FF000000" padding="1,1,1,1" tooltip="t" name="n" )"
              R"(align="center" textpadding="1,1,1,1" visible="true" enabled="true" mouse="true" )"
              R"(float="false" showhtml="false" userdata="u" keyboard="true" endellipsis="true"/>)";
  } else if (shape == "settings_rows") {
    // A settings row: a caption, a switch, a value and a button.
    element = R"(<HorizontalLayout height="32"><Label text="Setting name" width="200"/>)"
              R"(<CheckBox text="On" width="60"/><Edit text="value" width="120"/>)"
              R"(<Button text="Reset" width="60"/></HorizontalLayout>)";
  } else if (shape == "labelled_rows") {
    element = R"(<ListLabelElement text="A labelled row of the list" height="24"/>)";
    container = "List";
  } else if (shape == "plain_controls") {
    element = R"(<Control/>)";
  } else if (shape == "long_values") {
    element = R"(<Control name=")" + std::string(4000, 'n') + R"("/>)";
  } else if (shape == "blank_text") {
    // Text the parse walks and nothing is made of.
    element = "<!--" + std::string(20000, ' ') + "-->";
  } else if (shape == "fonts") {
    element = R"(<Font name="Tahoma" size="13"/>)";
  } else {
    element = R"(<ListLabelElement text="row"/>)";
    container = "List";
  }
  if (shape == "chained_styles") element = R"(<Label style="@style:n0"/>)";
  std::string hundred = "<Window>";
  // Styles chained through "style" are dear enough one control at a time.
  per_file = shape == "chained_styles" ? 1 : shape == "fonts" ? 10 : 100;
  for (int i = 0; i < per_file; ++i) hundred += element;
  g_files[u"hundred.xml"] = hundred + "</Window>";
  g_files[u"main.xml"] = "<Window><" + container + R"(><Include source="hundred.xml" count=")" +
                         std::to_string(count) + "\"/></" + container + "></Window>";
  // 20 KB of text and tooltip; 300 styles that each name the next, each with a parent chain of
  // 31 styles of 60 attributes (what a label takes, each once).
  std::string theme = R"(<Theme><Style id="big" text=")" + std::string(10 << 10, 'x') +
                      R"(" tooltip=")" + std::string(10 << 10, 'y') + R"("/>)";
  static const char* const kNames[] = {"width",   "height",    "text",       "tooltip",
                                       "bkcolor", "textcolor", "bordersize", "bordercolor",
                                       "padding", "name"};
  for (int i = 0; i < 31; ++i) {
    theme += "<Style id=\"p" + std::to_string(i) + "\"";
    if (i < 30) theme += " parent=\"@style:p" + std::to_string(i + 1) + "\"";
    for (int a = 0; a < 60; ++a) {
      theme += std::string(" ") + kNames[a % 10] + (a < 10 ? "" : std::to_string(a)) + "=\"1\"";
    }
    theme += "/>";
  }
  for (int i = 0; i < 300; ++i) {
    theme += "<Style id=\"n" + std::to_string(i) + "\" parent=\"@style:p0\" style=\"@style:n" +
             std::to_string(i + 1) + "\"/>";
  }
  g_files[u"theme.xml"] = theme + "</Theme>";
}

void DropLog(int, const char*, int, const char*, const char* tag, const char* message) {
  std::fprintf(stderr, "  log %s: %s\n", tag, message);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(
        stderr,
        "usage: layout_trial <tree_nodes|labels|attributes|list_rows|chained_styles> <includes>\n"
        "       layout_trial <rich_marks|rich_clusters|rich_cgj|rich_malformed>[_paste] <units>\n");
    return 2;
  }
  const std::string shape = argv[1];
  const int count = std::atoi(argv[2]);
  Files(shape, count);
  UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  UiLib::RegisterControlGdiHelpers();
  UiLib::RegisterStandardControls();
  UiLib::CDPI::GetInstance()->Init();
  UiLib::EngineLogSink::Get()->SetCallback(&DropLog);
  auto reader = [](const UiLib::CUiString& name, std::string* bytes) {
    auto it = g_files.find(name.GetData());
    if (it == g_files.end()) return false;
    *bytes = it->second;
    return true;
  };
  UiLib::SetLayoutFileReader(reader);
  UiLib::SetThemeFileReader(reader);
  UiLib::Theme theme;
  theme.Load(UiLib::CUiString(u"theme.xml"));
  UiLib::UseDefaultThemeAsGlobal(&theme);

  pavoke::bench::EngineWnd wnd(u"LayoutTrial");
  if (shape.rfind("rich_", 0) == 0) {
    g_files[u"main.xml"] = R"(<Window><RichEdit multiline="true"/></Window>)";
    wnd.Create(nullptr, u"layout trial", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300);
    UiLib::CLayoutBuilder builder;
    auto* edit = static_cast<UiLib::CRichEditUI*>(
        builder.Create(u"main.xml", nullptr, nullptr, &wnd.pm, nullptr));
    wnd.pm.AttachDialog(edit);
    if (edit->GetTextHost() == nullptr) edit->Init();
    if (UiLib::CTxtWinHost* host = edit->GetTextHost()) {
      host->SetTextRect({0, 0, 400, 300});
      host->ActivateInPlace();
    } else {
      std::fprintf(stderr, "the rich edit has no text host\n");
      return 1;
    }
    const bool paste = shape.size() > 6 && shape.compare(shape.size() - 6, 6, "_paste") == 0;
    const std::string kind = paste ? shape.substr(0, shape.size() - 6) : shape;
    std::u16string text = u"a";
    for (int i = 1; i < count; ++i) {
      if (kind == "rich_marks") {
        text += char16_t(0x0300 + i % 0x70);
      } else if (kind == "rich_clusters") {
        // Letters each with as many marks as the cut lets one character keep.
        text += i % (UiLib::kMaxMarksPerCluster + 1) == 0 ? u'a' : char16_t(0x0300 + i % 0x70);
      } else if (kind == "rich_cgj") {
        text += char16_t(i % 31 == 0 ? 0x034F : 0x0300 + i % 0x70);
      } else {
        // Lone high and low surrogates and reversed pairs.
        text += char16_t(i % 3 == 0 ? 0xDC00 + i % 0x400 : 0xD800 + i % 0x400);
      }
    }
    InvalidateRect(wnd.GetHWND(), nullptr, FALSE);
    UpdateWindow(wnd.GetHWND());
    double cpu0 = CpuMs();
    auto start = std::chrono::steady_clock::now();
    if (paste) {
      UiLib::testing::PlaceClipboardText(wnd.GetHWND(), text);
      cpu0 = CpuMs();
      start = std::chrono::steady_clock::now();
      edit->SendTextMessage(WM_PASTE, 0, 0, nullptr);
    } else {
      edit->SetText(text.c_str());
    }
    const double set_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double set_cpu = CpuMs() - cpu0;
    cpu0 = CpuMs();
    start = std::chrono::steady_clock::now();
    InvalidateRect(wnd.GetHWND(), nullptr, FALSE);
    UpdateWindow(wnd.GetHWND());
    const double paint_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double paint_cpu = CpuMs() - cpu0;
    std::printf(
        "%-14s %7d units: set %9.1f ms (%9.1f CPU), paint %9.1f ms (%9.1f CPU), %8.1f MB "
        "peak, %d units kept\n",
        shape.c_str(), count, set_ms, set_cpu, paint_ms, paint_cpu, PeakMb(),
        edit->GetText().GetLength());
    std::fflush(stdout);
    ExitProcess(0);
  }
  wnd.Create(nullptr, u"layout trial", WS_POPUP, 0, 0, 0, 400, 300);
  const double cpu0 = CpuMs();
  const auto start = std::chrono::steady_clock::now();
  UiLib::CLayoutBuilder builder;
  UiLib::CControlUI* root = builder.Create(u"main.xml", nullptr, nullptr, &wnd.pm, nullptr);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuMs() - cpu0;
  int made = 0;
  double open_ms = 0, open_cpu = 0;
  if (root != nullptr) {
    auto* container = static_cast<UiLib::CContainerUI*>(root->GetInterface(u"Container"));
    made = container != nullptr ? container->GetCount() : 0;
    // Opening the window: the tree attached, shown, laid out and painted once.
    const double open0 = CpuMs();
    const auto opened = std::chrono::steady_clock::now();
    wnd.pm.AttachDialog(root);
    ShowWindow(wnd.GetHWND(), SW_SHOWNOACTIVATE);
    UpdateWindow(wnd.GetHWND());
    open_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened)
                  .count();
    open_cpu = CpuMs() - open0;
  }
  // What the build was charged, and the CPU time per unit charged.
  const UiLib::LayoutBuildStack::Charges& charged = UiLib::LayoutBuildStack::Get().GetCharges();
  std::printf(
      "%-14s x%-6d %-7s build %8.1f ms (%8.1f CPU), open %8.1f ms (%8.1f CPU), %7.1f MB "
      "peak, %d children; charged %llu units (%.0f%% of the budget): %llu bytes parsed, %llu "
      "controls, %llu attributes, %llu text units, %llu resources; %.2f ns CPU a unit\n",
      shape.c_str(), count * per_file, root != nullptr ? "built" : "refused", ms, cpu, open_ms,
      open_cpu, PeakMb(), made, static_cast<unsigned long long>(charged.units),
      100.0 * static_cast<double>(charged.units) / UiLib::LayoutBuildStack::kMaxUnits,
      static_cast<unsigned long long>(charged.parsed_bytes),
      static_cast<unsigned long long>(charged.controls),
      static_cast<unsigned long long>(charged.attributes),
      static_cast<unsigned long long>(charged.text_units),
      static_cast<unsigned long long>(charged.resources),
      cpu * 1e6 / std::max<double>(1.0, static_cast<double>(charged.units)));
  std::fflush(stdout);
  ExitProcess(0);
}
