// Dataset builder: the source model -> the files of a dataset folder
// (layout and the choices made in dataset_builder.h).
#include "dataset_builder.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "address_block_writer.h"
#include "dataset_writer.h"
#include "postcode_syntax.h"

namespace tvxw {

namespace {

bool fail(std::string *error, const std::string &why) {
  if (error) *error = why;
  return false;
}

// Columns held in one byte per record.
const size_t kByteColumnEntries = 256;

// The distinct entries of one list, in the order first met.
template <typename Key>
class EntryTable {
 public:
  // Returns the index a key already has, otherwise the next free one, so indexes run from 0 in the
  // order keys are first met: adding "X", "Y", "X" gives 0, 1, 0. The index is the record's
  // reference into the list built from entries().
  int32_t add(const Key &key) {
    auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    const int32_t n = static_cast<int32_t>(entries_.size());
    index_.emplace(key, n);
    entries_.push_back(key);
    return n;
  }
  const std::vector<Key> &entries() const { return entries_; }
  // Field i of every entry, in first-met order. Only the Tuple tables call it, so all the columns
  // of one table line up: entry n of each column belongs to the key that add() numbered n.
  std::vector<std::string> column(size_t i) const {
    std::vector<std::string> out;
    for (const Key &k : entries_) out.push_back(k[i]);
    return out;
  }

 private:
  // index_ only finds an earlier entry quickly; entries_ keeps the order, which decides each
  // entry's number.
  std::map<Key, int32_t> index_;
  std::vector<Key> entries_;
};

using Tuple = std::vector<std::string>;

// Drops trailing blanks only; leading and inner blanks stay.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Fields that share one list entry: each but the last blank-padded to its
// width.  False when a field is wider than its width.
bool joinFields(std::initializer_list<std::pair<const std::string *, size_t>> fields,
                std::string *out) {
  // Only the fields before the last are checked and padded; the last is appended as it is. For
  // example, code "E05" (width 6) and name "Foo" give "E05   Foo". An empty name gives "E05   ",
  // which the trim at the end cuts back to "E05".
  std::string s;
  size_t i = 0;
  for (const auto &f : fields) {
    std::string part = *f.first;
    if (++i < fields.size()) {
      if (part.size() > f.second) return false;
      part.resize(f.second, ' ');
    }
    s += part;
  }
  *out = rtrim(s);
  return true;
}

bool startsWithDigit(const std::string &s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

// Pads, or cuts, to exactly `width` characters; the latitude and longitude callers reject longer
// texts first, so nothing is cut.
std::string leftIn(const std::string &text, size_t width) {
  std::string s = text;
  s.resize(width, ' ');
  return s;
}

// Joins with ',' and no trailing separator: {"A", "B"} gives "A,B", and an empty list gives "".
std::string joinNames(const std::vector<std::string> &names) {
  std::string s;
  for (size_t i = 0; i < names.size(); i++) s += (i ? "," : "") + names[i];
  return s;
}

// gride / gridn of a grid reference in whole metres.
bool gridTexts(const SourceLocation &l, std::string *easting, std::string *northing, int *sixth) {
  // A record without a grid reference still fills the row, with two runs of five blanks and a
  // sixth value of 0.
  if (!l.hasGrid) {
    *easting = std::string(5, ' ');
    *northing = std::string(5, ' ');
    *sixth = 0;
    return true;
  }
  // Inputs are whole metres; these bounds keep easting / 10 under 100000 (five digits) and
  // northing / 10 under 130000, so the letter index below is 0 to 2.
  if (l.easting < 0 || l.easting >= 1000000 || l.northing < 0 || l.northing >= 1300000) return false;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05d", static_cast<int>(l.easting / 10));
  *easting = buf;
  const int n = static_cast<int>(l.northing / 10);
  // Example: northing 1123456 m gives n = 112345; 112345 / 10000 - 10 = 1 picks 'T', and the text
  // is "T2345". With easting 412345 the easting text is "41234", and sixth is 5 * 10 + 6 = 56.
  if (n >= 100000) {
    static const char kLetters[] = {'Y', 'T', 'O'};  // 10, 11, 12 hundred kilometres
    std::snprintf(buf, sizeof buf, "%c%04d", kLetters[n / 10000 - 10], n % 10000);
  } else {
    std::snprintf(buf, sizeof buf, "%05d", n);
  }
  *northing = buf;
  *sixth = static_cast<int>(l.easting % 10) * 10 + static_cast<int>(l.northing % 10);
  return true;
}

// Copies one source record into the address-block writer's structures and lets that writer choose
// the stretches of blocks C and E. Its `extra` flag is options.blockE.
bool addressTexts(const SourceLocation &l, const BuildOptions &options, AddressBlockTexts *texts,
                  std::string *error) {
  AddressBlockCoding coding;
  coding.lists = options.lists;
  coding.emptyRuns = options.emptyRuns;
  if (l.largeUser) {
    // A large-user record is written from a single address; an empty or longer address list is
    // refused here, not by the 1..200 check the caller makes for small users.
    if (l.addresses.size() != 1) return fail(error, "a large user has exactly one address");
    const SourceAddress &s = l.addresses[0];
    LargeUserAddress a;
    a.poBox = s.pobox;
    a.organisation = s.organisation;
    a.department = s.department;
    a.number = s.number;
    a.building = s.building;
    a.subbuilding = s.subbuilding;
    a.justBuilt = s.justbuilt;
    for (int i = 0; i < 3; i++) {
      a.alias[i] = s.alias[i];
      // The alias marker is set as soon as any one of the three aliases has text, so all three are
      // written together.
      a.aliasMarker = a.aliasMarker || !s.alias[i].empty();
    }
    return buildLargeUserBlock(a, options.blockE, coding, texts, error);
  }
  std::vector<SmallUserAddress> list;
  for (const SourceAddress &s : l.addresses) {
    SmallUserAddress a;
    // The buffer starts as "1A" with a terminator. Only its first two characters, as left by
    // mailcodeFromInt, become the mailcode that buildSmallUserBlock checks.
    char mc[3] = {'1', 'A', '\0'};
    mailcodeFromInt(mc, s.mailcode);
    a.mailcode = std::string(mc, 2);
    a.number = s.number;
    a.households = s.households;
    a.building = s.building;
    a.organisation = s.organisation;
    a.subbuilding = s.subbuilding;
    a.department = s.department;
    a.justBuilt = s.justbuilt;
    for (int i = 0; i < 3; i++) a.alias[i] = s.alias[i];
    list.push_back(a);
  }
  return buildSmallUserBlock(list, options.blockE, coding, texts, error);
}

}  // namespace

// Row A1's text: the outward code blank-padded to 4 characters and the
// sector digit ("AB101", "E1  6"); the match step writes postcodes from it.
std::string sectorText(const std::string &name) {
  // "AB10 1" gives "AB10" + "1" = "AB101", and "E1 6" gives "E1  6". A name with no blank comes
  // back unchanged.
  size_t blank = name.find(' ');
  if (blank == std::string::npos) return name;
  std::string text = name.substr(0, blank);
  text.resize(4, ' ');
  return text + name.substr(blank + 1);
}


// Each locality of each postcode, in source order, becomes one location record. Every list-valued
// field goes through an EntryTable, so the record keeps only an index and the sector's lists come
// from the tables afterwards. Errors carry a prefix naming the sector, and where it helps the
// postcode and locality. *out is assigned only when the whole sector passes.
bool sectorDescription(const SourceSector &sector, bool censusRow, const BuildOptions &options,
                       SectorDesc *out, std::string *error) {
  const std::string where = "sector " + sector.name + ": ";
  SectorDesc d;
  d.key = sector.key;
  d.name = sectorText(sector.name);
  d.a2 = static_cast<int32_t>(sector.postcodes.size());

  // Streets are keyed by the pair (dependent street, street) and localities by eight fields, so
  // one index per record picks a line in each column list. The nhs key pairs the authority and
  // region entries in the same way.
  EntryTable<Tuple> streets, localities, nhs;
  EntryTable<std::string> ward, constituency, tvRegion, census, pct, eer, urbanRural, lea, laua;
  EntryTable<std::string> wardCode9, pctCode9, constituencyCode9, eerCode9, authorityCode9, subCountry;
  std::vector<std::string> soaLower, soaMiddle;

  // A street list cannot begin with a value that begins with a digit (the
  // first value is not coded, so it could not be told from a street-type
  // number); such a sector's street lists open with an empty entry.
  if (!sector.postcodes.empty() && !sector.postcodes[0].localities.empty()) {
    const SourceLocation &first = sector.postcodes[0].localities[0];
    // Entry 0 becomes the empty pair, so the first real street gets index 1 and no longer opens
    // the list.
    if (startsWithDigit(first.depstreet) || startsWithDigit(first.street)) streets.add({"", ""});
  }

  for (const SourcePostcode &pc : sector.postcodes) {
    for (const SourceLocation &l : pc.localities) {
      const std::string at = where + "postcode " + pc.postcode + ", locality " +
                             std::to_string(l.locality) + ": ";
      SectorRecordDesc r;
      r.unit = pc.unit;
      r.street = streets.add({l.depstreet, l.street});
      // The county entry is the countysource character followed by the county text, so the same
      // county from different sources gives separate entries.
      r.locality = localities.add({l.deploc, l.dbldeploc, l.town, std::string(1, l.countysource) + l.county,
                                   l.countyabbr, l.stdcode, l.tradcounty, l.admincounty});
      std::string wardEntry, nhsEntry, regionEntry, pctEntry, eerEntry, urbanEntry, leaEntry,
          lauaEntry, subEntry;
      // The widths here are the code fields of the entries; a code wider than its field cannot be
      // padded and the whole sector is refused.
      if (!joinFields({{&l.wardcode, 6}, {&l.wardname, 50}}, &wardEntry) ||
          !joinFields({{&l.nhscode, 3}, {&l.nhsname, 50}}, &nhsEntry) ||
          !joinFields({{&l.nhsregioncode, 3}, {&l.nhsregion, 40}}, &regionEntry) ||
          !joinFields({{&l.pctcode, 3}, {&l.pctname, 50}}, &pctEntry) ||
          !joinFields({{&l.eercode, 2}, {&l.eername, 40}}, &eerEntry) ||
          !joinFields({{&l.urbanruralcode, 2}, {&l.urbanruralname, 60}}, &urbanEntry) ||
          !joinFields({{&l.leacode, 3}, {&l.leaname, 50}}, &leaEntry) ||
          !joinFields({{&l.lauacode, 4}, {&l.laua, 50}}, &lauaEntry) ||
          !joinFields({{&l.subcountryname, 20}, {&l.shacode, 9}, {&l.dcccode, 9}, {&l.dccname, 50}},
                      &subEntry))
        return fail(error, at + "a code is wider than its field");
      r.ward = ward.add(wardEntry);
      r.nhs = nhs.add({nhsEntry, regionEntry});
      r.constituency = constituency.add(l.constituency);
      r.tvRegion = tvRegion.add(l.tvregion);
      r.census = census.add(l.censuscode);
      r.occupancy = l.occupancytype;
      r.addressType = l.addresstype;
      r.pct = pct.add(pctEntry);
      r.eer = eer.add(eerEntry);
      r.urbanRural = urbanRural.add(urbanEntry);
      r.lea = lea.add(leaEntry);
      r.laua = laua.add(lauaEntry);
      r.wardCode9 = wardCode9.add(l.wardcode9);
      r.pctCode9 = pctCode9.add(l.pctcode9);
      r.constituencyCode9 = constituencyCode9.add(l.constituencycode9);
      r.eerCode9 = eerCode9.add(l.eercode9);
      r.authorityCode9 = authorityCode9.add(l.authoritycode9);
      r.subCountry = subCountry.add(subEntry);
      if (!gridTexts(l, &r.easting, &r.northing, &r.sixthDigits))
        return fail(error, at + "grid reference out of range");
      // Checked before leftIn, which would otherwise cut a longer text without notice.
      if (l.latitude.size() > 7 || l.longitude.size() > 7)
        return fail(error, at + "latitude or longitude longer than 7 characters");
      r.latitude = leftIn(l.latitude, 7);
      r.longitude = leftIn(l.longitude, 7);
      // Large users record 0 delivery points; a small user records its address count, which the
      // next check holds to 1..200.
      r.deliveryPoints = l.largeUser ? 0 : static_cast<int32_t>(l.addresses.size());
      if (!l.largeUser && (l.addresses.empty() || l.addresses.size() > 200))
        return fail(error, at + "a location record holds 1 to 200 addresses");
      AddressBlockTexts texts;
      std::string why;
      if (!addressTexts(l, options, &texts, &why)) return fail(error, at + why);
      r.addressText = texts.c;
      r.extraAddressText = texts.e;
      // One value per record, pushed in step with d.records, so index p of soaLower and soaMiddle
      // belongs to record p.
      soaLower.push_back(l.soalower);
      soaMiddle.push_back(l.soamiddle);
      d.records.push_back(r);
    }
  }
  // Checked only after every record has been built, so errors inside the records are reported
  // first.
  if (d.records.size() > 400) return fail(error, where + "more than 400 location records");

  // Each of these indexes is stored in one byte per record, so a list may hold at most 256 entries
  // (indexes 0..255). The street and locality lists are not limited here.
  const struct {
    const char *name;
    size_t size;
  } byteColumns[] = {{"wards", ward.entries().size()},
                     {"health authorities", nhs.entries().size()},
                     {"constituencies", constituency.entries().size()},
                     {"TV regions", tvRegion.entries().size()},
                     {"census codes", census.entries().size()},
                     {"PCTs", pct.entries().size()},
                     {"electoral regions", eer.entries().size()},
                     {"urban/rural classes", urbanRural.entries().size()},
                     {"education authorities", lea.entries().size()},
                     {"local authorities", laua.entries().size()},
                     {"ward codes", wardCode9.entries().size()},
                     {"PCT codes", pctCode9.entries().size()},
                     {"constituency codes", constituencyCode9.entries().size()},
                     {"electoral region codes", eerCode9.entries().size()},
                     {"authority codes", authorityCode9.entries().size()},
                     {"sub-countries", subCountry.entries().size()}};
  for (const auto &c : byteColumns)
    if (c.size > kByteColumnEntries)
      return fail(error, where + "more than 256 different " + c.name);

  // The column lists take their order from the tables, so the index saved in r.street picks
  // matching depstreet and street lines, and likewise for the localities and the nhs pair.
  SectorListsDesc &lists = d.lists;
  lists.depstreet = streets.column(0);
  lists.street = streets.column(1);
  lists.deploc = localities.column(0);
  lists.dbldeploc = localities.column(1);
  lists.town = localities.column(2);
  lists.county = localities.column(3);
  lists.countyabbr = localities.column(4);
  lists.stdcode = localities.column(5);
  lists.tradAdmin = true;
  lists.tradCounty = localities.column(6);
  lists.adminCounty = localities.column(7);
  // The mailsort list has the sector's single value.
  lists.mailsort = {sector.mailsort};
  lists.ward = ward.entries();
  lists.nhs = nhs.column(0);
  lists.nhsRegion = nhs.column(1);
  lists.constituency = constituency.entries();
  lists.tvRegion = tvRegion.entries();

  ExtraInfoDesc &x = d.extra;
  // The extra info goes inline (ZZ) or to block D (EE) as BuildOptions chooses; every part of it
  // is switched on.
  x.place = options.extraInfoInline ? ExtraInfoPlace::Inline : ExtraInfoPlace::BlockD;
  x.aliasLocalities = joinNames(sector.aliasLocalities);
  x.census = x.pct = x.areas = x.laua = x.code9 = x.subCountry = true;
  x.censusCode = census.entries();
  x.pctList = pct.entries();
  x.eer = eer.entries();
  x.urbanRural = urbanRural.entries();
  x.lea = lea.entries();
  x.lauaList = laua.entries();
  x.wardCode9 = wardCode9.entries();
  x.pctCode9 = pctCode9.entries();
  x.constituencyCode9 = constituencyCode9.entries();
  x.eerCode9 = eerCode9.entries();
  x.authorityCode9 = authorityCode9.entries();
  x.subCountryList = subCountry.entries();

  BlockARows &rows = d.rows;
  rows.census = censusRow;
  rows.occupancy = rows.pct = rows.areas = rows.latLong = true;
  // The sixth digits, the code columns and the extra-text lengths stand at
  // the end of a chain that the local-authority and alternative-grid rows
  // open.
  rows.laua = rows.altGrid = true;
  rows.sixth = SixthDigitsRow::Present;
  rows.code9 = rows.subCountry = true;
  // Offsets into block E are written only when block E is written.
  rows.extraOffsets = options.blockE;
  rows.endMarker = true;
  d.blockE = options.blockE ? BlockEMode::Text : BlockEMode::Absent;
  d.soaLower = soaLower;
  d.soaMiddle = soaMiddle;
  d.coding.lists = options.lists;
  d.coding.emptyRuns = options.emptyRuns;
  d.coding.fullGridDigits = options.fullGridDigits;
  d.coding.tildeAfterMarkers = options.tildeAfterMarkers;
  *out = d;
  return true;
}

// The map key (type, text, street entry) merges repeats. Because the table is a std::map, names
// are appended sorted by type, then text, then street entry.
void sectorIndexedNames(const SourceSector &sector, uint16_t number, const SectorDesc &desc,
                        std::vector<IndexedName> *names) {
  // Keyed by (type, text, street entry), so that each name is listed once
  // with all its positions.
  std::map<std::tuple<int, std::string, int32_t>, IndexedName> table;
  auto add = [&](int type, const std::string &text, int position, int32_t street) {
    // Empty fields are never indexed.
    if (text.empty()) return;
    IndexedName &n = table[std::make_tuple(type, text, street)];
    n.text = text;
    n.type = type;
    n.sector = number;
    // Only street and dependent-street names carry a real street entry; every other type uses 0,
    // so they merge across streets.
    n.street = static_cast<uint16_t>(street);
    // Positions come in ascending order; several addresses of one record
    // give it once.
    if (position >= 0 && (n.positions.empty() || n.positions.back() != position))
      n.positions.push_back(static_cast<uint16_t>(position));
  };
  const std::vector<const SourceLocation *> records = sectorRecords(sector);
  // Walks sectorRecords(sector) and desc.records in step, stopping at the shorter, so position p
  // is the record's index in the description.
  for (size_t p = 0; p < records.size() && p < desc.records.size(); p++) {
    const SourceLocation &l = *records[p];
    const int position = static_cast<int>(p);
    for (const SourceAddress &a : l.addresses) {
      add(0, a.organisation, position, 0);
      add(1, a.building, position, 0);
      add(2, a.subbuilding, position, 0);
    }
    const int32_t street = desc.records[p].street;
    add(3, l.street, position, street);
    add(4, l.depstreet, position, street);
    // Locality-level names (types 5 to 10) get -1 and so are listed with no positions.
    add(5, l.deploc, -1, 0);
    add(6, l.dbldeploc, -1, 0);
    add(7, l.town, -1, 0);
    add(8, l.county, -1, 0);
    add(9, l.countyabbr, -1, 0);
  }
  for (const std::string &alias : sector.aliasLocalities) add(10, alias, -1, 0);
  // Entries are moved out of the map; the map is not used after this loop.
  for (auto &entry : table) names->push_back(std::move(entry.second));
}

SectorGrid sectorGridOf(const SourceSector &sector) {
  bool any = false;
  int64_t minE = 0, maxE = 0, minN = 0, maxN = 0;
  std::vector<std::pair<int64_t, int64_t>> points;
  for (const SourcePostcode &pc : sector.postcodes)
    for (const SourceLocation &l : pc.localities) {
      if (!l.hasGrid) continue;
      // Works in units of 10 m, the same truncation gridTexts uses; records without a grid
      // reference are skipped.
      const int64_t e = l.easting / 10, n = l.northing / 10;
      if (!any || e < minE) minE = e;
      if (!any || e > maxE) maxE = e;
      if (!any || n < minN) minN = n;
      if (!any || n > maxN) maxN = n;
      any = true;
      points.push_back({e, n});
    }
  // No grid reference anywhere gives the 0, 0, 0 entry that a distance search passes over.
  if (!any) return SectorGrid{0, 0, 0};
  // The centre is the middle of the bounding box by integer division, not the mean of the points.
  const int64_t cx = (minE + maxE) / 2, cy = (minN + maxN) / 2;
  int64_t far2 = 0;
  for (const auto &p : points) {
    const int64_t de = p.first - cx, dn = p.second - cy;
    if (de * de + dn * dn > far2) far2 = de * de + dn * dn;
  }
  // The smallest whole radius whose square reaches the farthest point.
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(far2)));
  while (r * r < far2) r++;
  while (r > 0 && (r - 1) * (r - 1) >= far2) r--;
  // A single point, or points all at the centre, give far2 = 0 and r = 0, which is raised to the
  // minimum of 1.
  if (r < 1) r = 1;
  return SectorGrid{static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), static_cast<uint32_t>(r)};
}

// When the source has no census text but some record has a census code, one empty line is returned
// instead, so the census-code row is still read.
std::string indexCensusText(const SourceDataset &ds) {
  std::string text = censusText(ds);
  if (!text.empty()) return text;
  for (const SourceSector &s : ds.sectors)
    for (const SourcePostcode &pc : s.postcodes)
      for (const SourceLocation &l : pc.localities)
        if (!l.censuscode.empty()) return "\n";
  return text;
}

bool hasCensusAreas(const SourceDataset &ds) {
  for (const SourceSector &s : ds.sectors)
    for (const SourcePostcode &pc : s.postcodes)
      for (const SourceLocation &l : pc.localities)
        if (!l.soalower.empty() || !l.soamiddle.empty()) return true;
  return false;
}

// Both are thin wrappers of the streaming writer (dataset_writer.h), fed
// with the model's sectors in order.
namespace {

// The call order is begin, then each sector in model order, then changes, then one-metre grids,
// then finish. A null folder keeps the files in memory for writer.files(); with a folder they are
// written to disk.
bool writeWhole(const SourceDataset &ds, const std::string *folder, const BuildOptions &options,
                DatasetWriter *writer, std::string *error) {
  DatasetHeader header;
  header.censusText = indexCensusText(ds);
  header.welshCompanion = hasWelshTexts(ds);
  if (!writer->begin(folder, header, options, error)) return false;
  for (const SourceSector &sector : ds.sectors)
    if (!writer->addSector(sector, error)) return false;
  writer->addChanges(ds.changes);
  writer->addGrid1m(ds.grid1m);
  return writer->finish(error);
}

}  // namespace

bool buildDatasetFiles(const SourceDataset &ds, const BuildOptions &options, DatasetFiles *out,
                       std::string *error) {
  *out = DatasetFiles{};
  DatasetWriter writer;
  if (!writeWhole(ds, nullptr, options, &writer, error)) return false;
  *out = writer.files();
  return true;
}

bool buildDataset(const SourceDataset &ds, const std::string &folder, const BuildOptions &options,
                  std::string *error, std::vector<std::string> *written) {
  DatasetWriter writer;
  if (!writeWhole(ds, &folder, options, &writer, error)) return false;
  // The list of written files is reported only on success; on failure *written is left untouched.
  if (written) *written = writer.written();
  return true;
}

}  // namespace tvxw
