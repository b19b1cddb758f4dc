// The engine against SQLite on the synthetic national dataset, the same
// work side by side in one run:
//   1. HeldSector      one postcode with all its addresses, every postcode
//                      of one sector in turn (the engine keeps the sector
//                      it decoded last)
//   2. RandomPostcode  one postcode with all its addresses, postcodes drawn
//                      at random across the country
//   3. Request         a whole `parvel postcode=...` request as a new
//                      process, against `sqlite_parvel FILE postcode=...`,
//                      at each scale; counter rss_kB: the request's peak
//                      resident memory
//   4. Open            opening the dataset as a request does at process
//                      start (the engine's entry step; SQLite's open and
//                      statement preparation), and open + the first answer
// Before a benchmark is timed, both sides are asked the same postcodes and
// must return the same addresses (every field of the table, or the same
// output of the two programs); a difference stops that benchmark with an
// error.
//
// The datasets are built beforehand (bench/README.md) into
// --data-dir=DIR (default $TVX_BENCH_DATA, else /tmp/tvxnat): DIR/d1,
// DIR/d10 and DIR/d100 for 1 %, 10 % and 100 %, each holding the engine's
// files and delivery_points.sqlite.  A scale whose folder is missing is
// skipped.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "delivery_point_table.h"
#include "records.h"
#include "tarvix.h"

extern "C" {
char TVXDir[2049];
}

namespace {

std::string gDataDir = "/tmp/tvxnat";
const int kScales[] = {1, 10, 100};

struct Dataset {
  bool ok = false;
  std::string dir;      // with a trailing '/'
  std::string sqlite;
  std::vector<std::string> randomPostcodes;  // a random sample, in random order
  std::vector<std::string> sectorPostcodes;  // every postcode of one sector
  sqlite3 *db = nullptr;
  sqlite3_stmt *lookup = nullptr;
};

bool exists(const std::string &path) { return access(path.c_str(), R_OK) == 0; }

Dataset &dataset(int scale) {
  static std::map<int, Dataset> sets;
  auto it = sets.find(scale);
  if (it != sets.end()) return it->second;
  Dataset &d = sets[scale];
  d.dir = gDataDir + "/d" + std::to_string(scale) + "/";
  d.sqlite = d.dir + "delivery_points.sqlite";
  if (!exists(d.dir + "tarvix.kvo") || !exists(d.sqlite)) return d;
  d.db = tvxbench::openReadOnly(d.sqlite);
  if (!d.db) return d;
  sqlite3_exec(d.db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
  if (sqlite3_prepare_v2(d.db, tvxbench::lookupSql().c_str(), -1, &d.lookup, nullptr) != SQLITE_OK)
    return d;
  sqlite3_stmt *q = nullptr;
  sqlite3_prepare_v2(d.db, "SELECT max(rowid) FROM postcode", -1, &q, nullptr);
  sqlite3_step(q);
  const long count = sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  if (count <= 0) return d;
  std::mt19937_64 rng(20240601u + static_cast<unsigned>(scale));
  sqlite3_prepare_v2(d.db, "SELECT postcode, sector FROM postcode WHERE rowid = ?", -1, &q, nullptr);
  std::string sector;
  for (int i = 0; i < 2000; i++) {
    sqlite3_bind_int64(q, 1, 1 + static_cast<long>(rng() % static_cast<unsigned long>(count)));
    if (sqlite3_step(q) == SQLITE_ROW) {
      d.randomPostcodes.push_back(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
      if (sector.empty()) sector = reinterpret_cast<const char *>(sqlite3_column_text(q, 1));
    }
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  sqlite3_prepare_v2(d.db, "SELECT postcode FROM postcode WHERE sector = ? ORDER BY rowid", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, sector.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(q) == SQLITE_ROW)
    d.sectorPostcodes.push_back(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  d.ok = !d.randomPostcodes.empty() && !d.sectorPostcodes.empty();
  return d;
}

// The engine keeps its dataset open from one call to the next: it is
// closed and pointed at another folder only when TVXDir names another one
// (BM_Open empties TVXDir when it ends).
void useEngineDataset(const Dataset &d) {
  if (d.dir == TVXDir) return;
  CloseDown();
  std::snprintf(TVXDir, sizeof TVXDir, "%s", d.dir.c_str());
}

// One postcode's addresses as rows of field texts (fieldColumns order,
// after "locality position"); `rows` may be null when only timed.
using Rows = std::vector<std::vector<std::string>>;

long engineLookup(const std::string &postcode, Rows *rows) {
  char location[PCLOCREC_LEN + 1];
  char address[PCADDRREC_LEN + 1];
  std::memset(location, 0, sizeof location);
  std::memcpy(location, "1419", 4);
  std::memcpy(location + LOC_POSTCODE_OFF, postcode.data(), postcode.size());
  std::memset(address, 0, sizeof address);
  std::memcpy(address, "0662", 4);
  long localities = 1, addresses = 0;
  for (long n = 1; n <= localities; n++) {
    const long r = GetPostcode(location, static_cast<unsigned long>(n));
    if (r < 1) return r;
    localities = r;
    const int points = std::atoi(std::string(location + LOC_DELIVERYPOINTS_OFF, LOC_DELIVERYPOINTS_W).c_str());
    for (int k = 1; k <= points; k++) {
      if (GetAddress(address, static_cast<unsigned long>(k)) != 0) return -5;
      addresses++;
      if (!rows) continue;
      std::vector<std::string> row = {std::to_string(n) + " " + std::to_string(k)};
      for (const tvxbench::Column &c : tvxbench::fieldColumns())
        row.push_back(tvxbench::fieldText(c.address ? address : location, c.offset, c.width));
      rows->push_back(row);
    }
  }
  return addresses;
}

long sqliteLookup(Dataset &d, const std::string &postcode, Rows *rows) {
  char location[PCLOCREC_LEN + 1];
  char address[PCADDRREC_LEN + 1];
  std::memset(location, ' ', sizeof location);
  std::memset(address, ' ', sizeof address);
  sqlite3_stmt *q = d.lookup;
  sqlite3_bind_text(q, 1, postcode.c_str(), static_cast<int>(postcode.size()), SQLITE_STATIC);
  long addresses = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    tvxbench::rowToRecords(q, location, address);
    addresses++;
    if (!rows) continue;
    std::vector<std::string> row = {std::to_string(sqlite3_column_int(q, 0)) + " " +
                                    std::to_string(sqlite3_column_int(q, 1))};
    for (const tvxbench::Column &c : tvxbench::fieldColumns())
      row.push_back(tvxbench::fieldText(c.address ? address : location, c.offset, c.width));
    rows->push_back(row);
  }
  sqlite3_reset(q);
  return addresses;
}

// Both sides answer every postcode of `postcodes` alike; else the reason.
std::string compareAnswers(Dataset &d, const std::vector<std::string> &postcodes) {
  useEngineDataset(d);
  for (const std::string &pc : postcodes) {
    Rows a, b;
    const long ra = engineLookup(pc, &a);
    sqliteLookup(d, pc, &b);
    if (ra < 0) return pc + ": the engine answered " + std::to_string(ra);
    if (a.size() != b.size())
      return pc + ": " + std::to_string(a.size()) + " addresses from the engine, " +
             std::to_string(b.size()) + " from SQLite";
    for (size_t i = 0; i < a.size(); i++)
      for (size_t f = 0; f < a[i].size(); f++)
        if (a[i][f] != b[i][f])
          return pc + " address " + a[i][0] + ", " +
                 (f ? tvxbench::fieldColumns()[f - 1].name : "number") + ": engine '" + a[i][f] +
                 "', SQLite '" + b[i][f] + "'";
  }
  return "";
}

bool prepared(benchmark::State &state, Dataset &d, const std::vector<std::string> &postcodes) {
  if (!d.ok) {
    state.SkipWithError(("no dataset in " + d.dir).c_str());
    return false;
  }
  static std::map<const void *, std::string> checked;
  auto it = checked.find(&postcodes);
  if (it == checked.end()) it = checked.emplace(&postcodes, compareAnswers(d, postcodes)).first;
  if (!it->second.empty()) {
    state.SkipWithError(("answers differ: " + it->second).c_str());
    return false;
  }
  return true;
}

enum Side { kEngine = 0, kSqlite = 1 };

void lookups(benchmark::State &state, bool heldSector) {
  const Side side = static_cast<Side>(state.range(0));
  Dataset &d = dataset(static_cast<int>(state.range(1)));
  const std::vector<std::string> &postcodes = heldSector ? d.sectorPostcodes : d.randomPostcodes;
  if (!prepared(state, d, postcodes)) return;
  useEngineDataset(d);
  size_t i = 0, addresses = 0;
  if (heldSector && side == kEngine) engineLookup(postcodes[0], nullptr);  // the sector is held
  for (auto _ : state) {
    const std::string &pc = postcodes[i++ % postcodes.size()];
    const long n = side == kEngine ? engineLookup(pc, nullptr) : sqliteLookup(d, pc, nullptr);
    if (n < 0) {
      state.SkipWithError(("lookup failed: " + pc).c_str());
      break;
    }
    addresses += static_cast<size_t>(n);
  }
  state.counters["addresses"] =
      benchmark::Counter(static_cast<double>(addresses), benchmark::Counter::kAvgIterations);
  state.SetLabel(side == kEngine ? "tarvix" : "sqlite");
}

void BM_HeldSector(benchmark::State &state) { lookups(state, true); }
void BM_RandomPostcode(benchmark::State &state) { lookups(state, false); }

// A program run with its standard output read whole, and the processor
// time it took.
struct Run {
  int status = -1;
  std::string out;
  double cpuMs = 0;   // the child's user + system time
};

// The child is started with posix_spawn (no copy of this process's page
// tables), with TARVIX_DATADIR set when `datadir` is not empty.
Run runProgram(const std::vector<std::string> &args, const std::string &datadir) {
  Run r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char **e = environ; *e; e++)
    if (std::strncmp(*e, "TARVIX_DATADIR=", 15) != 0) envText.push_back(*e);
  if (!datadir.empty()) envText.push_back("TARVIX_DATADIR=" + datadir);
  std::vector<char *> env;
  for (std::string &e : envText) env.push_back(&e[0]);
  env.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return r;
  }
  char buf[65536];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  struct rusage usage;
  wait4(pid, &r.status, 0, &usage);
  r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return r;
}

// The kernel counts in a child's peak resident memory the memory of the
// process it was started from (a fork copies the page tables; a
// posix_spawn child shares them until exec).  So the peak is taken by a
// fresh copy of this program (small until it loads a dataset) in its
// --rss-of mode, which forks the program, waits and prints the peak.
double peakRssKb(const std::vector<std::string> &args, const std::string &datadir) {
  std::vector<std::string> all = {"/proc/self/exe", "--rss-of"};
  all.insert(all.end(), args.begin(), args.end());
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 0;
  all[0].assign(self, static_cast<size_t>(n));
  return std::atof(runProgram(all, datadir).out.c_str());
}

int rssOf(char **argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return 1;
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

std::vector<std::string> requestArgs(Side side, const Dataset &d, const std::string &pc) {
  std::string compact;
  for (char c : pc)
    if (c != ' ') compact += c;
  if (side == kEngine) return {TVX_PARVEL_PATH, "postcode=" + compact};
  return {TVX_SQLITE_PARVEL_PATH, d.sqlite, "postcode=" + compact};
}

void BM_Request(benchmark::State &state) {
  const Side side = static_cast<Side>(state.range(0));
  Dataset &d = dataset(static_cast<int>(state.range(1)));
  if (!d.ok) {
    state.SkipWithError(("no dataset in " + d.dir).c_str());
    return;
  }
  // The two programs print the same for the first 50 postcodes.
  static std::map<int, std::string> checked;
  const int scale = static_cast<int>(state.range(1));
  if (!checked.count(scale)) {
    std::string why;
    for (size_t i = 0; i < 50 && i < d.randomPostcodes.size() && why.empty(); i++) {
      const Run a = runProgram(requestArgs(kEngine, d, d.randomPostcodes[i]), d.dir);
      const Run b = runProgram(requestArgs(kSqlite, d, d.randomPostcodes[i]), "");
      if (a.status != 0 || b.status != 0 || a.out != b.out || a.out.find("Address=") == std::string::npos)
        why = d.randomPostcodes[i] + ": parvel printed\n" + a.out.substr(0, 300) + "\nsqlite_parvel printed\n" +
              b.out.substr(0, 300);
    }
    checked[scale] = why;
  }
  if (!checked[scale].empty()) {
    state.SkipWithError(("outputs differ: " + checked[scale]).c_str());
    return;
  }
  size_t i = 0;
  double rss = 0, cpu = 0;
  for (auto _ : state) {
    const std::string &pc = d.randomPostcodes[i++ % d.randomPostcodes.size()];
    const Run r = runProgram(requestArgs(side, d, pc), side == kEngine ? d.dir : "");
    if (r.status != 0) {
      state.SkipWithError("the program failed");
      break;
    }
    cpu += r.cpuMs;
  }
  // Peak resident memory of a request: 20 requests.
  for (size_t k = 0; k < 20; k++) {
    const std::string &pc = d.randomPostcodes[k % d.randomPostcodes.size()];
    rss += peakRssKb(requestArgs(side, d, pc), side == kEngine ? d.dir : "");
  }
  state.counters["rss_kB"] = rss / 20;
  state.counters["child_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.SetLabel(side == kEngine ? "parvel" : "sqlite_parvel");
}

// A process that starts and exits without opening the dataset: the floor
// under both programs (parvel printing its usage).  Like a request it first
// looks for its data folder, so it is pointed at a dataset (the smallest
// there is), where that search ends at once.
void BM_RequestFloor(benchmark::State &state) {
  const Dataset *d = nullptr;
  for (int scale : kScales) {
    if (dataset(scale).ok) {
      d = &dataset(scale);
      break;
    }
  }
  if (!d) {
    state.SkipWithError(("no dataset in " + gDataDir).c_str());
    return;
  }
  double rss = 0, cpu = 0;
  for (auto _ : state) cpu += runProgram({TVX_PARVEL_PATH}, d->dir).cpuMs;
  for (int k = 0; k < 20; k++) rss += peakRssKb({TVX_PARVEL_PATH}, d->dir);
  state.counters["rss_kB"] = rss / 20;
  state.counters["child_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// Open: the engine's entry step on a closed engine (a postcode that is
// not valid is refused only after the dataset is open), or SQLite's open
// and statement preparation; with range(2) = 1, the first answer too.
void BM_Open(benchmark::State &state) {
  const Side side = static_cast<Side>(state.range(0));
  Dataset &d = dataset(static_cast<int>(state.range(1)));
  const bool answer = state.range(2) != 0;
  if (!d.ok) {
    state.SkipWithError(("no dataset in " + d.dir).c_str());
    return;
  }
  const std::string pc = d.randomPostcodes[0];
  for (auto _ : state) {
    if (side == kEngine) {
      CloseDown();
      std::snprintf(TVXDir, sizeof TVXDir, "%s", d.dir.c_str());
      const long r = answer ? engineLookup(pc, nullptr) : engineLookup("!!", nullptr);
      if (answer ? r < 1 : r != -1) {
        state.SkipWithError("unexpected answer");
        break;
      }
    } else {
      sqlite3 *db = nullptr;
      sqlite3_open_v2(d.sqlite.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
      sqlite3_stmt *q = nullptr;
      if (sqlite3_prepare_v2(db, tvxbench::lookupSql().c_str(), -1, &q, nullptr) != SQLITE_OK) {
        state.SkipWithError("prepare failed");
        sqlite3_close(db);
        break;
      }
      if (answer) {
        sqlite3_bind_text(q, 1, pc.c_str(), -1, SQLITE_STATIC);
        long rows = 0;
        while (sqlite3_step(q) == SQLITE_ROW) rows++;
        if (rows < 1) state.SkipWithError("no rows");
      }
      sqlite3_finalize(q);
      sqlite3_close(db);
    }
  }
  CloseDown();
  TVXDir[0] = '\0';
  state.SetLabel(std::string(side == kEngine ? "tarvix" : "sqlite") + (answer ? " open+answer" : " open"));
}

// The fastest repetition, when run with --benchmark_repetitions: on a
// shared machine the least disturbed run.
double fastest(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void sidesAndScales(benchmark::internal::Benchmark *b) {
  b->ComputeStatistics("min", fastest);
  b->ArgNames({"sqlite", "scale"});
  for (int scale : kScales)
    for (int side : {kEngine, kSqlite}) b->Args({side, scale});
}

void openCases(benchmark::internal::Benchmark *b) {
  b->ComputeStatistics("min", fastest);
  b->ArgNames({"sqlite", "scale", "answer"});
  for (int scale : kScales)
    for (int answer : {0, 1})
      for (int side : {kEngine, kSqlite}) b->Args({side, scale, answer});
}

BENCHMARK(BM_HeldSector)->Apply(sidesAndScales)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RandomPostcode)->Apply(sidesAndScales)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RequestFloor)->ComputeStatistics("min", fastest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Request)->Apply(sidesAndScales)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open)->Apply(openCases)->Unit(benchmark::kMicrosecond);

}  // namespace

// --loop=held|random,tarvix|sqlite,SCALE,N: N lookups of case 1 or 2 on
// one side and nothing else, for a profiler or an instruction count.
int loop(const char *spec) {
  char kind[16] = {}, side[16] = {};
  int scale = 0;
  long n = 0;
  if (std::sscanf(spec, "%15[a-z],%15[a-z],%d,%ld", kind, side, &scale, &n) != 4) return 1;
  Dataset &d = dataset(scale);
  if (!d.ok) return 1;
  const std::vector<std::string> &postcodes =
      std::strcmp(kind, "held") == 0 ? d.sectorPostcodes : d.randomPostcodes;
  const bool engine = std::strcmp(side, "tarvix") == 0;
  useEngineDataset(d);
  long addresses = 0;
  for (long i = 0; i < n; i++) {
    const std::string &pc = postcodes[static_cast<size_t>(i) % postcodes.size()];
    addresses += engine ? engineLookup(pc, nullptr) : sqliteLookup(d, pc, nullptr);
  }
  std::printf("%ld lookups, %ld addresses\n", n, addresses);
  return 0;
}

int main(int argc, char **argv) {
  if (argc > 2 && std::strcmp(argv[1], "--rss-of") == 0) return rssOf(argv + 2);
  if (const char *env = std::getenv("TVX_BENCH_DATA")) gDataDir = env;
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; i++) {
    if (std::strncmp(argv[i], "--data-dir=", 11) == 0) {
      gDataDir = argv[i] + 11;
    } else if (std::strncmp(argv[i], "--loop=", 7) == 0) {
      while (gDataDir.size() > 1 && gDataDir.back() == '/') gDataDir.pop_back();
      return loop(argv[i] + 7);
    } else {
      std::fprintf(stderr, "national_bench: unknown argument %s (and the Google Benchmark flags)\n", argv[i]);
      return 1;
    }
  }
  while (gDataDir.size() > 1 && gDataDir.back() == '/') gDataDir.pop_back();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
