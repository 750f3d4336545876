#include "DataFileProblems.h"

#include "FileTools.h"
#include "SampleDecoder.h"
#include "StringTools.h"
#include "TrendDataFiles.h"
#include "TrendError.h"
#include "clsDataHeader.h"
#include "clsHST.h"

std::string ProblemText(const DataFileProblem& problem) {
  return problem.file.path + ": " + problem.reason;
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

std::optional<std::string> CutShortReason(const clsDataHeader& header,
                                          const SampleDecoder& decoder) {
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
