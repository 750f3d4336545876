#pragma once

// The CSV lines of one data file, formatted in pieces of consecutive samples
// by several threads and written so that the file is byte for byte the one a
// single thread writes.
//
// Each piece is read from the data file on its own (a bounded read), so the
// memory an export takes no longer grows with the data file: it is a fixed
// number of piece buffers plus each thread's value-text cache. The calling
// thread is the only one that talks to the progress window. Into a file the
// program made for the export, each thread writes the pieces it formats, at
// their offsets; into any other output (standard output, a pipe) the calling
// thread writes every piece in order. Either way the calling thread formats
// pieces itself as the others do, so one thread alone (threads = 1) needs no
// other thread at all.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BinaryFile.h"
#include "ListSamples.h"
#include "ProgressWindow.h"
#include "RecordKind.h"
#include "TextFile.h"

// Samples per piece: a multiple of the progress step, so the progress points
// fall the same way in every piece. About 1 MiB of lines for the longest
// lines, which goes to the file in one write.
inline constexpr int64_t kPieceSamples = 16'000;
inline constexpr int64_t kPieceProgressStep = 1'000;
static_assert(kPieceSamples % kPieceProgressStep == 0);

// At most this many threads format one export: beyond it the writing
// thread cannot keep up anyway, and each thread holds buffers of its own.
inline constexpr int32_t kMaxExportThreads = 64;
// The cores available to the process, at most kMaxExportThreads.
int32_t AvailableExportThreads();
// The threads an export of records of this kind uses when the count is left
// to it. One thread writes every piece to the file, and beyond about four
// formatting threads it cannot keep up: each further thread only adds
// wake-ups and the copying of its lines from another core's cache
// (bench_export_copy on all 15 cores, default CSV of 4 x 2,000,000 samples,
// against cat: 8-byte records -j 4 1.46, -j 8 1.71, -j 15 1.96; 16-byte
// events 1.82, 1.93, 2.12; 12-byte events 1.59, 1.67, 2.11). So: the cores
// available, at most kDefaultExportThreads, for every kind of record. 2-byte
// periodic records once kept to one thread, when each thread built its table
// of value texts for each data file; with the texts kept across data files
// two threads beat one (4 x 2,000,000 samples, taskset -c 0,1: -j 1 0.35-0.57
// s, -j 2 0.23-0.26 s, cat of the CSV 0.22-0.44 s).
inline constexpr int32_t kDefaultExportThreads = 4;
int32_t DefaultExportThreads(RecordKind kind);

// Formats the CSV lines of samples; every thread has its own, made when the
// thread formats its first piece, and uses it for one piece after another.
class CsvPieceFormatter {
 public:
  virtual ~CsvPieceFormatter() = default;
  // Begins a piece: its lines go into `text` from its start (over what it
  // held before) until End.
  virtual void Begin(std::string& text) = 0;
  // Adds the CSV lines (each ending in CR LF) of samples first..last, whose
  // records as read from the file are at `records`. A failure raises with the
  // whole lines of the samples before it kept.
  virtual void Format(const std::byte* records, int64_t first, int64_t last) = 0;
  // The length of the whole lines added since Begin.
  virtual std::size_t Size() const = 0;
  // Ends the piece, also after a failure: its lines are the first characters
  // of the text, as many as this returns (Size()). The text may hold more:
  // its room is kept for the next piece, so that it is neither cleared nor
  // allocated again.
  virtual std::size_t End() = 0;
};

using CsvPieceFormatterMaker = std::function<std::unique_ptr<CsvPieceFormatter>()>;

// Where the samples of one data file lie: sample n (1..count) is the record
// at recordsAt + (n - 1) x recordSize; what lies past the end of the file
// reads as zero. Samples first..count are written (a time range's records).
struct PieceSource {
  const BinaryFile* file = nullptr;
  int64_t recordsAt = 0;
  int32_t recordSize = 0;
  int64_t count = 0;
  int64_t first = 1;
};

// A team of threads that formats the pieces of an export's data files, one
// data file after another. The threads, what each keeps from one data file
// to the next (the value-text tables of its formatters) and the piece
// buffers are made once for the team, not once per data file: an export of
// many data files, or a batch of exports, pays for them once.
class ExportTeam {
 public:
  // A team of up to `threads` threads (1 to kMaxExportThreads), the calling
  // one among them; the others start when a data file first needs them.
  explicit ExportTeam(int32_t threads);
  // Stops and joins the threads.
  ~ExportTeam();
  ExportTeam(const ExportTeam&) = delete;
  ExportTeam& operator=(const ExportTeam&) = delete;

  int32_t Threads() const;

  // Writes the CSV lines of samples first..count of `source` to csv,
  // formatted by up to `threads` threads of the team (the calling one among
  // them). Updates `progress` at every sample number divisible by 1,000 with
  // the percentage of the whole export (ProgressPercent of first..count in
  // file fileIndex of fileCount), from this thread, in order; a Cancel there
  // ends the call as Cancelled, with exactly the lines of the samples before
  // it in the file. A failure while reading or formatting a piece (and any
  // failure to write) raises here with the file holding the lines before it,
  // as one thread would leave it. Every formatter
  // made for the call is gone when it returns or raises, so what they refer
  // to need live no longer; one call at a time.
  ListEnding Write(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter,
                   TextFile& csv, ProgressWindow& progress, int32_t fileCount, int32_t fileIndex,
                   int32_t threads);

 private:
  class Crew;
  std::unique_ptr<Crew> crew_;
};

// ExportTeam::Write on a team of `threads` threads made for the one call.
ListEnding WritePieces(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter,
                       TextFile& csv, ProgressWindow& progress, int32_t fileCount,
                       int32_t fileIndex, int32_t threads);

// Test hook in the style of FileFaults: the piece that holds this sample
// number fails as if its buffers could not be allocated (std::bad_alloc), in
// whichever thread formats it. Inactive unless a test sets it.
struct PieceFaults {
  static inline int64_t failAllocationAtSample = -1;
  static void Reset() { failAllocationAtSample = -1; }
};
