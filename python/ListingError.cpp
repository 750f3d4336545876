#include "PythonErrors.h"

// Kept apart from the translator into Python so that the column filler, which
// raises these, links without the interpreter (its fuzz target drives it so).

void RaiseAboutFile(const std::string& path, const TrendError& e) {
  if (const auto* listing = dynamic_cast<const ListingError*>(&e)) {
    if (!listing->Path().empty()) throw *listing;
    throw ListingError(e, listing->Message() + ": " + path, path);
  }
  // The readers' own errors may name their file already.
  if (!e.File().empty()) throw ListingError(e, e.Message(), e.File());
  throw ListingError(e, e.Message() + ": " + path, path);
}
