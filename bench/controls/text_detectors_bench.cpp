#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/controls/text_view/tests/url_regex_reference.h"
#include "ui/controls/text_view/text_features.h"

namespace {

// "a1." repeated: every start begins a label chain that never reaches a top-level domain,
// so a backtracking search walks to the end of the run from each start. One address closes
// the text, so the marker test passes.
std::string Adversarial(size_t units) {
  std::string text;
  while (text.size() < units) text += "a1.";
  return text + " x.com";
}

void MatchUrls(benchmark::State& state) {
  const std::string narrow = Adversarial(static_cast<size_t>(state.range(0)));
  const std::u16string text(narrow.begin(), narrow.end());
  for (auto _ : state) {
    std::vector<UiLib::PieceVistorResult> ranges;
    UiLib::MatchUrls(text.data(), static_cast<uint32_t>(text.size()), 0, ranges);
    benchmark::DoNotOptimize(ranges.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(MatchUrls)->RangeMultiplier(4)->Range(1 << 10, 1 << 22)->Complexity();

void LooksLikeUrl(benchmark::State& state) {
  const std::string narrow = Adversarial(static_cast<size_t>(state.range(0)));
  const std::u16string text(narrow.begin(), narrow.end());
  for (auto _ : state) {
    benchmark::DoNotOptimize(UiLib::LooksLikeUrl(text.data(), static_cast<int64_t>(text.size())));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(LooksLikeUrl)->RangeMultiplier(4)->Range(1 << 10, 1 << 22)->Complexity();

void StdRegex(benchmark::State& state) {
  const std::string text = Adversarial(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(UiLib::testing::UrlReferenceMatches(text).size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(StdRegex)->RangeMultiplier(2)->Range(1 << 10, 1 << 13)->Complexity();

}  // namespace

BENCHMARK_MAIN();
