// sqlite_load [--scale=PERCENT] [--seed=N] FILE
//
// Writes the delivery points of the synthetic national dataset of the
// same scale and seed (tools/writer/national_generator.h) into a new
// SQLite file, one row per address (delivery_point_table.h), with its
// postcode index: the SQLite side of the benchmarks.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capitalise.h"
#include "delivery_point_table.h"
#include "national_generator.h"
#include "postcode_syntax.h"

namespace {

// Capitalise works in place on a char buffer of the given length, so the text is copied into a
// NUL-terminated vector first. An empty string is returned at once.
std::string cap(const std::string &s) {
  if (s.empty()) return s;
  std::vector<char> b(s.begin(), s.end());
  b.push_back('\0');
  Capitalise(b.data(), static_cast<int>(s.size()));
  return b.data();
}

// Zero stands for no number and gives an empty column: 0 gives "", and 12 gives "12".
std::string number(int v) { return v == 0 ? "" : std::to_string(v); }

// On failure the SQLite message goes to stderr and is freed, and false is returned so that main
// exits with 1.
bool exec(sqlite3 *db, const std::string &sql) {
  char *message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "sqlite_load: %s\n", message ? message : "failed");
  sqlite3_free(message);
  return false;
}

// The field texts of one address, in fieldColumns() order, as the engine
// hands them out.
std::vector<std::string> fieldsOf(const tvxw::SourceSector &s, const tvxw::SourceLocation &l,
                                  const tvxw::SourceAddress &a) {
  // A large user keeps the mailcode "1A"; any other address gets its own mailcode converted by
  // mailcodeFromInt.
  char mailcode[3] = {'1', 'A', '\0'};
  if (!l.largeUser) mailcodeFromInt(mailcode, a.mailcode);
  char udprn[16] = "";
  // The UDPRN is zero-padded to eight digits, so 123 gives "00000123"; zero leaves the column
  // empty.
  if (a.udprn) std::snprintf(udprn, sizeof udprn, "%08u", a.udprn);
  // The deliverypoints column reads 1 for a large user, and otherwise the number of addresses in
  // the locality.
  const std::string points = std::to_string(l.largeUser ? 1 : l.addresses.size());
  // The order here must match fieldColumns(), because main binds values[f] to parameter f + 4.
  return {cap(l.depstreet), cap(l.street), cap(l.dbldeploc), cap(l.deploc), cap(l.town),
          std::string(1, l.countysource), cap(l.county), cap(l.countyabbr), s.mailsort, l.stdcode,
          l.wardcode, cap(l.wardname), points, l.largeUser ? "L" : "", cap(l.constituency),
          cap(l.laua), l.censuscode, l.latitude, l.longitude, l.soalower, l.soamiddle, l.lauacode,
          a.pobox, cap(a.organisation), cap(a.department), number(a.number), cap(a.subbuilding),
          cap(a.building), mailcode, number(a.households), udprn, a.justbuilt};
}

}  // namespace

int main(int argc, char **argv) {
  tvxw::NationalOptions options;
  std::string file;
  for (int i = 1; i < argc; i++) {
    if (std::strncmp(argv[i], "--scale=", 8) == 0) {
      options.scale = std::atof(argv[i] + 8);
    } else if (std::strncmp(argv[i], "--seed=", 7) == 0) {
      options.seed = std::strtoull(argv[i] + 7, nullptr, 10);
    } else if (argv[i][0] != '-' && file.empty()) {
      file = argv[i];
    } else {
      file.clear();
      break;
    }
  }
  // The negated test also rejects a NaN scale. A scale atof could not read comes back as 0 and is
  // refused as well.
  if (file.empty() || !(options.scale > 0 && options.scale <= 100)) {
    std::fprintf(stderr, "usage: sqlite_load [--scale=PERCENT] [--seed=N] FILE\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  // Any old file is removed first, because CREATE TABLE fails when the table already exists.
  unlink(file.c_str());
  sqlite3 *db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite_load: %s: cannot create\n", file.c_str());
    return 1;
  }
  // A one-shot bulk load runs with no journal, no sync and a 256 MiB cache (the negative value is
  // counted in KiB: 262144 KiB). All inserts then go into one transaction.
  if (!exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;") ||
      !exec(db, tvxbench::schemaSql()) || !exec(db, "BEGIN"))
    return 1;
  const size_t fields = tvxbench::fieldColumns().size();
  // The statement has three fixed placeholders (postcode, locality, position) and then one per
  // field column.
  std::string insert = "INSERT INTO delivery_point VALUES (?, ?, ?";
  for (size_t i = 0; i < fields; i++) insert += ", ?";
  insert += ")";
  sqlite3_stmt *row = nullptr, *pcRow = nullptr;
  if (sqlite3_prepare_v2(db, insert.c_str(), -1, &row, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "INSERT INTO postcode VALUES (?, ?)", -1, &pcRow, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite_load: %s\n", sqlite3_errmsg(db));
    return 1;
  }
  const tvxw::NationalGenerator gen(options);
  size_t rows = 0;
  const bool terminal = isatty(STDERR_FILENO) == 1;
  for (size_t i = 0; i < gen.sectorCount(); i++) {
    tvxw::SourceSector s;
    gen.sector(i, &s, nullptr, nullptr);
    for (const tvxw::SourcePostcode &pc : s.postcodes) {
      sqlite3_bind_text(pcRow, 1, pc.postcode.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(pcRow, 2, s.name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(pcRow);
      // Each statement is reset after its step so it can be bound and run again for the next row.
      sqlite3_reset(pcRow);
      for (size_t n = 0; n < pc.localities.size(); n++) {
        const tvxw::SourceLocation &l = pc.localities[n];
        for (size_t k = 0; k < l.addresses.size(); k++) {
          const std::vector<std::string> values = fieldsOf(s, l, l.addresses[k]);
          sqlite3_bind_text(row, 1, pc.postcode.c_str(), -1, SQLITE_TRANSIENT);
          // Locality and position are numbered from 1, the same way the engine numbers them when
          // it answers.
          sqlite3_bind_int(row, 2, static_cast<int>(n + 1));
          sqlite3_bind_int(row, 3, static_cast<int>(k + 1));
          for (size_t f = 0; f < values.size(); f++)
            sqlite3_bind_text(row, static_cast<int>(f) + 4, values[f].c_str(), -1, SQLITE_TRANSIENT);
          if (sqlite3_step(row) != SQLITE_DONE) {
            std::fprintf(stderr, "sqlite_load: %s\n", sqlite3_errmsg(db));
            return 1;
          }
          sqlite3_reset(row);
          rows++;
        }
      }
    }
    // Progress is shown only on a terminal, after every 50th sector and after the last, with \r
    // rewriting the line.
    if (terminal && (i % 50 == 0 || i + 1 == gen.sectorCount()))
      std::fprintf(stderr, "\r%zu/%zu sectors, %zu rows   ", i + 1, gen.sectorCount(), rows);
  }
  if (terminal) std::fprintf(stderr, "\n");
  sqlite3_finalize(row);
  sqlite3_finalize(pcRow);
  // The postcode index is built once, after the commit, over all the rows. ANALYZE then gives the
  // query planner statistics for the lookups.
  if (!exec(db, "COMMIT") ||
      !exec(db, "CREATE INDEX delivery_point_postcode ON delivery_point(postcode, locality, position)") ||
      !exec(db, "ANALYZE"))
    return 1;
  sqlite3_close(db);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu rows in %.1f s\n", rows, took);
  return 0;
}
