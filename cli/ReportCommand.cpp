#include "BinaryFile.h"
#include "Commands.h"
#include "TrendFileOpening.h"

// Prints the header report of each trend file given, exactly as the viewer
// shows it.
int RunReport(const ParsedArgs& args, MessageSink& messages) {
  if (args.positional.empty()) throw UsageError("report takes a FILE");
  return ForEachFile(args.positional, messages,
                     [](const std::string& path, MessageSink& aboutFile) {
                       std::string report;
                       {
                         BinaryFile file(path);
                         report = OpenTrendFile(path, file, aboutFile).report;
                       }
                       WriteStdout(report);
                       return kExitOk;
                     });
}
