// The SQLite table the benchmarks hold the same delivery points in, one
// row per address, indexed by postcode:
//
//   delivery_point(postcode, locality, position, <one column per field>)
//   index delivery_point_postcode (postcode, locality, position)
//   postcode(postcode, sector)          one row per postcode, for picking them
//
// Each field column holds the text the engine's location or address
// record holds in that field, without its trailing blanks (texts
// capitalised as the engine hands them out), so that a row can be put
// into the engine's record layout and compared with what the engine
// answers field by field.
#ifndef TVX_BENCH_DELIVERY_POINT_TABLE_H
#define TVX_BENCH_DELIVERY_POINT_TABLE_H

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tvxbench {

struct Column {
  const char *name;
  bool address;   // a field of the address record, else of the location record
  int offset, width;
};

// The field columns, in table order after postcode, locality, position.
const std::vector<Column> &fieldColumns();

// "CREATE TABLE ..." and "CREATE INDEX ..." statements.
std::string schemaSql();
// The statement that answers one postcode: every field column, rows in
// locality and position order; parameter 1 is the postcode in normal form.
std::string lookupSql();

// Opens `path` read-only; null (with a message on stderr) when it cannot.
sqlite3 *openReadOnly(const std::string &path);

// Fills the engine records `location` and `address` (cleared, full
// length) from the current row of a lookupSql() statement.
void rowToRecords(sqlite3_stmt *row, char *location, char *address);

// The field text of a record without trailing blanks.
std::string fieldText(const char *record, int offset, int width);

}  // namespace tvxbench

#endif
