// Cost of the standard text of a 64-bit float per value, on random bit
// patterns (every exponent, mostly 16 and 17 digit shortest forms), on
// sensor-like values with two decimals, and on whole numbers.
//
//   bench_number_text [benchmark flags]

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "DoubleText.h"
#include "StringTools.h"

namespace {

constexpr std::size_t kValues = 1 << 16;

std::vector<double> RandomBitPatterns() {
  std::mt19937_64 random(1);
  std::vector<double> values;
  while (values.size() < kValues) {
    const double x = std::bit_cast<double>(random());
    if (std::isfinite(x)) values.push_back(x);
  }
  return values;
}

std::vector<double> Hundredths() {
  std::mt19937_64 random(2);
  std::uniform_int_distribution<int64_t> k(-10'000'000, 10'000'000);
  std::vector<double> values;
  for (std::size_t i = 0; i < kValues; ++i) values.push_back(static_cast<double>(k(random)) / 100);
  return values;
}

std::vector<double> Doubles() {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> value(-1000.0, 1000.0);
  std::vector<double> values;
  for (std::size_t i = 0; i < kValues; ++i) values.push_back(value(random));
  return values;
}

void Run(benchmark::State& state, const std::vector<double>& values) {
  std::string out;
  out.reserve(32 * values.size());
  std::size_t i = 0;
  for (auto _ : state) {
    if (i == values.size()) {
      i = 0;
      out.clear();
    }
    AppendDoubleText(out, values[i++]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RandomBitPatterns(benchmark::State& state) {
  static const std::vector<double> values = RandomBitPatterns();
  Run(state, values);
}
BENCHMARK(BM_RandomBitPatterns);

void BM_UniformDoubles(benchmark::State& state) {
  static const std::vector<double> values = Doubles();
  Run(state, values);
}
BENCHMARK(BM_UniformDoubles);

void BM_Hundredths(benchmark::State& state) {
  static const std::vector<double> values = Hundredths();
  Run(state, values);
}
BENCHMARK(BM_Hundredths);

}  // namespace

BENCHMARK_MAIN();
