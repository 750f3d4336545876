#pragma once

// TrendError of the readers as korvane.TrendError in Python, each naming the
// file it is about.

#include <string>
#include <utility>

#include "TrendError.h"

// A failure with a text of its own rather than "Error #n description": a
// missing file, a data file whose samples the listing refuses with a message,
// or any failure once it names its file. `path` is that file (empty when the
// text names none).
class ListingError : public TrendError {
 public:
  ListingError(int number, std::string message, std::string path = {})
      : TrendError(number), message_(std::move(message)), path_(std::move(path)) {}
  // `cause` (its number and description) with the text `message`.
  ListingError(const TrendError& cause, std::string message, std::string path)
      : TrendError(cause.Number(), cause.Description()),
        message_(std::move(message)),
        path_(std::move(path)) {}
  const std::string& Message() const noexcept { return message_; }
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string message_;
  std::string path_;
};

// Runs `work`, which reads the file at `path`: a TrendError that does not yet
// name a file leaves as a ListingError naming this one ("TEXT: PATH").
template <class Work>
decltype(auto) AboutFile(const std::string& path, Work&& work);

// The failure `e` as a ListingError naming `path`, unless it names a file
// already.
[[noreturn]] void RaiseAboutFile(const std::string& path, const TrendError& e);

// Makes every TrendError that reaches Python a korvane.TrendError with its
// number, description, text and file; a missing file (53) becomes a
// korvane.TrendFileNotFoundError, which is a FileNotFoundError too.
void InstallErrorTranslator();

template <class Work>
decltype(auto) AboutFile(const std::string& path, Work&& work) {
  try {
    return work();
  } catch (const TrendError& e) {
    RaiseAboutFile(path, e);
  }
}
