#pragma once

// The texts of 64-bit floats: the standard text of 15 significant digits
// (reports and sample lines) with the digit generation behind it, and the
// shortest round-trip text for machine-read output.

#include <cstddef>
#include <cstdint>
#include <string>

// Standard text of a 64-bit float: 15 significant digits, plain notation for
// decimal exponents -4 to 14, else exponent notation ("1E-05",
// "1.23456789012346E+15"); 0 and -0 give "0". A NaN gives "NaN", the
// infinities "Inf" and "-Inf".
std::string DoubleText(double x);
// The same, appended to `out` (no temporary string).
void AppendDoubleText(std::string& out, double x);
// The same, written at p (room for kDoubleTextRoom characters); returns the
// end. The longest texts are "-0.0000" + 15 digits and "-d." + 14 digits +
// "E-324".
inline constexpr std::size_t kDoubleTextRoom = 32;
char* WriteDoubleText(char* p, double x);

// The texts of `count` values in a row, each exactly WriteDoubleText's: the
// text of values[i] at texts[i] (the rest of its room may be written too),
// its length in lengths[i]. The best code the processor runs (eight values
// at a time in AVX-512 registers, or four in AVX2 ones, with FMA), the AVX2
// code where it runs, or one value after the other (the tests take each).
using DoubleTextSlot = char[kDoubleTextRoom];
enum class TextCode { Best, Avx2, Baseline };
void WriteDoubleTexts(const double* values, std::size_t count, DoubleTextSlot* texts,
                      uint8_t* lengths, TextCode code = TextCode::Best);

// The decimal digits of a finite, non-zero x rounded to `significant` digits
// (1 to 17), trailing zeros dropped: |x| = D0.D1D2... times 10^Exponent,
// Exponent being the decimal exponent of the first digit. Rounding can move the
// exponent (999999999999999.9 to 15 digits is 1E+15).
struct DecimalDigits {
  char Digits[17];
  int Count;
  int Exponent;
  bool Negative;
};
DecimalDigits SignificantDigits(double x, int significant);
// SignificantDigits(x, 15) with the same result for every x, faster: from
// about 1E-11 to 2^63 x is scaled by an exact power of ten in integers and
// rounded exactly, other normal values round their shortest round-trip
// digits; values on a half (near one, just above a power of two) and
// subnormals take the exact path.
DecimalDigits FifteenDigits(double x);

// The shortest decimal text that reads back to exactly x ("0.1", "1e+300",
// "-0", "nan", "inf"), for machine-read output; not the regional standard text.
void AppendShortestDoubleText(std::string& out, double x);

// The shortest round-trip text of x for a typed CSV, as spreadsheets and data
// frame readers (pandas, R) take numbers: the non-finite values as "NaN",
// "Inf" and "-Inf" (a NaN's sign is not kept), and with decimalComma a ","
// in place of the decimal point ("1,5e-07"), for comma-decimal locales.
// Written at p (room for kCsvNumberRoom characters); returns the end.
inline constexpr std::size_t kCsvNumberRoom = 24;
char* WriteCsvNumber(char* p, double x, bool decimalComma);
