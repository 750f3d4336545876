#pragma once

// Where the listing engine's lines go: a list, numbered, or CSV lines
// gathered in a text.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "SampleList.h"

// Numbered list lines: "n. " and the text the engine writes after it. The
// lines are gathered end to end and handed to the list together (Flush), so
// that a list keeping one store copies each line once and no call is made
// per line.
class ListLineSink {
 public:
  explicit ListLineSink(SampleList& list) : list_(list) {
    // Room for the lines of a small page from the start: grown one step at a
    // time from nothing, the store took a dozen allocations for a page of a
    // few hundred lines.
    ends_.reserve(kFirstLines);
    numbers_.reserve(kFirstLines);
  }
  ~ListLineSink() {
    try {
      Flush();
    } catch (...) {
      // The failure that ends the call is reported; a second one adds nothing.
    }
  }
  ListLineSink(const ListLineSink&) = delete;
  ListLineSink& operator=(const ListLineSink&) = delete;

  // Room for a line of up to `size` characters after its number; returns
  // where the text goes.
  char* Begin(int32_t n, std::size_t size) {
    if (used_ + size + kNumberRoom > text_.size()) MakeRoom(size + kNumberRoom);
    // Consecutive lines mostly differ in their last digit only: the text of
    // the number before is copied and stepped in place (copied first, as a
    // whole read of bytes just stored one by one would wait for them).
    char* p = text_.data() + used_;
    std::memcpy(p, number_, kNumberRoom);
    if (n != last_ + 1 || last_ < 1 || !NextNumber(p)) {
      SetNumber(n);
      std::memcpy(p, number_, kNumberRoom);
    }
    last_ = n;
    return p + numberSize_ + 2;
  }
  void End(const char* end) {
    used_ = static_cast<std::size_t>(end - text_.data());
    ends_.push_back(static_cast<uint32_t>(used_));
    numbers_.push_back(static_cast<int32_t>(last_));
  }
  // Hands the gathered lines to the list.
  void Flush() {
    if (ends_.empty()) return;
    count_ += static_cast<int64_t>(ends_.size());
    const std::size_t used = used_;
    used_ = 0;
    // Handed once, also when the list fails part way.
    struct Cleared {
      std::vector<uint32_t>& ends;
      std::vector<int32_t>& numbers;
      ~Cleared() {
        ends.clear();
        numbers.clear();
      }
    } cleared{ends_, numbers_};
    list_.AddItems(std::string_view(text_.data(), used), ends_, numbers_);
  }
  int64_t Count() const { return count_ + static_cast<int64_t>(ends_.size()); }

 private:
  static constexpr std::size_t kNumberRoom = 16;  // "-2147483648. " and more
  // Lines gathered beyond this are handed on first: the store stays small
  // whatever the run.
  static constexpr std::size_t kGatherSize = 1 << 20;
  static constexpr std::size_t kFirstLines = 256;
  static constexpr std::size_t kFirstRoom = 16384;  // some 256 lines of text

  void SetNumber(int32_t n) {
    char* end = std::to_chars(number_, number_ + kNumberRoom - 2, n).ptr;
    numberSize_ = static_cast<std::size_t>(end - number_);
    end[0] = '.';
    end[1] = ' ';
  }
  // The text of the number after last_ (above 0) from the text of last_,
  // in number_ and in its copy at p; false when it has one digit more.
  bool NextNumber(char* p) {
    for (std::size_t i = numberSize_; i-- > 0;) {
      if (number_[i] != '9') {
        p[i] = ++number_[i];
        return true;
      }
      number_[i] = '0';
      p[i] = '0';
    }
    return false;
  }

  void MakeRoom(std::size_t size) {
    if (used_ + size > kGatherSize) Flush();
    if (used_ + size > text_.size()) {
      text_.resize(std::max({2 * text_.size(), used_ + size, kFirstRoom}));
    }
  }

  SampleList& list_;
  std::string text_;
  std::size_t used_ = 0;
  std::vector<uint32_t> ends_;
  std::vector<int32_t> numbers_;  // the sample number of each gathered line
  int64_t count_ = 0;
  int64_t last_ = 0;               // the number of the line before, 0 when none
  char number_[kNumberRoom] = {};  // its text and ". "
  std::size_t numberSize_ = 0;     // the digits of that text
};

// CSV lines, written straight into a caller's text that grows as needed: the
// export's pieces, one text after another (see Restart).
class CsvLineSink {
 public:
  explicit CsvLineSink(std::string& out) : piece_(&out), used_(out.size()) {}
  // Cuts the text after the whole lines, also when a failure ends the call,
  // so that the lines output before it stay output.
  ~CsvLineSink() { Flush(); }
  CsvLineSink(const CsvLineSink&) = delete;
  CsvLineSink& operator=(const CsvLineSink&) = delete;

  // Room for a line of up to `size` characters, its CR LF included.
  char* Begin(std::size_t size) {
    if (used_ + size > piece_->size()) piece_->resize(std::max(2 * piece_->size(), used_ + size));
    return piece_->data() + used_;
  }
  void End(char* end) {
    end[0] = '\r';
    end[1] = '\n';
    used_ = static_cast<std::size_t>(end + 2 - piece_->data());
  }
  // Ends the lines written since Begin at `end`, each with its CR LF.
  void EndLines(const char* end) { used_ = static_cast<std::size_t>(end - piece_->data()); }
  // The length of the whole lines gathered so far.
  std::size_t Size() const { return used_; }
  // Gathers into `out` from its start from now on, writing over what it
  // holds, so that its room is used again without being cleared.
  void Restart(std::string& out) {
    piece_ = &out;
    used_ = 0;
  }
  // Cuts the text after the whole lines gathered.
  void Flush() { piece_->resize(used_); }

 private:
  std::string* piece_;
  std::size_t used_ = 0;
};
