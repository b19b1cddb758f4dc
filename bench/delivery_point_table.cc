// The benchmarks' SQLite table of delivery points (delivery_point_table.h).
#include "delivery_point_table.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "records.h"

namespace tvxbench {

// LOC and ADDR build a Column by pasting the field name onto the offset and width constants of
// records.h. For example, LOC(TOWN, "town") gives {"town", false, LOC_TOWN_OFF, LOC_TOWN_W}, and
// ADDR sets the flag that points the column at the address record.
#define LOC(NAME, column) {column, false, LOC_##NAME##_OFF, LOC_##NAME##_W}
#define ADDR(NAME, column) {column, true, ADDR_##NAME##_OFF, ADDR_##NAME##_W}

const std::vector<Column> &fieldColumns() {
  // The function-local static is built once, on the first call. Its order fixes the table's column
  // order, the SELECT list after locality and position, and the value order fieldsOf in
  // sqlite_load returns, so all of these must change together.
  static const std::vector<Column> columns = {
      LOC(DEPSTREET, "depstreet"),       LOC(STREET, "street"),
      LOC(DBLDEPLOC, "dbldeploc"),       LOC(DEPLOC, "deploc"),
      LOC(TOWN, "town"),                 LOC(COUNTYSOURCE, "countysource"),
      LOC(COUNTY, "county"),             LOC(COUNTYABBR, "countyabbr"),
      LOC(MAILSORT, "mailsort"),         LOC(STDCODE, "stdcode"),
      LOC(WARDCODE, "wardcode"),         LOC(WARDNAME, "wardname"),
      LOC(DELIVERYPOINTS, "deliverypoints"), LOC(USERTYPE, "usertype"),
      LOC(CONSTITUENCY, "constituency"), LOC(LAUA, "laua"),
      LOC(CENSUSCODE, "censuscode"),     LOC(LATITUDE, "latitude"),
      LOC(LONGITUDE, "longitude"),       LOC(SOALOWER, "soalower"),
      LOC(SOAMIDDLE, "soamiddle"),       LOC(LAUACODE, "lauacode"),
      ADDR(POBOX, "pobox"),              ADDR(ORGANISATION, "organisation"),
      ADDR(DEPARTMENT, "department"),    ADDR(NUMBER, "number"),
      ADDR(SUBBUILDING, "subbuilding"),  ADDR(BUILDING, "building"),
      ADDR(MAILCODE, "mailcode"),        ADDR(HOUSEHOLDS, "households"),
      ADDR(UDPRN, "udprn"),              ADDR(JUSTBUILT, "justbuilt"),
  };
  return columns;
}

std::string schemaSql() {
  std::string sql = "CREATE TABLE delivery_point(postcode TEXT NOT NULL, locality INTEGER NOT NULL, "
                    "position INTEGER NOT NULL";
  // Field columns are plain TEXT and may hold NULL; rowToRecords leaves a NULL field blank.
  for (const Column &c : fieldColumns()) sql += std::string(", ") + c.name + " TEXT";
  sql += ");\n";
  sql += "CREATE TABLE postcode(postcode TEXT NOT NULL, sector TEXT NOT NULL);\n";
  return sql;
}

std::string lookupSql() {
  std::string sql = "SELECT locality, position";
  for (const Column &c : fieldColumns()) sql += std::string(", ") + c.name;
  // Rows come sorted by locality and then position, the same order in which the engine's lookup
  // walks localities and addresses, so the two answers can be compared row by row.
  sql += " FROM delivery_point WHERE postcode = ?1 ORDER BY locality, position";
  return sql;
}

sqlite3 *openReadOnly(const std::string &path) {
  sqlite3 *db = nullptr;
  // A failed open may still hand back a handle carrying the error message, so the message is taken
  // from it and the handle is closed either way.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

void rowToRecords(sqlite3_stmt *row, char *location, char *address) {
  const std::vector<Column> &columns = fieldColumns();
  // Result column i + 2 belongs to field i, because columns 0 and 1 are locality and position.
  for (size_t i = 0; i < columns.size(); i++) {
    const Column &c = columns[i];
    char *field = (c.address ? address : location) + c.offset;
    // The field is blanked before the copy, so shorter text ends in blanks, longer text is cut at
    // the width and a NULL leaves the field blank. With width 8, "Leeds" becomes "Leeds   ".
    std::memset(field, ' ', static_cast<size_t>(c.width));
    const unsigned char *text = sqlite3_column_text(row, static_cast<int>(i) + 2);
    const int n = sqlite3_column_bytes(row, static_cast<int>(i) + 2);
    if (text) std::memcpy(field, text, static_cast<size_t>(n < c.width ? n : c.width));
  }
}

std::string fieldText(const char *record, int offset, int width) {
  std::string s(record + offset, static_cast<size_t>(width));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace tvxbench
