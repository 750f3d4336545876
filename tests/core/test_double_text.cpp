#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "DoubleText.h"
#include "DoubleTextInline.h"
#include "PreviousTexts.h"

namespace {

// The text as the writers of many values make it: the digits first, the text
// from them after.
std::string TextFromDigits(double x) {
  DoubleDigits digits{};
  MakeDoubleDigits(x, digits);
  char buf[kDoubleTextRoom];
  return std::string(buf, WriteDoubleDigits(buf, x, digits));
}

TEST(DoubleText, StandardTexts) {
  const std::pair<double, std::string> cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.5, "0.5"},
      {-0.5, "-0.5"},
      {100, "100"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-0.00001, "-1E-05"},
      {0.000123456789, "0.000123456789"},
      {1e15, "1E+15"},
      {1234567890123456, "1.23456789012346E+15"},
      {-1234567890123456, "-1.23456789012346E+15"},
      {123456789012345, "123456789012345"},
      {1e14, "100000000000000"},
      {12345.678, "12345.678"},
      {0.1 + 0.2, "0.3"},
      {0.021875000000000002, "0.021875"},
      // Rounding to 15 digits moves the exponent, and with it the notation.
      {999999999999999.9, "1E+15"},
      {-999999999999999.9, "-1E+15"},
      {0.00009999999999999999, "0.0001"},
      {99999.99999999999, "100000"},
      {1.5e300, "1.5E+300"},
      {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      // Exact ties of the 15th digit go to the even digit, on the binary value.
      {999999999999999.5, "1E+15"},
      {999999999999998.5, "999999999999998"},
      {1234567890123.125, "1234567890123.12"},
      {1234567890123.375, "1234567890123.38"},
      {7.152557373046875e-07, "7.15255737304688E-07"},  // 3 / 2^22
      {1234567890123455, "1.23456789012346E+15"},
      {1234567890123465, "1.23456789012346E+15"},
      // Beside the carry at 15 nines, in each notation; the double nearest
      // to 9.999999999999995E-05 lies above the half, the one at -14 below.
      {9.99999999999999e-5, "9.99999999999999E-05"},
      {9.999999999999995e-5, "0.0001"},
      {9.999999999999995e-14, "1E-13"},
      {9.99999999999999e-14, "9.99999999999999E-14"},
      {99999999999999.99, "100000000000000"},
      {0.9999999999999999, "1"},
      {1.0000000000000002, "1"},
      {0.00012345678901234567, "0.000123456789012346"},
      {5e-5, "5E-05"},
      {-0.001, "-0.001"},
      {1e22, "1E+22"},
      {1e23, "1E+23"},
      {9223372036854775808.0, "9.22337203685478E+18"},
      {-1e-100, "-1E-100"},
      // The least normal, the greatest subnormal and a subnormal: a trailing
      // zero dropped from the 15 digits.
      {std::numeric_limits<double>::min(), "2.2250738585072E-308"},
      {2.225073858507201e-308, "2.2250738585072E-308"},
      {std::numeric_limits<double>::min() / 2, "1.1125369292536E-308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& [x, text] : cases) {
    EXPECT_EQ(DoubleText(x), text) << x;
    EXPECT_EQ(TextFromDigits(x), text) << x;
    std::string out = "v=";
    AppendDoubleText(out, x);
    EXPECT_EQ(out, "v=" + text) << x;
  }
}

// Across the whole exponent range the text reads back as the value rounded to
// 15 digits, and uses exponent notation exactly outside 1E-04 to below 1E+15.
TEST(DoubleText, ReadsBackAsFifteenDigitValue) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  for (int exponent = -320; exponent <= 307; ++exponent) {
    for (int i = 0; i < 8; ++i) {
      const double x = (i % 2 ? -1 : 1) * mantissa(random) * std::pow(10.0, exponent);
      char buf[40];
      const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
      double expected = 0;
      std::from_chars(buf, res.ptr, expected);
      int roundedExponent = 0;
      const char* e = std::find(buf, res.ptr, 'e');
      std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, roundedExponent);

      const std::string text = DoubleText(x);
      double back = 0;
      const auto parsed = std::from_chars(text.data(), text.data() + text.size(), back);
      ASSERT_EQ(parsed.ptr, text.data() + text.size()) << text;
      EXPECT_EQ(back, expected) << text;
      const bool plain = roundedExponent >= -4 && roundedExponent <= 14;
      EXPECT_EQ(text.find('E') == std::string::npos, plain) << text;
      // No trailing zeros after the point, and no point without digits.
      const std::string mantissaText = text.substr(0, text.find('E'));
      if (mantissaText.find('.') != std::string::npos) {
        EXPECT_NE(mantissaText.back(), '0') << text;
        EXPECT_NE(mantissaText.back(), '.') << text;
      }
    }
  }
}

// FifteenDigits takes shortcuts; SignificantDigits(x, 15) rounds the exact
// binary value. They must agree on every double. KORVANE_DIGIT_SAMPLES scales
// the number of random values per family for a longer run by hand.
std::string DigitsText(const DecimalDigits& d) {
  std::string text(d.Negative ? "-" : "");
  text.append(d.Digits, d.Count);
  text.push_back('e');
  text.append(std::to_string(d.Exponent));
  return text;
}

// The digits against the exact rounding, and the text against the text the
// program wrote before (the writer lays the digits out in registers).
void ExpectSameDigits(double x) {
  const std::string text = DoubleText(x);
  if (text != testsupport::PreviousDoubleText(x)) {
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 20);
    ADD_FAILURE() << std::string(buf, res.ptr) << ": text " << text << " instead of "
                  << testsupport::PreviousDoubleText(x);
  }
  if (x == 0 || !std::isfinite(x)) return;
  const DecimalDigits fast = FifteenDigits(x);
  const DecimalDigits exact = SignificantDigits(x, 15);
  if (DigitsText(fast) != DigitsText(exact)) {
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 20);
    ADD_FAILURE() << std::string(buf, res.ptr) << ": " << DigitsText(fast) << " instead of "
                  << DigitsText(exact);
  }
}

// The numbers with 16 significant digits ending in 5 that are doubles: u / 2^f
// for odd u has exactly f decimals, the last a 5, and 16 digits when u * 5^f
// lies in [10^15, 10^16) (f from 1 to 22), and the odd whole numbers of 16
// digits ending in 5. Each lies exactly between two 15-digit values.
std::vector<double> ExactTies(std::mt19937_64& random, long perScale) {
  std::vector<double> ties;
  uint64_t five = 1;
  for (int f = 1; f <= 22; ++f) {
    five *= 5;
    const uint64_t low = (1'000'000'000'000'000 + five - 1) / five;
    const uint64_t high = (10'000'000'000'000'000 - 1) / five;
    std::uniform_int_distribution<uint64_t> u(low, high);
    for (long i = 0; i < perScale; ++i) {
      const uint64_t odd = u(random) | 1;
      if (odd > high) continue;
      ties.push_back(std::ldexp(static_cast<double>(odd), -f));
    }
  }
  std::uniform_int_distribution<uint64_t> whole(100'000'000'000'000, 999'999'999'999'999);
  for (long i = 0; i < perScale; ++i) ties.push_back(static_cast<double>(whole(random) * 10 + 5));
  return ties;
}

// The texts of many values at once against WriteDoubleText's, with every
// code, the first half of the values in their order and the second half
// shuffled (so that the four values side by side in a vector differ in
// kind), in runs of two lengths at two offsets (whole groups of four and
// the rest).
void ExpectSameBlockTexts(std::vector<double> values, std::mt19937_64& random) {
  std::shuffle(values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end(),
               random);
  std::vector<std::string> expected;
  expected.reserve(values.size());
  for (double x : values) expected.push_back(DoubleText(x));
  long differences = 0;
  for (TextCode code : {TextCode::Best, TextCode::Avx2, TextCode::Baseline}) {
    for (std::size_t run : {std::size_t{1000}, std::size_t{7}}) {
      std::vector<DoubleTextSlot> texts(run);
      std::vector<uint8_t> lengths(run);
      for (std::size_t at = run % 3; at < values.size(); at += run) {
        const std::size_t n = std::min(run, values.size() - at);
        WriteDoubleTexts(values.data() + at, n, texts.data(), lengths.data(), code);
        for (std::size_t i = 0; i < n; ++i) {
          if (std::string_view(texts[i], lengths[i]) != expected[at + i] && ++differences <= 20) {
            ADD_FAILURE() << std::bit_cast<uint64_t>(values[at + i]) << ": "
                          << std::string_view(texts[i], lengths[i]) << " instead of "
                          << expected[at + i] << " (code " << static_cast<int>(code) << ")";
          }
        }
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(FifteenDigits, SameAsExactRounding) {
  const char* scale = std::getenv("KORVANE_DIGIT_SAMPLES");
  const long samples = scale ? std::atol(scale) : 400'000;
  std::mt19937_64 random(2024);
  // Every value is also written with the others, many at a time.
  std::vector<double> seen;
  const auto check = [&seen](double x) {
    ExpectSameDigits(x);
    seen.push_back(x);
  };

  // Random bit patterns: every exponent, subnormals, both signs.
  for (long i = 0; i < samples; ++i) check(std::bit_cast<double>(random()));

  // Neighbours of powers of ten and of 15-digit carries (9.99999999999999x).
  for (int e = -325; e <= 308; ++e) {
    const double powers[] = {std::pow(10.0, e), 9.99999999999999 * std::pow(10.0, e - 1),
                             9.999999999999995 * std::pow(10.0, e - 1)};
    for (double p : powers) {
      double below = p, above = p;
      for (int step = 0; step < 40; ++step) {
        check(below);
        check(-above);
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, HUGE_VAL);
      }
    }
  }

  // Powers of two, where the double below is nearer than the one above.
  for (int e = -1074; e <= 1023; ++e) {
    const double p = std::ldexp(1.0, e);
    check(p);
    check(-std::nextafter(p, 0.0));
    check(std::nextafter(p, HUGE_VAL));
  }

  // 16 and 17 digit decimals on and beside a half of the 15th digit, read
  // back as the nearest double, with their neighbours.
  std::uniform_int_distribution<int64_t> head(100'000'000'000'000, 999'999'999'999'999);
  std::uniform_int_distribution<int> exponent(-330, 310);
  std::uniform_int_distribution<int> tail(-15, 15);
  for (long i = 0; i < samples; ++i) {
    const int t = tail(random);
    const std::string text = std::to_string(head(random)) + (i % 2 ? "5" : std::to_string(50 + t)) +
                             "e" + std::to_string(exponent(random));
    double x = 0;
    std::from_chars(text.data(), text.data() + text.size(), x);
    check(x);
    check(std::nextafter(x, 0.0));
    check(std::nextafter(x, HUGE_VAL));
  }

  // Whole numbers up to 2^53 and beyond, halves and exact ties among them.
  std::uniform_int_distribution<uint64_t> whole(0, uint64_t{1} << 53);
  std::uniform_int_distribution<int> shift(0, 12);
  for (long i = 0; i < samples; ++i) {
    const auto n = static_cast<double>(whole(random));
    check(n);
    check(n + 0.5);
    check(-n * std::ldexp(1.0, shift(random)));
  }
  for (int64_t n : {int64_t{1'234'567'890'123'455}, int64_t{1'234'567'890'123'465},
                    int64_t{9'007'199'254'740'992}, int64_t{9'999'999'999'999'995},
                    int64_t{10'000'000'000'000'005}, int64_t{9'223'372'036'854'774'784}}) {
    check(static_cast<double>(n));
  }

  // Sensor-like values: k/10, k/100, k/1000 and small fractions.
  std::uniform_int_distribution<int64_t> k(-2'000'000'000, 2'000'000'000);
  for (long i = 0; i < samples; ++i) {
    const auto v = static_cast<double>(k(random));
    check(v / 10);
    check(v / 100);
    check(v / 1000);
    check(v * 1e-12);
  }

  // Subnormals, the smallest normals, and the extremes.
  std::uniform_int_distribution<uint64_t> subnormal(1, (uint64_t{1} << 52) + 1000);
  for (long i = 0; i < samples / 10; ++i) {
    check(std::bit_cast<double>(subnormal(random)));
  }
  // Exact ties of the 15th digit and their neighbours, both signs.
  for (double tie : ExactTies(random, samples / 100 + 1)) {
    check(tie);
    check(-std::nextafter(tie, 0.0));
    check(std::nextafter(tie, HUGE_VAL));
  }

  check(std::numeric_limits<double>::max());
  check(std::numeric_limits<double>::min());
  check(std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(DoubleText(-0.0), "0");
  ExpectSameBlockTexts(std::move(seen), random);
}

// The text against the text the program wrote before, over random bit
// patterns (every exponent, subnormals) and decimal-looking values: 1 to 17
// digits with the point anywhere from 10^-20 to 10^20, as data and typed
// values are. KORVANE_DIGIT_SAMPLES scales the count for a longer run by hand.
TEST(DoubleText, SameTextAsBefore) {
  const char* scale = std::getenv("KORVANE_DIGIT_SAMPLES");
  const long samples = scale ? std::atol(scale) : 1'000'000;
  std::mt19937_64 random(77);
  long differences = 0;
  std::vector<double> seen;
  const auto expectSame = [&](double x) {
    seen.push_back(x);
    const std::string text = DoubleText(x);
    const std::string before = testsupport::PreviousDoubleText(x);
    const std::string fromDigits = TextFromDigits(x);
    if ((text != before || fromDigits != before) && ++differences <= 20) {
      ADD_FAILURE() << std::bit_cast<uint64_t>(x) << ": " << text << " and " << fromDigits
                    << " instead of " << before;
    }
  };
  for (long i = 0; i < samples; ++i) expectSame(std::bit_cast<double>(random()));
  std::uniform_int_distribution<int> length(1, 17);
  std::uniform_int_distribution<int> exponent(-20, 20);
  for (long i = 0; i < samples; ++i) {
    const int digits = length(random);
    uint64_t limit = 1;
    for (int d = 0; d < digits; ++d) limit *= 10;
    const auto n = std::uniform_int_distribution<uint64_t>(0, limit - 1)(random);
    const std::string text =
        (i % 2 ? "-" : "") + std::to_string(n) + "e" + std::to_string(exponent(random) - digits);
    double x = 0;
    std::from_chars(text.data(), text.data() + text.size(), x);
    expectSame(x);
  }
  EXPECT_EQ(differences, 0);
  ExpectSameBlockTexts(std::move(seen), random);
}

// The typed CSV's number texts: shortest round trip, the non-finite values as
// tokens CSV readers take for numbers, and the decimal comma.
TEST(CsvNumber, TextsThatReadersTakeAsNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    const char* point;
    const char* comma;
  } cases[] = {
      {0.1, "0.1", "0,1"},
      {-0.0, "-0", "-0"},
      {12345.678, "12345.678", "12345,678"},
      {1.5e-7, "1.5e-07", "1,5e-07"},
      {1e300, "1e+300", "1e+300"},
      {-2.2250738585072014e-308, "-2.2250738585072014e-308", "-2,2250738585072014e-308"},
      {nan, "NaN", "NaN"},
      {-nan, "NaN", "NaN"},
      {inf, "Inf", "Inf"},
      {-inf, "-Inf", "-Inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    char text[kCsvNumberRoom];
    EXPECT_EQ(std::string(text, WriteCsvNumber(text, c.x, false)), c.point);
    EXPECT_EQ(std::string(text, WriteCsvNumber(text, c.x, true)), c.comma);
    if (std::isfinite(c.x)) {
      EXPECT_EQ(std::bit_cast<uint64_t>(std::strtod(c.point, nullptr)),
                std::bit_cast<uint64_t>(c.x));
    }
  }
}

}  // namespace
