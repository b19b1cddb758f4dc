// Writer of "grids1m.kvo":
//     header (16: T, unused, S, 3 x unused) | table: S lines
//     "sector~offset~length\n" | blocks: N~ then five back-coded columns
// (layout in full: engine/grid1m.cc).
#include "grid1m_writer.h"

#include <algorithm>
#include <map>

#include "byte_writer.h"
#include "postcode_syntax.h"

namespace tvxw {

namespace {

// Each column is back-coded on a line of 31 characters, with each value right-aligned in the last
// `width` characters.
const int kLine = 31;
// The widths of the five columns: unit letters, easting, northing, latitude and longitude; the
// value checks use kWidths[c + 1] to skip the unit letters.
const int kWidths[5] = {2, 7, 7, 9, 9};

bool fail(std::string *error, const std::string &text) {
  if (error) *error = text;
  return false;
}

// The caller checks beforehand that the value is no wider than `width`.
std::string rightAligned(const std::string &value, int width) {
  return std::string(static_cast<size_t>(width) - value.size(), ' ') + value;
}

}  // namespace

// Writes the value into the right end of a copy of the previous line and emits characters from the
// right end leftwards; in the changed-only form, "4012" followed by "4102" first differs at the
// '0', so 3 characters are taken and the token is "201", while an unchanged value gives an empty
// token.
std::string backCodeToken(std::string *previous, const std::string &value, int width,
                          TokenForm form) {
  std::string next = *previous;
  next.replace(static_cast<size_t>(kLine - width), static_cast<size_t>(width), value);
  int count = 0;  // characters taken from the right end
  if (form == TokenForm::FullLine) {
    count = kLine;
  } else if (form == TokenForm::FullWidth) {
    count = width;
  } else {
    for (int pos = 0; pos < kLine; pos++) {
      if (next[static_cast<size_t>(pos)] != (*previous)[static_cast<size_t>(pos)]) {
        count = kLine - pos;
        break;
      }
    }
  }
  std::string token;
  for (int i = 0; i < count; i++) token += next[static_cast<size_t>(kLine - 1 - i)];
  *previous = next;
  return token;
}

// Points are grouped by sector key and unit letters in sorted maps; full postcodes, value widths
// and duplicates are checked before any byte is built.
bool buildGrid1mFile(const std::vector<GridPoint> &points, const GridLayout &layout,
                     std::string *bytes, std::string *error) {
  // Sector key -> unit letters -> the four values.
  std::map<std::string, std::map<std::string, const GridPoint *>> sectors;
  for (const GridPoint &p : points) {
    // Zero-filled and copied to at most 8 characters, so the string is always terminated.
    char pc[9] = {0};
    p.postcode.copy(pc, 8);
    char inward[4];
    // An empty inward code means the postcode names no unit, which the file cannot hold.
    if (!CheckPostcode(pc, nullptr, inward) || !inward[0])
      return fail(error, "not a full postcode: " + p.postcode);
    char expanded[9];
    ExpandPostcode(pc, expanded);
    const std::string values[4] = {p.easting, p.northing, p.latitude, p.longitude};
    for (int c = 0; c < 4; c++)
      if (values[c].size() > static_cast<size_t>(kWidths[c + 1]))
        return fail(error, "value too wide: " + values[c]);
    // The first six expanded characters are the sector key and the next two the unit letters;
    // emplace fails on a unit already present.
    if (!sectors[std::string(expanded, 6)].emplace(std::string(expanded + 6, 2), &p).second)
      return fail(error, "listed twice: " + p.postcode);
  }

  std::vector<std::string> keys;
  for (const auto &s : sectors) keys.push_back(s.first);
  // The header stores the sector count in 16 bits.
  if (keys.size() > 65535) return fail(error, "more sectors than the header can count");

  // Blocks.
  std::string data;
  std::map<std::string, std::pair<size_t, size_t>> where;
  std::vector<std::string> blockOrder(keys);
  if (layout.reverseBlocks) std::reverse(blockOrder.begin(), blockOrder.end());
  for (const std::string &key : blockOrder) {
    std::vector<std::pair<std::string, const GridPoint *>> rows(sectors[key].begin(), sectors[key].end());
    if (layout.reversePostcodes) std::reverse(rows.begin(), rows.end());
    std::string block = std::to_string(rows.size()) + "~";
    for (int c = 0; c < 5; c++) {
      // The line starts blank for each column, so each column's first token is coded against
      // spaces.
      std::string line(kLine, ' ');
      for (const auto &row : rows) {
        const GridPoint &p = *row.second;
        const std::string &raw = c == 0   ? row.first
                                 : c == 1 ? p.easting
                                 : c == 2 ? p.northing
                                 : c == 3 ? p.latitude
                                          : p.longitude;
        block += backCodeToken(&line, rightAligned(raw, kWidths[c]), kWidths[c], layout.tokens);
        block += '~';
      }
    }
    // The gap bytes come before the block, and its recorded offset, counted from the start of the
    // block data, is taken after them.
    data.append(layout.blockGap, 'x');
    where[key] = {data.size(), block.size()};
    data += block;
  }

  // Sector table.
  std::string table;
  std::vector<std::string> tableOrder(keys);
  if (layout.reverseTable) std::reverse(tableOrder.begin(), tableOrder.end());
  for (const std::string &key : tableOrder) {
    std::string pad = layout.paddedTableFields ? " " : "";
    std::string line = key + pad + "~" + pad + std::to_string(where[key].first) + pad + "~" + pad +
                       std::to_string(where[key].second) + "\n";
    // Each table line, newline included, must fit in 30 bytes.
    if (line.size() > 30) return fail(error, "table line too long: " + key);
    table += line;
  }

  bytes->clear();
  putLE32(*bytes, static_cast<uint32_t>(table.size()));
  putLE32(*bytes, layout.unused1);
  putLE16(*bytes, static_cast<uint32_t>(keys.size()));
  for (uint16_t u : layout.unused2) putLE16(*bytes, u);
  *bytes += table;
  *bytes += data;
  return true;
}

bool writeGrid1mFile(const std::string &path, const std::vector<GridPoint> &points,
                     const GridLayout &layout, std::string *error) {
  std::string bytes;
  if (!buildGrid1mFile(points, layout, &bytes, error)) return false;
  // A failed build keeps its own reason; only a failed file write gets the "cannot write" message.
  return writeFile(path, bytes) || fail(error, "cannot write " + path);
}

}  // namespace tvxw
