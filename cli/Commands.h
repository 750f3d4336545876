#pragma once

#include <string_view>
#include <vector>

#include "CliSupport.h"
#include "MessageSink.h"

// One command of korvane-cli: its name, how it is called, what it does, its
// options, and the function that runs it on the parsed words after its name.
struct Command {
  std::string_view name;
  std::string_view synopsis;
  std::string_view summary;
  std::vector<OptionDef> options;
  // Messages of the readers and the export go to `messages`.
  int (*run)(const ParsedArgs& args, MessageSink& messages);
};

int RunReport(const ParsedArgs& args, MessageSink& messages);
int RunSamples(const ParsedArgs& args, MessageSink& messages);
int RunExport(const ParsedArgs& args, MessageSink& messages);
int RunStats(const ParsedArgs& args, MessageSink& messages);
int RunCatalog(const ParsedArgs& args, MessageSink& messages);
// export --align: several trends on one time axis (AlignCommand.cpp).
int RunAlignedExport(const ParsedArgs& args, MessageSink& messages);

// The command table; a new command is one more entry.
const std::vector<Command>& Commands();
