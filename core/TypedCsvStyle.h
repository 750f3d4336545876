#pragma once

// How the fields of a typed CSV (the tidy and the aligned CSV) are written: by
// default "," between fields and "." in numbers; with decimalComma ";"
// between fields and "," in numbers, as spreadsheets in comma-decimal locales
// read them (WriteCsvNumber writes the numbers).
struct TypedCsvStyle {
  bool decimalComma = false;
  char Separator() const { return decimalComma ? ';' : ','; }
};
