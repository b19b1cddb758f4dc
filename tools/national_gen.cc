// national_gen [--scale=PERCENT] [--seed=N] [--threads=N] FOLDER
//
// Writes a synthetic dataset of PERCENT of the national size (default 100:
// about 11,000 sectors, 1.8 million postcodes, 30 million delivery points)
// into FOLDER, which is created when it does not exist.  The same seed
// gives the same files.  While it runs, a progress line is shown on
// standard error when that is a terminal; at the end it prints the totals,
// the time taken and the size of each file written.  Exit status 0 when
// the folder is built, 1 with one message on standard error otherwise.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "national_generator.h"

namespace {

bool numberArgument(const char *arg, const char *name, double *out) {
  const size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  char *end = nullptr;
  *out = std::strtod(arg + n + 1, &end);
  return end && *end == '\0' && end != arg + n + 1;
}

int usage() {
  std::fprintf(stderr, "usage: national_gen [--scale=PERCENT] [--seed=N] [--threads=N] FOLDER\n");
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  tvxw::NationalOptions options;
  std::string folder;
  for (int i = 1; i < argc; i++) {
    double v = 0;
    if (numberArgument(argv[i], "--scale", &v)) {
      if (!(v > 0 && v <= 100)) return usage();
      options.scale = v;
    } else if (numberArgument(argv[i], "--seed", &v)) {
      if (v < 0) return usage();
      options.seed = static_cast<uint64_t>(v);
    } else if (numberArgument(argv[i], "--threads", &v)) {
      if (v < 0 || v > 1024) return usage();
      options.threads = static_cast<unsigned>(v);
    } else if (argv[i][0] != '-' && folder.empty()) {
      folder = argv[i];
    } else {
      return usage();
    }
  }
  if (folder.empty()) return usage();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "national_gen: %s: cannot create the folder: %s\n", folder.c_str(),
                 ec.message().c_str());
    return 1;
  }

  const bool terminal = isatty(STDERR_FILENO) == 1;
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double shown = -1;
  auto progress = [&](const tvxw::NationalStats &s) {
    if (!terminal) return;
    const double t = seconds();
    if (t - shown < 0.2 && s.sectors != s.plannedSectors) return;
    shown = t;
    std::fprintf(stderr, "\r%zu/%zu sectors, %zu postcodes, %zu addresses, %.1f s   ", s.sectors,
                 s.plannedSectors, s.postcodes, s.addresses, t);
    std::fflush(stderr);
  };

  tvxw::NationalStats stats;
  std::string error;
  const bool ok = tvxw::buildNationalDataset(options, folder, &stats, &error, progress);
  if (terminal) std::fprintf(stderr, "\n");
  if (!ok) {
    std::fprintf(stderr, "national_gen: %s: %s\n", folder.c_str(), error.c_str());
    return 1;
  }
  const double took = seconds();
  std::printf("scale %g %%, seed %llu: %zu sectors, %zu postcodes, %zu location records, %zu addresses\n",
              options.scale, static_cast<unsigned long long>(options.seed), stats.sectors,
              stats.postcodes, stats.records, stats.addresses);
  std::printf("large users %zu (PO boxes %zu), Welsh records %zu, changes %zu, one-metre references %zu\n",
              stats.largeUsers, stats.poBoxes, stats.welshRecords, stats.changes, stats.grid1m);
  std::printf("built in %.1f s\n", took);
  unsigned long long total = 0;
  for (const char *name : {"tarvix.kvo", "tarvixi.kvo", "tarvixo.kvo", "soa.kvo", "changes.kvo",
                           "grids1m.kvo", "tvxudprn.kvo", "wtarvix.kvo", "wtarvixi.kvo", "wtarvixo.kvo"}) {
    struct stat st;
    const std::string path = folder + "/" + name;
    if (stat(path.c_str(), &st) != 0) continue;
    total += static_cast<unsigned long long>(st.st_size);
    std::printf("  %-13s %12llu bytes\n", name, static_cast<unsigned long long>(st.st_size));
  }
  std::printf("  %-13s %12llu bytes\n", "total", total);
  return 0;
}
