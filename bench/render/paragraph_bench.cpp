#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <string>

#include "ui/qvRender/detail/font_face.h"
#include "ui/qvRender/font_mgr.h"
#include "ui/qvRender/paragraph_builder.h"

namespace {

constexpr float kWidth = 300, kSize = 14;
constexpr char kLatin[] = "DejaVu Sans";
constexpr char kCjk[] = "WenQuanYi Micro Hei";

// 200 code points: Latin words and runs of ideographs with their punctuation.
const std::string& Text() {
  static const std::string text = [] {
    const char* pieces[] = {
        "The input method ",       "\xE6\x8B\xBC\xE9\x9F\xB3\xE8\xBE\x93\xE5\x85\xA5",
        " shows candidates ",      "\xE5\x80\x99\xE9\x80\x89\xE8\xAF\x8D\xEF\xBC\x8C",
        "updates its dictionary ", "\xE8\xAF\x8D\xE5\xBA\x93\xE6\x9B\xB4\xE6\x96\xB0\xE3\x80\x82 "};
    std::string s;
    int count = 0;
    for (int i = 0; count < 200; i = (i + 1) % 6) {
      for (const char* p = pieces[i]; *p && count < 200;) {
        const int n = (*p & 0x80) == 0 ? 1 : (*p & 0xE0) == 0xC0 ? 2 : (*p & 0xF0) == 0xE0 ? 3 : 4;
        s.append(p, size_t(n));
        p += n;
        ++count;
      }
    }
    return s;
  }();
  return text;
}

void Paragraph_Layout(benchmark::State& state) {
  qvr::ParagraphStyle ps;
  qvr::TextStyle ts;
  ts.fontFamilies = {kLatin, kCjk};
  ts.fontSize = kSize;
  ps.textStyle = ts;
  const std::vector<std::pair<int, int>> none;
  size_t lines = 0;
  for (auto _ : state) {
    auto b = qvr::TextParagraphBuilder::Make(ps, &none);
    b->pushStyle(ts);
    b->addText(Text().data(), Text().size());
    auto p = b->build();
    p->layout(kWidth);
    lines = p->lineCount();
    benchmark::DoNotOptimize(p->getHeight());
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(Paragraph_Layout)->Unit(benchmark::kMicrosecond);

// The two libraries alone: the whole text shaped in one HarfBuzz call (one font that has
// every glyph) and its line-break opportunities walked by ICU, each made afresh per
// paragraph as the engine does.
void HarfBuzzIcu_Direct(benchmark::State& state) {
  const qvr::detail::Face face = qvr::FontMgr::Default().matchFamilyStyle(kCjk, qvr::FontStyle());
  if (!face) {
    state.SkipWithError("WenQuanYi Micro Hei is not installed");
    return;
  }
  const std::string& text = Text();
  for (auto _ : state) {
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face->hbFont(), buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    int64_t advance = 0;
    for (unsigned i = 0; i < n; ++i) advance += pos[i].x_advance;
    hb_buffer_destroy(buf);
    UErrorCode st = U_ZERO_ERROR;
    UBreakIterator* bi = ubrk_open(UBRK_LINE, "", nullptr, 0, &st);
    UText* ut = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &st);
    ubrk_setUText(bi, ut, &st);
    int breaks = 0;
    for (int32_t b = ubrk_first(bi); b != UBRK_DONE; b = ubrk_next(bi)) ++breaks;
    utext_close(ut);
    ubrk_close(bi);
    benchmark::DoNotOptimize(advance);
    benchmark::DoNotOptimize(breaks);
  }
}
BENCHMARK(HarfBuzzIcu_Direct)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
