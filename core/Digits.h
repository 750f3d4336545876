#pragma once

// Decimal digits two at a time: the one table of digit pairs that every
// writer of numbers and times uses.

#include <array>
#include <cstdint>
#include <cstring>

// "00" to "99", for writing two digits with one move.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// v (below 100) as exactly two digits at p; returns the end.
inline char* WriteTwoDigits(char* p, uint32_t v) {
  std::memcpy(p, kDigitPairs.data() + 2 * v, 2);
  return p + 2;
}

// v (below 10,000) as exactly four digits at p; returns the end.
inline char* WriteFourDigits(char* p, uint32_t v) {
  WriteTwoDigits(p, v / 100);
  return WriteTwoDigits(p + 2, v % 100);
}
