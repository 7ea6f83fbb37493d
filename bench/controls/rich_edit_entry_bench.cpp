// What the rich edit's entry cut costs a keystroke and a paste under Wine: a letter typed and
// taken back (WM_CHAR, then Backspace) through the control's SendTextMessage, which cuts,
// beside the same messages handed straight to the Text Services (the peer, no cut); and a
// paste of 1,000 letters over the whole text, through the cut and straight.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/engine_wnd.h"
#include "ui/controls/rich_edit/rich_edit.h"
#include "ui/controls/rich_edit/txt_win_host.h"

namespace {

using pavoke::bench::EngineWnd;

struct Edit {
  std::unique_ptr<EngineWnd> wnd;
  UiLib::CRichEditUI* edit = nullptr;
};

// A shown window with one rich edit holding 1,000 units of words.
Edit Make() {
  pavoke::bench::StartEngineOnce([] {
    return std::string(
        R"(<Window size="400,300"><RichEdit name="edit" multiline="true"/></Window>)");
  });
  Edit made;
  UiLib::CControlUI* root = nullptr;
  made.wnd =
      pavoke::bench::BuildWindow(u"UiLibRichEditEntryBench", u"rich edit bench", 400, 300, &root);
  made.edit = static_cast<UiLib::CRichEditUI*>(root->GetInterface(u"RichEdit"));
  if (made.edit->GetTextHost() == nullptr) made.edit->Init();
  made.edit->GetTextHost()->SetTextRect({0, 0, 400, 300});
  made.edit->GetTextHost()->ActivateInPlace();
  std::u16string words;
  while (words.size() < 1000) words += u"words of a text ";
  made.edit->SetText(words.c_str());
  made.edit->SetSel(0, -1);
  return made;
}

void Send(const Edit& e, bool cut, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (cut) {
    e.edit->SendTextMessage(msg, wparam, lparam, &result);
  } else {
    e.edit->GetTextHost()->GetTextServices()->TxSendMessage(msg, wparam, lparam, &result);
  }
}

void TypeAndTakeBack(benchmark::State& state, bool cut) {
  Edit e = Make();
  // The caret at the end.
  CHARRANGE end{-1, -1};
  Send(e, false, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  for (auto _ : state) {
    Send(e, cut, WM_CHAR, u'x', 1);
    Send(e, cut, WM_CHAR, VK_BACK, 1);
  }
}

void PasteOver(benchmark::State& state, bool cut) {
  Edit e = Make();
  const std::u16string letters(1000, u'y');
  for (auto _ : state) {
    CHARRANGE all{0, -1};
    Send(e, false, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
    Send(e, cut, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(letters.c_str()));
  }
}

void Cut_TypeAndTakeBack(benchmark::State& s) { TypeAndTakeBack(s, true); }
void Straight_TypeAndTakeBack(benchmark::State& s) { TypeAndTakeBack(s, false); }
void Cut_Replace1000(benchmark::State& s) { PasteOver(s, true); }
void Straight_Replace1000(benchmark::State& s) { PasteOver(s, false); }

BENCHMARK(Cut_TypeAndTakeBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(Straight_TypeAndTakeBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(Cut_Replace1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Straight_Replace1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
