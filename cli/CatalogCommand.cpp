#include <string>
#include <vector>

#include "Commands.h"
#include "FileTools.h"
#include "TrendCatalog.h"

// One row per trend of the history files, data files and folders given, as
// CSV or as a JSON list, each row written as soon as it is read.
int RunCatalog(const ParsedArgs& args, MessageSink&) {
  if (args.positional.empty()) throw UsageError("catalog takes a file or folder");
  const std::string format = args.Value("--format").value_or("csv");
  if (format != "csv" && format != "json") {
    throw UsageError("unknown format \"" + format + "\" (csv or json)");
  }
  const bool json = format == "json";
  std::vector<std::string> absent;
  const std::vector<std::string> trends =
      CatalogTrendPaths(args.positional, args.Has("--recursive"), &absent);
  for (const std::string& path : absent) WriteStderrLine(MissingFileLine(path));

  WriteStdout(json ? "[" : std::string(kCatalogColumns) + "\n");
  for (std::size_t i = 0; i < trends.size(); ++i) {
    const CatalogEntry entry = ReadCatalogEntry(trends[i]);
    WriteStdout(json ? (i == 0 ? "\n  " : ",\n  ") + CatalogJsonObject(entry)
                     : CatalogCsvRow(entry));
  }
  if (json) WriteStdout(trends.empty() ? "]\n" : "\n]\n");
  return absent.empty() ? kExitOk : kExitFailure;
}
