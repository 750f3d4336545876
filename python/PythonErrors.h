#pragma once

// TrendError of the readers as korvane.TrendError in Python.

#include <string>

#include "TrendError.h"

// A failure that the command-line tool reports with a message of its own
// rather than "Error #n description": a missing file, or a data file whose
// samples the listing refuses with a message.
class ListingError : public TrendError {
 public:
  ListingError(int number, std::string message)
      : TrendError(number), message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// Makes every TrendError that reaches Python a korvane.TrendError with its
// number, description and text.
void InstallErrorTranslator();
