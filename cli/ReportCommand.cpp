#include "BinaryFile.h"
#include "Commands.h"
#include "TrendFileOpening.h"

// Prints the header report of one trend file, exactly as the viewer shows it.
int RunReport(const ParsedArgs& args, MessageSink& messages) {
  if (args.positional.size() != 1) throw UsageError("report takes one FILE");
  const std::string& path = args.positional[0];
  if (!CheckFileExists(path)) return kExitFailure;
  std::string report;
  {
    BinaryFile file(path);
    report = OpenTrendFile(path, file, messages).report;
  }
  WriteStdout(report);
  return kExitOk;
}
