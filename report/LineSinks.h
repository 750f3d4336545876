#pragma once

// Where the listing engine's lines go: a list, numbered, or CSV lines
// gathered in large pieces for a file or any other receiver.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "SampleList.h"

// Numbered list lines: "n. " and the text the engine writes after it.
class ListLineSink {
 public:
  explicit ListLineSink(SampleList& list) : list_(list) {}

  // Room for a line of up to `size` characters after its number; returns
  // where the text goes.
  char* Begin(int32_t n, std::size_t size) {
    if (line_.size() < size + kNumberRoom) line_.resize(size + kNumberRoom);
    char* p = std::to_chars(line_.data(), line_.data() + kNumberRoom, n).ptr;
    *p++ = '.';
    *p++ = ' ';
    return p;
  }
  void End(const char* end) {
    ++count_;
    list_.AddItem(std::string_view(line_.data(), static_cast<std::size_t>(end - line_.data())));
  }
  int64_t Count() const { return count_; }

 private:
  static constexpr std::size_t kNumberRoom = 16;  // "-2147483648. " and more
  SampleList& list_;
  std::string line_;
  int64_t count_ = 0;
};

// CSV lines, written straight into a large piece: either handed on whole to
// a receiver (larger than a file's own buffer, so that it goes out without a
// copy), or appended to a caller's text that grows as needed.
class CsvLineSink {
 public:
  using Receiver = std::function<void(std::string_view)>;
  static constexpr std::size_t kPieceSize = 1 << 20;

  explicit CsvLineSink(Receiver receiver) : receiver_(std::move(receiver)), piece_(&own_) {
    own_.resize(kPieceSize);
  }
  explicit CsvLineSink(std::string& out) : piece_(&out), used_(out.size()) {}
  // Hands on what is gathered, also when a failure ends the call, so that the
  // lines output before it stay output.
  ~CsvLineSink() {
    try {
      Flush();
    } catch (...) {
      // The failure that ends the call is reported; a second one adds nothing.
    }
  }
  CsvLineSink(const CsvLineSink&) = delete;
  CsvLineSink& operator=(const CsvLineSink&) = delete;

  // Room for a line of up to `size` characters, its CR LF included.
  char* Begin(std::size_t size) {
    if (used_ + size > piece_->size()) MakeRoom(size);
    return piece_->data() + used_;
  }
  void End(char* end) {
    end[0] = '\r';
    end[1] = '\n';
    used_ = static_cast<std::size_t>(end + 2 - piece_->data());
  }
  // Hands on the whole lines gathered (a caller's text: cuts it after them).
  void Flush() {
    if (!receiver_) {
      piece_->resize(used_);
    } else if (used_ > 0) {
      const std::size_t size = used_;
      used_ = 0;
      receiver_(std::string_view(piece_->data(), size));
    }
  }

 private:
  void MakeRoom(std::size_t size) {
    if (receiver_) {
      Flush();
      if (size > piece_->size()) piece_->resize(size);
    } else {
      piece_->resize(std::max(2 * piece_->size(), used_ + size));
    }
  }

  Receiver receiver_;
  std::string own_;
  std::string* piece_;
  std::size_t used_ = 0;
};
