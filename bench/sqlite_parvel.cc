// sqlite_parvel FILE postcode=AB101AA
//
// The SQLite counterpart of `parvel postcode=...` for the benchmarks: opens
// the SQLite file of sqlite_load, reads the postcode's delivery points
// through the postcode index and prints the same answer as parvel (every
// address as its one-line form and PostKey), formatted by the same
// front-end code.  Invalid postcode: the same error as parvel; no rows:
// the "not found" error.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "address_format.h"
#include "delivery_point_table.h"
#include "output_writer.h"
#include "postcode_syntax.h"
#include "postkey.h"
#include "records.h"
#include "string_helpers.h"

int main(int argc, char **argv) {
  if (argc != 3 || std::strncmp(argv[2], "postcode=", 9) != 0) {
    std::fprintf(stderr, "usage: sqlite_parvel FILE postcode=AB101AA\n");
    return 1;
  }
  char pc[16] = {};
  std::strncpy(pc, argv[2] + 9, 8);
  sqlite3 *db = tvxbench::openReadOnly(argv[1]);
  if (!db) return 1;

  OutputSearchHeader(0);
  long code = -100;
  int item = 0;
  if (CheckPostcode(pc, nullptr, nullptr)) {
    code = 0;
    std::string normal(pc, 8);
    while (!normal.empty() && normal.back() == ' ') normal.pop_back();
    sqlite3_stmt *q = nullptr;
    if (sqlite3_prepare_v2(db, tvxbench::lookupSql().c_str(), -1, &q, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
      return 1;
    }
    sqlite3_bind_text(q, 1, normal.c_str(), -1, SQLITE_STATIC);
    char location[PCLOCREC_LEN + 1];
    char address[PCADDRREC_LEN + 1];
    ClearLocRecord(location);
    ClearAddrRecord(address);
    std::memset(location + LOC_POSTCODE_OFF, ' ', LOC_POSTCODE_W);
    std::memcpy(location + LOC_POSTCODE_OFF, normal.data(), normal.size());
    while (sqlite3_step(q) == SQLITE_ROW) {
      tvxbench::rowToRecords(q, location, address);
      char key[13];
      EncodePostkey(key, normal.c_str(), sqlite3_column_int(q, 0), sqlite3_column_int(q, 1));
      char line[256];
      FormatAddressLine(line, 255, location, address, 0);
      OutputSearchResult(line, key, ++item, 0);
    }
    sqlite3_finalize(q);
  }
  if (item == 0) OutputErrorCode(code, 4, 0);
  OutputSearchFooter(0);
  sqlite3_close(db);
  std::fflush(stdout);
  return 0;
}
