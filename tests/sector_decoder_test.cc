// The sector decoder: every row of blocks A and B and the extra info, the
// optional rows, grid and latitude/longitude text, blocks D, E and F, the
// one-sector cache, and corrupt sector data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "byte_writer.h"
#include "engine_state.h"
#include "file_slots.h"
#include "index_file_writer.h"
#include "lookup_context.h"
#include "sector_dataset_writer.h"
#include "sector_decoder.h"
#include "soa_file_writer.h"
#include "tarvix.h"
#include "temp_dir.h"
#include "text_stream.h"
#include "value_lists.h"

namespace {

using tvxw::BlockEMode;
using tvxw::ExtraInfoPlace;
using tvxw::SectorDesc;
using tvxw::SectorRecordDesc;
using tvxw::SixthDigitsRow;

const int kFull = 1415;
const int kBasic = 283;

std::string padded(const std::string &s, size_t width) { return s + std::string(width - s.size(), ' '); }

class SectorDecoderTest : public ::testing::Test {
 protected:
  TempDir dir;
  tvxw::WrittenDataset written;
  LookupContext *ctx = nullptr;
  long expectedStartup = 0;  // -4: the set-up refuses the files

  void TearDown() override { resetEngine(""); }

  void start(const tvxw::SectorDatasetDesc &desc) {
    std::string error;
    ASSERT_TRUE(tvxw::writeSectorDataset(dir.path(), desc, &written, &error)) << error;
    open();
  }
  void open() {
    resetEngine(dir.path());
    ASSERT_EQ(Startup(), expectedStartup);
    if (expectedStartup != 0) return;
    ctx = tMem->current;
    ASSERT_NE(ctx, nullptr);
  }
  // Makes sector n current, as the sector index lookup does, and decodes
  // it for a request of the given record length.
  int load(int n, int length = kFull) { return loadAs(n, n, length); }
  // The same with the sector number `number` and the index record of `n`.
  int loadAs(int number, int n, int length = kFull) {
    const SectorIndexEntry &e = ctx->index->sectorIndex[n];
    ctx->currentSectorNumber = static_cast<int16_t>(number);
    std::memcpy(ctx->sectorKey, e.key, 6);
    ctx->sectorOffset = e.offset;
    ctx->lastLocationLength = static_cast<uint16_t>(length);
    return getSector(&e, ctx);
  }
  SectorData &sector() { return *ctx->sector; }
  std::string item(PcList id, long i) {
    PcContext *list = &sector().valueLists[id];
    std::vector<char> out(list->width + 1, '\0');
    getPcContextItem(out.data(), i, list, ctx);
    return std::string(out.data(), list->width);
  }
  std::vector<std::string> aliases() {
    std::vector<std::string> out;
    for (int i = 0; i < sector().aliasLocalityCount; i++) out.push_back(sector().aliasLocalities[i]);
    return out;
  }
  long mainPosition() { return fileTell(SLOT_MAIN, 0, ctx); }
};

SectorRecordDesc record(int unit, int locality, int street) {
  SectorRecordDesc r;
  r.unit = unit;
  r.locality = locality;
  r.street = street;
  return r;
}

// A sector with every row, list and block.
SectorDesc richSector() {
  SectorDesc s;
  s.key = "AB1  2";
  s.name = "AB1 2";
  s.a2 = 77;
  SectorRecordDesc r0 = record(10, 1, 0), r1 = record(10, 0, 1), r2 = record(37, 1, 1);
  r0.ward = 1, r0.nhs = 0, r0.constituency = 0, r0.tvRegion = 1, r0.census = 2;
  r0.occupancy = 3, r0.addressType = 1, r0.pct = 0, r0.eer = 1, r0.urbanRural = 0, r0.lea = 0;
  r0.laua = 1, r0.sixthDigits = 47, r0.wardCode9 = 0, r0.authorityCode9 = 0, r0.subCountry = 0;
  r0.deliveryPoints = 5;
  r0.easting = "45123", r0.northing = "21987", r0.latitude = "5163012", r0.longitude = "0074321";
  r0.addressText = "AAA";
  r0.extraAddressText = "XX";
  r1.ward = 0, r1.tvRegion = 0, r1.census = 1, r1.occupancy = 2, r1.addressType = 4, r1.eer = 0;
  r1.laua = 0, r1.sixthDigits = 3, r1.deliveryPoints = 0;
  r1.easting = "45178", r1.northing = "21987", r1.latitude = "5163099", r1.longitude = "0074321";
  r1.addressText = "BBBBB";
  r1.extraAddressText = "";
  r2.ward = 1, r2.census = 0, r2.occupancy = 1, r2.laua = 1, r2.sixthDigits = 99, r2.deliveryPoints = 255;
  r2.pct = 0, r2.eer = 1, r2.wardCode9 = 0, r2.authorityCode9 = 0;
  r2.easting = "46000", r2.northing = "22001", r2.latitude = "5170000", r2.longitude = "0080000";
  r2.addressText = "CC";
  r2.extraAddressText = "YYYY";
  s.records = {r0, r1, r2};

  tvxw::SectorListsDesc &l = s.lists;
  l.deploc = {"HIGH WYCOMBE", "DOWNLEY"};
  l.dbldeploc = {"", "LOWER DOWNLEY"};
  l.town = {"HIGH WYCOMBE", "HIGH WYCOMBE"};
  l.county = {"PBUCKINGHAMSHIRE", "PBUCKINGHAMSHIRE"};
  l.countyabbr = {"BUCKS", "BUCKS"};
  l.stdcode = {"01494", "01494"};
  l.mailsort = {"12345"};
  l.ward = {"E05001ABBEY", "E05002BOWERDEAN"};
  l.street = {"HIGH STREET", "HIGH ROAD"};
  l.depstreet = {"MARKET PLACE", ""};
  l.nhs = {"Q01NHS ONE"};
  l.nhsRegion = {"R01REGION"};
  l.constituency = {"WYCOMBE"};
  l.tvRegion = {"CENTRAL", "SOUTH"};
  l.tradAdmin = true;
  l.tradCounty = {"BUCKINGHAMSHIRE", ""};
  l.adminCounty = {"BUCKS CC", "BUCKS CC"};

  tvxw::ExtraInfoDesc &x = s.extra;
  x.place = ExtraInfoPlace::Inline;
  x.aliasLocalities = "BOOKER,CRESSEX,,SANDS";
  x.census = true;
  x.censusCode = {"1A", "2B", "3C"};
  x.pct = true;
  x.pctList = {"5QGCHILTERNS"};
  x.areas = true;
  x.eer = {"E1SOUTH EAST", "E2LONDON"};
  x.urbanRural = {"A1URBAN"};
  x.lea = {"825BUCKS"};
  x.laua = true;
  x.lauaList = {"11UFWYCOMBE", "11UCCHILTERN"};
  x.code9 = true;
  x.wardCode9 = {"E05001234"};
  x.pctCode9 = {"E16000001"};
  x.constituencyCode9 = {"E14001234"};
  x.eerCode9 = {"E15000008"};
  x.authorityCode9 = {"E07000007"};
  x.subCountry = true;
  x.subCountryList = {"ENGLAND"};

  tvxw::BlockARows &rows = s.rows;
  rows.occupancy = rows.pct = rows.areas = rows.latLong = rows.laua = rows.altGrid = true;
  rows.sixth = SixthDigitsRow::Present;
  rows.code9 = rows.subCountry = rows.extraOffsets = rows.endMarker = true;
  s.blockE = BlockEMode::Text;
  s.soaLower = {"E01017800", "E01017800", "E01017801"};
  s.soaMiddle = {"E02003456"};
  return s;
}

// A small sector with two records and no optional rows.
SectorDesc plainSector(const std::string &key, const std::string &name) {
  SectorDesc s;
  s.key = key;
  s.name = name;
  s.records = {record(1, 0, 0), record(5, 0, 0)};
  s.records[0].addressText = "A";
  s.records[1].addressText = "B";
  s.lists.deploc = {"DOWNLEY"};
  s.lists.street = {"HIGH STREET"};
  s.lists.ward = {"E05001ABBEY"};
  s.lists.nhs = {"Q01NHS"};
  s.lists.constituency = {"WYCOMBE"};
  s.lists.tvRegion = {"CENTRAL"};
  return s;
}

TEST_F(SectorDecoderTest, DecodesEveryRowOfARichSector) {
  tvxw::SectorDatasetDesc desc;
  desc.sectors = {richSector()};
  desc.censusText = "1A~Comfortable~\n2B~Young~\n3C~Old~\n";
  desc.soa = true;
  ASSERT_NO_FATAL_FAILURE(start(desc));
  ASSERT_EQ(load(0), 1);
  SectorData &s = sector();
  EXPECT_STREQ(s.sectorName, "AB1 2");
  EXPECT_EQ(s.loadedOffset, 0);
  EXPECT_EQ(s.sectorNumber, 0);
  ASSERT_EQ(s.recordCount, 3);

  struct Column {
    const char *name;
    std::vector<int> got, expected;
  };
  auto col = [&](int c) {
    return std::vector<int>{sectorColumn(&s, c, 0), sectorColumn(&s, c, 1), sectorColumn(&s, c, 2),
                            sectorColumn(&s, c, 3)};
  };
  Column columns[] = {
      {"unitNumbers", col(COL_UNIT_NUMBERS), {10, 10, 37, 0}},
      {"streetIndex", col(COL_STREET), {0, 1, 1, 0}},
      {"localityIndex", col(COL_LOCALITY), {1, 0, 1, 0}},
      {"wardIndex", col(COL_WARD), {1, 0, 1, 0}},
      {"nhsIndex", col(COL_NHS), {0, 0, 0, 0}},
      {"constituencyIndex", col(COL_CONSTITUENCY), {0, 0, 0, 0}},
      {"tvRegionIndex", col(COL_TV_REGION), {1, 0, 0, 0}},
      {"censusIndex", col(COL_CENSUS), {2, 1, 0, 0}},
      {"occupancyType", col(COL_OCCUPANCY_TYPE), {3, 2, 1, 0}},
      {"addressType", col(COL_ADDRESS_TYPE), {1, 4, 0, 0}},
      {"eerIndex", col(COL_EER), {1, 0, 1, 0}},
      {"lauaIndex", col(COL_LAUA), {1, 0, 1, 0}},
      {"sixthDigits", col(COL_SIXTH_DIGITS), {47, 3, 99, 0}},
      {"deliveryPoints", col(COL_DELIVERY_POINTS), {5, 0, 255, 0}},
  };
  for (const Column &c : columns) EXPECT_EQ(c.got, c.expected) << c.name;
  auto offsets = [&](int extra) {
    std::vector<uint64_t> got;
    for (int i = 3; i >= 0; i--) got.insert(got.begin(), sectorAddressOffset(&s, extra, i));
    return got;
  };
  EXPECT_EQ(offsets(0),
            (std::vector<uint64_t>{0, 3, 8, 10}));
  EXPECT_EQ(offsets(1),
            (std::vector<uint64_t>{0, 2, 2, 6}));
  EXPECT_EQ(ctx->lauaFromData, 1);
  EXPECT_EQ(ctx->hasSixthDigits, 1);
  EXPECT_EQ(ctx->sixthDigitsInUse, 1);
  EXPECT_EQ(s.hasExtraAddressText, 1);
  EXPECT_STREQ(sectorBlockText(&s, 'C'), "AAABBBBBCC~~");
  EXPECT_STREQ(sectorBlockText(&s, 'E'), "XXYYYY~~");

  struct Item {
    PcList id;
    long i;
    std::string expected;
  } items[] = {
      {PC_DEPLOC, 1, padded("Downley", 35)},
      {PC_DBLDEPLOC, 0, padded("", 35)},
      {PC_DBLDEPLOC, 1, padded("Lower Downley", 35)},
      {PC_TOWN, 1, padded("High Wycombe", 30)},
      {PC_COUNTY, 0, padded("PBuckinghamshire", 31)},
      {PC_COUNTYABBR, 1, padded("Bucks", 20)},
      {PC_STDCODE, 1, padded("01494", 8)},
      {PC_MAILSORT, 0, padded("12345", 5)},
      {PC_WARD, 1, padded("E05002Bowerdean", 56)},
      {PC_STREET, 1, padded("High Road", 60)},
      {PC_DEPSTREET, 0, padded("Market Place", 60)},
      {PC_DEPSTREET, 1, padded("", 60)},
      {PC_NHS, 0, padded("Q01Nhs One", 53)},
      {PC_NHSREGION, 0, padded("R01Region", 43)},
      {PC_CONSTITUENCY, 0, padded("Wycombe", 50)},
      {PC_TVREGION, 1, padded("South", 30)},
      {PC_TRADCOUNTY, 0, padded("Buckinghamshire", 30)},
      {PC_TRADCOUNTY, 1, padded("", 30)},
      {PC_ADMINCOUNTY, 1, padded("Bucks Cc", 30)},
      {PC_CENSUSCODE, 2, padded("3C", 4)},
      {PC_PCT, 0, padded("5QGChilterns", 53)},
      {PC_EER, 1, padded("E2London", 42)},
      {PC_URBANRURAL, 0, padded("A1Urban", 62)},
      {PC_LEA, 0, padded("825Bucks", 53)},
      {PC_LAUA, 1, padded("11UCChiltern", 54)},
      {PC_WARDCODE9, 0, padded("E05001234", 9)},
      {PC_AUTHORITYCODE9, 0, padded("E07000007", 9)},
      {PC_SUBCOUNTRY, 0, padded("ENGLAND", 88)},
      {PC_SOALOWER, 2, padded("E01017801", 9)},
      {PC_SOAMIDDLE, 1, padded("", 9)},
  };
  for (const Item &it : items) EXPECT_EQ(item(it.id, it.i), it.expected) << it.id << "[" << it.i << "]";
  EXPECT_EQ(aliases(), (std::vector<std::string>{"Booker", "Cressex", "", "Sands"}));

  struct Grid {
    const char *easting, *northing, *latitude, *longitude;
  } grid[] = {{"45123", "21987", "5163012", "0074321"},
              {"45178", "21987", "5163099", "0074321"},
              {"46000", "22001", "5170000", "0080000"}};
  ASSERT_EQ(s.gridTable.count, 3);
  for (int i = 0; i < 3; i++) {
    EXPECT_STREQ(sectorGridEntry(&s, i)->easting, grid[i].easting) << i;
    EXPECT_STREQ(sectorGridEntry(&s, i)->northing, grid[i].northing) << i;
    EXPECT_STREQ(sectorGridEntry(&s, i)->latitude, grid[i].latitude) << i;
    EXPECT_STREQ(sectorGridEntry(&s, i)->longitude, grid[i].longitude) << i;
  }
  // After the decode the stream stands behind the unit numbers.
  EXPECT_EQ(ctx->extraInfoRead, 1);
  EXPECT_EQ(ctx->decodedColumnsOffset, 0);
  EXPECT_EQ(ctx->listsEnd[0], 'Z');
}

TEST_F(SectorDecoderTest, OptionalRowsOfBlockA) {
  struct Row {
    const char *name;
    tvxw::BlockARows rows;
    bool occupancy, pct, areas, latLong, laua;
    int sixth;   // -1 no row, 0 blank, 1 numbers
    bool code9, subCountry, extraOffsets;
  };
  auto rows = [](std::initializer_list<int> on, SixthDigitsRow sixth = SixthDigitsRow::Absent) {
    tvxw::BlockARows r;
    bool *flags[] = {&r.occupancy, &r.pct, &r.areas, &r.latLong, &r.laua, &r.altGrid,
                     &r.code9, &r.subCountry, &r.extraOffsets, &r.endMarker};
    for (int i : on) *flags[i] = true;
    r.sixth = sixth;
    return r;
  };
  enum { OCC, PCT, AREAS, LATLONG, LAUA, ALT, CODE9, SUB, EXTRA, END };
  const Row cases[] = {
      {"none", rows({}), 0, 0, 0, 0, 0, -1, 0, 0, 0},
      {"A14", rows({OCC}), 1, 0, 0, 0, 0, -1, 0, 0, 0},
      {"A14-A15", rows({OCC, PCT}), 1, 1, 0, 0, 0, -1, 0, 0, 0},
      {"A14-A16", rows({OCC, PCT, AREAS}), 1, 1, 1, 0, 0, -1, 0, 0, 0},
      {"A14-A17", rows({OCC, PCT, AREAS, LATLONG}), 1, 1, 1, 1, 0, -1, 0, 0, 0},
      {"A17 A19", rows({OCC, PCT, AREAS, LATLONG, LAUA}), 1, 1, 1, 1, 1, -1, 0, 0, 0},
      {"A19 without A17", rows({OCC, PCT, AREAS, LAUA}), 1, 1, 1, 0, 1, -1, 0, 0, 0},
      {"A19 alone", rows({LAUA}), 0, 0, 0, 0, 1, -1, 0, 0, 0},
      {"A21 blank", rows({LAUA, ALT, CODE9, SUB}, SixthDigitsRow::Blank), 0, 0, 0, 0, 1, 0, 0, 0, 0},
      {"A21 numbers", rows({LAUA, ALT}, SixthDigitsRow::Present), 0, 0, 0, 0, 1, 1, 0, 0, 0},
      {"A22", rows({LAUA, ALT, CODE9}, SixthDigitsRow::Present), 0, 0, 0, 0, 1, 1, 1, 0, 0},
      {"A23", rows({LAUA, ALT, CODE9, SUB}, SixthDigitsRow::Present), 0, 0, 0, 0, 1, 1, 1, 1, 0},
      {"whole chain", rows({OCC, PCT, AREAS, LATLONG, LAUA, ALT, CODE9, SUB, EXTRA, END},
                           SixthDigitsRow::Present),
       1, 1, 1, 1, 1, 1, 1, 1, 1},
      {"chain without A24",
       rows({OCC, PCT, AREAS, LATLONG, LAUA, ALT, CODE9, SUB, END}, SixthDigitsRow::Present), 1, 1, 1,
       1, 1, 1, 1, 1, 0},
      // A row whose condition fails ends the chain.
      {"no A19", rows({OCC, PCT, AREAS, LATLONG, ALT, CODE9, SUB, EXTRA}, SixthDigitsRow::Present), 1,
       1, 1, 1, 0, -1, 0, 0, 0},
      {"no A20", rows({LAUA, CODE9, SUB, EXTRA}, SixthDigitsRow::Present), 0, 0, 0, 0, 1, -1, 0, 0, 0},
  };
  tvxw::SectorDatasetDesc desc;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    SectorDesc s = richSector();
    char key[8];
    std::snprintf(key, sizeof key, "AB%02zu 1", i);
    s.key = key;
    s.name = "AB1 " + std::to_string(i);
    s.rows = cases[i].rows;
    s.extra.place = ExtraInfoPlace::None;   // lauaFromData then comes from row A19 alone
    s.records[0].wardCode9 = 1;
    s.records[2].authorityCode9 = 2;
    s.records[0].subCountry = 3;
    desc.sectors.push_back(s);
  }
  ASSERT_NO_FATAL_FAILURE(start(desc));
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Row &c = cases[i];
    ASSERT_EQ(load(static_cast<int>(i)), 1) << c.name;
    SectorData &s = sector();
    EXPECT_EQ(sectorColumn(&s, COL_OCCUPANCY_TYPE, 0), c.occupancy ? 3 : 0) << c.name;
    EXPECT_EQ(sectorColumn(&s, COL_ADDRESS_TYPE, 1), c.occupancy ? 4 : 0) << c.name;
    EXPECT_EQ(sectorColumn(&s, COL_PCT, 0), 0) << c.name;
    EXPECT_EQ(sectorColumn(&s, COL_EER, 0), c.areas ? 1 : 0) << c.name;
    EXPECT_STREQ(sectorGridEntry(&s, 0)->latitude, c.latLong ? "5163012" : "") << c.name;
    EXPECT_EQ(s.latLongText >= 0, c.latLong) << c.name;
    EXPECT_EQ(ctx->lauaFromData, c.laua ? 1 : 0) << c.name;
    EXPECT_EQ(sectorColumn(&s, COL_LAUA, 0), c.laua ? 1 : 0) << c.name;
    EXPECT_EQ(ctx->hasSixthDigits, c.sixth >= 0 ? 1 : 0) << c.name;
    EXPECT_EQ(ctx->sixthDigitsInUse, c.sixth >= 0 ? 1 : 0) << c.name;
    EXPECT_EQ(sectorColumn(&s, COL_SIXTH_DIGITS, 0), c.sixth == 1 ? 47 : 0) << c.name;
    EXPECT_EQ(sectorColumn(&s, COL_SIXTH_DIGITS, 2), c.sixth == 1 ? 99 : 0) << c.name;
    EXPECT_EQ(sectorColumn(&s, COL_WARD_CODE9, 0), c.code9 ? 1 : 0) << c.name;
    EXPECT_EQ(sectorColumn(&s, COL_AUTHORITY_CODE9, 2), c.code9 ? 2 : 0) << c.name;
    EXPECT_EQ(sectorColumn(&s, COL_SUB_COUNTRY, 0), c.subCountry ? 3 : 0) << c.name;
    EXPECT_EQ(sectorAddressOffset(&s, 1, 3), c.extraOffsets ? 6u : 0u) << c.name;
    // The grid and the lists read the same whatever the rows.
    EXPECT_STREQ(sectorGridEntry(&s, 1)->easting, "45178") << c.name;
    EXPECT_EQ(item(PC_TVREGION, 1), padded("South", 30)) << c.name;
  }
}

TEST_F(SectorDecoderTest, CodeNineAndSubCountryColumns) {
  SectorDesc s = richSector();
  s.records[1].wardCode9 = 1, s.records[1].pctCode9 = 2, s.records[1].constituencyCode9 = 3;
  s.records[1].eerCode9 = 4, s.records[1].authorityCode9 = 5, s.records[1].subCountry = 6;
  tvxw::SectorDatasetDesc desc;
  desc.sectors = {s};
  ASSERT_NO_FATAL_FAILURE(start(desc));
  ASSERT_EQ(load(0), 1);
  SectorData &d = sector();
  std::vector<int> got;
  for (int c : {COL_WARD_CODE9, COL_PCT_CODE9, COL_CONSTITUENCY_CODE9, COL_EER_CODE9,
                COL_AUTHORITY_CODE9, COL_SUB_COUNTRY})
    got.push_back(sectorColumn(&d, c, 1));
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// Six records' grid values: record i holds value k of each table (k = i,
// or 5 - i in a reversed sector) as easting and latitude, value 5 - k as
// northing and longitude.
const char *const kGridEastings[] = {"00045", "12345", "12399", "12399", "12000", "99999"};
const char *const kGridLatitudes[] = {"0000012", "5123456", "5123400", "5123400", "6000000", "6000001"};

SectorDesc gridSector(int number, bool reversed) {
  SectorDesc s = plainSector("AB" + std::to_string(number) + "  1", "AB1 1");
  s.records.clear();
  for (int i = 0; i < 6; i++) {
    const int k = reversed ? 5 - i : i;
    SectorRecordDesc r = record(i + 1, 0, 0);
    r.easting = kGridEastings[k];
    r.northing = kGridEastings[5 - k];
    r.latitude = kGridLatitudes[k];
    r.longitude = kGridLatitudes[5 - k];
    s.records.push_back(r);
  }
  s.rows.occupancy = s.rows.pct = s.rows.areas = s.rows.latLong = true;
  return s;
}

// The entry holds value k of the tables as gridSector lays them out.
void expectGridValues(const GridEntry *g, int k, const std::string &label) {
  EXPECT_STREQ(g->easting, kGridEastings[k]) << label;
  EXPECT_STREQ(g->northing, kGridEastings[5 - k]) << label;
  EXPECT_STREQ(g->latitude, kGridLatitudes[k]) << label;
  EXPECT_STREQ(g->longitude, kGridLatitudes[5 - k]) << label;
}

// Grid values give only the digits that change; a sector starts again from
// zeros; every spelling of the same table reads the same.
TEST_F(SectorDecoderTest, GridTextKeepsEarlierDigits) {
  tvxw::SectorDatasetDesc desc;
  for (int variant = 0; variant < 3; variant++) {
    SectorDesc s = gridSector(variant, false);
    s.coding.fullGridDigits = variant == 1;
    s.coding.emptyRuns = variant == 2 ? tvxw::EmptyRun::Tilde : tvxw::EmptyRun::Auto;
    s.coding.tildeAfterMarkers = variant != 2;
    desc.sectors.push_back(s);
  }
  ASSERT_NO_FATAL_FAILURE(start(desc));
  // Changed digits only: the second record's value is "54321", the third's "99".
  EXPECT_NE(written.texts[0].a.find("54~"), std::string::npos);
  EXPECT_NE(written.texts[0].a.find("54321~"), std::string::npos);
  for (int variant = 0; variant < 3; variant++) {
    ASSERT_EQ(load(variant), 1) << variant;
    for (int i = 0; i < 6; i++)
      expectGridValues(sectorGridEntry(&sector(), i), i, std::to_string(variant) + "/" + std::to_string(i));
  }
  // The grid texts are handed out where their rows start.
  const char *grid = nullptr, *latLong = nullptr;
  getGridDataToUse(&grid, &latLong, ctx);
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(latLong, nullptr);
  EXPECT_EQ(std::string(grid, 6), "54~999");
  // Another grid choice rebuilds the table, with the same values.
  EXPECT_EQ(sector().gridTable.altGrid, 0);
  ctx->altGrid = 1;
  checkCorrectGridDataLoaded(ctx);
  EXPECT_EQ(sector().gridTable.altGrid, 1);
  EXPECT_STREQ(sectorGridEntry(&sector(), 5)->easting, "99999");
}

// Grid entries are decoded when first read: rows read out of order, after
// another sector was decoded in between, or after the same sector data was
// read anew from another block, give the values of an in-order read; a row
// the sector lacks reads empty.
TEST_F(SectorDecoderTest, GridRowsReadInAnyOrder) {
  tvxw::SectorDatasetDesc desc;
  for (int variant = 0; variant < 2; variant++) desc.sectors.push_back(gridSector(variant, variant == 1));
  ASSERT_NO_FATAL_FAILURE(start(desc));
  struct Step {
    int number, block;   // sector number made current, block decoded
    int rows[5];
  } steps[] = {{0, 0, {4, 1, 5, 0, 4}}, {1, 1, {2, 2, 0, 5, 3}},
               {1, 0, {5, 3, 1, 0, 2}},   // same sector data, other block
               {0, 1, {0, 1, 2, 3, 4}}};
  for (const Step &st : steps) {
    ASSERT_EQ(loadAs(st.number, st.block), 1) << st.number << "/" << st.block;
    for (int i : st.rows) {
      const int k = st.block == 0 ? i : 5 - i;
      expectGridValues(sectorGridEntry(&sector(), i), k,
                       std::to_string(st.number) + "/" + std::to_string(st.block) + " row " + std::to_string(i));
    }
    for (int row : {-1, 6, 399}) {
      const GridEntry *g = sectorGridEntry(&sector(), row);
      EXPECT_STREQ(g->easting, "") << row;
      EXPECT_STREQ(g->longitude, "") << row;
    }
  }
}

// A run of 77 empty grid values is counted by "=z": the writer keeps the
// closing "zz" apart from it and the decoder finds the right pair.
TEST_F(SectorDecoderTest, RunCountBeforeTheGridMarker) {
  SectorDesc s = plainSector("AB1  1", "AB1 1");
  s.records.assign(39, record(1, 0, 0));
  for (SectorRecordDesc &r : s.records) {
    r.easting = "12345";
    r.northing = "00000";
    r.tvRegion = 7;
  }
  s.coding.emptyRuns = tvxw::EmptyRun::Equals;
  tvxw::SectorDatasetDesc desc;
  desc.sectors = {s};
  ASSERT_NO_FATAL_FAILURE(start(desc));
  EXPECT_NE(written.texts[0].a.find("54321=z~zz~"), std::string::npos) << written.texts[0].a;
  ASSERT_EQ(load(0), 1);
  EXPECT_STREQ(sectorGridEntry(&sector(), 38)->easting, "12345");
  EXPECT_EQ(sectorColumn(&sector(), COL_TV_REGION, 38), 7);
}

TEST_F(SectorDecoderTest, AliasLocalities) {
  std::string many;
  for (int i = 1; i <= 300; i++) many += (i > 1 ? "," : "") + std::string("N") + std::to_string(i);
  struct Row {
    std::string text;
    size_t count;
    std::vector<std::string> first;
  } rows[] = {
      {"BOOKER,,CRESSEX", 3, {"Booker", "", "Cressex"}},
      {"", 0, {}},
      {"SANDS,", 2, {"Sands", ""}},
      {",", 2, {"", ""}},
      {"HIGH WYCOMBE", 1, {"High Wycombe"}},
      // The pointer array holds 256 names; the rest is left out.
      {many, 256, {"N1", "N2"}},
      // The text is kept to 2047 characters.
      {std::string(3000, 'A'), 1, {}},
  };
  tvxw::SectorDatasetDesc desc;
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    SectorDesc s = plainSector("AB" + std::to_string(i) + "  1", "AB1 1");
    s.extra.place = ExtraInfoPlace::BlockD;
    s.extra.aliasLocalities = rows[i].text;
    desc.sectors.push_back(s);
  }
  ASSERT_NO_FATAL_FAILURE(start(desc));
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    ASSERT_EQ(load(static_cast<int>(i)), 1) << i;
    std::vector<std::string> got = aliases();
    ASSERT_EQ(got.size(), rows[i].count) << i;
    for (size_t k = 0; k < rows[i].first.size(); k++) EXPECT_EQ(got[k], rows[i].first[k]) << i;
  }
  ASSERT_EQ(load(5), 1);
  EXPECT_STREQ(sector().aliasLocalities[255], "N256");
  ASSERT_EQ(load(6), 1);
  EXPECT_EQ(std::strlen(sector().aliasLocalities[0]), 2047u);
}

// The extra info read from block B ("ZZ") or from block D ("EE"), for full
// and basic requests; a sector without either has none.
TEST_F(SectorDecoderTest, ExtraInfoFromBlockBOrBlockD) {
  const ExtraInfoPlace places[] = {ExtraInfoPlace::Inline, ExtraInfoPlace::BlockD, ExtraInfoPlace::None};
  tvxw::SectorDatasetDesc desc;
  desc.soa = true;
  for (int i = 0; i < 3; i++) {
    SectorDesc s = richSector();
    s.key = "AB" + std::to_string(i) + "  1";
    s.extra.place = places[i];
    desc.sectors.push_back(s);
  }
  ASSERT_NO_FATAL_FAILURE(start(desc));
  for (int length : {kFull, kBasic})
    for (int i = 0; i < 3; i++) {
      ASSERT_EQ(load(i, length), 1) << i;
      // A basic request reads block D whatever the tail says; block D of a
      // sector without extra info is empty.
      const bool has = places[i] != ExtraInfoPlace::None;
      EXPECT_EQ(sector().aliasLocalityCount, has ? 4 : 0) << i << " " << length;
      EXPECT_EQ(item(PC_PCT, 0), padded(has ? "5QGChilterns" : "", 53)) << i << " " << length;
      EXPECT_EQ(item(PC_SUBCOUNTRY, 0), padded(has ? "ENGLAND" : "", 88)) << i << " " << length;
      // Row X5 sets lauaFromData; without extra info row A19's value stays,
      // but a basic request reads its (empty) block D and so has no X5.
      EXPECT_EQ(ctx->lauaFromData, has || length == kFull ? 1 : 0) << i << " " << length;
      // The census-area lists come with the extra info (a basic request
      // always reads block D).
      EXPECT_EQ(item(PC_SOALOWER, 0), padded(has || length == kBasic ? "E01017800" : "", 9))
          << i << " " << length;
      EXPECT_EQ(sector().hasBlockD, 1) << i << " " << length;
      // Block B's lists are the same.
      EXPECT_EQ(item(PC_TRADCOUNTY, 0), padded("Buckinghamshire", 30)) << i;
    }
}

TEST_F(SectorDecoderTest, BlockEPresentEmptyOrAbsent) {
  struct Row {
    BlockEMode mode;
    int flag;
    int hasBlockE, hasExtraText;
  } rows[] = {
      {BlockEMode::Text, 1, 1, 1},
      {BlockEMode::Empty, 1, 1, 0},
      {BlockEMode::Absent, 0, 0, 0},
      // The flag off: a block E in the file is not read.
      {BlockEMode::Text, 0, 0, 0},
  };
  for (const Row &r : rows) {
    tvxw::SectorDatasetDesc desc;
    desc.sectors = {richSector()};
    desc.sectors[0].blockE = r.mode;
    desc.blockEFlag = r.flag;
    ASSERT_NO_FATAL_FAILURE(start(desc));
    ASSERT_EQ(load(0), 1);
    EXPECT_EQ(sector().hasBlockE, r.hasBlockE) << static_cast<int>(r.mode) << r.flag;
    EXPECT_EQ(sector().hasExtraAddressText, r.hasExtraText) << static_cast<int>(r.mode) << r.flag;
    resetEngine("");
  }
}

// --- The cache -----------------------------------------------------------

class SectorCacheTest : public SectorDecoderTest {
 protected:
  void SetUp() override {
    tvxw::SectorDatasetDesc desc;
    SectorDesc a = richSector(), b = plainSector("AB1  3", "AB1 3");
    a.extra.place = ExtraInfoPlace::BlockD;
    b.blockE = BlockEMode::Empty;
    desc.sectors = {a, b};
    desc.blockEFlag = withE ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(start(desc));
  }
  bool withE = false;
};

TEST_F(SectorCacheTest, TwoLookupsInOneSectorReadItOnce) {
  ASSERT_EQ(load(0), 1);
  SectorData *first = ctx->sector;
  // Mark the decoded sector and move the file: a second read would do both.
  std::strcpy(first->sectorName, "MARK");
  ASSERT_EQ(fileSeek(SLOT_MAIN, 5, 0, 0, ctx), 1);
  ASSERT_EQ(load(0), 1);
  ASSERT_EQ(load(0, kBasic), 1);
  EXPECT_EQ(ctx->sector, first);
  EXPECT_STREQ(ctx->sector->sectorName, "MARK");
  EXPECT_EQ(mainPosition(), 5);

  // Another sector replaces it.
  ASSERT_EQ(load(1), 1);
  EXPECT_EQ(ctx->sector->sectorNumber, 1);
  EXPECT_STREQ(ctx->sector->sectorName, "AB1 3");
  EXPECT_NE(mainPosition(), 5);
  ASSERT_EQ(load(0), 1);
  EXPECT_STREQ(ctx->sector->sectorName, "AB1 2");
}

TEST_F(SectorCacheTest, BasicThenFullRequestDoesNotReadTheSectorAgain) {
  ASSERT_EQ(load(0, kBasic), 1);
  EXPECT_EQ(sector().hasBlockD, 1);   // read by the extra-info step
  EXPECT_EQ(sector().aliasLocalityCount, 4);
  std::strcpy(sector().sectorName, "MARK");
  ASSERT_EQ(fileSeek(SLOT_MAIN, 5, 0, 0, ctx), 1);
  ASSERT_EQ(load(0, kFull), 1);
  EXPECT_STREQ(sector().sectorName, "MARK");
  EXPECT_EQ(mainPosition(), 5);
}

// A missing block D of a cached sector is read from its own place, not
// from wherever the file stands.
TEST_F(SectorCacheTest, MissingBlockDIsReadFromItsOwnOffset) {
  ASSERT_EQ(load(0, kBasic), 1);
  const std::string d = sector().blockD.text;
  sector().hasBlockD = 0;                       // as after a failed read
  std::memset(sector().blockD.text, 0, std::strlen(sector().blockD.text));
  ASSERT_EQ(fileSeek(SLOT_MAIN, 0, 0, 0, ctx), 1);
  ASSERT_EQ(load(0, kFull), 1);
  EXPECT_EQ(sector().hasBlockD, 1);
  EXPECT_EQ(std::string(sector().blockD.text), d);
  EXPECT_EQ(d.substr(0, 6), "BOOKER");
}

class SectorCacheWithBlockETest : public SectorCacheTest {
 protected:
  void SetUp() override {
    withE = true;
    SectorCacheTest::SetUp();
  }
};

// A full request on a sector that a basic request decoded still gets its
// extra address text.
TEST_F(SectorCacheWithBlockETest, FullAfterBasicReadsBlockE) {
  ASSERT_EQ(load(0, kBasic), 1);
  EXPECT_EQ(sector().hasBlockE, 0);
  EXPECT_EQ(sector().hasExtraAddressText, 0);
  std::strcpy(sector().sectorName, "MARK");
  ctx->parsedAddressBlock = 3;
  ASSERT_EQ(load(0, kFull), 1);
  EXPECT_STREQ(sector().sectorName, "MARK");
  EXPECT_EQ(sector().hasBlockE, 1);
  EXPECT_EQ(sector().hasExtraAddressText, 1);
  EXPECT_STREQ(sectorBlockText(&sector(), 'E'), "XXYYYY~~");
  EXPECT_EQ(ctx->parsedAddressBlock, -1);
  // Decoded by a full request in the first place, the same.
  ASSERT_EQ(load(1, kFull), 1);
  ASSERT_EQ(load(0, kFull), 1);
  EXPECT_EQ(sector().hasExtraAddressText, 1);
  TextBuffer copy{};
  ASSERT_EQ(ReadAddrBuffExtra(&copy, 2, 4, 0, 0, ctx), 1);
  EXPECT_STREQ(copy.text, "YYYY");
  freeBuffer(&copy);
  // Read again in place by a basic request: no block E, so no extra text
  // of the earlier decode either.
  ASSERT_EQ(loadAs(0, 1, kBasic), 1);
  EXPECT_EQ(sector().hasBlockE, 0);
  EXPECT_EQ(sector().hasExtraAddressText, 0);
}

// The same sector number with another block offset is read again in place:
// nothing of the earlier decode stays bound.
TEST_F(SectorCacheTest, InPlaceReadDropsTheEarlierLists) {
  ASSERT_EQ(load(0), 1);
  SectorData *held = ctx->sector;
  EXPECT_EQ(item(PC_TRADCOUNTY, 0), padded("Buckinghamshire", 30));
  ASSERT_EQ(loadAs(0, 1), 1);
  EXPECT_EQ(ctx->sector, held);
  EXPECT_STREQ(sector().sectorName, "AB1 3");
  EXPECT_EQ(item(PC_TRADCOUNTY, 0), padded("", 30));
  EXPECT_EQ(item(PC_PCT, 0), padded("", 53));
  EXPECT_EQ(sector().aliasLocalityCount, 0);
  EXPECT_EQ(ctx->lauaFromData, 0);
  EXPECT_EQ(sector().hasExtraAddressText, 0);
}

// Copies of address stretches: lists bound in a copy are dropped when the
// copy is made again (and its buffer may move).
TEST_F(SectorCacheTest, AddressCopiesDropTheListsBoundInThem) {
  ASSERT_EQ(load(0), 1);
  SectorData &s = sector();
  ASSERT_EQ(ReadAddrBuff(&s.addressBlock, 0, 3, 0, 0, ctx), 1);
  EXPECT_STREQ(s.addressBlock.text, "AAA");
  ctx->streamPos = s.addressBlock.text;
  ctx->pending = 0;
  setPcContext(&s.valueLists[PC_BUILDING], 1, ctx);
  EXPECT_EQ(item(PC_BUILDING, 0), padded("Aaa", 60));
  freePcContextMemory(&s.valueLists[PC_BUILDING]);
  // The next copy is longer: the buffer moves.
  ASSERT_EQ(ReadAddrBuff(&s.addressBlock, 0, 10, 0, 0, ctx), 1);
  EXPECT_STREQ(s.addressBlock.text, "AAABBBBBCC");
  EXPECT_EQ(item(PC_BUILDING, 0), padded("", 60));
  // Stretches outside block C, and block E without one, are refused.
  EXPECT_EQ(ReadAddrBuff(&s.addressBlock, 8, 100, 0, 0, ctx), 0);
  EXPECT_EQ(ReadAddrBuffExtra(&s.extraAddressBlock, 0, 2, 0, 0, ctx), 0);
}

// --- Sector blocks written by hand ----------------------------------------

// The alphabet of the hand-written files, in an order of its own.
const std::string kHandAlphabet =
    "zglekoy~ 9876543210ZYXWVUTSRQPONMLKJIHGFEDCBA<>\\*=,:?()+-@$|.'&/";

// Four characters to three bytes through kHandAlphabet, written here
// rather than by the writer; the text is padded with blanks.
std::string packed(std::string text) {
  while (text.size() % 4) text += ' ';
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 4) {
    unsigned k[4];
    for (int j = 0; j < 4; j++) k[j] = static_cast<unsigned>(kHandAlphabet.find(text[i + j]));
    bytes += static_cast<char>(k[0] << 2 | k[1] >> 4);
    bytes += static_cast<char>((k[1] & 15) << 4 | k[2] >> 2);
    bytes += static_cast<char>((k[2] & 3) << 6 | k[3]);
  }
  std::string out;
  tvxw::putLE32(out, static_cast<uint32_t>(bytes.size()));
  return out + bytes;
}

std::string blocks(std::initializer_list<std::string> texts) {
  std::string out;
  for (const std::string &t : texts) out += packed(t);
  return out;
}

// Block B with one entry in each list read by count and one record's
// delivery points.
const std::string kMinimalB = "1~X~~~~~~~1~X~1~X~1~X~1~X~~0~1~X~1~X~";

// Leading blanks in the sector name bring the text to whole code groups,
// so that its last characters are the last of the unpacked block.
std::string endAligned(const std::string &text) {
  return std::string((4 - text.size() % 4) % 4, ' ') + text;
}

class HandWrittenSectorTest : public SectorDecoderTest {
 protected:
  // One main file of the given sector blocks (raw bytes) and its index.
  void startWith(const std::vector<std::string> &sectorBytes, int flags = 0,
                 const std::string &census = "", const std::vector<std::string> &soaBlocks = {}) {
    std::string main;
    std::vector<tvxw::SectorRef> refs;
    for (size_t i = 0; i < sectorBytes.size(); i++) {
      refs.push_back({"AA" + std::to_string(i) + "  1", static_cast<uint32_t>(main.size())});
      main += sectorBytes[i];
    }
    dir.write("tarvix.kvo", main + kHandAlphabet);
    tvxw::IndexFileContents index;
    index.section[2] = tvxw::sectorIndexSection(refs);
    index.section[3] = tvxw::sectorIndexDirectory(refs);
    index.censusText = census;
    index.flags = static_cast<uint8_t>(flags);
    dir.write("tarvixi.kvo", tvxw::buildIndexFile(index));
    if (!soaBlocks.empty()) {
      std::vector<uint32_t> offsets;
      std::string all;
      for (const std::string &block : soaBlocks) {
        offsets.push_back(static_cast<uint32_t>(all.size()));
        all += block;
      }
      dir.write("soa.kvo", tvxw::buildSoaFile(offsets, all, kHandAlphabet));
    }
    open();
  }
};

TEST(HandPacking, MatchesTheBytesOfTheLayout) {
  // "zgle" are codes 0 1 2 3: 000000 000001 000010 000011.
  EXPECT_EQ(packed("zgle"), std::string("\x03\x00\x00\x00\x00\x10\x83", 7));
}

TEST_F(HandWrittenSectorTest, SmallSectorBlock) {
  const std::string a =
      "AA1 1~7~2~"            // name, A2, N
      "5K~0B~1A~0~0~3E~"      // units 5 9; street 0 1; locality 1 0; ward; nhs; lengths 3 4
      "12345~1~9<zz~"         // grid: 54321/00001, then 54329 and the same northing
      "0~0B~"                 // constituency; tv region 0 1
      "zz3D~1~"               // occupancy 3 3, address type 1 0
      "zz~0~"                 // pct
      "zz~0~0~0~"             // eer, urban/rural, lea
      "zz~1234567~1>zz"       // lat/long: 7654321/0000001 twice
      "~1A~"                  // laua 1 0
      "gg~1~1~1~1~ll~1~1~1~1~"  // alternative texts
      "ee~12C~"               // sixth digits 12 2
      "gg~0B~0~0~0~1B~"       // code-9 indexes
      "oo~0~kk~2C~yy~";       // sub-country, extra lengths 2 2
  const std::string b =
      "2~DOWNLEY~BOOKER~"     // deploc
      "~LOWER BOOKER~"        // dbldeploc
      "HIGH WYCOMBE<PBUCKINGHAMSHIRE<BUCKS<01494<HP123<"
      "1~E05001ABBEY~2~2HIGH~1~0~~1~Q01NHS ONE~R01REGION~"
      "5A~"                   // delivery points 5 0
      "1~WYCOMBE~2~CENTRAL~SOUTH~"
      "ZZBUCKINGHAMSHIRE~~BUCKS CC<"
      "EE";
  const std::string d = "BOOKER,,CRESSEX~ZZ2~1A~2B~ZZ1~5QGCHILTERNS~DD1~ENGLAND~";
  ASSERT_NO_FATAL_FAILURE(startWith({blocks({a, b, "AAABBBB", d, "E0E1"})}, 1));
  ASSERT_EQ(load(0), 1);
  SectorData &s = sector();
  EXPECT_STREQ(s.sectorName, "AA1 1");
  ASSERT_EQ(s.recordCount, 2);
  const int cells[][2] = {{COL_UNIT_NUMBERS, 0}, {COL_UNIT_NUMBERS, 1}, {COL_STREET, 1},
                          {COL_LOCALITY, 0}, {COL_TV_REGION, 1}, {COL_OCCUPANCY_TYPE, 1},
                          {COL_ADDRESS_TYPE, 0}, {COL_LAUA, 0}, {COL_LAUA, 1},
                          {COL_SIXTH_DIGITS, 0}, {COL_SIXTH_DIGITS, 1}, {COL_WARD_CODE9, 1},
                          {COL_AUTHORITY_CODE9, 1}, {COL_DELIVERY_POINTS, 0}, {COL_DELIVERY_POINTS, 1}};
  std::vector<int> got;
  for (const auto &cell : cells) got.push_back(sectorColumn(&s, cell[0], cell[1]));
  EXPECT_EQ(got, (std::vector<int>{5, 9, 1, 1, 1, 3, 1, 1, 0, 12, 2, 1, 1, 5, 0}));
  EXPECT_EQ(sectorAddressOffset(&s, 0, 2), 7u);
  EXPECT_EQ(sectorAddressOffset(&s, 1, 2), 4u);
  EXPECT_STREQ(sectorGridEntry(&s, 0)->easting, "54321");
  EXPECT_STREQ(sectorGridEntry(&s, 1)->easting, "54329");
  EXPECT_STREQ(sectorGridEntry(&s, 1)->northing, "00001");
  EXPECT_STREQ(sectorGridEntry(&s, 1)->latitude, "7654321");
  EXPECT_STREQ(sectorGridEntry(&s, 1)->longitude, "0000001");
  EXPECT_EQ(ctx->hasSixthDigits, 1);
  EXPECT_EQ(s.hasExtraAddressText, 1);
  EXPECT_EQ(item(PC_DEPLOC, 0), padded("Downley", 35));
  EXPECT_EQ(item(PC_DBLDEPLOC, 1), padded("Lower Booker", 35));
  EXPECT_EQ(item(PC_MAILSORT, 0), padded("HP123", 5));
  EXPECT_EQ(item(PC_STREET, 1), padded("High Road", 60));
  EXPECT_EQ(item(PC_DEPSTREET, 0), padded("", 60));
  EXPECT_EQ(item(PC_NHSREGION, 0), padded("R01Region", 43));
  EXPECT_EQ(item(PC_TVREGION, 1), padded("South", 30));
  EXPECT_EQ(item(PC_ADMINCOUNTY, 0), padded("Bucks Cc", 30));
  EXPECT_EQ(item(PC_ADMINCOUNTY, 1), padded("", 30));
  EXPECT_EQ(item(PC_CENSUSCODE, 1), padded("2B", 4));
  EXPECT_EQ(item(PC_PCT, 0), padded("5QGChilterns", 53));
  EXPECT_EQ(item(PC_SUBCOUNTRY, 0), padded("ENGLAND", 88));
  EXPECT_EQ(ctx->lauaFromData, 0);   // the extra info has no X5
  EXPECT_EQ(aliases(), (std::vector<std::string>{"Booker", "", "Cressex"}));
}

// The address texts (blocks C and E) are unpacked a stretch at a time:
// stretches read in any order, across chunk boundaries, give the block's
// own characters.  A shorter block read into the same buffers afterwards
// shows nothing of the longer one: a stretch that runs past its text is a
// read failure (the row offsets of a whole sector stay inside it), however
// much room the buffers kept from the longer block.
TEST_F(HandWrittenSectorTest, AddressStretchesUnpackedWhenRead) {
  const std::string a = "X~0~1~0~0~0~0~0~0~1~2~0~0~";
  const char *chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string longC, longE;
  for (int i = 0; i < 300; i++) longC += chars[i % 36];
  for (int i = 0; i < 400; i++) longE += chars[(i * 7) % 36];
  ASSERT_NO_FATAL_FAILURE(startWith({blocks({a, kMinimalB, longC, "", longE}),
                                     blocks({a, kMinimalB, "AAAB", "", "XY~~"})},
                                    1));
  struct Stretch {
    char block;
    int64_t offset, n;
    std::string expected;
  } reads[] = {
      {'C', 130, 20, longC.substr(130, 20)}, {'C', 3, 70, longC.substr(3, 70)},
      {'E', 250, 150, longE.substr(250)},    {'C', 0, 300, longC},
      {'E', 60, 8, longE.substr(60, 8)},     {'C', 296, 4, longC.substr(296)},
  };
  auto copyOf = [&](char block, int64_t offset, int64_t n, std::string *out) {
    TextBuffer copy{};
    const int got = block == 'C' ? ReadAddrBuff(&copy, offset, n, 0, 0, ctx)
                                 : ReadAddrBuffExtra(&copy, offset, n, 0, 0, ctx);
    if (got) *out = std::string(copy.text, static_cast<size_t>(n));
    freeBuffer(&copy);
    return got;
  };
  ASSERT_EQ(load(0), 1);
  for (const Stretch &r : reads) {
    std::string got;
    ASSERT_EQ(copyOf(r.block, r.offset, r.n, &got), 1) << r.block << r.offset;
    EXPECT_EQ(got, r.expected) << r.block << r.offset;
  }
  EXPECT_EQ(std::string(sectorBlockText(&sector(), 'C')), longC);
  EXPECT_EQ(std::string(sectorBlockText(&sector(), 'E')), longE);

  ASSERT_EQ(load(1), 1);
  ASSERT_GE(sector().blockC.capacity, 300);
  // expected "" marks a stretch that is refused.
  const Stretch shortReads[] = {
      {'C', 2, 2, "AB"}, {'C', 0, 4, "AAAB"}, {'E', 1, 3, "Y~~"},
      {'C', 2, 6, ""},   {'C', 8, 6, ""},     {'E', 1, 5, ""}, {'E', 10, 10, ""},
  };
  for (const Stretch &r : shortReads) {
    std::string got;
    ASSERT_EQ(copyOf(r.block, r.offset, r.n, &got), r.expected.empty() ? 0 : 1) << r.block << r.offset;
    EXPECT_EQ(got, r.expected) << r.block << r.offset;
  }
  EXPECT_STREQ(sectorBlockText(&sector(), 'C'), "AAAB");
  EXPECT_STREQ(sectorBlockText(&sector(), 'E'), "XY~~");
  std::string none;
  EXPECT_EQ(copyOf('C', 0, sector().blockC.capacity + 1, &none), 0);
}

// Values of more characters than the template are held to it; a lone 'z'
// counting a run of empty values is no marker.
TEST_F(HandWrittenSectorTest, GridValuesStayInTheirTemplates) {
  const std::string &b = kMinimalB;
  ASSERT_NO_FATAL_FAILURE(startWith({blocks({"AA1 1~0~1~0~0~0~0~0~0~123456~87654321~zz~0~4~zz0~0~zz~0~zz~0~0~0~zz~"
                     "12345678~7654321~zz",
                     b, "", "", ""}),
             blocks({"AA1 2~0~39~0~0~0~0~0~0~1=z~zz~0~7H~", b, "", "", ""})}));
  ASSERT_EQ(load(0), 1);
  EXPECT_STREQ(sectorGridEntry(&sector(), 0)->easting, "54321");
  EXPECT_STREQ(sectorGridEntry(&sector(), 0)->northing, "45678");
  EXPECT_STREQ(sectorGridEntry(&sector(), 0)->latitude, "7654321");
  EXPECT_STREQ(sectorGridEntry(&sector(), 0)->longitude, "1234567");
  EXPECT_EQ(sectorColumn(&sector(), COL_TV_REGION, 0), 4);
  ASSERT_EQ(load(1), 1);
  EXPECT_STREQ(sectorGridEntry(&sector(), 0)->easting, "00001");
  EXPECT_STREQ(sectorGridEntry(&sector(), 38)->northing, "00000");
  EXPECT_EQ(sectorColumn(&sector(), COL_TV_REGION, 38), 7);
  // Back to the first sector: its columns start afresh, nothing decoded for
  // the other sector stays.
  ASSERT_EQ(load(0), 1);
  EXPECT_EQ(sectorColumn(&sector(), COL_TV_REGION, 0), 4);
  EXPECT_EQ(sectorColumn(&sector(), COL_TV_REGION, 38), 0);
}

// Grid values read straight from the text: every plain terminator (and the
// empty values it owes), characters other than digits, a value of one
// character more than the template and a longer one, and a '*' run between
// them.
TEST_F(HandWrittenSectorTest, GridValuesOfEveryForm) {
  const std::string a =
      "AA1 1~0~6~0~0~0~0~0~0~"
      "12.45~7>-3<123456~1234567~8*039\\zz~"   // easting/northing of six records
      "0~4~zz0~0~zz~0~zz~0~0~0~zz~"
      "5356.3-~0.0023~12345678~9>8\\zz";        // latitude/longitude
  ASSERT_NO_FATAL_FAILURE(startWith({blocks({a, kMinimalB, "", "", ""})}));
  ASSERT_EQ(load(0), 1);
  const struct {
    const char *easting, *northing, *latitude, *longitude;
  } rows[] = {
      {"54.21", "00007", "-3.6535", "03200.0"},   // "7>": two empty values follow
      {"54.21", "00007", "7654321", "03200.9"},
      {"54.3-", "00007", "7654321", "03200.9"},   // "-3<": one
      {"54321", "54321", "7654328", "03200.9"},   // six and seven characters; '\\': 255
      {"54328", "54321", "7654328", "03200.9"},   // "8*03": two
      {"54328", "54329", "7654328", "03200.9"},
  };
  // Read back to front, then front to back: the same entries.
  for (int pass = 0; pass < 2; pass++)
    for (int k = 0; k < 6; k++) {
      const int i = pass == 0 ? 5 - k : k;
      const GridEntry *g = sectorGridEntry(&sector(), i);
      EXPECT_STREQ(g->easting, rows[i].easting) << i;
      EXPECT_STREQ(g->northing, rows[i].northing) << i;
      EXPECT_STREQ(g->latitude, rows[i].latitude) << i;
      EXPECT_STREQ(g->longitude, rows[i].longitude) << i;
    }
}

// The address offset tables are laid out afresh for each sector: a sector
// without extra address lengths reads zeros there, whatever the sector
// before held.
TEST_F(HandWrittenSectorTest, OffsetTablesStartAfreshInEachSector) {
  const std::string withExtra =
      "AA1 1~7~2~5K~0B~1A~0~0~3E~12345~1~9<zz~0~0B~zz3D~1~zz~0~zz~0~0~0~zz~1234567~1>zz"
      "~1A~gg~1~1~1~1~ll~1~1~1~1~ee~12C~gg~0B~0~0~0~1B~oo~0~kk~2C~yy~";   // lengths 3 4, extra 2 2
  const std::string without = "AA1 2~0~2~0~0~0~0~0~1B~1~1~zz~0~0~";   // lengths 1 1
  ASSERT_NO_FATAL_FAILURE(startWith({blocks({withExtra, kMinimalB, "", "", ""}),
                                     blocks({without, kMinimalB, "", "", ""})}));
  const struct {
    int sector;
    uint64_t offsets[3], extra[3];
  } reads[] = {{0, {0, 3, 7}, {0, 2, 4}}, {1, {0, 1, 2}, {0, 0, 0}}, {0, {0, 3, 7}, {0, 2, 4}}};
  for (const auto &r : reads) {
    ASSERT_EQ(load(r.sector), 1) << r.sector;
    for (int i = 2; i >= 0; i--) {
      EXPECT_EQ(sectorAddressOffset(&sector(), 0, i), r.offsets[i]) << r.sector << " " << i;
      EXPECT_EQ(sectorAddressOffset(&sector(), 1, i), r.extra[i]) << r.sector << " extra " << i;
    }
  }
}

// Corrupt or truncated sector data: 0 (the caller's -5) or a clean partial
// decode, never a read beyond a buffer.
TEST_F(HandWrittenSectorTest, CorruptSectorData) {
  const std::string &b = kMinimalB;
  std::string lengthPastEnd;
  tvxw::putLE32(lengthPastEnd, 3000);
  lengthPastEnd += "abc";
  std::string overLimit;
  tvxw::putLE32(overLimit, 65539);
  // The one sector is the file's last: one whose blocks run past the end of
  // the file is refused by the set-up (-4), as a file cut short.
  struct Row {
    const char *name;
    std::string bytes;
    int result;
    int records;
  } rows[] = {
      {"count over 400", blocks({"X~0~401~0~", b, "", "", ""}), 0, 0},
      {"negative count", blocks({"X~0~-3~0~", b, "", "", ""}), 0, 0},
      {"count of 400", blocks({"X~0~400~1B~", b, "", "", ""}), 1, 400},
      {"columns longer than the count", blocks({"X~0~2~5KKKKKKKKKKKKKKKK~0BBBBBBBBB@9999~", b, "", "", ""}), 1, 2},
      {"block shorter than its rows", blocks({"X~0~3~", b, "", "", ""}), 1, 3},
      {"no markers anywhere", blocks({"X~0~1~0~0~0~0~0~0~1~2~0~0~", "1~X~", "", "", ""}), 1, 1},
      {"pairs at the very end", blocks({endAligned("X~0~1~0~0~0~0~0~0~1~2~zz"), endAligned(b + "ZZ"), "", "", ""}), 1, 1},
      {"last pair of the chain at the end",
       blocks({endAligned("X~0~1~0~0~0~0~0~0~1~2~zz~0~0~~zz~0~gg~ll~ee~0~gg~0~0~0~0~0~oo~0~kk~0~yy"), b, "", "", ""}), 1, 1},
      {"tail pair at the very end", blocks({"X~0~1~", endAligned("1~X~~~~~~~1~X~1~X~1~X~1~X~~0~1~X~1~X~EE"), "", "", ""}), 1, 1},
      {"empty block A", blocks({"", "", "", "", ""}), 1, 0},
      {"list counts out of range", blocks({"X~0~1~", "99999999~X~-5~", "", "", ""}), 1, 1},
      {"block length past the end", blocks({"X~0~1~"}) + lengthPastEnd, -4, 0},
      {"block over the limit", blocks({"X~0~1~"}) + overLimit, -4, 0},
      {"length word cut short", blocks({"X~0~1~", b}) + std::string("\x05\x00", 2), -4, 0},
      {"no block E", blocks({"X~0~1~", b, "", ""}), -4, 0},
  };
  for (const Row &r : rows) {
    expectedStartup = r.result < 0 ? r.result : 0;
    ASSERT_NO_FATAL_FAILURE(startWith({r.bytes}, 1)) << r.name;
    if (r.result < 0) {
      resetEngine("");
      continue;
    }
    ctx->cachedSector = 99;
    EXPECT_EQ(load(0), r.result) << r.name;
    if (r.result) {
      EXPECT_EQ(sector().recordCount, r.records) << r.name;
      EXPECT_GE(sector().loadedOffset, 0) << r.name;
      // Whatever was read, the read-out works.
      item(PC_STREET, 0);
      item(PC_SOALOWER, 0);
    } else {
      EXPECT_EQ(sector().loadedOffset, -1) << r.name;
      EXPECT_EQ(ctx->cachedSector, -1) << r.name;
    }
    resetEngine("");
  }
}

// A block whose length runs into the alphabet at the end of the file is
// not read, although the file holds that many bytes: the file was cut
// short after the set-up, or its lengths are wrong.  The sector after it,
// the last, still reads.
TEST_F(HandWrittenSectorTest, BlockRunningIntoTheAlphabet) {
  const std::string last = blocks({"X~0~1~", kMinimalB, "", ""});
  std::string first = blocks({"X~0~1~", kMinimalB, ""});
  uint32_t into = static_cast<uint32_t>(last.size()) + 10;  // 10 bytes into the alphabet
  into += (3 - into % 3) % 3;
  tvxw::putLE32(first, into);
  ASSERT_NO_FATAL_FAILURE(startWith({first, last}));
  EXPECT_EQ(load(1), 1);
  EXPECT_EQ(load(0), 0);
  EXPECT_EQ(sector().loadedOffset, -1);
}

// The census-area lists start afresh in block F: empty values still owed
// at the end of the extra info do not carry over.
TEST_F(HandWrittenSectorTest, CensusAreaListsStartAfresh) {
  const std::string a = "AA1 1~0~2~0~0~0~0~0~0~";
  const std::string b = "1~X~~~~~~~1~X~1~X~1~X~1~X~~0~1~X~1~X~EE";
  ASSERT_NO_FATAL_FAILURE(startWith({blocks({a, b, "", "~DD1~ENGLAND<"})}, 0, "",
                                    {blocks({"E01~E02~E03~E04~"})}));
  ASSERT_EQ(load(0), 1);
  EXPECT_EQ(item(PC_SUBCOUNTRY, 0), padded("ENGLAND", 88));
  EXPECT_EQ(item(PC_SOALOWER, 0), "E01      ");
  EXPECT_EQ(item(PC_SOAMIDDLE, 1), "E04      ");
}

// Texts of random characters of the alphabet decode without harm.
TEST_F(HandWrittenSectorTest, RandomTextsDecodeCleanly) {
  std::mt19937 random(20240611u);
  const std::string heavy = "~<>\\*=zzggeekkooyyllZZEEDD0123456789 ABC";
  auto text = [&](size_t n) {
    std::string t;
    for (size_t i = 0; i < n; i++) {
      const std::string &from = random() % 2 ? heavy : kHandAlphabet;
      t += from[random() % from.size()];
    }
    return t;
  };
  std::vector<std::string> sectors;
  for (int i = 0; i < 60; i++)
    sectors.push_back(blocks({"X~0~" + std::to_string(random() % 5) + "~" + text(random() % 200),
                              text(random() % 200), text(random() % 40), text(random() % 100), text(8)}));
  ASSERT_NO_FATAL_FAILURE(startWith(sectors, 1, "1A~A~\n"));
  for (int i = 0; i < 60; i++) {
    load(i, i % 2 ? kFull : kBasic);
    if (ctx->sector && ctx->sector->loadedOffset >= 0) {
      for (int id = 0; id < TVX_VALUE_LISTS; id++) item(static_cast<PcList>(id), 0);
      for (int c = 0; c < TVX_SECTOR_COLUMNS; c++)
        for (int row = TVX_SECTOR_RECORDS; row >= 0; row -= 3) sectorColumn(ctx->sector, c, row);
    }
  }
}

// The census-area blocks: through the offset table of the file; a sector
// number beyond the table is refused.
TEST_F(SectorDecoderTest, CensusAreaBlocks) {
  tvxw::SectorDatasetDesc desc;
  SectorDesc a = richSector(), b = richSector();
  b.key = "AB1  3";
  b.soaLower = {"E01000001"};
  b.soaMiddle = {"E02000001", "E02000002", "E02000002"};
  desc.sectors = {a, b};
  desc.soa = true;
  desc.soaAlphabet = tvxw::shuffleAlphabet(tvxw::kDefaultAlphabet, 7);
  ASSERT_NO_FATAL_FAILURE(start(desc));
  ASSERT_EQ(load(1), 1);
  EXPECT_EQ(item(PC_SOALOWER, 0), "E01000001");
  EXPECT_EQ(item(PC_SOALOWER, 1), std::string(9, ' '));
  EXPECT_EQ(item(PC_SOAMIDDLE, 2), "E02000002");
  ASSERT_EQ(load(0), 1);
  EXPECT_EQ(item(PC_SOALOWER, 1), "E01017800");
  EXPECT_EQ(loadAs(2, 0), 0);
  EXPECT_EQ(loadAs(-1, 0), 0);
}

// A sector's columns are decoded a row at a time, when read: whatever the
// order of the reads, each row reads as the whole column's decode gives it
// (cut to the column's 16 or 8 bits), 0 past the column's end, and the
// stream moves past the column at once as the whole decode moves it.
TEST(SectorColumns, RowsReadInAnyOrderMatchTheWholeColumn) {
  struct Row {
    const char *text;
    int mode;
    int count;
  } rows[] = {
      {"5", 0, 0},                      // value 0 even with no records
      {"5", 1, 1},
      {"0BCDEFGH", 0, 9},               // plain letters
      {"0BCDEFGH", 1, 9},               // running sums
      {"3,A:A?A(A)A", 0, 7},            // the two-character codes
      {"3,A:A?A(A)A", 1, 7},
      {"0+123+4", 0, 4},                // '+' digits
      {"900-12-3H", 1, 5},              // '-' digits
      {"0-A-Z-a", 0, 5},                // '-' letter
      {"0-,A-(A-:A-)A-?A", 1, 7},       // '-' and a two-character code
      {"0K-!-.M-#", 0, 6},              // '-' other: the last d negated
      {"1C@3D5E@12F0G1", 1, 40},        // repeats, with and without '@'
      {"1C@3D5E@12F0G1", 0, 40},
      {"7C99999999999999D", 1, 400},    // a repeat beyond the column
      {"100H@4G3J", 1, 400},            // the last step fills the column
      {"4294967295H", 1, 3},            // wraps at 32 bits
      {"65000Z@9", 1, 20},              // past 16 bits
      {"65500Z@50", 1, 60},             // long repeats wrapping at 16 bits
      {"4294967000Z@50", 1, 60},        // and at 32 bits
      {"0\xC8@37,P", 0, 45},            // a long run of a negative step
      {"0\xC8\xE9" "A", 0, 6},          // characters above 127: signed
      {"0C,", 0, 5},                    // codes cut off by the end
      {"0C-", 1, 5},
      {"0C-(", 0, 5},
      {"12C@", 1, 5},
      {"", 1, 4},                       // no text at all
      {"", 0, 0},
  };
  std::mt19937 random(7u);
  for (const Row &r : rows) {
    const std::string name = std::string(r.text) + " mode " + std::to_string(r.mode) + " count " +
                             std::to_string(r.count);
    const int n = r.count > 0 ? r.count : 1;
    std::vector<int32_t> whole(static_cast<size_t>(n));
    {
      const std::string text = std::string(r.text) + "~next~";
      const char *pos = text.c_str();
      int16_t pending = 0;
      StringToNumArray(static_cast<int16_t>(r.count), r.mode, whole.data(), static_cast<uint16_t>(n),
                       &pos, &pending);
    }
    auto expected = [&](int column, int row) {
      if (row < 0 || row >= n) return 0;
      return column == COL_UNIT_NUMBERS ? static_cast<int>(static_cast<uint16_t>(whole[row]))
                                        : static_cast<int>(static_cast<uint8_t>(whole[row]));
    };
    std::vector<int> ascending;
    for (int row = 0; row < n + 3; row++) ascending.push_back(row);
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    std::vector<int> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<int> pastTheEnd = {n + 5, TVX_SECTOR_RECORDS - 1, TVX_SECTOR_RECORDS, -1, n - 1, 0};
    const std::vector<int> *orders[] = {&ascending, &descending, &shuffled, &pastTheEnd};
    for (const std::vector<int> *order : orders) {
      std::unique_ptr<SectorData, void (*)(void *)> s(
          static_cast<SectorData *>(std::calloc(1, sizeof(SectorData))), std::free);
      ASSERT_TRUE(s);
      const std::string text = std::string(r.text) + "~next~" + r.text + "~";
      const char *pos = text.c_str();
      int16_t pending = 0;
      ASSERT_EQ(NumberColumnStart(&s->columns[COL_UNIT_NUMBERS], r.count, r.mode, &pos, &pending), 1)
          << name;
      EXPECT_EQ(pos, text.c_str() + std::strlen(r.text) + 1) << name;
      EXPECT_EQ(ReadNum(&pos, &pending), 0) << name;   // "next"
      ASSERT_EQ(NumberColumnStart(&s->columns[COL_WARD], r.count, r.mode, &pos, &pending), 1) << name;
      for (int row : *order)
        for (int column : {COL_UNIT_NUMBERS, COL_WARD, COL_STREET})
          EXPECT_EQ(sectorColumn(s.get(), column, row), column == COL_STREET ? 0 : expected(column, row))
              << name << " column " << column << " row " << row;
      // Rows already decoded read the same again.
      for (int row : ascending) EXPECT_EQ(sectorColumn(s.get(), COL_WARD, row), expected(COL_WARD, row)) << name;
      // The 32-bit decode keeps every bit.
      NumberColumn wide;
      const char *at = text.c_str();
      ASSERT_EQ(NumberColumnStart(&wide, r.count, r.mode, &at, &pending), 1) << name;
      std::vector<uint32_t> values(static_cast<size_t>(n));
      for (int row : *order) {
        if (row < 0 || row >= n) continue;
        NumberColumnDecode32(&wide, row + 1, values.data());
        EXPECT_EQ(values[static_cast<size_t>(row)], static_cast<uint32_t>(whole[static_cast<size_t>(row)]))
            << name << " 32-bit row " << row;
        // Passing over the rows before it (in two goes) leaves the decode
        // where it gives the same row.
        NumberColumn passed;
        const char *from = text.c_str();
        ASSERT_EQ(NumberColumnStart(&passed, r.count, r.mode, &from, &pending), 1) << name;
        NumberColumnSkip(&passed, row / 2);
        NumberColumnSkip(&passed, row);
        ASSERT_EQ(passed.rows, row) << name;
        std::vector<uint32_t> tail(static_cast<size_t>(n), 0xDEADu);
        NumberColumnDecode32(&passed, row + 1, tail.data());
        EXPECT_EQ(tail[static_cast<size_t>(row)], static_cast<uint32_t>(whole[static_cast<size_t>(row)]))
            << name << " row " << row << " after passing over the rows before it";
        if (row > 0) {
          EXPECT_EQ(tail[static_cast<size_t>(row) - 1], 0xDEADu) << name << " row " << row;
        }
      }
    }
  }
  // Address offsets are summed from their lengths as far as the entry read
  // (a negative length counts as 0), in any order.
  for (bool descending : {false, true}) {
    std::unique_ptr<SectorData, void (*)(void *)> s(
        static_cast<SectorData *>(std::calloc(1, sizeof(SectorData))), std::free);
    std::vector<uint64_t> table(6, 0);
    s->recordCount = 5;
    s->addressOffsets = table.data();
    const std::string text = "3-E@2KU~";    // lengths 3 -4 -4 10 20
    const char *pos = text.c_str();
    int16_t pending = 0;
    ASSERT_EQ(NumberColumnStart(&s->offsetColumns[0], 5, 0, &pos, &pending), 1);
    s->offsetsKnown[0] = 1;
    const uint64_t expected[] = {0, 3, 3, 3, 13, 33};
    for (int k = 0; k <= 6; k++) {
      const int i = descending ? 6 - k : k;
      EXPECT_EQ(sectorAddressOffset(s.get(), 0, i), i <= 5 ? expected[i] : 0u) << i;
      EXPECT_EQ(sectorAddressOffset(s.get(), 1, i), 0u) << i;   // no extra table
    }
  }
  // A value not standing as plain text is left to the whole decode.
  NumberColumn c;
  for (const char *text : {"0C*03x~", "0C=/x~", "0\r\nC~"}) {
    const char *pos = text;
    int16_t pending = 0;
    EXPECT_EQ(NumberColumnStart(&c, 3, 0, &pos, &pending), 0) << text;
    EXPECT_EQ(pos, text) << text;
  }
  const char *pos = "0C~";
  int16_t pending = 1;
  EXPECT_EQ(NumberColumnStart(&c, 3, 0, &pos, &pending), 0);
  EXPECT_EQ(pending, 1);
}

}  // namespace
