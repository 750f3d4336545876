/*
 * Works out which data files of a history file give fewer samples than announced, and why. Missing
 * files are found by walking the numbers from 0 up to nFiles; cut-short ones by comparing what a
 * file's size can hold with what its header counts as written. HistoryDataFileProblems joins both
 * checks: it gathers the missing files, rereads the header of each present one, and sorts the
 * result by file number.
 */
#include "DataFileProblems.h"

#include <algorithm>

#include "BinaryFile.h"
#include "FileTools.h"
#include "MessageSink.h"
#include "SampleDecoder.h"
#include "StringTools.h"
#include "TrendDataFiles.h"
#include "TrendError.h"
#include "TrendFileOpening.h"
#include "clsDataHeader.h"
#include "clsHST.h"

std::string ProblemText(const DataFileProblem& problem) {
  std::string text;
  AppendProblemText(text, problem);
  return text;
}

void AppendProblemText(std::string& out, const DataFileProblem& problem) {
  out += problem.file.path;
  out += ": ";
  out += problem.reason;
}

std::vector<DataFileProblem> MissingDataFiles(const std::string& historyPath, const clsHST& hst) {
  std::vector<DataFileProblem> missing;
  const std::string base = StripExtension(historyPath);
  const int16_t nFiles = hst.MasterHeader()->nFiles;
  for (int16_t j = 0; j < nFiles; ++j) {
    std::string name = DataFileName(base, j);
    if (RegularFileExists(name)) continue;
    missing.push_back(
        {{std::move(name), j}, DataFileProblemKind::Missing, kErrFileNotFound, "missing"});
  }
  return missing;
}

std::vector<DataFileProblem> MissingDataFiles(const std::string& historyPath, const clsHST& hst,
                                              const std::vector<TrendDataFile>& present) {
  std::vector<DataFileProblem> missing;
  const std::string base = StripExtension(historyPath);
  const int16_t nFiles = hst.MasterHeader()->nFiles;
  // Moves forward only, so one pass suffices, but `present` must be sorted by index. With files 0
  // and 2 present and nFiles 4, number 1 stops at entry 2 and is missing, 2 matches, and 3 runs
  // off the end and is missing.
  auto next = present.begin();
  for (int16_t j = 0; j < nFiles; ++j) {
    while (next != present.end() && next->index < j) ++next;
    if (next != present.end() && next->index == j) continue;
    missing.push_back(
        {{DataFileName(base, j), j}, DataFileProblemKind::Missing, kErrFileNotFound, "missing"});
  }
  return missing;
}

std::optional<std::string> CutShortReason(const clsDataHeader& header,
                                          const SampleDecoder& decoder) {
  // Tested before counting samples, since a file that ends inside its header has no sample area to
  // count.
  if (header.FileSize < header.HeaderSize) {
    return "cut short: " + IntegerText(header.FileSize) + " bytes, less than its " +
           IntegerText(header.HeaderSize) + "-byte header";
  }
  const int64_t count = decoder.SampleCount(header.FileSize);
  if (count < decoder.Limit()) {
    return "cut short: holds " + IntegerText(count) + " of the " + IntegerText(decoder.Limit()) +
           " samples written into it";
  }
  return std::nullopt;
}

std::optional<std::string> CutShortReasonOf(const clsDataHeader& header) {
  try {
    // Building the decoder is what can refuse a header, so it stays inside the try.
    return CutShortReason(header, SampleDecoder(header));
  } catch (const TrendError&) {
    return std::nullopt;
  }
}

void SortByFile(std::vector<DataFileProblem>& problems) {
  std::stable_sort(problems.begin(), problems.end(),
                   [](const DataFileProblem& a, const DataFileProblem& b) {
                     return a.file.index < b.file.index;
                   });
}

std::vector<DataFileProblem> HistoryDataFileProblems(const OpenedTrend& trend) {
  if (!trend.history) return {};
  std::vector<DataFileProblem> problems = MissingDataFiles(trend.path, *trend.history);
  // A header read again: its own messages have been or will be shown by the
  // work that reads it.
  QuietMessages quiet;
  for (const TrendDataFile& file : trend.dataFiles) {
    // A fresh header for each file, so nothing from the one before carries over.
    clsDataHeader header;
    try {
      BinaryFile binary(file.path);
      header.Load(binary, quiet);
    } catch (const TrendError&) {
      continue;
    }
    if (std::optional<std::string> reason = CutShortReasonOf(header)) {
      problems.push_back({file, DataFileProblemKind::CutShort, kErrDeviceIO, std::move(*reason)});
    }
  }
  // The missing files were added first: missing 3 followed by cut-short 1 becomes 1, 3.
  SortByFile(problems);
  return problems;
}
