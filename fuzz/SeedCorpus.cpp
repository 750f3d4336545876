// Writes the seed corpus of the fuzz targets: OUTDIR/datafile, OUTDIR/history
// and OUTDIR/trend, one file per seed.
#include <cstdio>
#include <filesystem>
#include <string>

#include "TrendSeeds.h"

namespace {

// Puts each seed set into a folder of its own under the output folder, with the seed's name as the
// file name. The first seed that cannot be written ends the whole run with exit code 1, and the
// files written before it stay.
bool WriteSeeds(const std::filesystem::path& folder, const std::vector<trendseeds::Seed>& seeds) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const trendseeds::Seed& seed : seeds) {
    const std::string path = (folder / seed.name).string();
    if (!trendwriter::WriteFileBytes(path, seed.bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return false;
    }
  }
  std::printf("%zu seeds in %s\n", seeds.size(), folder.string().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  // The && chain skips the remaining folders after a failure; a wrong argument count has already
  // returned 2.
  const bool ok = WriteSeeds(out / "datafile", trendseeds::DataFileSeeds()) &&
                  WriteSeeds(out / "history", trendseeds::HistorySeeds()) &&
                  WriteSeeds(out / "trend", trendseeds::TrendSeeds());
  return ok ? 0 : 1;
}
