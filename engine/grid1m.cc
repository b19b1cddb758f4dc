// One-metre grid file "grids1m.kvo" (numbers little-endian):
//     0   u32  T: bytes of the sector table text
//     4   u32  not used
//     8   u16  S: number of sectors
//     10  3 x u16 not used
//     16  T bytes: S lines "sector~offset~length\n", each at most 30
//         characters with its newline; the block of a sector starts at
//         16 + T + offset and has length bytes
//     16 + T: sector blocks, text:
//         N~ then five columns of N tokens, each token ended by '~':
//         unit (width 2), easting (7), northing (7), latitude (9),
//         longitude (9)
//
// Column coding: the decoder keeps a 31-character line, blank at the start
// of each column.  A token's characters go into the line from its last
// position leftwards (first character last); the value is then the last
// `width` characters of the line.  A token thus holds only the characters
// in which a value differs from the one before it, read from the right:
//     '  51234' then "3" gives '  51233', then "10" gives '  51201'.
#include "grid1m.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entry_step.h"
#include "field_splitter.h"
#include "file_slots.h"
#include "fixed_field.h"
#include "postcode_syntax.h"

namespace {

const int kWidths[GRID_COLUMNS] = {2, 7, 7, 9, 9};

void freeColumns(GridRecord *grid) {
  for (char *&column : grid->columns) {
    std::free(column);
    column = nullptr;
  }
  grid->postcodeCount = 0;
  grid->loadedSector[0] = '\0';
}

// A decimal field of the sector table: digits only, at most UINT32_MAX.
bool parseNumber(const char *text, uint64_t *value) {
  if (!text || !*text) return false;
  uint64_t v = 0;
  for (const char *p = text; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v > UINT32_MAX) return false;
  }
  *value = v;
  return true;
}

bool readAt(FILE *f, long offset, char *buf, size_t n) {
  if (std::fseek(f, offset, SEEK_SET) != 0) return false;
  return std::fread(buf, 1, n, f) == n;
}

// Splits one table line into its entry; false when it is malformed.
bool parseTableLine(const char *line, const GridHeader &h, GridSectorEntry *entry) {
  csvSplitLine(line, '~', '"');
  bool ok = m_Fields >= 3;
  uint64_t offset = 0, length = 0;
  if (ok) ok = parseNumber(csvFields[1], &offset) && parseNumber(csvFields[2], &length);
  if (ok) {
    offset += static_cast<uint64_t>(h.tableBytes) + GRID_HEADER_SIZE;
    ok = offset <= UINT32_MAX;
  }
  if (ok) {
    tvx::copyTerminated(entry->name, sizeof entry->name, csvFields[0]);
    entry->offset = static_cast<uint32_t>(offset);
    entry->length = static_cast<uint32_t>(length);
  }
  csvClear();
  return ok;
}

// The same as parseTableLine for a line without quote or carriage return
// (every line the writer makes), read in place: a national table has over
// 11,000 lines, read by every request that formats an address.  Fields as
// the splitter makes them: leading and trailing blanks dropped, no empty
// field after a final separator.
bool plainNumber(const char *text, size_t n, uint64_t *value) {
  if (n == 0) return false;
  uint64_t v = 0;
  for (size_t i = 0; i < n; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    if (v > UINT32_MAX) return false;
  }
  *value = v;
  return true;
}

bool parsePlainTableLine(const char *line, size_t n, const GridHeader &h, GridSectorEntry *entry) {
  const char *from[3] = {nullptr, nullptr, nullptr};
  size_t length[3] = {0, 0, 0};
  int count = 0;
  size_t p = 0;
  while (p < n) {
    while (p < n && line[p] == ' ') p++;
    const size_t start = p;
    while (p < n && line[p] != '~') p++;
    size_t end = p;
    while (end > start && line[end - 1] == ' ') end--;
    if (count < 3) {
      from[count] = line + start;
      length[count] = end - start;
    }
    count++;
    if (p < n) p++;  // the separator
  }
  uint64_t offset = 0, size = 0;
  bool ok = count >= 3 && plainNumber(from[1], length[1], &offset) && plainNumber(from[2], length[2], &size);
  if (ok) {
    offset += static_cast<uint64_t>(h.tableBytes) + GRID_HEADER_SIZE;
    ok = offset <= UINT32_MAX;
  }
  if (ok) {
    const size_t name = length[0] < sizeof entry->name - 1 ? length[0] : sizeof entry->name - 1;
    std::memcpy(entry->name, from[0], name);
    entry->name[name] = '\0';
    entry->offset = static_cast<uint32_t>(offset);
    entry->length = static_cast<uint32_t>(size);
  }
  return ok;
}

// Table line starting at `pos` of the table text: its length without the
// newline in *n; false when there is no line there or it is longer than 30
// characters with its newline (the last line may end with the text).
bool tableLine(const char *text, size_t size, size_t pos, size_t *n) {
  if (pos >= size) return false;
  const size_t rest = size - pos;
  const size_t window = rest < size_t{GRID_TABLE_LINE_MAX} ? rest : size_t{GRID_TABLE_LINE_MAX};
  const void *nl = std::memchr(text + pos, '\n', window);
  if (!nl && rest > GRID_TABLE_LINE_MAX - 1) return false;
  *n = nl ? static_cast<size_t>(static_cast<const char *>(nl) - (text + pos)) : rest;
  return true;
}

// Whether an entry named by the first `length` characters at `name` (blanks
// already trimmed) is named `key`: the entry keeps at most 7 characters.
bool sameName(const char *name, size_t length, const char *key, size_t keyLength) {
  const size_t kept = length < sizeof(GridSectorEntry::name) - 1 ? length : sizeof(GridSectorEntry::name) - 1;
  return kept == keyLength && std::memcmp(name, key, keyLength) == 0;
}

// The table text read with its S lines split into entries, every line
// through the splitter when it holds a quote or carriage return: for a table
// that is not plain.  False when the table cannot be read, does not hold S
// lines of at most 30 characters without a zero byte, or a line is malformed.
bool splitWholeTable(GridRecord *grid) {
  const GridHeader &h = grid->header;
  const size_t size = h.tableBytes;
  std::string text(size, '\0');
  if (size && !readAt(grid->file, GRID_HEADER_SIZE, &text[0], size)) return false;
  auto *sectors = static_cast<GridSectorEntry *>(
      std::calloc(h.sectorCount ? h.sectorCount : 1, sizeof(GridSectorEntry)));
  if (!sectors) return false;
  size_t pos = 0;
  bool ok = true;
  for (uint16_t i = 0; ok && i < h.sectorCount; i++) {
    size_t n = 0;
    ok = tableLine(text.data(), size, pos, &n) && !std::memchr(text.data() + pos, '\0', n);
    if (!ok) break;
    const std::string line(text, pos, n);
    ok = line.find_first_of("\"\r") == std::string::npos ? parsePlainTableLine(line.data(), n, h, &sectors[i])
                                                        : parseTableLine(line.c_str(), h, &sectors[i]);
    pos += n + 1;
  }
  csvClear();
  if (!ok) {
    std::free(sectors);
    return false;
  }
  std::free(grid->sectors);
  grid->sectors = sectors;
  return true;
}

const size_t kTableChunk = 65536;

// Makes the table text from `pos` available in the window: *p, and *avail
// characters up to the window's end, at least a whole line's 30 or up to the
// end of the text.  1 done; 0 `pos` is past the text; -1 it cannot be read;
// 2 the window read holds a quote or carriage return (the table is to be
// split whole).
int tableWindow(GridRecord *grid, size_t pos, const char **p, size_t *avail) {
  const size_t size = grid->header.tableBytes;
  if (pos >= size) return 0;
  const size_t need = size - pos < size_t{GRID_TABLE_LINE_MAX} ? size - pos : size_t{GRID_TABLE_LINE_MAX};
  if (pos < grid->chunkStart || pos + need > size_t{grid->chunkStart} + grid->chunkLength) {
    const size_t n = size - pos < kTableChunk ? size - pos : kTableChunk;
    grid->chunkLength = 0;
    if (!readAt(grid->file, static_cast<long>(GRID_HEADER_SIZE + pos), grid->tableChunk, n)) return -1;
    if (std::memchr(grid->tableChunk, '"', n) || std::memchr(grid->tableChunk, '\r', n)) return 2;
    grid->chunkStart = static_cast<uint32_t>(pos);
    grid->chunkLength = static_cast<uint32_t>(n);
  }
  *p = grid->tableChunk + (pos - grid->chunkStart);
  *avail = grid->chunkStart + grid->chunkLength - pos;
  return 1;
}

// The first of the table's S entries named `key`: 1 found (*entry set),
// 0 none, -1 the table cannot be read or is malformed up to that entry.
// A plain table is walked line by line, comparing each line's first field
// (blanks trimmed, as the splitter gives it) and splitting only the line
// found.
int searchTable(GridRecord *grid, const char *key, GridSectorEntry **entry) {
  if (!grid || !grid->tableLoaded || !key) return 0;
  const size_t keyLength = std::strlen(key);
  if (grid->sectors) {
    for (uint16_t i = 0; i < grid->header.sectorCount; i++)
      if (std::strcmp(grid->sectors[i].name, key) == 0) {
        *entry = &grid->sectors[i];
        return 1;
      }
    return 0;
  }
  size_t pos = 0;
  for (uint16_t i = 0; i < grid->header.sectorCount; i++) {
    const char *line = nullptr;
    size_t avail = 0, n = 0;
    const int window = tableWindow(grid, pos, &line, &avail);
    if (window == 2) return splitWholeTable(grid) ? searchTable(grid, key, entry) : -1;
    if (window != 1 || !tableLine(line, avail, 0, &n)) return -1;  // fewer than S lines, or too long
    size_t a = 0;
    while (a < n && line[a] == ' ') a++;
    size_t b = a;
    while (b < n && line[b] != '~') b++;
    while (b > a && line[b - 1] == ' ') b--;
    if (sameName(line + a, b - a, key, keyLength)) {
      if (!parsePlainTableLine(line, n, grid->header, &grid->found)) return -1;
      *entry = &grid->found;
      return 1;
    }
    pos += n + 1;
  }
  return 0;
}

}  // namespace

namespace tvx {

GridRecord *openGridRecord(const char *path) {
  if (!path || !path[0]) return nullptr;
  FILE *f = std::fopen(path, "rb");
  if (!f) return nullptr;
  unsigned char h[GRID_HEADER_SIZE];
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < GRID_HEADER_SIZE || std::fseek(f, 0, SEEK_SET) != 0 ||
      std::fread(h, 1, sizeof h, f) != sizeof h) {
    std::fclose(f);
    return nullptr;
  }
  auto *grid = static_cast<GridRecord *>(std::calloc(1, sizeof(GridRecord)));
  if (!grid) {
    std::fclose(f);
    return nullptr;
  }
  grid->file = f;
  grid->fileSize = size;
  grid->header.tableBytes = readLE32(h);
  grid->header.unused1 = readLE32(h + 4);
  grid->header.sectorCount = readLE16(h + 8);
  for (int i = 0; i < 3; i++) grid->header.unused2[i] = readLE16(h + 10 + 2 * i);
  grid->loadedSector[0] = '\0';
  return grid;
}

}  // namespace tvx

extern "C" {

int openGrid1mFile(LookupContext *ctx) {
  if (!ctx) return 0;
  if (ctx->grid) {
    closeGrid1mFile(ctx->grid);
    ctx->grid = nullptr;
  }
  const DatasetRecord *d = ctx->dataset;
  if (!d || !d->hasGrid || !d->gridPath) return 0;
  ctx->grid = tvx::openGridRecord(d->gridPath);
  // The splitter is left clear, as after reading the table at once.
  csvClear();
  return ctx->grid ? 1 : 0;
}

void closeGrid1mFile(GridRecord *grid) {
  if (!grid) return;
  if (grid->file) std::fclose(grid->file);
  freeColumns(grid);
  std::free(grid->tableChunk);
  std::free(grid->sectors);
  std::free(grid);
}

int loadSectorTable(GridRecord *grid) {
  if (!grid || !grid->file) return 0;
  if (grid->tableLoaded) return 1;
  // The table text lies inside the file, before the blocks.
  if (static_cast<uint64_t>(grid->header.tableBytes) > static_cast<uint64_t>(grid->fileSize) - GRID_HEADER_SIZE)
    return 0;
  if (!grid->tableChunk) grid->tableChunk = static_cast<char *>(std::malloc(kTableChunk));
  if (!grid->tableChunk) return 0;
  grid->chunkStart = grid->chunkLength = 0;
  grid->tableLoaded = 1;
  return 1;
}

GridSectorEntry *findGridSector(const char *key, GridRecord *grid) {
  GridSectorEntry *entry = nullptr;
  return searchTable(grid, key, &entry) == 1 ? entry : nullptr;
}

const char *loadTable(const char *text, char *out, int n, int width) {
  if (!text || width < 1 || width > GRID_LINE_WIDTH) return nullptr;
  char line[GRID_LINE_WIDTH];
  std::memset(line, ' ', sizeof line);
  const char *p = text;
  for (int i = 0; i < n; i++) {
    int pos = GRID_LINE_WIDTH - 1;
    while (*p != '~') {
      if (*p == '\0' || pos < 0) return nullptr;  // text ends, or token too long
      line[pos--] = *p++;
    }
    p++;
    char *value = out + static_cast<size_t>(i) * static_cast<size_t>(width + 1);
    std::memcpy(value, line + GRID_LINE_WIDTH - width, static_cast<size_t>(width));
    value[width] = '\0';
  }
  return p;
}

int loadGridSector(GridSectorEntry *entry, GridRecord *grid) {
  if (!entry || !grid || !grid->file) return 0;
  if (grid->loadedSector[0] && std::strcmp(grid->loadedSector, entry->name) == 0) return 1;
  // The old block goes first; the new one counts as loaded only once it
  // has been read and decoded in full.
  freeColumns(grid);

  uint64_t end = static_cast<uint64_t>(entry->offset) + entry->length;
  if (end > static_cast<uint64_t>(grid->fileSize)) return 0;
  std::string block(entry->length, '\0');
  if (entry->length && !readAt(grid->file, static_cast<long>(entry->offset), &block[0], block.size()))
    return 0;

  // N: the decimal number before the first '~'.
  const char *text = block.c_str();
  const char *tilde = std::strchr(text, '~');
  if (!tilde) return 0;
  std::string count(text, static_cast<size_t>(tilde - text));
  uint64_t n = 0;
  if (!parseNumber(count.c_str(), &n) || n > UINT16_MAX) return 0;

  char *columns[GRID_COLUMNS] = {nullptr};
  const char *p = tilde + 1;
  bool ok = true;
  for (int c = 0; ok && c < GRID_COLUMNS; c++) {
    columns[c] = static_cast<char *>(std::malloc((n ? n : 1) * static_cast<size_t>(kWidths[c] + 1)));
    ok = columns[c] && (p = loadTable(p, columns[c], static_cast<int>(n), kWidths[c])) != nullptr;
  }
  if (!ok) {
    for (char *column : columns) std::free(column);
    return 0;
  }
  for (int c = 0; c < GRID_COLUMNS; c++) grid->columns[c] = columns[c];
  grid->postcodeCount = static_cast<uint16_t>(n);
  tvx::copyTerminated(grid->loadedSector, sizeof grid->loadedSector, entry->name);
  return 1;
}

int lookupGrid1m(char *rec, GridRecord *grid) {
  char pc[9] = {0};
  std::memcpy(pc, rec + GRID1M_POSTCODE_OFF, GRID1M_POSTCODE_W);
  tvx::blankField(rec + GRID1M_EASTING_OFF, GRID1M_RECORD_LEN - GRID1M_EASTING_OFF);
  if (!grid || !grid->file) return -4;
  if (!CheckPostcode(pc, nullptr, nullptr)) return -1;

  char expanded[9];
  ExpandPostcode(pc, expanded);
  char key[7];
  std::memcpy(key, expanded, 6);
  key[6] = '\0';
  if (!loadSectorTable(grid)) return -5;
  // The sector already decoded needs no search: the table would give an
  // entry of the same name, which loadGridSector keeps as it is.
  if (!grid->loadedSector[0] || std::strcmp(grid->loadedSector, key) != 0) {
    GridSectorEntry *entry = nullptr;
    const int found = searchTable(grid, key, &entry);
    if (found < 0) return -5;
    if (found == 0) return -2;
    if (!loadGridSector(entry, grid)) return -5;
  }

  const char *units = grid->columns[GRID_UNIT];
  int row = -1;
  for (int i = 0; i < grid->postcodeCount; i++) {
    if (std::memcmp(units + 3 * i, expanded + 6, 2) == 0) {
      row = i;
      break;
    }
  }
  if (row < 0) return -2;

  static const int fields[GRID_COLUMNS] = {0, GRID1M_EASTING_OFF, GRID1M_NORTHING_OFF,
                                           GRID1M_LATITUDE_OFF, GRID1M_LONGITUDE_OFF};
  for (int c = GRID_EASTING; c < GRID_COLUMNS; c++) {
    const char *value = grid->columns[c] + static_cast<size_t>(row) * static_cast<size_t>(kWidths[c] + 1);
    while (*value == ' ') value++;
    tvx::putField(rec + fields[c], 10, value);
  }
  char normal[9] = {0};
  ContractPostcode(normal, expanded);
  tvx::putField(rec + GRID1M_POSTCODE_OFF, GRID1M_POSTCODE_W, normal);
  return 0;
}

long doLookupGrid1m(char *rec) {
  uint32_t flags = 0;
  LookupContext *ctx = nullptr;
  long rc = entryPointInit(&flags, 1, &ctx);
  if (rc != 0) return rc;
  return lookupGrid1m(rec, ctx ? ctx->grid : nullptr);
}

}  // extern "C"

extern "C" long LookupGrid1m(char *rec) { return doLookupGrid1m(rec); }
