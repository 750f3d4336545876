#pragma once

// Why an announced data file of a history file gives fewer samples than its
// headers promise: it is missing, cut short or cannot be read. The readers go
// on past such a file; whoever reads a whole trend reports each one, naming it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TrendDataFiles.h"

class clsDataHeader;
class clsHST;
class SampleDecoder;
struct OpenedTrend;

enum class DataFileProblemKind : uint8_t { Missing, CutShort, Unreadable };

struct DataFileProblem {
  TrendDataFile file;
  DataFileProblemKind kind = DataFileProblemKind::Missing;
  int number = 0;      // the error a strict reader raises for it
  std::string reason;  // what is wrong, without the name
};

// "PATH: reason", the line that reports it.
std::string ProblemText(const DataFileProblem& problem);
// The same line appended to out (a message lists up to 32,767 of them).
void AppendProblemText(std::string& out, const DataFileProblem& problem);

// The data files 0 to nFiles - 1 of a loaded history file that are not there
// now (each a Missing problem, error 53), in file order.
std::vector<DataFileProblem> MissingDataFiles(const std::string& historyPath, const clsHST& hst);
// The same from the files PresentDataFiles has just found (in file order),
// without looking at any file again.
std::vector<DataFileProblem> MissingDataFiles(const std::string& historyPath, const clsHST& hst,
                                              const std::vector<TrendDataFile>& present);

// Why a data file whose header loaded holds fewer samples than were written
// into it: it ends inside its header, or before the last sample its header
// counts as written (FilePointer, or the event numbers). Nothing when whole.
std::optional<std::string> CutShortReason(const clsDataHeader& header,
                                          const SampleDecoder& decoder);

// CutShortReason of a loaded header with its own decoder; nothing for a header
// whose samples cannot be decoded (the listing reports those itself).
std::optional<std::string> CutShortReasonOf(const clsDataHeader& header);
// Puts problems in file order (a stable sort by data file number).
void SortByFile(std::vector<DataFileProblem>& problems);

// The announced data files of an opened history file that are missing or cut
// short, in file order; none for a data file taken alone. The header of each
// present one is read again without showing anything (what it would show is
// shown when the work reads it); one that cannot be read is left to that
// reading, whose error names it.
std::vector<DataFileProblem> HistoryDataFileProblems(const OpenedTrend& trend);
