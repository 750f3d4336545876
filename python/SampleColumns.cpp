#include "SampleColumns.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include "BinaryFile.h"
#include "DateTimeTools.h"
#include "FileTools.h"
#include "ListSamples.h"
#include "PythonErrors.h"
#include "TrendSource.h"
#include "clsDataFile.h"

static_assert(sizeof(SampleStatus) == 1 &&
                  std::is_same_v<std::underlying_type_t<SampleStatus>, uint8_t>,
              "the status column takes the decoder's statuses byte for byte");

namespace {

constexpr int64_t kNaT = std::numeric_limits<int64_t>::min();

int64_t TimeOfTicks(int64_t ticks) {
  int64_t since1970 = 0;
  int64_t nanos = 0;
  if (__builtin_sub_overflow(ticks, kTicks1601To1970, &since1970) ||
      __builtin_mul_overflow(since1970, int64_t{100}, &nanos)) {
    return kNaT;
  }
  return nanos;
}

// Loads one data file's header as the listing would before listing it; what
// the listing refuses raises with the listing's message.
DataFilePlan LoadDataFile(const TrendDataFile& file) {
  clsDataFile data;
  std::vector<std::string> shown;
  FileIdentity identity;
  {
    MessageCollector collector(shown);
    BinaryFile binary(file.path);
    data.Load(binary, collector);
    identity = binary.Identity();
  }
  // The one message loading shows is about an unknown version; the header
  // then holds nothing of the file, and its samples are not decoded (error
  // 6, as for the decoder's unknown version).
  if (!shown.empty()) throw ListingError(kErrOverflow, shown.front());
  const clsDataHeader& header = *data.header();
  if (RecordKindOf(header) == RecordKind::None) {
    throw ListingError(kErrInvalidCall, UnknownHistoryTypeText(header.HistoryType));
  }
  SampleDecoder decoder(header);
  const int64_t count = decoder.SampleCount(header.FileSize);
  return {file, header, decoder, count, 1, count, 0, identity};
}

std::string ReasonOf(const TrendError& e) {
  if (const auto* listing = dynamic_cast<const ListingError*>(&e)) return listing->Message();
  return e.Message();
}

// The scratch of one thread: one read's records and the columns the decoder
// fills that were not asked for but are needed (times for `time`, statuses for
// `value`, raw values as doubles for integer raw columns), for the longest
// piece of the call (up to kReadSamples samples of the widest records), so
// that a small file takes little more than its own size. Left uninitialised:
// each piece reads or decodes into it before it looks at it, and clearing the
// 128 KiB on every call cost more than filling the columns of a small file.
struct Scratch {
  Scratch(int64_t samples, int64_t recordSize)
      : records(std::make_unique_for_overwrite<std::byte[]>(samples * recordSize)),
        ticks(std::make_unique_for_overwrite<int64_t[]>(samples)),
        raw(std::make_unique_for_overwrite<double[]>(samples)),
        status(std::make_unique_for_overwrite<SampleStatus[]>(samples)) {}
  std::unique_ptr<std::byte[]> records;
  std::unique_ptr<int64_t[]> ticks;
  std::unique_ptr<double[]> raw;
  std::unique_ptr<SampleStatus[]> status;
  std::optional<BinaryFile> file;
  std::size_t fileIndex = 0;
};

// n records from sample `first` of one data file, into the columns from row
// `row` of `out`.
struct Piece {
  std::size_t fileIndex;
  int64_t first;
  int64_t n;
  int64_t row;
};

template <class Raw>
void StoreRaw(void* column, int64_t row, int64_t n, const double* decoded) {
  Raw* out = static_cast<Raw*>(column) + row;
  for (int64_t i = 0; i < n; ++i) out[i] = static_cast<Raw>(decoded[i]);
}

// The time column of n samples of a periodic file from sample `first` on:
// the times grow by one period per sample, so when the first and the last
// fit in 64 bits of nanoseconds every one between them does.
void FillPeriodicTimes(const SampleDecoder& decoder, int64_t first, int64_t n, int64_t* time) {
  if (n == 0) return;
  const int64_t firstTicks = PeriodicTicks(decoder.StartTicks(), first, decoder.PeriodMillis());
  const int64_t lastTicks =
      PeriodicTicks(decoder.StartTicks(), first + n - 1, decoder.PeriodMillis());
  const int64_t start = TimeOfTicks(firstTicks);
  if (start == kNaT || TimeOfTicks(lastTicks) == kNaT) {
    for (int64_t i = 0; i < n; ++i) {
      time[i] = TimeOfTicks(PeriodicTicks(decoder.StartTicks(), first + i, decoder.PeriodMillis()));
    }
    return;
  }
  // In unsigned arithmetic: a step between a time before 1970 and one after
  // may leave 64 bits, the time it leads to never does.
  const auto step = static_cast<uint64_t>(int64_t{decoder.PeriodMillis()} * kTicksPerMilli * 100);
  const auto from = static_cast<uint64_t>(start);
  for (int64_t i = 0; i < n; ++i)
    time[i] = static_cast<int64_t>(from + static_cast<uint64_t>(i) * step);
}

// Tick counts within 2^56 of 1970 (the years 1742 to 2198) are a time in
// nanoseconds that fits 64 bits: a test of the high bits of the difference
// that the compiler vectorises with the conversion.
constexpr int64_t kNearTicksFrom = kTicks1601To1970 - (int64_t{1} << 56);
constexpr int kNearTicksBits = 57;
static_assert(kNearTicksFrom > 0 && (int64_t{1} << 56) < std::numeric_limits<int64_t>::max() / 100,
              "every tick count near 1970 has a time in 64 bits of nanoseconds");

// The time column of n events from their tick counts: NaT for a time that
// leaves 64 bits. One pass converts and tests the piece; a piece holding a
// tick count far from 1970 is converted again one count at a time.
void FillEventTimes(const int64_t* ticks, int64_t n, int64_t* time) {
  uint64_t far = 0;
  for (int64_t i = 0; i < n; ++i) {
    const uint64_t fromNear =
        static_cast<uint64_t>(ticks[i]) - static_cast<uint64_t>(kNearTicksFrom);
    far |= fromNear >> kNearTicksBits;
    time[i] = static_cast<int64_t>((static_cast<uint64_t>(ticks[i]) - kTicks1601To1970) * 100);
  }
  if (far == 0) return;
  for (int64_t i = 0; i < n; ++i) time[i] = TimeOfTicks(ticks[i]);
}

void FillPiece(const ColumnsPlan& plan, const Piece& piece, const ColumnPointers& out,
               Scratch& scratch) {
  const DataFilePlan& file = plan.files[piece.fileIndex];
  const int64_t r = piece.row;
  const int64_t n = piece.n;
  if (!scratch.file || scratch.fileIndex != piece.fileIndex) {
    scratch.file.reset();
    scratch.file.emplace(file.file.path, file.identity);
    scratch.fileIndex = piece.fileIndex;
  }
  const std::size_t bytes = static_cast<std::size_t>(n * file.decoder.RecordSize());
  scratch.file->ReadAt(file.decoder.RecordPosition(piece.first), scratch.records.get(), bytes);

  const SampleDecoder& decoder = file.decoder;
  const bool periodic = !IsEventKind(decoder.Kind());
  // A periodic file's times are computed from the sample numbers, so its time
  // column needs no tick counts decoded.
  int64_t* ticks = out.ticks ? out.ticks + r : nullptr;
  if (!ticks && out.time && !periodic) ticks = scratch.ticks.get();
  // A 2-byte record is its stored value: an int16 raw column takes the records
  // as read.
  const bool rawAsRead =
      out.raw && plan.raw == RawType::Int16 && decoder.Kind() == RecordKind::Periodic2;
  double* raw = nullptr;
  if (out.raw && !rawAsRead) {
    raw = plan.raw == RawType::Float64 ? static_cast<double*>(out.raw) + r : scratch.raw.get();
  }
  double* value = out.value ? out.value + r : nullptr;
  auto* status = out.status ? reinterpret_cast<SampleStatus*>(out.status + r) : nullptr;
  if (ticks || raw || value || status) {
    decoder.Decode(scratch.records.get(), piece.first, n, ticks, raw, value, status);
  }
  // The samples of the piece numbered up to the limit; those after it are
  // uninitialized.
  const int64_t initialized = std::clamp<int64_t>(decoder.Limit() - piece.first + 1, 0, n);

  // Each loop writes through a local pointer, so that the compiler knows the
  // store cannot change `out` and vectorises it.
  if (int64_t* sample = out.sample ? out.sample + r : nullptr) {
    const int64_t first = piece.first;
    for (int64_t i = 0; i < n; ++i) sample[i] = first + i;
  }
  if (int64_t* time = out.time ? out.time + r : nullptr) {
    if (periodic) {
      FillPeriodicTimes(decoder, piece.first, n, time);
    } else {
      FillEventTimes(ticks, n, time);
    }
  }
  if (value) {
    // The decoder leaves the values of uninitialized samples as stored.
    std::fill(value + initialized, value + n, std::numeric_limits<double>::quiet_NaN());
  }
  if (out.file) std::fill_n(out.file + r, n, file.file.index);
  if (rawAsRead)
    std::memcpy(static_cast<int16_t*>(out.raw) + r, scratch.records.get(), n * sizeof(int16_t));
  if (raw && plan.raw == RawType::Int16) StoreRaw<int16_t>(out.raw, r, n, raw);
  if (raw && plan.raw == RawType::Int32) StoreRaw<int32_t>(out.raw, r, n, raw);
}

// The fewest pieces a worker takes at a time: 2 MiB of a 64-bit column.
constexpr std::size_t kRunPieces = (std::size_t{2} << 20) / sizeof(int64_t) / kReadSamples;

std::vector<Piece> PiecesOf(const ColumnsPlan& plan, int64_t rowBegin, int64_t rowEnd) {
  std::vector<Piece> pieces;
  for (std::size_t f = 0; f < plan.files.size(); ++f) {
    const DataFilePlan& file = plan.files[f];
    const int64_t from = std::max(rowBegin, file.row);
    const int64_t to = std::min(rowEnd, file.row + file.taken);
    for (int64_t row = from; row < to; row += kReadSamples) {
      const int64_t n = std::min(kReadSamples, to - row);
      pieces.push_back({f, file.first + (row - file.row), n, row - rowBegin});
    }
  }
  return pieces;
}

}  // namespace

RawType RawTypeOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::Periodic2:
      return RawType::Int16;
    case RecordKind::Event12:
      return RawType::Int32;
    default:
      return RawType::Float64;
  }
}

RawType CommonRawType(RawType a, RawType b) { return a == b ? a : RawType::Float64; }

ColumnsPlan PlanColumns(const std::vector<TrendDataFile>& files,
                        std::vector<DataFileProblem>* problems) {
  ColumnsPlan plan;
  for (const TrendDataFile& file : files) {
    if (problems && !RegularFileExists(file.path)) {
      problems->push_back({file, DataFileProblemKind::Missing, kErrFileNotFound, "missing"});
      continue;
    }
    try {
      plan.files.push_back(LoadDataFile(file));
    } catch (const TrendError& e) {
      if (!problems) RaiseAboutFile(file.path, e);
      problems->push_back({file, DataFileProblemKind::Unreadable, e.Number(), ReasonOf(e)});
      continue;
    }
    const DataFilePlan& loaded = plan.files.back();
    if (problems) {
      if (auto reason = CutShortReason(loaded.header, loaded.decoder)) {
        problems->push_back({file, DataFileProblemKind::CutShort, kErrDeviceIO, *reason});
      }
    }
    const RawType raw = RawTypeOf(loaded.decoder.Kind());
    plan.raw = plan.files.size() == 1 ? raw : CommonRawType(plan.raw, raw);
  }
  NumberRows(plan);
  return plan;
}

ColumnsPlan PlanWithin(const ColumnsPlan& plan, const TickRange& range) {
  ColumnsPlan within = plan;
  within.range = range;
  for (DataFilePlan& file : within.files) {
    // The file is opened (as the very file planned) only for the event
    // records a search reads; the rest is arithmetic, and the fill checks
    // the file's identity when it reads.
    const RecordSpan span = AboutFile(file.file.path, [&] {
      if (const auto known = LocateWithoutReading(file.decoder, file.count, range)) return *known;
      BinaryFile binary(file.file.path, file.identity);
      return LocateRecords(file.decoder, binary, file.count, range);
    });
    const int64_t end = std::min(span.End, file.first + file.taken);
    file.first = std::max(span.First, file.first);
    file.taken = std::max<int64_t>(end - file.first, 0);
    file.filter = span.Filter;
  }
  NumberRows(within);
  return within;
}

ColumnsPlan PlanNumbered(const ColumnsPlan& plan, int64_t first, int64_t end) {
  ColumnsPlan numbered = plan;
  for (DataFilePlan& file : numbered.files) {
    const int64_t to = std::min(end, file.first + file.taken);
    file.first = std::clamp<int64_t>(first, file.first, file.first + file.taken);
    file.taken = std::max<int64_t>(to - file.first, 0);
  }
  NumberRows(numbered);
  return numbered;
}

bool InTimeOrder(const DataFilePlan& file) {
  if (!IsEventKind(file.decoder.Kind())) return file.decoder.PeriodMillis() > 0;
  return AboutFile(file.file.path, [&] {
    BinaryFile binary(file.file.path, file.identity);
    return EventTimesInOrder(file.decoder, binary, file.count);
  });
}

bool NeedsFilter(const ColumnsPlan& plan, int64_t rowBegin, int64_t rowEnd) {
  for (const DataFilePlan& file : plan.files) {
    if (file.filter && file.row < rowEnd && file.row + file.taken > rowBegin) return true;
  }
  return false;
}

void NumberRows(ColumnsPlan& plan) {
  plan.rows = 0;
  for (DataFilePlan& file : plan.files) {
    file.row = plan.rows;
    plan.rows += file.taken;
  }
}

void FillColumns(const ColumnsPlan& plan, int64_t rowBegin, int64_t rowEnd,
                 const ColumnPointers& out, int32_t threads) {
  const std::vector<Piece> pieces = PiecesOf(plan, rowBegin, rowEnd);
  const auto workers = static_cast<std::size_t>(
      std::clamp<int64_t>(static_cast<int64_t>(pieces.size()) / 4, 1, std::max(threads, 1)));
  std::atomic<bool> stop{false};
  std::mutex failureLock;
  std::exception_ptr failure;
  std::size_t failedPiece = pieces.size();
  // The workers take runs of consecutive pieces, each a share of what is left
  // (at least kRunPieces), so that a thread whose core is busy with other work
  // leaves more to the others, and each thread still touches (and the kernel
  // clears) pages of its own rather than all of them meeting in the same huge
  // pages. Of the failures seen, that of the earliest piece is raised.
  int64_t longest = 0;
  int64_t widest = 0;
  for (const Piece& piece : pieces) {
    longest = std::max(longest, piece.n);
    widest = std::max<int64_t>(widest, plan.files[piece.fileIndex].decoder.RecordSize());
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    Scratch scratch(longest, widest);
    while (!stop) {
      std::size_t begin = next.load();
      std::size_t end = begin;
      do {
        if (begin >= pieces.size()) return;
        const std::size_t left = pieces.size() - begin;
        end = begin + std::min(left, std::max(kRunPieces, left / (2 * workers)));
      } while (!next.compare_exchange_weak(begin, end));
      for (std::size_t p = begin; p < end && !stop; ++p) {
        try {
          FillPiece(plan, pieces[p], out, scratch);
        } catch (...) {
          const std::lock_guard<std::mutex> lock(failureLock);
          if (p < failedPiece) {
            failedPiece = p;
            failure = std::current_exception();
          }
          stop = true;
        }
      }
    }
  };
  std::vector<std::thread> team;
  for (std::size_t t = 1; t < workers; ++t) team.emplace_back(work);
  work();
  for (std::thread& thread : team) thread.join();
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const TrendError& e) {
      RaiseAboutFile(plan.files[pieces[failedPiece].fileIndex].file.path, e);
    }
  }
}
