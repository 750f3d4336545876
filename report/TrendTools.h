#pragma once

// The module TrendTools: name tables and number texts of reports, header
// reports, sample text, the listing and export engine, trend file opening and
// CSV export.
#include "ExportHistoryCsv.h"
#include "HeaderReports.h"
#include "ListSamples.h"
#include "ProgressWindow.h"
#include "ReportTexts.h"
#include "SampleList.h"
#include "SampleText.h"
#include "TrendFileOpening.h"
