// What the one-metre grid file costs at set-up and on the first lookup,
// for a national-size file (11,000 sectors, one block each).  A CGI
// request is a new process, so the set-up cost is paid on every request
// that opens the dataset; the sector table is read only when a grid lookup
// needs it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "grid1m.h"
#include "grid1m_writer.h"

namespace {

const int kSectors = 11000;

// Writes the national-size file once per process; removed at exit.
const std::string &nationalGridFile() {
  static std::string path;
  static std::string folder;
  if (!path.empty()) return path;
  std::string tmpl = (std::filesystem::temp_directory_path() / "tvxbenchXXXXXX").string();
  if (!mkdtemp(&tmpl[0])) std::abort();
  folder = tmpl;
  path = folder + "/grids1m.kvo";
  std::vector<tvxw::GridPoint> points;
  const char *areas[] = {"AB", "BT", "CF", "DN", "EH", "GL", "HP", "KT", "LS", "NE", "SW", "YO"};
  int sectors = 0;
  for (const char *area : areas)
    for (int district = 1; district <= 99; district++)
      for (int sector = 0; sector <= 9 && sectors < kSectors; sector++, sectors++)
        for (const char *unit : {"AB", "AD", "BA", "ZZ"})
          points.push_back({std::string(area) + std::to_string(district) + " " + std::to_string(sector) + unit,
                            std::to_string(400000 + district * 10 + sector), std::to_string(300000 + district),
                            "51.123456", "-1.654321"});
  if (!tvxw::writeGrid1mFile(path, points)) std::abort();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  return path;
}

// Opening: the header only (what every context set-up pays).
void BM_OpenGridFile(benchmark::State &state) {
  const std::string &path = nationalGridFile();
  for (auto _ : state) {
    GridRecord *grid = tvx::openGridRecord(path.c_str());
    benchmark::DoNotOptimize(grid);
    closeGrid1mFile(grid);
  }
}
BENCHMARK(BM_OpenGridFile)->Unit(benchmark::kMicrosecond);

// Opening and reading the whole sector table, as set-up did before the
// table was read on demand.
void BM_OpenAndLoadSectorTable(benchmark::State &state) {
  const std::string &path = nationalGridFile();
  for (auto _ : state) {
    GridRecord *grid = tvx::openGridRecord(path.c_str());
    if (!loadSectorTable(grid)) state.SkipWithError("table not read");
    benchmark::DoNotOptimize(grid->sectors);
    closeGrid1mFile(grid);
  }
  state.counters["sectors"] = kSectors;
}
BENCHMARK(BM_OpenAndLoadSectorTable)->Unit(benchmark::kMicrosecond);

// A request that asks for one grid reference: open, table, one block.
void BM_FirstLookup(benchmark::State &state) {
  const std::string &path = nationalGridFile();
  for (auto _ : state) {
    GridRecord *grid = tvx::openGridRecord(path.c_str());
    char rec[GRID1M_RECORD_LEN + 1] = "YO11 9ZZ";
    if (lookupGrid1m(rec, grid) != 0) state.SkipWithError("lookup failed");
    closeGrid1mFile(grid);
  }
}
BENCHMARK(BM_FirstLookup)->Unit(benchmark::kMicrosecond);

// Further lookups on an open file, each in another sector (linear sector
// search and one block decode each).
void BM_LookupOtherSector(benchmark::State &state) {
  const std::string &path = nationalGridFile();
  GridRecord *grid = tvx::openGridRecord(path.c_str());
  const char *postcodes[] = {"AB1 0AB", "LS57 3AD", "YO11 9ZZ", "EH99 5BA"};
  size_t i = 0;
  for (auto _ : state) {
    char rec[GRID1M_RECORD_LEN + 1] = {0};
    std::snprintf(rec, sizeof rec, "%-8s", postcodes[i++ % 4]);
    if (lookupGrid1m(rec, grid) != 0) state.SkipWithError("lookup failed");
  }
  closeGrid1mFile(grid);
}
BENCHMARK(BM_LookupOtherSector)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
