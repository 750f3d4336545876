// Cost of the standard text of a 64-bit float per value, on random bit
// patterns (every exponent, mostly 16 and 17 digit shortest forms), on
// uniform values from -1000 to 1000 and on sensor-like values with two
// decimals; and of the time text and the raw time text of event times 0 to
// 3 s apart (the 16-byte events of the export benchmarks); of the uniform
// values written in blocks by each code of WriteDoubleTexts (the argument:
// 0 the best, 1 AVX2, 2 one by one); and of whole CSV
// lines of 8-byte periodic values (0..1000, one per second) and of 16-byte
// events (-500..500, 0 to 3 s apart) as an export piece gathers them, runs of
// 1,000 samples into one text of 16,000 lines.
//
//   bench_number_text [benchmark flags]

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CsvText.h"
#include "DateTimeTools.h"
#include "DoubleText.h"
#include "LineSinks.h"
#include "SampleLines.h"
#include "TimeTextWriter.h"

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

// Each text written straight after the one before, as the export writes them
// into its lines.
template <class T, class Write>
void RunTexts(benchmark::State& state, const std::vector<T>& values, std::size_t room,
              const Write& write) {
  std::vector<char> out(room * values.size() + room);
  char* p = out.data();
  std::size_t i = 0;
  for (auto _ : state) {
    if (i == values.size()) {
      i = 0;
      p = out.data();
    }
    p = write(p, values[i++]);
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations());
}

void Run(benchmark::State& state, const std::vector<double>& values) {
  RunTexts(state, values, kDoubleTextRoom, [](char* p, double x) { return WriteDoubleText(p, x); });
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

// The same values written many at a time, as the export's lines of 8-byte
// values take them: blocks of 256, with each code of WriteDoubleTexts.
void RunBlocks(benchmark::State& state, const std::vector<double>& values, TextCode code) {
  constexpr std::size_t kBlock = 256;
  std::vector<DoubleTextSlot> texts(kBlock);
  std::vector<uint8_t> lengths(kBlock);
  std::size_t at = 0;
  for (auto _ : state) {
    if (at + kBlock > values.size()) at = 0;
    WriteDoubleTexts(values.data() + at, kBlock, texts.data(), lengths.data(), code);
    benchmark::DoNotOptimize(texts.data());
    at += kBlock;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBlock));
}

void BM_UniformDoublesInBlocks(benchmark::State& state) {
  static const std::vector<double> values = Doubles();
  RunBlocks(state, values, static_cast<TextCode>(state.range(0)));
}
BENCHMARK(BM_UniformDoublesInBlocks)
    ->Arg(static_cast<int>(TextCode::Best))
    ->Arg(static_cast<int>(TextCode::Avx2))
    ->Arg(static_cast<int>(TextCode::Baseline));

std::vector<int64_t> EventTicks() {
  std::mt19937_64 random(4);
  std::vector<int64_t> ticks;
  int64_t t = (int64_t{1104537600} + kSeconds1601To1970) * kTicksPerSecond;  // 2005
  for (std::size_t i = 0; i < kValues; ++i) {
    t += 1 + static_cast<int64_t>(random() % 30'000'000);
    ticks.push_back(t);
  }
  return ticks;
}

// The time text (from one writer, as every line has it), the raw time text
// alone (a sample's), and from one writer of a run of counts (the lines').
template <class Write>
void RunTicks(benchmark::State& state, std::size_t room, const Write& write) {
  static const std::vector<int64_t> ticks = EventTicks();
  RunTexts(state, ticks, room, write);
}

void BM_TimeText(benchmark::State& state) {
  TimeTextWriter writer;
  RunTicks(state, TimeTextWriter::kRoom, [&](char* p, int64_t t) { return writer.Write(p, t); });
}
BENCHMARK(BM_TimeText);

void BM_RawTimeText(benchmark::State& state) {
  RunTicks(state, kRawTimeRoom, [](char* p, int64_t t) { return WriteRawTimeText(p, t); });
}
BENCHMARK(BM_RawTimeText);

void BM_RawTimeTextWriter(benchmark::State& state) {
  RawTimeTextWriter writer;
  RunTicks(state, kRawTimeRoom, [&](char* p, int64_t t) { return writer.Write(p, t); });
}
BENCHMARK(BM_RawTimeTextWriter);

// The records of 16,000 samples of `kind` as the benchmark trends hold them.
std::vector<std::byte> LineRecords(RecordKind kind, int64_t startTicks) {
  std::mt19937_64 random(5);
  std::vector<std::byte> records;
  if (kind == RecordKind::Periodic8) {
    std::uniform_real_distribution<double> value(0, 1000);
    std::vector<double> v(16'000);
    for (double& x : v) x = value(random);
    records.resize(v.size() * sizeof(double));
    std::memcpy(records.data(), v.data(), records.size());
  } else {
    std::uniform_real_distribution<double> value(-500, 500);
    std::vector<EventSample16> v(16'000);
    int64_t t = startTicks;
    for (EventSample16& e : v) {
      t += 1 + static_cast<int64_t>(random() % 30'000'000);
      e = {value(random), t};
    }
    records.resize(v.size() * sizeof(EventSample16));
    std::memcpy(records.data(), v.data(), records.size());
  }
  return records;
}

void RunLines(benchmark::State& state, RecordKind kind, std::size_t recordSize) {
  LineFacts facts;
  facts.kind = kind;
  facts.texts.version = 6;
  facts.startTicks = (int64_t{1104537600} + kSeconds1601To1970) * kTicksPerSecond;
  facts.periodMillis = 1000;
  facts.limit = 1 << 30;
  const std::vector<std::byte> records = LineRecords(kind, facts.startTicks);
  const auto count = static_cast<int32_t>(records.size() / recordSize);
  std::string text;
  CsvLineSink sink(text);
  CsvLines lines(facts, sink);
  int32_t first = 1;
  for (auto _ : state) {
    sink.Restart(text);
    for (int32_t at = 0; at < count; at += 1000) {
      lines.Write(records.data() + static_cast<std::size_t>(at) * recordSize, first + at, 1000,
                  false);
    }
    first += count;
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_CsvLines8Periodic(benchmark::State& state) {
  RunLines(state, RecordKind::Periodic8, sizeof(double));
}
BENCHMARK(BM_CsvLines8Periodic);

void BM_CsvLines16Events(benchmark::State& state) {
  RunLines(state, RecordKind::Event16, sizeof(EventSample16));
}
BENCHMARK(BM_CsvLines16Events);

}  // namespace

BENCHMARK_MAIN();
