#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <map>
#include <string>

#include "ui/qvRender/detail/font_face.h"
#include "ui/qvRender/font_mgr.h"
#include "ui/qvRender/paragraph_builder.h"

namespace {

constexpr float kWidth = 400, kOtherWidth = 360, kSize = 14;
constexpr char kLatin[] = "DejaVu Sans";
constexpr char kCjk[] = "WenQuanYi Micro Hei";

// Latin words and runs of ideographs with their punctuation, one paragraph without hard
// breaks, cut to the byte count at a character's start.
std::string Text(size_t bytes) {
  const char* pieces[] = {
      "The input method ",       "\xE6\x8B\xBC\xE9\x9F\xB3\xE8\xBE\x93\xE5\x85\xA5",
      " shows candidates ",      "\xE5\x80\x99\xE9\x80\x89\xE8\xAF\x8D\xEF\xBC\x8C",
      "updates its dictionary ", "\xE8\xAF\x8D\xE5\xBA\x93\xE6\x9B\xB4\xE6\x96\xB0\xE3\x80\x82 "};
  std::string s;
  for (size_t i = 0; s.size() < bytes; i = (i + 1) % 6) s += pieces[i];
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}

const std::string& TextOf(benchmark::State& state) {
  static std::map<int64_t, std::string> texts;
  auto it = texts.find(state.range(0));
  if (it == texts.end()) it = texts.emplace(state.range(0), Text(size_t(state.range(0)))).first;
  return it->second;
}

qvr::TextParagraph::Ptr Build(const std::string& text) {
  qvr::ParagraphStyle ps;
  qvr::TextStyle ts;
  ts.fontFamilies = {kLatin, kCjk};
  ts.fontSize = kSize;
  ps.textStyle = ts;
  const std::vector<std::pair<int, int>> none;
  auto b = qvr::TextParagraphBuilder::Make(ps, &none);
  b->pushStyle(ts);
  b->addText(text.data(), text.size());
  return b->build();
}

void PerKilobyte(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["per_KB"] =
      benchmark::Counter(double(bytes) / 1024, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

// The engine: built, then laid out at 400 px.
void Paragraph_Layout(benchmark::State& state) {
  const std::string& text = TextOf(state);
  size_t lines = 0;
  for (auto _ : state) {
    auto p = Build(text);
    p->layout(kWidth);
    lines = p->lineCount();
    benchmark::DoNotOptimize(p->getHeight());
  }
  state.counters["lines"] = double(lines);
  PerKilobyte(state, text.size());
}

// A laid-out paragraph laid out again at another width, as a text view does on a resize.
void Paragraph_Relayout(benchmark::State& state) {
  const std::string& text = TextOf(state);
  auto p = Build(text);
  p->layout(kWidth);
  bool other = false;
  for (auto _ : state) {
    other = !other;
    p->layout(other ? kOtherWidth : kWidth);
    benchmark::DoNotOptimize(p->getHeight());
  }
  PerKilobyte(state, text.size());
}

// The ICU line-break iterator opened and walked over the text, as a layout needs it.
int LineBreaks(const std::string& text) {
  UErrorCode st = U_ZERO_ERROR;
  UBreakIterator* bi = ubrk_open(UBRK_LINE, "", nullptr, 0, &st);
  UText* ut = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &st);
  ubrk_setUText(bi, ut, &st);
  int breaks = 0;
  for (int32_t b = ubrk_first(bi); b != UBRK_DONE; b = ubrk_next(bi)) ++breaks;
  utext_close(ut);
  ubrk_close(bi);
  return breaks;
}

// The two libraries alone: the whole text shaped in one HarfBuzz call (one font that has
// every glyph) and its line-break opportunities walked by ICU, each made afresh per
// paragraph as the engine does.
void HarfBuzzIcu_Direct(benchmark::State& state) {
  const qvr::detail::Face face = qvr::FontMgr::Default().matchFamilyStyle(kCjk, qvr::FontStyle());
  if (!face) {
    state.SkipWithError("WenQuanYi Micro Hei is not installed");
    return;
  }
  const std::string& text = TextOf(state);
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
    benchmark::DoNotOptimize(advance);
    benchmark::DoNotOptimize(LineBreaks(text));
  }
  PerKilobyte(state, text.size());
}

// The same libraries drawing with the engine's two fonts: each character in the Latin font
// when it has a glyph there, else in the CJK one (spaces stay with the run before them), each
// run shaped by HarfBuzz in one reused buffer, and ICU's line breaks walked over the text.
void HarfBuzzIcu_SameFonts(benchmark::State& state) {
  qvr::FontMgr& mgr = qvr::FontMgr::Default();
  const qvr::detail::Face fonts[2] = {mgr.matchFamilyStyle(kLatin, qvr::FontStyle()),
                                      mgr.matchFamilyStyle(kCjk, qvr::FontStyle())};
  if (!fonts[0] || !fonts[1]) {
    state.SkipWithError("DejaVu Sans or WenQuanYi Micro Hei is not installed");
    return;
  }
  const std::string& text = TextOf(state);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t len = int32_t(text.size());
  size_t runs = 0;
  for (auto _ : state) {
    hb_buffer_t* buf = hb_buffer_create();
    int64_t advance = 0;
    runs = 0;
    auto shape = [&](int font, int32_t from, int32_t to) {
      hb_buffer_clear_contents(buf);
      hb_buffer_add_utf8(buf, text.data(), len, unsigned(from), to - from);
      hb_buffer_guess_segment_properties(buf);
      hb_shape(fonts[font]->hbFont(), buf, nullptr, 0);
      unsigned n = 0;
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
      for (unsigned i = 0; i < n; ++i) advance += pos[i].x_advance;
      ++runs;
    };
    int font = -1;
    int32_t start = 0;
    for (int32_t i = 0; i < len;) {
      const int32_t at = i;
      UChar32 c;
      U8_NEXT(bytes, i, len, c);
      const int f = c == ' ' && font >= 0 ? font : fonts[0]->glyphOf(c) ? 0 : 1;
      if (f == font) continue;
      if (font >= 0) shape(font, start, at);
      font = f;
      start = at;
    }
    if (font >= 0) shape(font, start, len);
    hb_buffer_destroy(buf);
    benchmark::DoNotOptimize(advance);
    benchmark::DoNotOptimize(LineBreaks(text));
  }
  state.counters["runs"] = double(runs);
  PerKilobyte(state, text.size());
}

constexpr int64_t kSizes[] = {10 << 10, 100 << 10, 1 << 20};

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t s : kSizes) b->Arg(s);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Paragraph_Layout)->Apply(Sizes);
BENCHMARK(Paragraph_Relayout)->Apply(Sizes);
BENCHMARK(HarfBuzzIcu_Direct)->Apply(Sizes);
BENCHMARK(HarfBuzzIcu_SameFonts)->Apply(Sizes);

// The console report, then the engine's time over the peer's of the same run for each size
// (the medians when the run repeats).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
        continue;
      if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
      const std::string name = r.run_name.function_name;
      const int64_t size = std::stoll(r.run_name.args);
      cpu_[name][size] = r.GetAdjustedCPUTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (int64_t s : kSizes) {
      const double direct = cpu_["HarfBuzzIcu_Direct"][s], same = cpu_["HarfBuzzIcu_SameFonts"][s];
      if (direct <= 0 || same <= 0) continue;
      const double layout = cpu_["Paragraph_Layout"][s], relayout = cpu_["Paragraph_Relayout"][s];
      std::printf(
          "%7lld bytes: layout %.2fx / %.2fx, relayout %.2fx / %.2fx the CPU time of "
          "HarfBuzz + ICU (one font / the same fonts)\n",
          static_cast<long long>(s), layout / direct, layout / same, relayout / direct,
          relayout / same);
    }
  }

 private:
  std::map<std::string, std::map<int64_t, double>> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
