#pragma once

#include <string_view>
#include <vector>

#include "CliSupport.h"

// One command of korvane-cli: its name, how it is called, what it does, its
// options, and the function that runs it on the parsed words after its name.
struct Command {
  std::string_view name;
  std::string_view synopsis;
  std::string_view summary;
  std::vector<OptionDef> options;
  int (*run)(const ParsedArgs& args);
};

int RunReport(const ParsedArgs& args);
int RunSamples(const ParsedArgs& args);
int RunExport(const ParsedArgs& args);
int RunStats(const ParsedArgs& args);
int RunCatalog(const ParsedArgs& args);
// export --align: several trends on one time axis (AlignCommand.cpp).
int RunAlignedExport(const ParsedArgs& args);

// The command table; a new command is one more entry.
const std::vector<Command>& Commands();
