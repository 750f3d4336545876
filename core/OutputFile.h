#pragma once

#include <memory>
#include <string>

#include "FileTools.h"
#include "TextFile.h"

// How a finished output takes its target's name.
enum class ReplaceRule {
  // Never over a file: when one stands at the target by then, error 58.
  KeepExisting,
  // Over the file that stood at the target when the output was opened (the
  // one the user agreed to replace), and over nothing else: when another
  // writer put a file there meanwhile, error 58.
  ReplaceAgreed,
};

// An output file that is written without a name (or under a hidden temporary
// name) in its target's folder and takes the target's name only in Commit, in
// one step. A reader or a second writer never sees it half written, and a
// link at the target is replaced, never written through. An output that is not
// committed leaves nothing behind.
class OutputFile {
 public:
  // Creates the file in the target's folder; raises as creating a file there
  // would (53 for a missing folder, 70, 75, ...).
  OutputFile(std::string target, ReplaceRule rule);
  // Discards the output unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& Target() const { return target_; }
  TextFile& Text() { return *text_; }

  // Writes out what is buffered (synced to disk when it replaces a file),
  // then gives the file the target's name under the rule; raises on a write
  // error and with 58 when the rule forbids the step. On any failure the
  // output is discarded.
  void Commit();
  // Ends an output that the user cancelled part-way. A cancel never costs a
  // file: over one that stood at the target when the output was opened, the
  // output is discarded and that file stays as it was (false). Otherwise the
  // lines written so far take the target's name as Commit gives it (true).
  bool CommitCancelled();
  // Whether a file stood at the target when the output was opened (one the
  // output is to replace).
  bool ReplacesAFile() const { return agreed_.exists; }
  // Closes and removes the output. Never raises.
  void Discard() noexcept;

 private:
  void PutInPlace();
  void PlaceWithoutReplacing(const std::string& from);
  void PlaceOverAgreed(const std::string& from);
  std::string NameTheUnnamedFile();
  [[noreturn]] void RaiseAtTarget(int err, const char* why) const;

  std::string target_;
  std::string folder_;
  ReplaceRule rule_;
  PathState agreed_;  // what stood at the target when the output was opened
  std::unique_ptr<TextFile> text_;
  std::string temporary_;  // the hidden name while one exists; empty for an unnamed file
  bool committed_ = false;
};

// Removes the hidden temporary file of an output still being written, if there
// is one. Async-signal-safe: a handler of a signal that ends the program calls
// it, so that no temporary file outlives the program.
void RemovePendingOutput() noexcept;
