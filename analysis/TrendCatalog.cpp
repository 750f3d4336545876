/*
 * Builds the rows of an archive's catalogue in three steps that callers run in turn: paths are
 * expanded into trends, each trend is read into an entry, and the entry is written as CSV or JSON.
 * Reading goes from the history file, if there is one, to its present data files, each adding to
 * the same entry. Messages and TrendErrors end up in the entry's problem text, so a damaged file
 * still yields a row with whatever was read before the failure.
 */
#include "TrendCatalog.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "BinaryFile.h"
#include "DataFileProblems.h"
#include "FileTools.h"
#include "IsoTimeText.h"
#include "ListSamples.h"
#include "MessageSink.h"
#include "RecordKind.h"
#include "SampleDecoder.h"
#include "SampleText.h"
#include "StringTools.h"
#include "TrendDataFiles.h"
#include "TrendError.h"
#include "TrendFileOpening.h"
#include "clsDataHeader.h"
#include "clsHST.h"

namespace {

// The first problem stays and later ones are dropped, so the order of the checks decides which one
// the row shows.
void Note(CatalogEntry& entry, const std::string& problem) {
  if (entry.problem.empty()) entry.problem = problem;
}

// Takes the messages the readers show into the row instead of showing them.
class MessagesToProblem : public MessageSink {
 public:
  explicit MessagesToProblem(CatalogEntry& entry) : entry_(entry) {}

  // Answers Ok whatever buttons are offered, so reading a row never waits for a user.
  MsgAnswer Show(const std::string& text, MsgButtons, MsgIcon) override {
    Note(entry_, text);
    return MsgAnswer::Ok;
  }

 private:
  CatalogEntry& entry_;
};

// The names go into the CSV and JSON text unescaped, so they must stay free of commas, quotes and
// backslashes.
const char* KindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::Periodic2:
      return "periodic2";
    case RecordKind::Periodic8:
      return "periodic8";
    case RecordKind::Event12:
      return "event12";
    case RecordKind::Event16:
      return "event16";
    case RecordKind::None:
      break;
  }
  return "none";
}

// The time of sample n: periodic by arithmetic, an event's read from its record.
int64_t TicksOf(const SampleDecoder& decoder, BinaryFile& file, int64_t n) {
  // Samples are numbered from 1. A periodic time needs no read, while an event costs one record,
  // which must fit the buffer sized for EventSample16.
  if (!IsEventKind(decoder.Kind())) {
    return PeriodicTicks(decoder.StartTicks(), n, decoder.PeriodMillis());
  }
  std::byte record[sizeof(EventSample16)];
  file.ReadAt(decoder.RecordPosition(n), record, static_cast<std::size_t>(decoder.RecordSize()));
  int64_t ticks = 0;
  decoder.Decode(record, n, 1, &ticks, nullptr, nullptr, nullptr);
  return ticks;
}

// Takes one present data file into the row: its header, and the first and
// last of its samples that hold data.
void AddDataFile(CatalogEntry& entry, const std::string& path, RecordKind& kind, bool& first,
                 MessageSink& messages) {
  // Counted before the file is opened, so one that fails to load still counts as present but adds
  // no samples.
  ++entry.files;
  BinaryFile file(path);
  clsDataHeader header;
  header.Load(file, messages);
  // A header of an unknown version is left unread (HeaderSize 0): no kind.
  const RecordKind fileKind = header.HeaderSize == 0 ? RecordKind::None : RecordKindOf(header);
  // The flag is cleared only once a header has loaded without raising, so after a failed file the
  // next one supplies title and units. kind stays that of this first file, so a row once mixed
  // stays mixed.
  if (first) {
    entry.title = SampleUnitsText(header.Title);
    entry.units = SampleUnitsText(header.sEngUnits);
    kind = fileKind;
    entry.kind = KindName(fileKind);
    first = false;
  } else if (fileKind != kind) {
    entry.kind = "mixed";
  }
  if (fileKind == RecordKind::None) {
    if (header.HeaderSize != 0) Note(entry, UnknownHistoryTypeText(header.HistoryType));
    return;
  }
  const SampleDecoder decoder(header);
  if (!IsEventKind(fileKind) && !entry.periodMs) entry.periodMs = decoder.PeriodMillis();
  // The limit is held to what the file really contains: a limit of 500 with 300 records gives 300,
  // a negative one gives 0.
  const int64_t held =
      std::clamp<int64_t>(decoder.Limit(), 0, decoder.SampleCount(header.FileSize));
  if (held == 0) return;
  entry.samples += held;
  // The first time is set once and the last is overwritten by each file with data, so both follow
  // file order, not the least and greatest time.
  if (!entry.firstTicks) entry.firstTicks = TicksOf(decoder, file, 1);
  entry.lastTicks = TicksOf(decoder, file, held);
}

void ReadTrend(CatalogEntry& entry, MessageSink& messages) {
  RecordKind kind = RecordKind::None;
  bool first = true;
  entry.kind = KindName(RecordKind::None);
  std::vector<std::string> dataFiles;
  if (IsHistoryFileName(entry.path)) {
    clsHST history;
    {
      BinaryFile file(entry.path);
      history.Load(file);
    }
    if (history.MasterHeader()->nFiles < 1) Note(entry, kCorruptFileCountMessage);
    const std::vector<TrendDataFile> present = PresentDataFiles(entry.path, history);
    for (const TrendDataFile& file : present) dataFiles.push_back(file.path);
    entry.missing = static_cast<int32_t>(MissingDataFiles(entry.path, history, present).size());
  } else {
    dataFiles.push_back(entry.path);
  }
  for (const std::string& path : dataFiles) {
    // Caught per file, so one unreadable data file does not keep the following ones out of the
    // row.
    try {
      AddDataFile(entry, path, kind, first, messages);
    } catch (const TrendError& e) {
      Note(entry, e.Message());
    }
  }
}

// Accepts exactly three digits: 001 passes, 01 and 00a do not.
bool IsDataFileName(const std::string& name) {
  const std::string extension = FileExtension(name);
  return extension.size() == 3 && std::all_of(extension.begin(), extension.end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
}

// Changes only A to Z, whatever the locale; bytes of other characters stay as they are.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void AddFolder(const std::string& folder, bool recursive, std::set<std::string>& seen,
               std::vector<std::string>& out) {
  const std::string real = ResolvedPath(folder);
  // The resolved path is remembered, so a folder named twice or reached through a link is listed
  // once and a loop of links ends. If it cannot be resolved, the given name stands in.
  if (!seen.insert(real.empty() ? folder : real).second) return;
  const std::vector<FolderEntry> entries = FolderEntries(folder);
  // The history files' names without their extension, in any case: a data
  // file with such a name belongs to one of them.
  std::set<std::string> histories;
  // Collected in a loop of its own, since a data file may come before its history file in the
  // entries. With a history file named PUMP, pump.001 is left out below.
  for (const FolderEntry& e : entries) {
    if (e.isFile && IsHistoryFileName(e.name)) histories.insert(LowerAscii(StripExtension(e.name)));
  }
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const FolderEntry& e : entries) {
    if (!e.isFile) continue;
    if (IsHistoryFileName(e.name) ||
        (IsDataFileName(e.name) && !histories.count(LowerAscii(StripExtension(e.name))))) {
      out.push_back(prefix + e.name);
    }
  }
  if (!recursive) return;
  for (const FolderEntry& e : entries) {
    if (e.isFolder) AddFolder(prefix + e.name, recursive, seen, out);
  }
}

// A field of a CSV row: quoted when it holds a comma, a quote or a line end.
void AppendCsvField(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    // A quote inside a quoted field is doubled: a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// An absent time gives empty text, which the CSV row leaves as an empty field and the JSON object
// turns into null.
std::string TimeText(const std::optional<int64_t>& ticks) {
  if (!ticks) return {};
  char text[kIsoTimeTextSize];
  return std::string(text, WriteIsoTimeText(text, *ticks));
}

bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length, and 0 marks a byte that cannot start
    // one. 0xC3 shifted by 5 is 6, so it needs one continuation byte; a lone 0xE9 asks for three
    // bytes, runs past the end and fails.
    const std::size_t length = c < 0x80         ? 1
                               : (c >> 5) == 6  ? 2
                               : (c >> 4) == 14 ? 3
                               : (c >> 3) == 30 ? 4
                                                : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

// A JSON string; text that is not UTF-8 (8-bit titles, older file names) is
// taken as Latin-1, as the viewer shows such bytes.
void AppendJsonString(std::string& out, const std::string& text) {
  // Decided once for the whole text: a single bad sequence makes every byte from 0x80 up count as
  // Latin-1.
  const bool utf8 = IsUtf8(text);
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || (!utf8 && c >= 0x80)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  out += '"';
}

}  // namespace

std::vector<std::string> CatalogTrendPaths(const std::vector<std::string>& paths, bool recursive,
                                           std::vector<std::string>* absent) {
  std::vector<std::string> trends;
  // Shared by all paths, so a folder already walked as a subfolder is not listed again. Files
  // named directly bypass it and are added each time.
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    if (IsFolder(path)) {
      AddFolder(path, recursive, seen, trends);
    } else if (RegularFileExists(path)) {
      trends.push_back(path);
    } else if (absent) {
      absent->push_back(path);
    }
  }
  return trends;
}

CatalogEntry ReadCatalogEntry(const std::string& trendPath) {
  CatalogEntry entry;
  entry.path = trendPath;
  MessagesToProblem messages(entry);
  try {
    ReadTrend(entry, messages);
  } catch (const TrendError& e) {
    Note(entry, e.Message());
  }
  return entry;
}

// The order of the fields must match kCatalogColumns. Only the free texts are quoted as needed;
// kind, numbers and times are written plain.
std::string CatalogCsvRow(const CatalogEntry& entry) {
  std::string out;
  AppendCsvField(out, entry.path);
  out += ',';
  AppendCsvField(out, entry.title);
  out += ',';
  AppendCsvField(out, entry.units);
  out += ',' + entry.kind + ',';
  if (entry.periodMs) out += IntegerText(*entry.periodMs);
  out += ',' + TimeText(entry.firstTicks) + ',' + TimeText(entry.lastTicks) + ',';
  out += IntegerText(entry.samples) + ',' + IntegerText(entry.files) + ',' +
         IntegerText(entry.missing) + ',';
  AppendCsvField(out, entry.problem);
  out += '\n';
  return out;
}

std::string CatalogJsonObject(const CatalogEntry& entry) {
  std::string out = "{\"path\": ";
  AppendJsonString(out, entry.path);
  out += ", \"title\": ";
  AppendJsonString(out, entry.title);
  out += ", \"units\": ";
  AppendJsonString(out, entry.units);
  out += ", \"kind\": \"" + entry.kind + "\", \"period_ms\": ";
  out += entry.periodMs ? IntegerText(*entry.periodMs) : "null";
  // Starts with the comma that separates it from the field before, so it can only follow another
  // field.
  const auto time = [&out](const char* key, const std::optional<int64_t>& ticks) {
    out += ", \"";
    out += key;
    out += "\": ";
    const std::string text = TimeText(ticks);
    if (text.empty()) {
      out += "null";
    } else {
      AppendJsonString(out, text);
    }
  };
  time("first", entry.firstTicks);
  time("last", entry.lastTicks);
  out += ", \"samples\": " + IntegerText(entry.samples) +
         ", \"files\": " + IntegerText(entry.files) +
         ", \"missing\": " + IntegerText(entry.missing) + ", \"problem\": ";
  AppendJsonString(out, entry.problem);
  out += '}';
  return out;
}
