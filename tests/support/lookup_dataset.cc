/*
 * Builds the standard lookup dataset for the tests and writes it as files. Each sector description
 * is turned into texts, optionally edited, and packed into blocks. The main blocks are joined into
 * the main file, and their start offsets become the sector index in the index file. Each sector's
 * block F goes into a separate soa.kvo. buildAll is the one build step behind both writeTo and
 * blockOffsets, so the offsets they give agree for the same dataset. Three fixed sector builders
 * make up the standard dataset, which a test suite writes once with its Welsh companion, and one
 * variant spoils a sector's first length word.
 */
#include "lookup_dataset.h"

#include "engine_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "byte_writer.h"
#include "index_file_writer.h"
#include "packed_text_writer.h"
#include "postcode_syntax.h"
#include "soa_file_writer.h"

namespace {

// The joined main blocks and block F contents, with each sector's start offset in each; offsets[i]
// and soaOffsets[i] belong to sectors[i].
struct Built {
  std::string main, soaBlocks;
  std::vector<uint32_t> offsets, soaOffsets;
};

// Works through the sectors in order and stops at the first one that cannot be built or packed,
// leaving *out partly filled and the error prefixed by that sector's key. With gap 0 and blocks of
// 120 and 80 bytes the offsets are 0 and 120; with gap 40000 they are 0 and 40120.
bool buildAll(const LookupDataset &d, Built *out, std::string *error) {
  for (size_t i = 0; i < d.sectors.size(); i++) {
    const tvxw::SectorDesc &s = d.sectors[i];
    tvxw::SectorTexts texts;
    tvxw::SectorBlockBytes bytes;
    std::string why;
    if (!tvxw::buildSectorTexts(s, &texts, &why)) {
      if (error) *error = s.key + ": " + why;
      return false;
    }
    // The hook runs after the texts are built and before packing, so a spoilt text is packed as if
    // the writer had made it.
    if (d.editTexts) d.editTexts(i, texts);
    // Block E is packed unless the sector's mode is Absent, so Empty and Text both produce one.
    if (!tvxw::packSectorTexts(texts, s.blockE != tvxw::BlockEMode::Absent, d.alphabet, d.alphabet,
                               &bytes)) {
      if (error) *error = s.key + ": a character is not in the alphabet";
      return false;
    }
    // The offset is taken before appending, so it points at the sector's first byte.
    out->offsets.push_back(static_cast<uint32_t>(out->main.size()));
    out->main += bytes.main;
    // Filler follows every block, the last one included, so it sits between the last block and the
    // alphabet that writeTo appends.
    out->main.append(d.gap, '~');
    out->soaOffsets.push_back(static_cast<uint32_t>(out->soaBlocks.size()));
    out->soaBlocks += bytes.blockF;
  }
  return true;
}

}  // namespace

// Rebuilds everything and keeps only the offsets. With a null error, a sector that cannot be built
// just ends the list at the sectors before it.
std::vector<uint32_t> LookupDataset::blockOffsets() const {
  Built built;
  buildAll(*this, &built, nullptr);
  return built.offsets;
}

bool LookupDataset::writeTo(const std::string &folder, const std::string &prefix,
                            std::string *error) const {
  Built built;
  if (!buildAll(*this, &built, error)) return false;
  std::string main = built.main;
  // The alphabet is appended after the last block and its filler, so it moves none of the sector
  // offsets.
  tvxw::appendAlphabet(main, alphabet);

  std::vector<tvxw::SectorRef> refs;
  std::vector<tvxw::SectorGrid> grid;
  for (size_t i = 0; i < sectors.size(); i++) {
    refs.push_back({sectors[i].key, built.offsets[i]});
    // Each sector gets its own grid entry, its first two values i apart and the third fixed at
    // 500.
    grid.push_back({static_cast<uint32_t>(400000 + i), static_cast<uint32_t>(300000 + i), 500});
  }
  tvxw::IndexFileContents c;
  // Sections 2 and 3 are both built from the same refs, so the index and its directory list the
  // same keys and offsets.
  c.section[2] = tvxw::sectorIndexSection(refs);
  c.section[3] = tvxw::sectorIndexDirectory(refs);
  c.censusText = censusText;
  c.gridTable = tvxw::sectorGridTable(grid);
  // The trailer flag is set for the whole file from the dataset's blockE, whatever each sector's
  // own block E mode is.
  c.flags = blockE ? 1 : 0;

  std::string dir = folder;
  // Both "dir" and "dir/" work. An empty folder gives names relative to the working directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // && stops at the first failed write, so the index file is not written when the main file fails.
  bool ok = tvxw::writeFile(dir + prefix + "tarvix.kvo", main) &&
            tvxw::writeFile(dir + prefix + "tarvixi.kvo", tvxw::buildIndexFile(c));
  // soa.kvo is written only for the unprefixed set, so a "w" write never writes or replaces it.
  if (ok && soa && prefix.empty())
    ok = tvxw::writeFile(dir + "soa.kvo", tvxw::buildSoaFile(built.soaOffsets, built.soaBlocks, alphabet));
  // The message names only the folder, not which of the files failed.
  if (!ok && error) *error = "cannot write into " + dir;
  return ok;
}

// Adds "AA" to turn the sector into a full postcode, so "AB1 2" becomes "AB1 2AA". At most 8
// characters are copied into the zero-filled 9-byte buffer, so it always ends with a NUL. The
// outward and inward buffers from CheckPostcode go on to GetSectorCode, and exactly 6 bytes of the
// key are returned.
std::string sectorKeyOf(const std::string &sector) {
  char pc[9] = {};
  std::strncpy(pc, (sector + "AA").c_str(), 8);
  char outward[6] = {}, inward[4] = {}, key[7] = {};
  CheckPostcode(pc, outward, inward);
  GetSectorCode(key, outward, inward);
  return std::string(key, 6);
}

// The last three characters are taken as the inward part, so "AB1 2CD" gives "2CD". A text shorter
// than three characters makes substr throw std::out_of_range.
int unitOf(const std::string &postcode) {
  const std::string inward = postcode.substr(postcode.size() - 3);
  return GetUnitInt(inward.c_str());
}

void setSmallUserAddresses(tvxw::SectorRecordDesc &record,
                           const std::vector<tvxw::SmallUserAddress> &addresses, bool extra) {
  tvxw::AddressBlockTexts texts;
  std::string why;
  // ASSERT_TRUE in a void helper returns only from this helper, so the caller carries on with the
  // record partly set unless it checks HasFatalFailure.
  ASSERT_TRUE(tvxw::buildSmallUserBlock(addresses, extra, tvxw::AddressBlockCoding(), &texts, &why))
      << why;
  record.addressText = texts.c;
  record.extraAddressText = texts.e;
  // Each small-user address counts as one delivery point, whereas a large user below always gets
  // 0.
  record.deliveryPoints = static_cast<int32_t>(addresses.size());
}

void setLargeUserAddress(tvxw::SectorRecordDesc &record, const tvxw::LargeUserAddress &address,
                         bool extra) {
  tvxw::AddressBlockTexts texts;
  std::string why;
  ASSERT_TRUE(tvxw::buildLargeUserBlock(address, extra, tvxw::AddressBlockCoding(), &texts, &why))
      << why;
  record.addressText = texts.c;
  record.extraAddressText = texts.e;
  record.deliveryPoints = 0;
}

// The first four bytes take the length text and the rest stays zero. length must be at least 4 and
// lengthText must hold four characters.
std::string clearedRecord(size_t length, const char *lengthText) {
  std::string rec(length, '\0');
  std::memcpy(&rec[0], lengthText, 4);
  return rec;
}

// An offset past the end throws std::out_of_range, and a width reaching past the end is cut at the
// record's end.
std::string fieldOf(const std::string &record, int offset, int width) {
  return record.substr(static_cast<size_t>(offset), static_cast<size_t>(width));
}

// The second line has a quoted field that holds the '~' separator itself.
const char kLookupCensusText[] =
    "1A01~Comfortable~Young families~Semi-detached houses~Thriving\n"
    "2B02~Hard pressed~Older couples~\"Terraced ~ flats\"\n";

namespace {

// A positional builder: the arguments follow the field order of SmallUserAddress. Fields not
// listed keep their defaults.
tvxw::SmallUserAddress small(const char *mailcode, int number, int households, const char *building,
                             const char *organisation, const char *subbuilding,
                             const char *department, const char *justBuilt) {
  tvxw::SmallUserAddress a;
  a.mailcode = mailcode;
  a.number = number;
  a.households = households;
  a.building = building;
  a.organisation = organisation;
  a.subbuilding = subbuilding;
  a.department = department;
  a.justBuilt = justBuilt;
  return a;
}

// Sector AB1 2: every optional row.
tvxw::SectorDesc fullSector(bool welsh) {
  tvxw::SectorDesc d;
  d.key = sectorKeyOf("AB1 2");
  d.name = "AB1 2";
  d.a2 = 3;
  // r0 and r1 both use unit ab, so postcode AB1 2AB has two records that differ in their street
  // and locality indexes, 0 and 1.
  const int ab = unitOf("AB1 2AB"), ad = unitOf("AB1 2AD"), ba = unitOf("AB1 2BA");

  tvxw::SectorRecordDesc r0;
  r0.unit = ab;
  r0.street = 0, r0.locality = 0, r0.ward = 0, r0.nhs = 0, r0.constituency = 0, r0.tvRegion = 0;
  r0.census = 0, r0.occupancy = 1, r0.addressType = 2, r0.pct = 0, r0.eer = 0, r0.urbanRural = 0;
  r0.lea = 0, r0.laua = 0, r0.sixthDigits = 7;
  r0.easting = "39412", r0.northing = "80612", r0.latitude = "5714321", r0.longitude = "-209876";
  std::vector<tvxw::SmallUserAddress> a0 = {
      small("1A", 1, 0, "", "", "", "", "19990101"),
      small("1B", 3, 2, "ROSE COTTAGE", "MCDONALD AND SONS", "FLAT 2", "SALES", "20010203"),
      small("2A", 0, 0, "THE OLD MILL", "", "", "", "")};
  // The alias texts cover a '|' inside a text, a leading blank and a trailing '|'.
  a0[1].alias[0] = "MILL HOUSE|ROSE COTTAGE";
  a0[1].alias[1] = " THE BARN";
  a0[2].alias[2] = "A|B|";
  setSmallUserAddresses(r0, a0, true);

  // r1 starts as a copy of r0, then every list index is set to 1, so it picks the second entry of
  // each two-entry list.
  tvxw::SectorRecordDesc r1 = r0;
  r1.street = 1, r1.locality = 1, r1.ward = 1, r1.nhs = 1, r1.constituency = 1, r1.tvRegion = 1;
  r1.census = 1, r1.occupancy = 3, r1.addressType = 4, r1.pct = 1, r1.eer = 1, r1.urbanRural = 1;
  r1.lea = 1, r1.laua = 1, r1.sixthDigits = 42;
  r1.easting = "39418", r1.northing = "80699", r1.latitude = "5714399", r1.longitude = "-209801";
  setSmallUserAddresses(r1, {small("1A", 10, 1, "", "", "", "", ""),
                             small("1A", 12, 1, "", "", "", "", "")},
                        true);

  // r2 keeps r0's indexes and coordinates but has sixthDigits 0 and a large-user block in place of
  // r0's.
  tvxw::SectorRecordDesc r2 = r0;
  r2.unit = ad;
  r2.sixthDigits = 0;
  tvxw::LargeUserAddress big;
  big.poBox = "12";
  big.organisation = "ACME TRADING PLC";
  big.department = "ACCOUNTS";
  big.number = 5;
  big.building = "ACME HOUSE";
  big.justBuilt = "20150601";
  setLargeUserAddress(r2, big, true);

  tvxw::SectorRecordDesc r3 = r0;
  r3.unit = ba;
  tvxw::LargeUserAddress box;
  box.poBox = "PB7";
  box.organisation = "NORTH SEA OIL";
  // alias[1] is left empty between the two set aliases.
  box.aliasMarker = true;
  box.alias[0] = "OIL HOUSE|PLATFORM ONE";
  box.alias[2] = "RIG";
  setLargeUserAddress(r3, box, true);
  d.records = {r0, r1, r2, r3};

  // Most lists have two entries, so the indexes 0 and 1 used by the records both resolve. mailsort
  // has a single entry.
  tvxw::SectorListsDesc &l = d.lists;
  l.deploc = {"OLD TOWN", "NEWTON"};
  l.dbldeploc = {"", "LITTLE NEWTON"};
  // The only thing that depends on welsh in the whole dataset, so the standard and Welsh files
  // differ only in this sector's town names.
  l.town = {welsh ? "CAERDYDD" : "ABERDEEN", welsh ? "CAERDYDD" : "ABERDEEN"};
  l.county = {"0ABERDEENSHIRE", "3GRAMPIAN"};
  l.countyabbr = {"ABERDEENSHIRE", "GRAMPIAN"};
  l.stdcode = {"01224", "01225"};
  l.mailsort = {"12345"};
  l.ward = {"QA1234ROSEMOUNT", "QA5678ST MACHAR"};
  l.street = {"HIGH STREET", "STATION ROAD"};
  l.depstreet = {"", "MILL LANE"};
  l.nhs = {"S08GRAMPIAN", "S09HIGHLAND"};
  l.nhsRegion = {"SR1NORTH", "SR2WEST"};
  l.constituency = {"ABERDEEN NORTH", "GORDON"};
  l.tvRegion = {"NORTH OF SCOTLAND", "BORDER"};
  l.tradAdmin = true;
  l.tradCounty = {"ABERDEENSHIRE", "KINCARDINESHIRE"};
  l.adminCounty = {"ABERDEEN CITY", "ABERDEENSHIRE"};

  tvxw::ExtraInfoDesc &x = d.extra;
  x.place = tvxw::ExtraInfoPlace::BlockD;
  x.aliasLocalities = "OLD ABERDEEN,FOOTDEE,BRIDGE OF DON";
  x.census = true;
  x.censusCode = {"1A01", "2B02"};
  x.pct = true;
  x.pctList = {"5QAGRAMPIAN PCT", "5QBHIGHLAND PCT"};
  x.areas = true;
  x.eer = {"S1SCOTLAND", "S2NORTH EAST"};
  x.urbanRural = {"1ALARGE URBAN AREA", "2BSMALL TOWN"};
  x.lea = {"100ABERDEEN CITY COUNCIL", "200ABERDEENSHIRE COUNCIL"};
  x.laua = true;
  x.lauaList = {"QA01ABERDEEN CITY", "QB02ABERDEENSHIRE"};
  x.code9 = true;
  x.wardCode9 = {"S13002845", "S13002846"};
  x.pctCode9 = {"S03000012", "S03000013"};
  x.constituencyCode9 = {"S14000001", "S14000002"};
  x.eerCode9 = {"S15000001", "S15000002"};
  x.authorityCode9 = {"S12000033", "S12000034"};
  x.subCountry = true;
  x.subCountryList = {"SCOTLAND            S08000020S16000115ABERDEEN DCC",
                      "SCOTLAND            S08000021S16000116ABERDEENSHIRE DCC"};
  // Every optional row flag is switched on, which the bare and crowded sectors leave off except
  // census.
  d.rows.census = d.rows.occupancy = d.rows.pct = d.rows.areas = d.rows.latLong = true;
  d.rows.laua = d.rows.altGrid = true;
  d.rows.sixth = tvxw::SixthDigitsRow::Present;
  d.rows.code9 = d.rows.subCountry = d.rows.extraOffsets = d.rows.endMarker = true;
  d.blockE = tvxw::BlockEMode::Text;
  // Four census-area codes of each kind, one per record in d.records. The other sectors likewise
  // give one per record.
  d.soaLower = {"S01006514", "S01006515", "S01006516", "S01006517"};
  d.soaMiddle = {"S02001236", "S02001237", "S02001238", "S02001239"};
  return d;
}

// Sector AB1 3: only what every sector holds.
tvxw::SectorDesc bareSector() {
  tvxw::SectorDesc d;
  d.key = sectorKeyOf("AB1 3");
  d.name = "AB1 3";
  tvxw::SectorRecordDesc r0;
  r0.unit = unitOf("AB1 3AA");
  r0.easting = "39500";
  r0.northing = "80700";
  // extra is false, so the writer gives no extra address text, consistent with the Empty block E
  // below.
  setSmallUserAddresses(r0, {small("1A", 7, 1, "", "", "", "", "")}, false);
  // The second record's address block is written by hand:
  //   mailcodes 0,0 | numbers 12,14 | households 0,2 | building ROSE
  //   COTTAGE, then "4$ HILL" (the first 4 characters and " HILL") |
  //   organisation two empty | subbuilding FLAT 1, then empty (repeats) |
  //   department two empty | justbuilt 20200101, empty | alias 1 "MILL
  //   HOUSE|ROSE COTTAGE", empty | aliases 2 and 3 empty | census 0
  tvxw::SectorRecordDesc r1 = r0;
  // r1 copies r0, then its address text is replaced by the hand-written block. deliveryPoints must
  // match that block's two addresses, since nothing recounts them.
  r1.unit = unitOf("AB1 3AB");
  r1.deliveryPoints = 2;
  r1.addressText = "0~12I~0C~ROSE COTTAGE~4$ HILL>FLAT 1*0420200101<MILL HOUSE|ROSE COTTAGE*060~";
  // Cleared, because r0's copied extra text would not belong to the hand-written block.
  r1.extraAddressText.clear();
  d.records = {r0, r1};
  tvxw::SectorListsDesc &l = d.lists;
  l.deploc = {""};
  l.town = {"BOLTON"};
  l.county = {"0LANCASHIRE"};
  l.countyabbr = {"LANCS"};
  l.stdcode = {"01204"};
  l.mailsort = {"54321"};
  l.ward = {"00BL01HALLIWELL"};
  l.street = {"CHORLEY NEW ROAD"};
  l.depstreet = {""};
  l.nhs = {"Q31NORTH WEST"};
  l.nhsRegion = {"Y01NORTH"};
  l.constituency = {"BOLTON NORTH EAST"};
  l.tvRegion = {"GRANADA"};
  d.rows.census = true;
  d.blockE = tvxw::BlockEMode::Empty;
  d.soaLower = {"E01004770", "E01004771"};
  d.soaMiddle = {"E02000984", "E02000985"};
  return d;
}

// Sector CD2 1: one postcode with 255 small-user addresses.
tvxw::SectorDesc crowdedSector() {
  tvxw::SectorDesc d;
  d.key = sectorKeyOf("CD2 1");
  d.name = "CD2 1";
  tvxw::SectorRecordDesc r0;
  r0.unit = unitOf("CD2 1AB");
  std::vector<tvxw::SmallUserAddress> many;
  // Odd i gets mailcode "1A" and even i gets "1B", while households cycles 1, 2, 0. For example, i
  // = 3 gives "1A", 0 households and "FLAT 3". All 255 addresses go into one record.
  for (int i = 1; i <= 255; i++)
    many.push_back(small(i % 2 ? "1A" : "1B", i, i % 3, "", "", ("FLAT " + std::to_string(i)).c_str(),
                         "", ""));
  setSmallUserAddresses(r0, many, false);
  d.records = {r0};
  tvxw::SectorListsDesc &l = d.lists;
  l.deploc = {""};
  l.town = {"CARDIFF"};
  l.county = {"0SOUTH GLAMORGAN"};
  l.countyabbr = {"S GLAM"};
  l.stdcode = {"029"};
  l.mailsort = {"11111"};
  l.ward = {"00PT01CATHAYS"};
  l.street = {"QUEEN STREET"};
  l.depstreet = {""};
  l.nhs = {"W01CARDIFF"};
  l.nhsRegion = {"W00WALES"};
  l.constituency = {"CARDIFF CENTRAL"};
  l.tvRegion = {"WALES"};
  d.rows.census = true;
  d.blockE = tvxw::BlockEMode::Empty;
  d.soaLower = {"W01001700"};
  d.soaMiddle = {"W02000380"};
  return d;
}

}  // namespace

LookupDataset standardLookupDataset(bool welsh) {
  LookupDataset d;
  // The order AB1 2, AB1 3, CD2 1 is the index order, so offsets[1] is always AB1 3.
  d.sectors = {fullSector(welsh), bareSector(), crowdedSector()};
  d.censusText = kLookupCensusText;
  d.blockE = true;
  d.soa = true;
  return d;
}

// One folder is shared by every test of the suite, from SetUpTestSuite to TearDownTestSuite.
TempDir *StandardDatasetTest::dir_ = nullptr;

void StandardDatasetTest::SetUpTestSuite() {
  dir_ = new TempDir;
  std::string why;
  // Both sets are written into the same folder, the second with prefix "w", so their file names do
  // not clash.
  ASSERT_TRUE(standardLookupDataset(false).writeTo(dir_->path(), "", &why)) << why;
  ASSERT_TRUE(standardLookupDataset(true).writeTo(dir_->path(), "w", &why)) << why;
}

void StandardDatasetTest::TearDownTestSuite() {
  // The engine is reset with an empty path before the folder it was pointed at is deleted.
  resetEngine("");
  delete dir_;
  dir_ = nullptr;
}

// Each test starts from a fresh resetEngine on the shared folder, so no test sees another's engine
// state.
void StandardDatasetTest::SetUp() { resetEngine(dir_->path()); }

UnreadableSectorDataset writeUnreadableSectorDataset(const TempDir &dir) {
  UnreadableSectorDataset d{standardLookupDataset(false), {}, {}};
  // 40000 filler bytes after each block separate the sectors far apart in the main file.
  d.data.gap = 40000;
  std::string why;
  EXPECT_TRUE(d.data.writeTo(dir.path(), "", &why)) << why;
  // The offsets come from a second build of the same description, so they match the bytes just
  // written.
  d.offsets = d.data.blockOffsets();
  d.whole = readFile(dir.file("tarvix.kvo"));
  EXPECT_GT(d.whole.size(), d.offsets[1] + 4u);
  std::string spoilt = d.whole;
  // Four 0xff bytes overwrite AB1 3's first length word at offsets[1]. The guard skips the change
  // on a short file, and the EXPECT_GT above has already recorded that failure.
  if (spoilt.size() > d.offsets[1] + 4u) spoilt.replace(d.offsets[1], 4, std::string(4, '\xff'));
  dir.write("tarvix.kvo", spoilt);
  return d;
}
