#pragma once

// Where the listing engine's lines go: a list, numbered, or CSV lines
// gathered in large pieces for a file or any other receiver.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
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
  explicit ListLineSink(SampleList& list) : list_(list) {}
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
    char* p = std::to_chars(text_.data() + used_, text_.data() + used_ + kNumberRoom, n).ptr;
    *p++ = '.';
    *p++ = ' ';
    return p;
  }
  void End(const char* end) {
    used_ = static_cast<std::size_t>(end - text_.data());
    ends_.push_back(static_cast<uint32_t>(used_));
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
      ~Cleared() { ends.clear(); }
    } cleared{ends_};
    list_.AddItems(std::string_view(text_.data(), used), ends_);
  }
  int64_t Count() const { return count_ + static_cast<int64_t>(ends_.size()); }

 private:
  static constexpr std::size_t kNumberRoom = 16;  // "-2147483648. " and more
  // Lines gathered beyond this are handed on first: the store stays small
  // whatever the run.
  static constexpr std::size_t kGatherSize = 1 << 20;

  void MakeRoom(std::size_t size) {
    if (used_ + size > kGatherSize) Flush();
    if (used_ + size > text_.size()) text_.resize(std::max(2 * text_.size(), used_ + size));
  }

  SampleList& list_;
  std::string text_;
  std::size_t used_ = 0;
  std::vector<uint32_t> ends_;
  int64_t count_ = 0;
};

// CSV lines, written straight into a large piece: either handed on whole to
// a receiver (larger than a file's own buffer, so that it goes out without a
// copy), or appended to a caller's text that grows as needed.
class CsvLineSink {
 public:
  using Receiver = std::function<void(std::string_view)>;
  static constexpr std::size_t kPieceSize = 1 << 20;

  explicit CsvLineSink(Receiver receiver) : receiver_(std::move(receiver)), piece_(&own_) {}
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
    if (receiver_ && piece_->size() >= kPieceSize) {
      Flush();
      if (size > piece_->size()) piece_->resize(size);
      return;
    }
    // A piece for a receiver grows as a caller's text does until it is
    // kPieceSize: a data file of a few lines does not clear a megabyte.
    std::size_t grown = std::max(2 * piece_->size(), used_ + size);
    if (receiver_) grown = std::max(std::min(grown, kPieceSize), used_ + size);
    piece_->resize(grown);
  }

  Receiver receiver_;
  std::string own_;
  std::string* piece_;
  std::size_t used_ = 0;
};
