// Whole-trend export time per record kind against copying the same CSV bytes,
// side by side in one run: `korvane-cli export` with -j 1 and with its default
// thread count, and `cat` of the finished CSV into a new file.
//
//   bench_export_copy [--runs N] [--samples N] [--files N] [--cli PATH]
//                     [--variants j1,default,copy] [--before PATH]
//                     [--small-files N] [--folder PATH] [--kinds 8PERIODIC,...]
//
// One trend per record kind, each of --files data files (4) of --samples
// samples (2,000,000), is written under --folder (/tmp/korvane-bench-copy)
// once and kept for later runs; the outputs go there too, so two runs at the
// same time each want a folder of their own. Every run starts a new process;
// its output file is removed untimed beforehand, and the variants take
// turns, so that a burst of load from other programs on a shared machine
// spreads over all of them. The figures are medians of the runs; CPU is user
// + system time of the process, peak is its peak resident memory. The first
// run of each kind also checks that both exports wrote the same bytes.
//
// --before PATH names another build's korvane-cli for the variants "before"
// (its default thread count) and "beforej1" (-j 1; "beforej4" -j 4), for a
// before/after figure taken side by side.
//
// --kinds names the record kinds to measure (2SCALED, 8PERIODIC, 12EVENT,
// 16EVENT; all four unless given).
//
// --small-files N measures what each further data file costs instead: per
// kind, the default export of a trend of N data files of --samples samples
// each against a trend of one data file holding all N x --samples, in turns;
// the difference over N - 1 is the cost of a data file beyond the first.
//
// Run it pinned, e.g. `taskset -c 0,1 bench_export_copy` for a 2-core machine:
// the default thread count follows the cores the process may use.

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTrends.h"

#ifndef KORVANE_CLI_PATH
#define KORVANE_CLI_PATH "korvane-cli"
#endif

namespace {

struct Options {
  int runs = 3;
  int32_t samples = 2'000'000;
  int files = 4;
  std::string cli = KORVANE_CLI_PATH;
  std::vector<std::string> variants = {"j1", "default", "copy"};
  std::string before;  // another build's korvane-cli, for the variant "before"
  int smallFiles = 0;  // > 1: measure the cost of each data file beyond the first
  std::string folder = "/tmp/korvane-bench-copy";
  std::vector<std::string> kinds;  // empty: every kind
};

bool Measured(const Options& o, int kind) {
  return o.kinds.empty() ||
         std::find(o.kinds.begin(), o.kinds.end(), benchtrends::kKindNames[kind]) != o.kinds.end();
}

struct RunFigures {
  double seconds = 0, cpuSeconds = 0, peakMiB = 0;
  bool ok = false;
};

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    if (comma > at) parts.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  return parts;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--runs") {
      o.runs = std::max(1, std::atoi(value.c_str()));
    } else if (name == "--samples") {
      o.samples = std::max(1, std::atoi(value.c_str()));
    } else if (name == "--files") {
      o.files = std::clamp(std::atoi(value.c_str()), 1, 999);
    } else if (name == "--cli") {
      o.cli = value;
    } else if (name == "--variants") {
      o.variants = SplitCommas(value);
    } else if (name == "--before") {
      o.before = value;
    } else if (name == "--kinds") {
      o.kinds = SplitCommas(value);
    } else if (name == "--folder") {
      o.folder = value;
    } else if (name == "--small-files") {
      o.smallFiles = std::clamp(std::atoi(value.c_str()), 2, 999);
    } else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      std::exit(2);
    }
  }
  return o;
}

// The history file of the trend of `kind`, written unless a complete one is
// already there from an earlier run with the same sizes.
std::string PrepareTrend(const std::string& folder, int kind, int files, int32_t samples) {
  const std::string base = folder + "/T" + std::to_string(files) + "x" + std::to_string(samples) +
                           benchtrends::kKindNames[kind];
  const std::string history = base + ".HST";
  const std::string stamp = base + ".complete";
  struct stat st {};
  if (::stat(stamp.c_str(), &st) == 0) return history;
  benchtrends::WriteFile(history, benchtrends::HistoryFileBytes(kind, static_cast<int16_t>(files)));
  for (int j = 0; j < files; ++j) {
    char extension[16];
    std::snprintf(extension, sizeof extension, ".%03d", j);
    benchtrends::WriteFile(base + extension, benchtrends::DataFileBytes(kind, samples, j));
  }
  benchtrends::WriteFile(stamp, "");
  return history;
}

// Runs argv with standard output into `outPath` (or /dev/null) and standard
// error to /dev/null; times it from the start of the process to its end.
RunFigures Run(const std::vector<std::string>& args, const std::string& outPath) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = outPath.empty() ? ::open("/dev/null", O_WRONLY)
                                    : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open("/dev/null", O_WRONLY);
    if (out < 0 || err < 0) std::_Exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    std::_Exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  RunFigures f;
  f.seconds = std::chrono::duration<double>(end - start).count();
  f.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  f.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return f;
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary);
  std::ifstream fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() ||
        std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0) {
      return false;
    }
  }
  return fa.eof() && fb.eof();
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

double LoadAverage() {
  double load = -1;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

RunFigures Median(std::vector<RunFigures> runs) {
  if (runs.empty()) return {};
  auto mid = [&](auto member) {
    std::vector<double> v;
    for (const RunFigures& r : runs) v.push_back(r.*member);
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  RunFigures m;
  m.seconds = mid(&RunFigures::seconds);
  m.cpuSeconds = mid(&RunFigures::cpuSeconds);
  m.peakMiB = mid(&RunFigures::peakMiB);
  m.ok = std::all_of(runs.begin(), runs.end(), [](const RunFigures& r) { return r.ok; });
  return m;
}

std::string OutputOf(const Options& o, const std::string& variant) {
  return o.folder + "/out-" + variant + ".csv";
}

// One timed run of a variant; the export variants write their own CSV, the
// copy copies the -j 1 CSV (or the default one when -j 1 is not run).
RunFigures RunVariant(const std::string& variant, const std::string& history, const Options& o) {
  const std::string out = OutputOf(o, variant);
  ::unlink(out.c_str());
  if (variant == "copy") {
    const bool haveJ1 = std::find(o.variants.begin(), o.variants.end(), "j1") != o.variants.end();
    return Run({"cat", OutputOf(o, haveJ1 ? "j1" : "default")}, out);
  }
  // "before", "beforej1", "beforej4": the other build, with its default
  // thread count or -j N.
  const bool before = variant.rfind("before", 0) == 0;
  const std::string threads = before ? variant.substr(6) : variant;
  std::vector<std::string> args = {before ? o.before : o.cli, "export", history, "-o", out};
  if (threads == "j1") {
    args.insert(args.end(), {"-j", "1"});
  } else if (!threads.empty() && threads != "default") {
    args.insert(args.end(), {"-j", threads.substr(1)});  // "j4": -j 4
  }
  return Run(args, "");
}

}  // namespace

// The --small-files table: per kind and per export build, the median time
// of the trend of many data files, of the trend of one, and the cost of each
// data file beyond the first.
int MeasureSmallFiles(const Options& o) {
  const int n = o.smallFiles;
  std::printf(
      "Default export of %d data files x %d samples against 1 x %d, %d runs each "
      "(medians).\n\n",
      n, o.samples, n * o.samples, o.runs);
  std::vector<std::string> builds = {"default"};
  if (!o.before.empty()) builds.insert(builds.begin(), "before");
  std::printf("%-10s %-8s %10s %10s %16s\n", "kind", "build", "1 file ms", "N files ms",
              "ms per extra file");
  for (int kind = 0; kind < benchtrends::kKinds; ++kind) {
    if (!Measured(o, kind)) continue;
    const std::string many = PrepareTrend(o.folder, kind, n, o.samples);
    const std::string one = PrepareTrend(o.folder, kind, 1, n * o.samples);
    std::vector<std::vector<RunFigures>> runs(2 * builds.size());
    for (int r = 0; r < o.runs; ++r) {
      for (std::size_t b = 0; b < builds.size(); ++b) {
        runs[2 * b].push_back(RunVariant(builds[b], one, o));
        runs[2 * b + 1].push_back(RunVariant(builds[b], many, o));
      }
    }
    for (std::size_t b = 0; b < builds.size(); ++b) {
      const RunFigures single = Median(runs[2 * b]);
      const RunFigures split = Median(runs[2 * b + 1]);
      std::printf("%-10s %-8s %10.1f %10.1f %16.2f%s\n", benchtrends::kKindNames[kind],
                  builds[b].c_str(), 1e3 * single.seconds, 1e3 * split.seconds,
                  1e3 * (split.seconds - single.seconds) / (n - 1),
                  single.ok && split.ok ? "" : " !");
    }
    std::fflush(stdout);
    for (const std::string& v : builds) ::unlink(OutputOf(o, v).c_str());
  }
  std::printf("\nLoad average at the end: %.2f. \"!\" marks a failed run.\n", LoadAverage());
  return 0;
}

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  ::mkdir(o.folder.c_str(), 0777);
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int cores = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : -1;
  if (o.smallFiles > 1) {
    std::printf("Cores this process may use: %d; load average at start: %.2f.\n", cores,
                LoadAverage());
    return MeasureSmallFiles(o);
  }
  std::printf("Export of %d data files x %d samples per record kind, %d runs each (medians).\n",
              o.files, o.samples, o.runs);
  std::printf("Cores this process may use: %d; load average at start: %.2f.\n", cores,
              LoadAverage());
  std::printf("The machine may be shared with other work: compare the columns of one run.\n\n");
  std::printf("%-10s %8s", "kind", "CSV MiB");
  for (const std::string& v : o.variants)
    std::printf(" %9s %7s %7s", (v + " s").c_str(), "CPU s", "peakMiB");
  std::printf("  ratios\n");

  for (int kind = 0; kind < benchtrends::kKinds; ++kind) {
    if (!Measured(o, kind)) continue;
    const std::string history = PrepareTrend(o.folder, kind, o.files, o.samples);
    std::vector<std::vector<RunFigures>> runs(o.variants.size());
    bool same = true;
    for (int r = 0; r < o.runs; ++r) {
      for (std::size_t v = 0; v < o.variants.size(); ++v) {
        runs[v].push_back(RunVariant(o.variants[v], history, o));
      }
      if (r == 0) {
        for (std::size_t v = 1; v < o.variants.size(); ++v) {
          same = same && SameBytes(OutputOf(o, o.variants[0]), OutputOf(o, o.variants[v]));
        }
      }
    }
    std::vector<RunFigures> medians;
    for (auto& v : runs) medians.push_back(Median(v));
    std::printf("%-10s %8.1f", benchtrends::kKindNames[kind],
                static_cast<double>(FileSize(OutputOf(o, o.variants[0]))) / 1048576.0);
    for (const RunFigures& m : medians) {
      std::printf(" %9.3f %7.2f %7.1f%s", m.seconds, m.cpuSeconds, m.peakMiB, m.ok ? "" : "!");
    }
    std::printf(" ");
    for (std::size_t a = 0; a < o.variants.size(); ++a) {
      for (std::size_t b = a + 1; b < o.variants.size(); ++b) {
        std::printf(" %s/%s %.2f", o.variants[a].c_str(), o.variants[b].c_str(),
                    medians[a].seconds / medians[b].seconds);
      }
    }
    std::printf("%s\n", same ? "" : "  OUTPUTS DIFFER");
    std::fflush(stdout);
    for (const std::string& v : o.variants) ::unlink(OutputOf(o, v).c_str());
  }
  std::printf("\nLoad average at the end: %.2f. \"!\" marks a variant with a failed run.\n",
              LoadAverage());
  return 0;
}
