// One-metre grid lookup: the file reader (over a path and through a lookup
// context), its column decoding, and corrupt files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_writer.h"
#include "engine_state.h"
#include "entry_step.h"
#include "grid1m.h"
#include "grid1m_writer.h"
#include "mini_dataset.h"
#include "tarvix.h"
#include "temp_dir.h"

namespace {

// A Grid1mRecord holding `postcode` (blank-padded) and '#' elsewhere, so
// that every field the lookup writes shows.
std::string recordFor(const std::string &postcode) {
  // The record starts as all '#' so that any field the lookup leaves untouched still shows in the
  // comparison.
  std::string rec(GRID1M_RECORD_LEN, '#');
  // The postcode fills the first 8 characters, blank-padded or cut to 8; "E1 6AA" becomes "E1 6AA
  // ".
  rec.replace(0, 8, (postcode + std::string(8, ' ')).substr(0, 8));
  return rec;
}

// One lookup with its expected result code and the whole record afterwards.
struct LookupRow {
  const char *postcode;
  int result;
  const char *record;  // the 48 characters afterwards
};

// Nine points in five sectors. E1 6AA, 6AB and 6AD share a sector and have near-equal values, and
// E1 6AN's seven-digit northing and short latitude show that fields are left-justified and
// blank-padded.
const std::vector<tvxw::GridPoint> kPoints = {
    {"SW1A 1AA", "529090", "179645", "51.501009", "-0.141588"},
    {"SW1A 1AB", "529100", "179650", "51.501050", "-0.141400"},
    {"SW1A 2AA", "530000", "180000", "51.505000", "-0.130000"},
    {"E1 6AA", "51234", "18000", "51.520000", "-0.072000"},
    {"E1 6AB", "51233", "18000", "51.520001", "-0.072000"},
    {"E1 6AD", "51201", "181234", "51.519999", "-0.072000"},
    {"E1 6AN", "533700", "1181800", "51.52", "-0.072"},
    {"AB10 1XG", "394200", "806300", "57.148", "-2.097"},
    {"W1A 0AX", "528900", "181500", "51.518000", "-0.143800"},
};

// The found rows show the record as 8 postcode characters and then four 10-character fields. Lower
// case, a missing space and a leading blank are all accepted, and a found postcode is written back
// in its standard form. On -2 (not found) and -1 (invalid), the postcode stays as typed and the 40
// characters after it are blanked.
const LookupRow kLookups[] = {
    {"SW1A 1AA", 0, "SW1A 1AA529090    179645    51.501009 -0.141588 "},
    {"sw1a1ab", 0, "SW1A 1AB529100    179650    51.501050 -0.141400 "},
    {"SW1A2AA", 0, "SW1A 2AA530000    180000    51.505000 -0.130000 "},
    {"E1 6AA", 0, "E1 6AA  51234     18000     51.520000 -0.072000 "},
    {"e1 6ab", 0, "E1 6AB  51233     18000     51.520001 -0.072000 "},
    {" E16AD", 0, "E1 6AD  51201     181234    51.519999 -0.072000 "},
    {"E1 6AN", 0, "E1 6AN  533700    1181800   51.52     -0.072    "},
    {"ab101xg", 0, "AB10 1XG394200    806300    57.148    -2.097    "},
    {"W1A 0AX", 0, "W1A 0AX 528900    181500    51.518000 -0.143800 "},
    // Back to an earlier sector.
    {"SW1A 1AA", 0, "SW1A 1AA529090    179645    51.501009 -0.141588 "},
    // Sector known, unit not; sector unknown; an outward code alone.
    {"SW1A 1AD", -2, "SW1A 1AD                                        "},
    {"sw1a 3aa", -2, "sw1a 3aa                                        "},
    {"E1", -2, "E1                                              "},
    // Invalid.
    {"XYZ", -1, "XYZ                                             "},
    {"E1 6CN", -1, "E1 6CN                                          "},
};

// Runs every row of kLookups on `grid`.
void expectLookups(GridRecord *grid, const std::string &label) {
  // Each row gets a fresh record, so one row's output cannot leak into the next.
  for (const LookupRow &r : kLookups) {
    std::string rec = recordFor(r.postcode);
    EXPECT_EQ(lookupGrid1m(&rec[0], grid), r.result) << label << ", " << r.postcode;
    EXPECT_EQ(rec, r.record) << label << ", " << r.postcode;
  }
}

// The same nine points are written in five file layouts, and every layout must give identical
// results and records from the same reader.
TEST(Grid1m, LookupsOverEveryWriterLayout) {
  struct Variant {
    const char *name;
    tvxw::GridLayout layout;
  };
  // A default-constructed layout is the writer's plain form, so variants[0] only needs its name.
  std::vector<Variant> variants(5);
  variants[0].name = "plain";
  variants[1].name = "full-width tokens, everything reversed";
  variants[1].layout.tokens = tvxw::TokenForm::FullWidth;
  variants[1].layout.reverseTable = variants[1].layout.reverseBlocks =
      variants[1].layout.reversePostcodes = true;
  variants[2].name = "31-character tokens, gaps between blocks";
  variants[2].layout.tokens = tvxw::TokenForm::FullLine;
  variants[2].layout.blockGap = 1000;
  variants[3].name = "blanks around table fields, header words set";
  variants[3].layout.paddedTableFields = true;
  // Header words that the reader should ignore are set to non-zero values, so that a reader using
  // them would fail here.
  variants[3].layout.unused1 = 0xFFFFFFFF;
  variants[3].layout.unused2[0] = variants[3].layout.unused2[2] = 0xBEEF;
  variants[4].name = "reversed postcodes only";
  variants[4].layout.reversePostcodes = true;
  // Each variant gets its own directory and grid, and the grid is closed before the next one is
  // opened.
  for (const Variant &v : variants) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(tvxw::writeGrid1mFile(dir.file("grids1m.kvo"), kPoints, v.layout, &error))
        << v.name << ": " << error;
    GridRecord *grid = tvx::openGridRecord(dir.file("grids1m.kvo").c_str());
    ASSERT_NE(grid, nullptr) << v.name;
    expectLookups(grid, v.name);
    closeGrid1mFile(grid);
  }
}

// A value's trailing characters are stored reversed, and they overwrite the end of the value
// before. With width 7, "43215" reversed gives '  51234'. Then "3" replaces the last character to
// give '  51233', and "10" reversed ("01") replaces the last two to give '  51201'. The first
// value starts from blanks, as the "~" row shows.
TEST(Grid1m, ColumnDecoding) {
  // The coding's own example: after '  51234' the token "3" gives
  // '  51233', and "10" then gives '  51201'.  A token of nothing repeats
  // the value before.
  struct Row {
    const char *text;
    int n, width;
    std::vector<std::string> values;
    size_t used;  // characters of text consumed; 0 = malformed
  } rows[] = {
      {"43215~3~10~rest", 3, 7, {"  51234", "  51233", "  51201"}, 11},
      {"AA~B~~D~", 4, 2, {"AA", "AB", "AB", "AD"}, 8},
      {"000025.15~1~99991~", 3, 9, {"51.520000", "51.520001", "51.519999"}, 18},
      // A token wider than the value writes into the line all the same.
      {"0987654321~", 1, 7, {"4567890"}, 11},
      {"~", 1, 9, {"         "}, 1},
      {"", 0, 7, {}, 0 + 0},
      // The whole line, 31 characters.
      {"1234567890123456789012345678901~", 1, 2, {"21"}, 32},
  };
  for (const Row &r : rows) {
    // Each value takes width+1 characters (it is NUL-terminated), and one guard '#' follows them.
    std::vector<char> out(static_cast<size_t>(r.n) * static_cast<size_t>(r.width + 1) + 1, '#');
    const char *end = loadTable(r.text, out.data(), r.n, r.width);
    ASSERT_NE(end, nullptr) << r.text;
    // The consumed count runs through the last '~'; for "43215~3~10~rest" it is 11.
    EXPECT_EQ(static_cast<size_t>(end - r.text), r.used) << r.text;
    for (int i = 0; i < r.n; i++)
      EXPECT_STREQ(out.data() + i * (r.width + 1), r.values[static_cast<size_t>(i)].c_str())
          << r.text << " value " << i;
    // The guard byte must still be '#', so nothing was written past the last value.
    EXPECT_EQ(out.back(), '#') << r.text;
  }

  // Malformed columns: nothing is written past the values, nothing read
  // past the text.
  struct Bad {
    std::string text;
    int n;
  } bad[] = {
      {"43215~3~", 3},                    // the text ends before the third token
      {"43215", 1},                       // a token without its '~'
      {std::string(32, '7') + "~", 1},    // 32 characters: longer than the line
      {std::string(5000, '7') + "~", 1},
  };
  for (const Bad &b : bad) {
    // There is no guard byte here: the buffer is exactly n values of width 7 plus NUL, so any
    // overrun would be outside it.
    std::vector<char> out(static_cast<size_t>(b.n) * 8, '#');
    // Each malformed column must give nullptr, not a partial end pointer.
    EXPECT_EQ(loadTable(b.text.c_str(), out.data(), b.n, 7), nullptr) << b.text.substr(0, 40);
  }
}

// Bytes written here from the file's description, not by the writer: one
// sector "E 01 6" with the postcodes AA, AB and AD.
std::string handWrittenFile() {
  // A block is the postcode count, then the unit tokens, then four columns (easting, northing,
  // latitude, longitude), each coded as loadTable expects.
  const std::string block =
      "3~"
      "AA~B~D~"                      // units AA, AB, AD
      "43215~3~10~"                  // '  51234', '  51233', '  51201'
      "00081~~432181~"               // '  18000', '  18000', ' 181234'
      "000025.15~1~99991~"           // '51.520000', '51.520001', '51.519999'
      "000270.0-~~~";                // '-0.072000' three times
  // A table line gives the sector name, the block's offset (0 is the first byte after the table)
  // and the block's length.
  const std::string table = "E 01 6~0~" + std::to_string(block.size()) + "\n";
  std::string file;
  // The header takes 16 bytes: the table length, a word the reader keeps but does not use, the
  // sector count, and six more bytes.
  tvxw::putLE32(file, static_cast<uint32_t>(table.size()));
  tvxw::putLE32(file, 0xA5A5A5A5u);
  tvxw::putLE16(file, 1);
  file += std::string("\x01\x02\x03\x04\x05\x06", 6);
  return file + table + block;
}

// This checks the reader against bytes built by hand rather than by the writer. E1 6AE fails
// because its unit is absent from a known sector, and E1 7AA fails because its sector is absent
// from the table.
TEST(Grid1m, ReadsHandWrittenBytes) {
  TempDir dir;
  dir.write("grids1m.kvo", handWrittenFile());
  GridRecord *grid = tvx::openGridRecord(dir.file("grids1m.kvo").c_str());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->header.unused1, 0xA5A5A5A5u);
  EXPECT_EQ(grid->header.sectorCount, 1);
  struct Row {
    const char *postcode;
    int result;
    const char *record;
  } rows[] = {
      {"E1 6AA", 0, "E1 6AA  51234     18000     51.520000 -0.072000 "},
      {"E1 6AB", 0, "E1 6AB  51233     18000     51.520001 -0.072000 "},
      {"E1 6AD", 0, "E1 6AD  51201     181234    51.519999 -0.072000 "},
      {"E1 6AE", -2, "E1 6AE                                          "},
      {"E1 7AA", -2, "E1 7AA                                          "},
  };
  for (const Row &r : rows) {
    std::string rec = recordFor(r.postcode);
    EXPECT_EQ(lookupGrid1m(&rec[0], grid), r.result) << r.postcode;
    EXPECT_EQ(rec, r.record) << r.postcode;
  }
  closeGrid1mFile(grid);
}

// With no grid, the result is -4 even for the invalid "XYZ", so the missing file is checked before
// the postcode. The fields after the postcode are still blanked.
TEST(Grid1m, NoGridFileGivesMinusFour) {
  std::string rec = recordFor("SW1A 1AA");
  EXPECT_EQ(lookupGrid1m(&rec[0], nullptr), -4);
  EXPECT_EQ(rec, "SW1A 1AA                                        ");
  rec = recordFor("XYZ");
  EXPECT_EQ(lookupGrid1m(&rec[0], nullptr), -4);

  TempDir dir;
  EXPECT_EQ(tvx::openGridRecord(dir.file("grids1m.kvo").c_str()), nullptr) << "missing";
  // Fifteen bytes is one short of the 16-byte header.
  dir.write("grids1m.kvo", std::string(15, '\0'));
  EXPECT_EQ(tvx::openGridRecord(dir.file("grids1m.kvo").c_str()), nullptr) << "shorter than its header";
}

// A grid file of the given header numbers, table text and blocks.
std::string gridFile(uint32_t t, uint32_t s, const std::string &table, const std::string &blocks) {
  // The table length t is passed separately, so a header can claim a length that the table does
  // not have.
  std::string f;
  tvxw::putLE32(f, t);
  tvxw::putLE32(f, 0);
  tvxw::putLE16(f, s);
  f += std::string(6, '\0');
  return f + table + blocks;
}

// This overload writes the table's true length.
std::string gridFile(const std::string &table, uint32_t s, const std::string &blocks) {
  return gridFile(static_cast<uint32_t>(table.size()), s, table, blocks);
}

// Opening reads only the header, so every file here opens. The corruption shows at the first
// lookup as -5.
TEST(Grid1m, CorruptFilesGiveErrorCodes) {
  // This is one sector holding one postcode, AA, with the same values as E1 6AA in the
  // hand-written file.
  const std::string good = "1~AA~43215~00081~000025.15~000270.0-~";
  const std::string goodTable = "E 01 6~0~" + std::to_string(good.size()) + "\n";
  struct Row {
    const char *name;
    std::string file;
    int expected;  // result of looking up E1 6AA
  } rows[] = {
      {"sound file", gridFile(goodTable, 1, good), 0},
      {"table longer than the file", gridFile(5000, 1, goodTable, good), -5},
      {"table length of 4 GB", gridFile(0xFFFFFFFFu, 1, goodTable, good), -5},
      {"fewer lines than sectors, the sector not among them", gridFile("E 01 7~0~37\n", 2, good), -5},
      {"table line over 30 characters", gridFile("E 01 6~0~" + std::string(20, '0') + "37\n", 1, good), -5},
      {"table line without length", gridFile("E 01 6~0\n", 1, good), -5},
      {"table offset not a number", gridFile("E 01 6~x~37\n", 1, good), -5},
      {"table offset beyond 32 bits", gridFile("E 01 6~99999999999~37\n", 1, good), -5},
      {"table holding a zero byte", gridFile(std::string("E 01 6~0\0~37\n", 13), 1, good), -5},
      {"block offset past the end", gridFile("E 01 6~900~37\n", 1, good), -5},
      {"block length past the end", gridFile("E 01 6~0~900\n", 1, good), -5},
      {"block without '~'", gridFile("E 01 6~0~5\n", 1, "12345"), -5},
      {"count not a number", gridFile("E 01 6~0~6\n", 1, "1x~AA~"), -5},
      {"count above 65535", gridFile("E 01 6~0~8\n", 1, "70000~AA"), -5},
      {"more postcodes than tokens", gridFile(goodTable, 1, "9" + good.substr(1)), -5},
      {"block cut before its last column",
       gridFile("E 01 6~0~" + std::to_string(good.size() - 11) + "\n", 1, good), -5},
      {"token longer than the line",
       gridFile("E 01 6~0~" + std::to_string(40 + good.size()) + "\n", 1,
                "1~AA~" + std::string(40, '4') + good.substr(5)),
       -5},
      {"block holding a zero byte", gridFile(goodTable, 1, std::string("1~AA~432\0" "5~00081~000025.15~000270.0-~", 37)), -5},
      {"quoted table field without its end", gridFile("\"E 01 6~0~37\n", 1, good), -5},
  };
  // Each row has its own directory and grid, so a failure in one row cannot affect the next.
  for (const Row &r : rows) {
    TempDir dir;
    dir.write("grids1m.kvo", r.file);
    GridRecord *grid = tvx::openGridRecord(dir.file("grids1m.kvo").c_str());
    ASSERT_NE(grid, nullptr) << r.name;
    // The second attempt must fail exactly as the first, so a failed lookup leaves no half-loaded
    // table or block behind.
    for (int attempt = 0; attempt < 2; attempt++) {
      std::string rec = recordFor("E1 6AA");
      EXPECT_EQ(lookupGrid1m(&rec[0], grid), r.expected) << r.name << ", attempt " << attempt;
      // On failure, the postcode part of the record is left as given.
      if (r.expected != 0) {
        EXPECT_EQ(rec.substr(0, 8), "E1 6AA  ") << r.name;
      }
    }
    closeGrid1mFile(grid);
  }
}

// Both blocks hold E1 6AA with different eastings (51234 and 99999), so the easting shows which
// table line was used.
TEST(Grid1m, TableSearchFindsTheFirstLineNamedBySector) {
  // Two blocks of sector "E 01 6": the first at offset 0, the second after it.
  const std::string first = "1~AA~43215~00081~000025.15~000270.0-~";
  const std::string second = "1~AA~99999~00081~000025.15~000270.0-~";
  const std::string len = std::to_string(first.size());
  // "other" names the second block under sector E 01 7, not E 01 6.
  const std::string other = "E 01 7~" + std::to_string(first.size()) + "~" + len + "\n";
  // atFirst points E 01 6 at the first block, and atSecond points it at the second.
  const std::string atFirst = "E 01 6~0~" + len + "\n", atSecond = "E 01 6~" + len + "~" + len + "\n";
  struct Row {
    const char *name;
    std::string table;
    uint32_t sectors;
    const char *postcode;
    int expected;
    const char *easting;  // characters 8..17 of the record when found
  } rows[] = {
      {"first of two lines of the sector", atFirst + atSecond, 2, "E1 6AA", 0, "51234     "},
      {"the second when the first is another sector", other + atSecond, 2, "E1 6AA", 0, "99999     "},
      {"blanks around the name", " E 01 6 ~" + len + "~" + len + "\n" + atFirst, 2, "E1 6AA", 0, "99999     "},
      {"a longer name is another sector", "E 01 6X~0~" + len + "\n" + atSecond, 2, "E1 6AA", 0, "99999     "},
      {"malformed line of another sector", "E 01 7~x~1\n" + atSecond, 2, "E1 6AA", 0, "99999     "},
      {"malformed line of the sector asked for", "E 01 6~x~1\n" + atSecond, 2, "E1 6AA", -5, nullptr},
      {"sector only past the S lines", other + atFirst, 1, "E1 6AA", -2, nullptr},
      {"quoted line: the table is split whole", "\"E 01 7\"~0~" + len + "\n" + atSecond, 2, "E1 6AA", 0,
       "99999     "},
      {"quoted name found", "\"E 01 6\"~" + len + "~" + len + "\n" + atFirst, 2, "E1 6AA", 0, "99999     "},
      {"carriage returns: the table is split whole", "E 01 7~0~" + len + "\r\n" + atSecond, 2, "E1 6AA", 0,
       "99999     "},
      {"quoted table with a malformed line", "\"E 01 7\"~x~1\n" + atSecond, 2, "E1 6AA", -5, nullptr},
  };
  // Every row uses the same two blocks and differs only in its table and sector count.
  for (const Row &r : rows) {
    TempDir dir;
    dir.write("grids1m.kvo", gridFile(r.table, r.sectors, first + second));
    GridRecord *grid = tvx::openGridRecord(dir.file("grids1m.kvo").c_str());
    ASSERT_NE(grid, nullptr) << r.name;
    std::string rec = recordFor(r.postcode);
    EXPECT_EQ(lookupGrid1m(&rec[0], grid), r.expected) << r.name;
    if (r.easting) {
      EXPECT_EQ(rec.substr(8, 10), r.easting) << r.name;
    }
    closeGrid1mFile(grid);
  }
}

TEST(Grid1m, FailedBlockReadLeavesNoSectorLoaded) {
  // Sector E 01 6 is sound; sector E 01 7's block lies past the end of the
  // file.  After the failed read, asking for E 01 7 again must fail again
  // (not find a "loaded" sector over freed columns), and E 01 6 still works.
  const std::string good = "1~AA~43215~00081~000025.15~000270.0-~";
  const std::string table = "E 01 6~0~" + std::to_string(good.size()) + "\nE 01 7~5000~" +
                            std::to_string(good.size()) + "\n";
  TempDir dir;
  dir.write("grids1m.kvo", gridFile(table, 2, good));
  GridRecord *grid = tvx::openGridRecord(dir.file("grids1m.kvo").c_str());
  ASSERT_NE(grid, nullptr);
  struct Step {
    const char *postcode;
    int result;
  } steps[] = {{"E1 6AA", 0}, {"E1 7AA", -5}, {"E1 7AA", -5}, {"E1 6AA", 0}, {"E1 7AA", -5}, {"E1 7AA", -5}};
  for (const Step &s : steps) {
    std::string rec = recordFor(s.postcode);
    EXPECT_EQ(lookupGrid1m(&rec[0], grid), s.result) << s.postcode;
  }
  // The failed read leaves no sector name loaded and no postcode count, so the next request
  // decodes again.
  EXPECT_EQ(grid->loadedSector[0], '\0');
  EXPECT_EQ(grid->postcodeCount, 0);
  closeGrid1mFile(grid);
}

TEST(Grid1m, SectorTableReadOnFirstLookupAndBlockDecodedOnce) {
  TempDir dir;
  ASSERT_TRUE(tvxw::writeGrid1mFile(dir.file("grids1m.kvo"), kPoints));
  GridRecord *grid = tvx::openGridRecord(dir.file("grids1m.kvo").c_str());
  ASSERT_NE(grid, nullptr);
  // Opening reads the header only.
  EXPECT_EQ(grid->tableLoaded, 0);
  EXPECT_EQ(grid->sectors, nullptr);
  std::string rec = recordFor("E1 6AA");
  ASSERT_EQ(lookupGrid1m(&rec[0], grid), 0);
  EXPECT_EQ(grid->tableLoaded, 1);

  // The loaded sector's name is the key form for E1 6AA: "E 01 6".
  EXPECT_STREQ(grid->loadedSector, "E 01 6");

  // A second postcode of the same sector is answered from the decoded
  // block, not by decoding it again: a value changed in memory shows.
  ASSERT_EQ(grid->postcodeCount, 4);  // AA, AB, AD, AN
  // Values are stored 8 bytes apart (7 characters plus NUL). Index 2 is AD in the order AA, AB,
  // AD, AN, so this overwrites AD's easting.
  std::memcpy(grid->columns[GRID_EASTING] + 2 * 8, "  99999", 7);
  rec = recordFor("E1 6AD");
  EXPECT_EQ(lookupGrid1m(&rec[0], grid), 0);
  EXPECT_EQ(rec, "E1 6AD  99999     181234    51.519999 -0.072000 ");
  // Another sector replaces it; coming back decodes the block afresh.
  rec = recordFor("SW1A 1AA");
  EXPECT_EQ(lookupGrid1m(&rec[0], grid), 0);
  // SW1A 1AA's sector replaces E 01 6, so the edited easting is discarded and the next E1 6AD
  // lookup shows 51201 again.
  EXPECT_STREQ(grid->loadedSector, "SW01A1");
  rec = recordFor("E1 6AD");
  EXPECT_EQ(lookupGrid1m(&rec[0], grid), 0);
  EXPECT_EQ(rec, "E1 6AD  51201     181234    51.519999 -0.072000 ");
  closeGrid1mFile(grid);
}

// There are 12 areas, 99 districts and 10 sectors, which would give 11,880 points; the size check
// in the innermost loop stops at 11,000. YO11 9AB is point 11 × 990 + 10 × 10 + 9 = 10,999, the
// last one written. The easting is 400000 plus the district and the northing 300000 plus the
// sector.
TEST(Grid1m, NationalSizeTable) {
  // 11,000 sectors, the scale of a national file, with one postcode each.
  std::vector<tvxw::GridPoint> points;
  const char *areas[] = {"AB", "BT", "CF", "DN", "EH", "GL", "HP", "KT", "LS", "NE", "SW", "YO"};
  for (const char *area : areas)
    for (int district = 1; district <= 99; district++)
      for (int sector = 0; sector <= 9 && points.size() < 11000; sector++)
        points.push_back({std::string(area) + std::to_string(district) + " " + std::to_string(sector) + "AB",
                          std::to_string(400000 + district), std::to_string(300000 + sector),
                          "51.000000", "-1.000000"});
  TempDir dir;
  std::string error;
  ASSERT_TRUE(tvxw::writeGrid1mFile(dir.file("grids1m.kvo"), points, tvxw::GridLayout(), &error)) << error;
  GridRecord *grid = tvx::openGridRecord(dir.file("grids1m.kvo").c_str());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->header.sectorCount, 11000);
  struct Row {
    const char *postcode, *record;
  } rows[] = {
      {"AB1 0AB", "AB1 0AB 400001    300000    51.000000 -1.000000 "},
      {"YO11 9AB", "YO11 9AB400011    300009    51.000000 -1.000000 "},
      {"LS57 3AB", "LS57 3AB400057    300003    51.000000 -1.000000 "},
  };
  for (const Row &r : rows) {
    std::string rec = recordFor(r.postcode);
    EXPECT_EQ(lookupGrid1m(&rec[0], grid), 0) << r.postcode;
    EXPECT_EQ(rec, r.record) << r.postcode;
  }
  closeGrid1mFile(grid);
}

class Grid1mContext : public ::testing::Test {
 protected:
  // The grid held by the current context is closed and its pointer cleared before the engine is
  // reset, so the next test starts without it.
  void TearDown() override {
    if (tMem && tMem->current) {
      closeGrid1mFile(tMem->current->grid);
      tMem->current->grid = nullptr;
    }
    resetEngine("");
  }
};

TEST_F(Grid1mContext, LookupThroughTheEntryStep) {
  TempDir dir;
  std::string folder = MiniDataset().writeTo(dir);
  ASSERT_TRUE(tvxw::writeGrid1mFile(dir.file("grids1m.kvo"), kPoints));
  // The grid file sits in the dataset folder, so openGrid1mFile finds it after Startup.
  // doLookupGrid1m then works through tMem->current.
  resetEngine(folder);
  ASSERT_EQ(Startup(), 0);
  LookupContext *ctx = tMem->current;
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(openGrid1mFile(ctx), 1);
  for (const LookupRow &r : kLookups) {
    std::string rec = recordFor(r.postcode);
    EXPECT_EQ(doLookupGrid1m(&rec[0]), r.result) << r.postcode;
    EXPECT_EQ(rec, r.record) << r.postcode;
  }
}

// Lookups must give -4 in three cases: when the grid file is absent, when it exists only as a link
// that cannot be opened, and when the engine has no usable dataset at all.
TEST_F(Grid1mContext, DatasetWithoutUsableGridFile) {
  {
    TempDir dir;
    resetEngine(MiniDataset().writeTo(dir));
    ASSERT_EQ(Startup(), 0);
    EXPECT_EQ(openGrid1mFile(tMem->current), 0) << "no grid file";
    std::string rec = recordFor("SW1A 1AA");
    EXPECT_EQ(doLookupGrid1m(&rec[0]), -4);
    EXPECT_EQ(rec, "SW1A 1AA                                        ");
    rec = recordFor("XYZ");
    EXPECT_EQ(doLookupGrid1m(&rec[0]), -4);
  }
  {
    TempDir dir;
    std::string folder = MiniDataset().writeTo(dir);
    // A dangling link means the name exists but opening it fails.
    ASSERT_EQ(symlink("/nonexistent/grid", dir.file("grids1m.kvo").c_str()), 0);
    resetEngine(folder);
    ASSERT_EQ(Startup(), 0);
    EXPECT_EQ(openGrid1mFile(tMem->current), 0) << "grid file that cannot be opened";
    std::string rec = recordFor("SW1A 1AA");
    EXPECT_EQ(doLookupGrid1m(&rec[0]), -4);
  }
  // The entry step's own failure comes first.
  resetEngine("/nonexistent/folder/");
  std::string rec = recordFor("SW1A 1AA");
  EXPECT_EQ(doLookupGrid1m(&rec[0]), -4);
}

}  // namespace
