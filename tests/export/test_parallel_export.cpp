// The piece writer on its own, with a simple line formatter: order, progress
// points, Cancel and failures are the same whatever the number of threads,
// with the pieces placed by the threads that format them (a file made for the
// output) and written in order (an output taken over).

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EngineFakes.h"
#include "FileFaults.h"
#include "ParallelExport.h"
#include "TestSupport.h"
#include "TrendError.h"
#include "TrendWriter.h"

namespace {

using enginefakes::FakeProgressWindow;
using testsupport::ExpectSameText;

constexpr int64_t kRecordsAt = 10;  // a header of 10 bytes before sample 1

// While set, LineFormatter takes this long for each run of samples on every
// thread but this one (the writer's): a team thread that waits for a
// processor on a busy machine.
std::chrono::milliseconds slowElsewhere{0};
std::thread::id writerThread;

// "n,value" per sample, from 2-byte records; raises 6 at sample failAt.
class LineFormatter : public CsvPieceFormatter {
 public:
  explicit LineFormatter(int64_t failAt) : failAt_(failAt) {}
  void Begin(std::string& text) override {
    text_ = &text;
    text_->clear();
  }
  void Format(const std::byte* records, int64_t first, int64_t last) override {
    if (std::this_thread::get_id() != writerThread) std::this_thread::sleep_for(slowElsewhere);
    for (int64_t n = first; n <= last; ++n) {
      if (n == failAt_) RaiseError(kErrOverflow);
      int16_t value = 0;
      std::memcpy(&value, records + 2 * (n - first), 2);
      *text_ += std::to_string(n) + "," + std::to_string(value) + "\r\n";
    }
  }
  std::size_t Size() const override { return text_->size(); }
  std::size_t End() override { return text_->size(); }

 private:
  int64_t failAt_;
  std::string* text_ = nullptr;
};

int16_t ValueOf(int64_t n) { return static_cast<int16_t>(n * 7919 % 65536 - 32768); }

std::string Lines(int64_t first, int64_t last) {
  std::string text;
  for (int64_t n = first; n <= last; ++n) {
    text += std::to_string(n) + "," + std::to_string(ValueOf(n)) + "\r\n";
  }
  return text;
}

// Where the lines go: a file the TextFile made (pieces placed by the threads
// that format them), or a descriptor it took over (pieces in order).
enum class Output { Made, TakenOver };
struct Way {
  int32_t threads;
  Output output;
};
constexpr Way kWays[] = {{1, Output::Made}, {2, Output::Made},      {3, Output::Made},
                         {8, Output::Made}, {2, Output::TakenOver}, {8, Output::TakenOver}};
constexpr Way kOneThread = {1, Output::Made};

std::string NameOf(const Way& way) {
  return std::to_string(way.threads) + " threads, " +
         (way.output == Output::Made ? "placed" : "in order");
}

class PieceWriter : public ::testing::Test {
 protected:
  void TearDown() override { Disarm(); }
  static void Disarm() {
    FileFaults::Reset();
    PieceFaults::Reset();
  }

  // Writes a file of `count` records (the last `missing` of them past its end).
  void MakeFile(int64_t count, int64_t missing = 0) {
    count_ = count;
    std::string bytes(kRecordsAt, 'h');
    for (int64_t n = 1; n <= count - missing; ++n) {
      const int16_t v = ValueOf(n);
      bytes.append(reinterpret_cast<const char*>(&v), 2);
    }
    dataPath_ = dir_.Write("data.bin", bytes);
  }

  struct Outcome {
    ListEnding ending = ListEnding::Completed;
    int error = 0;  // the trend error raised, -1 for std::bad_alloc
    std::string csv;
    std::vector<int32_t> percents;
  };

  // On a team of its own, or on `team` when given.
  Outcome Run(const Way& way, int64_t failAt = -1,
              const std::function<void(FakeProgressWindow&)>& setUp = {},
              ExportTeam* team = nullptr) {
    Outcome o;
    FakeProgressWindow progress;
    progress.Show();
    if (setUp) setUp(progress);
    const std::string csvPath = dir_.PathOf("out.csv");
    const int32_t threads = way.threads;
    {
      BinaryFile data(dataPath_);
      std::optional<TextFile> made;
      std::optional<TextFile> taken;
      if (way.output == Output::Made) {
        made.emplace(csvPath);
      } else {
        // Opened for appending, as a shell's >> does: a write at an offset
        // would land at the end, so only bytes in order make the file right.
        taken.emplace(::open(csvPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0666),
                      csvPath);
      }
      TextFile& csv = made ? *made : *taken;
      csv.Write("head\r\n");
      const PieceSource source{&data, kRecordsAt, 2, count_};
      const CsvPieceFormatterMaker make = [failAt] {
        return std::make_unique<LineFormatter>(failAt);
      };
      try {
        o.ending = team ? team->Write(source, make, csv, progress, 4, 2, threads)
                        : WritePieces(source, make, csv, progress, 4, 2, threads);
      } catch (const TrendError& e) {
        o.error = e.Number();
      } catch (const std::bad_alloc&) {
        o.error = -1;
      }
      if (o.ending == ListEnding::Cancelled) {
        EXPECT_FALSE(progress.Visible());
      }
    }
    o.csv = trendwriter::ReadFileBytes(csvPath);
    if (o.csv.rfind("head\r\n", 0) == 0) {
      o.csv.erase(0, 6);
    } else {
      ADD_FAILURE() << "the text written before the pieces is gone";
    }
    o.percents = progress.Percents();
    return o;
  }

  trendwriter::TempDir dir_;
  std::string dataPath_;
  int64_t count_ = 0;
};

TEST_F(PieceWriter, SameLinesAndProgressForEveryThreadCount) {
  // Sample counts around the progress step and the piece size, one that does
  // not divide evenly, and a file whose last records lie past its end.
  struct Case {
    int64_t count, missing;
  } cases[] = {{0, 0},      {1, 0},      {999, 0},    {1000, 0},
               {15'999, 0}, {16'000, 0}, {16'001, 0}, {5 * 16'000 + 777, 0},
               {20'000, 3}};
  for (const Case& c : cases) {
    MakeFile(c.count, c.missing);
    std::string expected = Lines(1, c.count - c.missing);
    for (int64_t n = c.count - c.missing + 1; n <= c.count; ++n) {
      expected += std::to_string(n) + ",0\r\n";  // zero records past the end
    }
    std::vector<int32_t> percents;
    for (int64_t n = 1000; n <= c.count; n += 1000) {
      percents.push_back(
          ProgressPercent(static_cast<int32_t>(n), 1, static_cast<int32_t>(c.count), 4, 2));
    }
    for (const Way& way : kWays) {
      SCOPED_TRACE("count " + std::to_string(c.count) + ", " + NameOf(way));
      const Outcome o = Run(way);
      EXPECT_EQ(o.ending, ListEnding::Completed);
      EXPECT_EQ(o.error, 0);
      ExpectSameText(o.csv, expected);
      EXPECT_EQ(o.percents, percents);
    }
  }
}

TEST_F(PieceWriter, CancelKeepsExactlyTheLinesBeforeIt) {
  MakeFile(10 * 16'000 + 5);
  // Cancel at the first update, at one inside a piece, at a piece's last
  // sample (16,000) and at the first of the next piece's updates (17,000).
  for (std::size_t update : {0u, 4u, 15u, 16u, 150u}) {
    for (const Way& way : kWays) {
      SCOPED_TRACE("update " + std::to_string(update) + ", " + NameOf(way));
      const Outcome o = Run(way, -1, [update](FakeProgressWindow& p) { p.CancelAtUpdate(update); });
      EXPECT_EQ(o.ending, ListEnding::Cancelled);
      const int64_t cancelledAt = 1000 * static_cast<int64_t>(update + 1);
      ExpectSameText(o.csv, Lines(1, cancelledAt - 1));
      EXPECT_EQ(o.percents.size(), update + 1);
    }
  }
}

TEST_F(PieceWriter, FailuresEndTheRunAsOneThreadWould) {
  const int64_t count = 8 * 16'000;
  MakeFile(count);
  struct Case {
    const char* what;
    int error;
    int64_t linesBefore;  // the CSV holds the lines of samples 1..linesBefore
    std::function<void()> arm;
    int64_t failAt;  // the formatter raises at this sample
  } cases[] = {
      {"a read error in the fourth piece", kErrDeviceIO, 3 * 16'000,
       [] { FileFaults::failReadAtOffset = kRecordsAt + 2 * (3 * 16'000 + 500); }, -1},
      {"no memory for the sixth piece", -1, 5 * 16'000,
       [] { PieceFaults::failAllocationAtSample = 5 * 16'000 + 1; }, -1},
      {"a formatting failure inside a piece", kErrOverflow, 37'499, [] {}, 37'500},
      {"a formatting failure at a progress point", kErrOverflow, 41'999, [] {}, 42'000},
      {"a read error in the last piece", kErrDeviceIO, count - 16'000,
       [] { FileFaults::failReadAtOffset = kRecordsAt + 2 * (count - 1); }, -1},
  };
  for (const Case& c : cases) {
    for (const Way& way : kWays) {
      SCOPED_TRACE(std::string(c.what) + ", " + NameOf(way));
      c.arm();
      const Outcome o = Run(way, c.failAt);
      Disarm();
      EXPECT_EQ(o.error, c.error);
      ExpectSameText(o.csv, Lines(1, c.linesBefore));
      // The progress points reached before the failure, and no further.
      EXPECT_EQ(static_cast<int64_t>(o.percents.size()),
                c.linesBefore / 1000 + (c.failAt > 0 && c.failAt % 1000 == 0));
    }
  }
}

TEST_F(PieceWriter, CancelBeforeAFailureWins) {
  MakeFile(4 * 16'000);
  for (const Way& way : kWays) {
    SCOPED_TRACE(NameOf(way));
    // The update at 20,000 cancels; the formatter would fail at 20,000 itself.
    const Outcome o = Run(way, 20'000, [](FakeProgressWindow& p) { p.CancelAtUpdate(19); });
    EXPECT_EQ(o.ending, ListEnding::Cancelled);
    EXPECT_EQ(o.error, 0);
    ExpectSameText(o.csv, Lines(1, 19'999));
  }
}

TEST_F(PieceWriter, AWriteFailureStopsTheOtherThreads) {
  MakeFile(40 * 16'000);
  const std::string whole = Lines(1, 40 * 16'000);
  for (const Way& way : kWays) {
    SCOPED_TRACE(NameOf(way));
    // Counted from the start of the file, whose first 6 bytes are "head\r\n".
    FileFaults::failWriteAfterBytes = 6 + static_cast<int64_t>(whole.size() / 3);
    FileFaults::writeErrno = 28;
    const Outcome o = Run(way);
    EXPECT_EQ(o.error, kErrDiskFull);
    ExpectSameText(o.csv, whole.substr(0, whole.size() / 3));
  }
}

TEST_F(PieceWriter, OneTeamWritesRunAfterRunAsFreshTeamsDo) {
  // A team keeps its threads and buffers from run to run: nothing of a run
  // that was cancelled, failed or used other threads may reach the next.
  MakeFile(6 * 16'000 + 321);
  constexpr Output kMade = Output::Made;
  constexpr Output kTaken = Output::TakenOver;
  struct Step {
    const char* what;
    Way way;
    int64_t failAt;
    std::size_t cancelAt;  // SIZE_MAX: no Cancel
    int64_t allocationFailsAt;
  } steps[] = {
      {"all threads", {8, kMade}, -1, SIZE_MAX, -1},
      {"cancelled inside a piece", {3, kMade}, -1, 20, -1},
      {"a formatting failure", {8, kMade}, 37'500, SIZE_MAX, -1},
      {"in order, cancelled", {8, kTaken}, -1, 30, -1},
      {"two threads", {2, kMade}, -1, SIZE_MAX, -1},
      {"no memory for a piece", {8, kMade}, -1, SIZE_MAX, 2 * 16'000 + 1},
      {"in order, a formatting failure", {3, kTaken}, 50'001, SIZE_MAX, -1},
      {"the calling thread alone", {1, kMade}, -1, SIZE_MAX, -1},
      {"cancelled at once", {8, kMade}, -1, 0, -1},
      {"all threads again", {8, kMade}, -1, SIZE_MAX, -1},
  };
  ExportTeam team(8);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const auto setUp = [&step](FakeProgressWindow& p) {
      if (step.cancelAt != SIZE_MAX) p.CancelAtUpdate(step.cancelAt);
    };
    PieceFaults::failAllocationAtSample = step.allocationFailsAt;
    const Outcome fresh = Run(step.way, step.failAt, setUp);
    const Outcome kept = Run(step.way, step.failAt, setUp, &team);
    PieceFaults::Reset();
    EXPECT_EQ(kept.ending, fresh.ending);
    EXPECT_EQ(kept.error, fresh.error);
    ExpectSameText(kept.csv, fresh.csv);
    EXPECT_EQ(kept.percents, fresh.percents);
  }
}

TEST_F(PieceWriter, ASlowThreadChangesNothing) {
  // The other threads take 2 ms for every 1,000 samples, far longer than
  // the writer (a thread waiting for a processor on a busy machine): the
  // lines, the progress, a Cancel and a failure come out as on one thread.
  MakeFile(6 * 16'000 + 77);
  writerThread = std::this_thread::get_id();
  slowElsewhere = std::chrono::milliseconds(2);
  struct Case {
    const char* what;
    int64_t failAt;
    std::size_t cancelAt;  // SIZE_MAX: no Cancel
  } cases[] = {
      {"whole", -1, SIZE_MAX},
      {"cancelled in the third piece", -1, 40},
      {"a failure in the fourth piece", 3 * 16'000 + 2'500, SIZE_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto setUp = [&c](FakeProgressWindow& p) {
      if (c.cancelAt != SIZE_MAX) p.CancelAtUpdate(c.cancelAt);
    };
    const Outcome one = Run(kOneThread, c.failAt, setUp);
    for (const Way& way : kWays) {
      if (way.threads == 1) continue;
      SCOPED_TRACE(NameOf(way));
      const Outcome many = Run(way, c.failAt, setUp);
      EXPECT_EQ(many.ending, one.ending);
      EXPECT_EQ(many.error, one.error);
      ExpectSameText(many.csv, one.csv);
      EXPECT_EQ(many.percents, one.percents);
    }
  }
  slowElsewhere = std::chrono::milliseconds(0);
}

}  // namespace
