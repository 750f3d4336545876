#pragma once

// Decimal digits two or three at a time: the tables of digit pairs and digit
// triples that every writer of numbers and times uses.

#include <array>
#include <bit>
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

// v (below 100,000,000) as exactly eight digits at p; returns the end.
inline char* WriteEightDigits(char* p, uint32_t v) {
  WriteFourDigits(p, v / 10000);
  return WriteFourDigits(p + 4, v % 10000);
}

// Words of characters: byte i of the word (counting from its lowest) is the
// i-th character of the text, whatever the machine's byte order, so that
// texts are put together in registers by shifts and masks.

// "000" to "999" as words of the digits' values (three bytes each, 0 to 9;
// add kDigitBytesZero for the characters): 4 KB, so it stays in the
// first-level cache beside the data being written.
inline constexpr std::array<uint32_t, 1000> kDigitTriples = [] {
  std::array<uint32_t, 1000> triples{};
  for (uint32_t i = 0; i < 1000; ++i) {
    triples[i] = (i / 100) | ((i / 10 % 10) << 8) | ((i % 10) << 16);
  }
  return triples;
}();

// Adds '0' to each byte of a word of digits' values.
inline constexpr uint64_t kDigitBytesZero = 0x3030303030303030;

// The number of trailing zero digits of a word of eight digits' values (8
// when all are zero).
inline int TrailingZeroDigits(uint64_t digits) { return std::countl_zero(digits) / 8; }

// Stores a word of characters at p (eight characters).
inline void StoreChars(char* p, uint64_t chars) {
  if constexpr (std::endian::native == std::endian::big) chars = __builtin_bswap64(chars);
  std::memcpy(p, &chars, 8);
}

// The word of characters of the eight characters at p.
inline uint64_t LoadChars(const char* p) {
  uint64_t chars;
  std::memcpy(&chars, p, 8);
  if constexpr (std::endian::native == std::endian::big) chars = __builtin_bswap64(chars);
  return chars;
}

// The decimal text of v ("-" in front when negative) at p (room for 20
// characters); returns the end. Long numbers (tick counts have 18 digits) go
// in parts of eight digits, each written by 32-bit arithmetic.
inline char* WriteDecimal(char* p, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  if (v < 0) {
    *p++ = '-';
    u = 0 - u;
  }
  constexpr uint64_t kPart = 100'000'000;
  if (u < kPart) {
    auto w = static_cast<uint32_t>(u);
    char digits[8];
    char* end = digits + 8;
    char* q = end;
    while (w >= 100) {
      q -= 2;
      WriteTwoDigits(q, w % 100);
      w /= 100;
    }
    if (w >= 10) {
      q -= 2;
      WriteTwoDigits(q, w);
    } else {
      *--q = static_cast<char>('0' + w);
    }
    std::memcpy(p, q, static_cast<std::size_t>(end - q));
    return p + (end - q);
  }
  const auto low = static_cast<uint32_t>(u % kPart);
  p = WriteDecimal(p, static_cast<int64_t>(u / kPart));
  return WriteEightDigits(p, low);
}
