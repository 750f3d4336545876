#pragma once

// TrendError of the readers as korvane.TrendError in Python.

#include <string>

// Makes every TrendError that reaches Python a korvane.TrendError with its
// number, description and the "Error #n description" text.
void InstallErrorTranslator();

// Raises korvane.TrendError with the number's description and `message` as its
// text.
[[noreturn]] void RaisePythonTrendError(int number, const std::string& message);
