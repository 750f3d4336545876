#pragma once

#include <memory>
#include <string>

#include "BinaryFile.h"
#include "clsDataFile.h"
#include "clsHST.h"

// The history file and data file loaded by the last DescribeTrendFile; the
// listing engine reads the samples of CurrentDataFile.
extern std::shared_ptr<clsHST> CurrentHst;
extern std::shared_ptr<clsDataFile> CurrentDataFile;

// Loads the open trend file by its name's extension ("hst" in any case: a
// history file; anything else: a data file) and returns its header report.
std::string DescribeTrendFile(const std::string& Path, BinaryFile& FileNo);
