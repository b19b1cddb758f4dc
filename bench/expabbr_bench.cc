// expAbbr on the longest texts a database session passes (32 KB): every
// word of the text is the abbreviation and the replacement is as long as a
// text argument may be, so the full expansion would run to half a
// gigabyte; the call writes only what the caller's buffer holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tvxoracle.h"

namespace {

// Words: how many one-letter words "S" the text holds; replacement: its
// length, in 'R's.
void BM_ExpAbbrEveryWord(benchmark::State &state) {
  const size_t words = static_cast<size_t>(state.range(0));
  const std::string replacement(static_cast<size_t>(state.range(1)), 'R');
  std::string text = "S";
  for (size_t i = 1; i < words; i++) text += " S";
  // The caller's room: the text given or a 256-byte line, whichever is more.
  std::vector<char> buffer(std::max<size_t>(text.size(), 255) + 1);
  for (auto _ : state) {
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    benchmark::DoNotOptimize(expAbbr(buffer.data(), "S", replacement.c_str(), EXP_ANY));
  }
}
BENCHMARK(BM_ExpAbbrEveryWord)
    ->Args({16000, 32767})
    ->Args({16000, 1})
    ->Args({100, 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
