// Dataset builder: the bundled sample and small sources are built into
// temporary folders and read back through the engine's call interface,
// field by field against the source model, under each free choice of the
// writer (alphabet, value-list codings, empty runs, extra info in block B
// or D, block E on or off).  Also: the index file's sector grid table and
// dialling codes, the changes file, the search indexes (field, free-text
// and Welsh searches on the built sample), stale files, refused sources
// and the tvxbuild program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "capitalise.h"
#include "dataset_builder.h"
#include "dataset_source.h"
#include "engine_state.h"
#include "entry_step.h"
#include "index_directory.h"
#include "lookup_context.h"
#include "postcode_changes.h"
#include "postcode_syntax.h"
#include "records.h"
#include "run_program.h"
#include "search_sample.h"
#include "search_state.h"
#include "sector_index.h"
#include "tarvix.h"
#include "temp_dir.h"
#include "expected_text.h"

namespace {

const char kSampleSource[] = TVX_SOURCE_DIR "/data/sample/dataset_source.txt";

tvxw::SourceDataset sample() {
  tvxw::SourceDataset ds;
  tvxw::SourceError error;
  EXPECT_TRUE(tvxw::parseSourceFile(kSampleSource, &ds, &error)) << error.text();
  return ds;
}

tvxw::SourceDataset parsed(const std::string &text) {
  tvxw::SourceDataset ds;
  tvxw::SourceError error;
  EXPECT_TRUE(tvxw::parseSource(text, &ds, &error)) << error.text();
  return ds;
}

// Cells joined by TABs into one source line.
std::string row(const std::vector<std::string> &cells) {
  std::string s;
  for (size_t i = 0; i < cells.size(); i++) s += (i ? "\t" : "") + cells[i];
  return s + "\n";
}

std::string field(const std::string &rec, int off, int width) {
  return rec.substr(static_cast<size_t>(off), static_cast<size_t>(width));
}

// A cleared record: zero bytes, its length text and, when given, a postcode.
std::string record(int length, const char *lengthText, const std::string &postcode = "") {
  std::string r(static_cast<size_t>(length), '\0');
  std::memcpy(&r[0], lengthText, 4);
  std::memcpy(&r[LOC_POSTCODE_OFF], postcode.data(), postcode.size() < 8 ? postcode.size() : 8);
  return r;
}

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t at = s.find(sep, from);
    out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

// The metres that a location record's grid fields stand for: gride or
// gridn in units of 10 m (a northing of 1000 km and more with one letter
// for its first two digits) and the sixth digit.  -1 when the field is
// not a grid value.
long metresOf(const std::string &tens, char sixth) {
  static const std::map<char, long> kLetters = {{'Y', 10}, {'Z', 10}, {'T', 11},
                                                {'U', 11}, {'O', 12}, {'P', 12}};
  if (tens.size() != 5 || sixth < '0' || sixth > '9') return -1;
  long v = 0;
  size_t from = 0;
  auto letter = kLetters.find(tens[0]);
  if (letter != kLetters.end()) {
    v = letter->second;
    from = 1;
  }
  for (size_t i = from; i < 5; i++) {
    if (tens[i] < '0' || tens[i] > '9') return -1;
    v = v * 10 + (tens[i] - '0');
  }
  return v * 10 + (sixth - '0');
}

struct Expected {
  const char *name;
  int off, width;
  std::string value;   // blank-padded to the width when compared
};
#define LOC(NAME, value) {#NAME, LOC_##NAME##_OFF, LOC_##NAME##_W, value}
#define ADDR(NAME, value) {#NAME, ADDR_##NAME##_OFF, ADDR_##NAME##_W, value}

const tvxw::SourceCensusClass *censusClass(const tvxw::SourceDataset &ds, const std::string &code) {
  for (const tvxw::SourceCensusClass &c : ds.census)
    if (!code.empty() && c.code == code) return &c;
  return nullptr;
}

std::vector<Expected> locationFields(const tvxw::SourceDataset &ds, const tvxw::SourceSector &s,
                                     const tvxw::SourcePostcode &pc, const tvxw::SourceLocation &l) {
  const tvxw::SourceCensusClass *census = censusClass(ds, l.censuscode);
  char points[12];
  std::snprintf(points, sizeof points, "%d", l.largeUser ? 1 : static_cast<int>(l.addresses.size()));
  return {
      LOC(POSTCODE, pc.postcode),
      LOC(DEPSTREET, cap(l.depstreet)),
      LOC(STREET, cap(l.street)),
      LOC(DBLDEPLOC, cap(l.dbldeploc)),
      LOC(DEPLOC, cap(l.deploc)),
      LOC(TOWN, cap(l.town)),
      LOC(COUNTYSOURCE, std::string(1, l.countysource)),
      LOC(COUNTY, cap(l.county)),
      LOC(COUNTYABBR, cap(l.countyabbr)),
      LOC(MAILSORT, s.mailsort),
      LOC(STDCODE, l.stdcode),
      LOC(WARDCODE, l.wardcode),
      LOC(WARDNAME, cap(l.wardname)),
      LOC(NHSCODE, l.nhscode),
      LOC(NHSNAME, cap(l.nhsname)),
      LOC(NHSREGIONCODE, l.nhsregioncode),
      LOC(NHSREGION, cap(l.nhsregion)),
      LOC(DELIVERYPOINTS, points),
      LOC(USERTYPE, l.largeUser ? "L" : " "),
      LOC(CONSTITUENCY, cap(l.constituency)),
      LOC(TVREGION, cap(l.tvregion)),
      LOC(LAUA, cap(l.laua)),
      LOC(TRADCOUNTY, cap(l.tradcounty)),
      LOC(ADMINCOUNTY, cap(l.admincounty)),
      LOC(CENSUSCODE, l.censuscode),
      LOC(AFFLUENCE, census ? census->affluence : ""),
      LOC(LIFESTAGE, census ? census->lifestage : ""),
      LOC(ADDITIONALCENSUSINFO, census ? census->additional : ""),
      LOC(OCCUPANCYTYPE, std::to_string(l.occupancytype)),
      LOC(ADDRESSTYPE, std::to_string(l.addresstype)),
      LOC(PCTCODE, l.pctcode),
      LOC(PCTNAME, cap(l.pctname)),
      LOC(EERCODE, l.eercode),
      LOC(EERNAME, cap(l.eername)),
      LOC(URBANRURALCODE, l.urbanruralcode),
      LOC(URBANRURALNAME, cap(l.urbanruralname)),
      LOC(LEACODE, l.leacode),
      LOC(LEANAME, cap(l.leaname)),
      LOC(LATITUDE, l.latitude),
      LOC(LONGITUDE, l.longitude),
      LOC(SOALOWER, l.soalower),
      LOC(SOAMIDDLE, l.soamiddle),
      LOC(LAUACODE, l.lauacode),
      LOC(WARDCODE9, cap(l.wardcode9)),
      LOC(PCTCODE9, cap(l.pctcode9)),
      LOC(CONSTITUENCYCODE9, cap(l.constituencycode9)),
      LOC(EERCODE9, cap(l.eercode9)),
      LOC(AUTHORITYCODE9, cap(l.authoritycode9)),
      LOC(SUBCOUNTRYNAME, cap(l.subcountryname)),
      LOC(SHACODE, l.shacode),
      LOC(DCCCODE, l.dcccode),
      LOC(DCCNAME, cap(l.dccname)),
      LOC(CENSUSLABEL, census ? census->label : ""),
  };
}

// A UDPRN as the udprn field holds it: 8 digits, blank for none.
std::string udprnText(uint32_t udprn) {
  char text[16] = "";
  if (udprn) std::snprintf(text, sizeof text, "%08u", udprn);
  return text;
}

std::vector<Expected> addressFields(const tvxw::SourceLocation &l, const tvxw::SourceAddress &a) {
  char mailcode[3] = {'1', 'A', '\0'};
  if (!l.largeUser) mailcodeFromInt(mailcode, a.mailcode);
  return {
      ADDR(POBOX, a.pobox),
      ADDR(ORGANISATION, cap(a.organisation)),
      ADDR(DEPARTMENT, cap(a.department)),
      ADDR(NUMBER, number4(a.number)),
      ADDR(SUBBUILDING, cap(a.subbuilding)),
      ADDR(BUILDING, cap(a.building)),
      ADDR(MAILCODE, mailcode),
      ADDR(HOUSEHOLDS, number4(a.households)),
      ADDR(UDPRN, udprnText(a.udprn)),
      ADDR(JUSTBUILT, a.justbuilt),
      ADDR(CENSUSCODE, ""),
      ADDR(CENSUSLABEL, ""),
      ADDR(AFFLUENCE, ""),
      ADDR(LIFESTAGE, ""),
      ADDR(ADDITIONALCENSUSINFO, ""),
  };
}

// Differences between the engine's answers and the source, one line each
// ("postcode, field: engine '...', source '...'").
class Differences {
 public:
  void field(const std::string &where, const std::string &rec, const Expected &e) {
    const std::string got = rec.substr(static_cast<size_t>(e.off), static_cast<size_t>(e.width));
    const std::string want = pad(e.value, static_cast<size_t>(e.width));
    if (got != want) {
      byField_[e.name]++;
      add(where + ", " + e.name + ": engine '" + got + "', source '" + want + "'");
    }
  }
  void add(const std::string &line) {
    count_++;
    if (lines_.size() < 40) lines_.push_back(line);
  }
  bool empty() const { return count_ == 0; }
  std::string text() const {
    std::string s = std::to_string(count_) + " differences";
    for (const auto &f : byField_) s += " " + f.first + ":" + std::to_string(f.second);
    s += "\n";
    for (const std::string &l : lines_) s += "  " + l + "\n";
    return s;
  }

 private:
  size_t count_ = 0;
  std::vector<std::string> lines_;
  std::map<std::string, size_t> byField_;
};

void compareGrid(const std::string &where, const std::string &rec, const tvxw::SourceLocation &l,
                 Differences *d) {
  const std::string e = field(rec, LOC_GRIDE_OFF, LOC_GRIDE_W), n = field(rec, LOC_GRIDN_OFF, LOC_GRIDN_W);
  if (!l.hasGrid) {
    if (e != "     " || n != "     ")
      d->add(where + ", gride/gridn: engine '" + e + "' '" + n + "', source: no grid reference");
    return;
  }
  const long east = metresOf(e, rec[LOC_GRIDE6THDIGIT_OFF]);
  const long north = metresOf(n, rec[LOC_GRIDN6THDIGIT_OFF]);
  if (east != l.easting || north != l.northing)
    d->add(where + ", grid: engine '" + e + "'+'" + rec[LOC_GRIDE6THDIGIT_OFF] + "' '" + n + "'+'" +
           rec[LOC_GRIDN6THDIGIT_OFF] + "', source " + std::to_string(l.easting) + " " +
           std::to_string(l.northing));
}

// Every postcode, location record, address, alias and alias locality of
// `ds`, asked with `flags` (0 or the Welsh bit).  The first postcode of
// each sector is asked as a basic record first, so that the full record
// after it is served from the cached sector.
Differences compareWithSource(const tvxw::SourceDataset &ds, unsigned long flags) {
  Differences d;
  for (const tvxw::SourceSector &s : ds.sectors) {
    bool firstOfSector = true;
    for (const tvxw::SourcePostcode &pc : s.postcodes) {
      const long count = static_cast<long>(pc.localities.size());
      if (firstOfSector) {
        std::string basic = record(PCLOCBASICREC_LEN, "0287", pc.postcode);
        const long r = GetPostcode(&basic[0], 1 | flags);
        if (r != count) d.add(pc.postcode + ": basic GetPostcode gave " + std::to_string(r));
        const tvxw::SourceLocation &l = pc.localities[0];
        char points[12];
        std::snprintf(points, sizeof points, "%d", l.largeUser ? 1 : static_cast<int>(l.addresses.size()));
        const Expected basicFields[] = {
            {"basic postcode", LOC_POSTCODE_OFF, LOC_POSTCODE_W, pc.postcode},
            {"basic street", LOC_STREET_OFF, LOC_STREET_W, cap(l.street)},
            {"basic town", LOC_TOWN_OFF, LOC_TOWN_W, cap(l.town)},
            {"basic countyabbr", LOC_COUNTYABBR_OFF, LOC_COUNTYABBR_W, cap(l.countyabbr)},
            {"basic deliverypoints", LOC_COUNTYABBR_OFF + LOC_COUNTYABBR_W, 3, points},
            {"basic usertype", LOC_COUNTYABBR_OFF + LOC_COUNTYABBR_W + 3, 1, l.largeUser ? "L" : " "}};
        for (const Expected &e : basicFields) d.field(pc.postcode, basic, e);
        firstOfSector = false;
      }
      for (long n = 1; n <= count; n++) {
        const tvxw::SourceLocation &l = pc.localities[static_cast<size_t>(n - 1)];
        const std::string where = pc.postcode + " record " + std::to_string(n);
        std::string loc = record(PCLOCREC_LEN, "1419", pc.postcode);
        const long r = GetPostcode(&loc[0], static_cast<unsigned long>(n) | flags);
        if (r != count) {
          d.add(where + ": GetPostcode gave " + std::to_string(r) + ", expected " + std::to_string(count));
          continue;
        }
        for (const Expected &e : locationFields(ds, s, pc, l)) d.field(where, loc, e);
        compareGrid(where, loc, l, &d);
        for (size_t a = 0; a < l.addresses.size(); a++) {
          const std::string at = where + " address " + std::to_string(a + 1);
          std::string addr = record(PCADDRREC_LEN, "0662");
          const long ra = GetAddress(&addr[0], (a + 1) | flags);
          if (ra != 0) {
            d.add(at + ": GetAddress gave " + std::to_string(ra));
            continue;
          }
          for (const Expected &e : addressFields(l, l.addresses[a])) d.field(at, addr, e);
          if (flags != 0) continue;  // GetAliasData reads the standard data only
          for (long which = 1; which <= 3; which++) {
            const std::string &text = l.addresses[a].alias[which - 1];
            const std::vector<std::string> names = text.empty() ? std::vector<std::string>() : split(text, '|');
            char out[61] = {};
            const long got = GetAliasData(out, which, 1);
            if (got != (names.empty() ? -3 : static_cast<long>(names.size()))) {
              d.add(at + ", alias " + std::to_string(which) + ": count " + std::to_string(got) +
                    ", source " + std::to_string(names.size()));
              continue;
            }
            for (size_t i = 0; i < names.size(); i++) {
              GetAliasData(out, which, i + 1);
              const Expected e{"alias", 0, 60, cap(names[i]).substr(0, 60)};
              d.field(at + " alias " + std::to_string(which) + "." + std::to_string(i + 1),
                      std::string(out, 60), e);
            }
          }
        }
        std::string addr = record(PCADDRREC_LEN, "0662");
        const long past = static_cast<long>(l.largeUser ? 1 : l.addresses.size()) + 1;
        if (GetAddress(&addr[0], static_cast<unsigned long>(past) | flags) != -3)
          d.add(where + ": an address beyond the last is not refused");
      }
      std::string loc = record(PCLOCREC_LEN, "1419", pc.postcode);
      if (GetPostcode(&loc[0], static_cast<unsigned long>(count + 1) | flags) != -3)
        d.add(pc.postcode + ": a location record beyond the last is not refused");
    }
    // The sector is current: its alias localities.
    std::string loc = record(PCLOCREC_LEN, "1419", s.postcodes[0].postcode);
    GetPostcode(&loc[0], 1 | flags);
    const long want = s.aliasLocalities.empty() ? -3 : static_cast<long>(s.aliasLocalities.size());
    char out[36] = {};
    const long got = GetAliasLocality(out, 1 | flags);
    if (got != want) {
      d.add(s.name + ": alias localities " + std::to_string(got) + ", source " + std::to_string(want));
      continue;
    }
    for (size_t i = 0; i < s.aliasLocalities.size(); i++) {
      GetAliasLocality(out, (i + 1) | flags);
      d.field(s.name + " alias locality " + std::to_string(i + 1), std::string(out, 35),
              Expected{"name", 0, 35, cap(s.aliasLocalities[i])});
    }
  }
  return d;
}

class DatasetBuilderTest : public ::testing::Test {
 protected:
  void TearDown() override { resetEngine(""); }

  // Builds `ds` into the temporary folder and points the engine at it.
  void build(const tvxw::SourceDataset &ds, const tvxw::BuildOptions &options = tvxw::BuildOptions()) {
    std::string error;
    ASSERT_TRUE(tvxw::buildDataset(ds, dir_.path(), options, &error)) << error;
    resetEngine(dir_.path());
    ASSERT_EQ(Startup(), 0);
  }
  bool has(const std::string &name) const { return std::filesystem::exists(dir_.file(name)); }
  // Builds ds under every writer choice; each build must read back as the
  // source, standard and Welsh, after `folderChecks` has looked at it.
  void readsBackUnderEveryChoice(const tvxw::SourceDataset &ds,
                                 const std::function<void()> &folderChecks);

  TempDir dir_;
};

// The writer's free choices, one row each; every row must read back the same.
struct Variant {
  const char *name;
  std::function<void(tvxw::BuildOptions &)> set;
};

const Variant kVariants[] = {
    {"defaults", [](tvxw::BuildOptions &) {}},
    {"shuffled alphabet, extra info inline (ZZ)",
     [](tvxw::BuildOptions &o) {
       o.alphabetSeed = 7;
       o.extraInfoInline = true;
     }},
    {"no block E, every empty value its own '~'",
     [](tvxw::BuildOptions &o) {
       o.alphabetSeed = 12345;
       o.blockE = false;
       o.emptyRuns = tvxw::EmptyRun::Tilde;
     }},
    {"values as they stand, no repeats, no street numbers, '*hh' runs",
     [](tvxw::BuildOptions &o) {
       o.lists.affix = tvxw::AffixForm::None;
       o.lists.repeats = false;
       o.lists.streetNumbers = false;
       o.emptyRuns = tvxw::EmptyRun::Star;
     }},
    {"prefix coding, '>' runs, inline extra info, no block E",
     [](tvxw::BuildOptions &o) {
       o.lists.affix = tvxw::AffixForm::Prefix;
       o.emptyRuns = tvxw::EmptyRun::Greater;
       o.extraInfoInline = true;
       o.blockE = false;
     }},
    {"suffix coding, full grid digits, no '~' after markers",
     [](tvxw::BuildOptions &o) {
       o.alphabetSeed = 99;
       o.lists.affix = tvxw::AffixForm::Suffix;
       o.fullGridDigits = true;
       o.tildeAfterMarkers = false;
     }},
    {"prefix and suffix, '\\' runs, street number with the name",
     [](tvxw::BuildOptions &o) {
       o.lists.affix = tvxw::AffixForm::Both;
       o.lists.numberOnly = false;
       o.emptyRuns = tvxw::EmptyRun::Backslash;
     }},
    {"suffix then prefix, '<' runs, inline extra info",
     [](tvxw::BuildOptions &o) {
       o.alphabetSeed = 3;
       o.lists.affix = tvxw::AffixForm::SuffixFirst;
       o.emptyRuns = tvxw::EmptyRun::Less;
       o.extraInfoInline = true;
     }},
};

void DatasetBuilderTest::readsBackUnderEveryChoice(const tvxw::SourceDataset &ds,
                                                   const std::function<void()> &folderChecks) {
  const tvxw::SourceDataset welsh = tvxw::welshCompanion(ds);
  for (const Variant &v : kVariants) {
    SCOPED_TRACE(v.name);
    tvxw::BuildOptions options;
    v.set(options);
    build(ds, options);
    if (HasFatalFailure()) return;
    folderChecks();
    Differences standard = compareWithSource(ds, 0);
    EXPECT_TRUE(standard.empty()) << v.name << ", standard data: " << standard.text();
    Differences companion = compareWithSource(welsh, TVX_FLAG_WELSH);
    EXPECT_TRUE(companion.empty()) << v.name << ", Welsh companion: " << companion.text();
  }
}

TEST_F(DatasetBuilderTest, SampleReadsBackUnderEveryWriterChoice) {
  const tvxw::SourceDataset ds = sample();
  ASSERT_EQ(ds.sectors.size(), 34u);
  readsBackUnderEveryChoice(ds, [] {});
}

TEST_F(DatasetBuilderTest, SampleFolderHoldsItsFiles) {
  build(sample());
  for (const char *name : {"tarvix.kvo", "tarvixi.kvo", "tarvixo.kvo", "soa.kvo", "changes.kvo",
                           "grids1m.kvo", "wtarvix.kvo", "wtarvixi.kvo", "wtarvixo.kvo",
                           "tvxudprn.kvo"})
    EXPECT_TRUE(has(name)) << name;
  EXPECT_FALSE(has("udprn.kvo"));
  // The Welsh companion differs from the standard data where the source
  // gives Welsh texts: CF10 1 has Welsh streets and towns.
  std::string loc = record(PCLOCREC_LEN, "1419"), welsh = record(PCLOCREC_LEN, "1419");
  const tvxw::SourceDataset ds = sample();
  const tvxw::SourcePostcode *pc = nullptr;
  for (const tvxw::SourceSector &s : ds.sectors)
    for (const tvxw::SourcePostcode &p : s.postcodes)
      if (!pc && !p.localities[0].welshTown.empty()) pc = &p;
  ASSERT_NE(pc, nullptr) << "the sample has Welsh town names";
  std::memcpy(&loc[LOC_POSTCODE_OFF], pc->postcode.c_str(), pc->postcode.size());
  std::memcpy(&welsh[LOC_POSTCODE_OFF], pc->postcode.c_str(), pc->postcode.size());
  ASSERT_GE(GetPostcode(&loc[0], 1), 1);
  ASSERT_GE(GetPostcode(&welsh[0], 1 | TVX_FLAG_WELSH), 1);
  EXPECT_EQ(field(loc, LOC_TOWN_OFF, LOC_TOWN_W), pad(cap(pc->localities[0].town), LOC_TOWN_W));
  EXPECT_EQ(field(welsh, LOC_TOWN_OFF, LOC_TOWN_W), pad(cap(pc->localities[0].welshTown), LOC_TOWN_W));
}

// The index file as the engine loads it: census text, block-E flag, one
// grid entry per sector holding all its grid references, and the dialling
// codes leading to exactly the sectors that carry them.
TEST_F(DatasetBuilderTest, IndexFileServesTheSectors) {
  const tvxw::SourceDataset ds = sample();
  for (bool blockE : {true, false}) {
    SCOPED_TRACE(blockE ? "block E" : "no block E");
    tvxw::BuildOptions options;
    options.blockE = blockE;
    build(ds, options);
    if (HasFatalFailure()) return;
    LookupContext *ctx = tMem->current;
    ASSERT_NE(ctx, nullptr);
    const IndexDirectory &index = *ctx->index;
    ASSERT_EQ(index.sectorCount, ds.sectors.size());
    EXPECT_EQ(index.flags & 1, blockE ? 1 : 0);
    ASSERT_NE(index.censusText, nullptr);
    // One line per classification, its code blank-padded to the 4
    // characters of the record's field.
    const std::vector<std::string> lines = split(index.censusText, '\n');
    ASSERT_EQ(lines.size(), ds.census.size() + 1);
    for (size_t i = 0; i < ds.census.size(); i++)
      EXPECT_EQ(lines[i].substr(0, 5), pad(ds.census[i].code, 4) + "~") << lines[i];
    ASSERT_EQ(loadSectorGridTable(ctx), 1);
    ASSERT_EQ(index.sectorGridCount, ds.sectors.size());

    std::map<std::string, std::set<int>> stdSectors;
    for (size_t n = 0; n < ds.sectors.size(); n++) {
      const tvxw::SourceSector &s = ds.sectors[n];
      EXPECT_EQ(std::string(index.sectorIndex[n].key, 6), s.key);
      const SectorGridEntry &g = index.sectorGrid[n];
      bool anyGrid = false;
      for (const tvxw::SourcePostcode &pc : s.postcodes)
        for (const tvxw::SourceLocation &l : pc.localities) {
          if (!l.stdcode.empty()) stdSectors[l.stdcode].insert(static_cast<int>(n));
          if (!l.hasGrid) continue;
          anyGrid = true;
          const double de = l.easting / 10 - static_cast<double>(g.easting);
          const double dn = l.northing / 10 - static_cast<double>(g.northing);
          EXPECT_LE(std::sqrt(de * de + dn * dn), g.radius) << pc.postcode << " outside its sector's circle";
        }
      if (anyGrid)
        EXPECT_GE(g.radius, 1u) << s.name << ": a radius of 0 would drop the sector from every distance search";
      else
        EXPECT_EQ(g.radius, 0u) << s.name;
    }
    ASSERT_FALSE(stdSectors.empty());
    for (const auto &code : stdSectors) {
      std::memset(ctx->search->candidateBitmap, 0xFF, ctx->bitmapSize);
      EXPECT_EQ(getSTDCode(code.first.c_str(), ctx), 1) << code.first;
      std::set<int> found;
      for (int n = 0; n < static_cast<int>(ds.sectors.size()); n++)
        if (ctx->search->candidateBitmap[n / 8] & (1 << (n % 8))) found.insert(n);
      EXPECT_EQ(found, code.second) << code.first;
    }
  }
}

// The postcodes of the records of `ds` that carry this street and town.
std::set<std::string> postcodesOn(const tvxw::SourceDataset &ds, const std::string &street,
                                  const std::string &town) {
  std::set<std::string> out;
  for (const tvxw::SourceSector &s : ds.sectors)
    for (const tvxw::SourcePostcode &pc : s.postcodes)
      for (const tvxw::SourceLocation &l : pc.localities)
        if (l.street == street && l.town == town) out.insert(pc.postcode);
  return out;
}

// Steps the current search to its end (at most 2000 steps) and lists the
// postcodes of its matches; "..." when it runs longer.
std::set<std::string> matchedPostcodes(unsigned long flags) {
  std::set<std::string> out;
  for (int i = 0; i < 2000; i++) {
    std::string loc = record(PCLOCREC_LEN, "1419");
    const long r = GetMatch(&loc[0], flags);
    if (r < 0) return out;
    if (r == 0) continue;
    std::string postcode = field(loc, LOC_POSTCODE_OFF, LOC_POSTCODE_W);
    postcode.erase(postcode.find_last_not_of(' ') + 1);
    out.insert(postcode);
  }
  out.insert("...");
  return out;
}

// The builder writes the word, phonetic and trigram indexes: a field search
// for a street and town, and the free-text line "street, town", find
// exactly the postcodes of the sample that carry both, in the standard data
// and, with the Welsh names, in the Welsh companion.
TEST_F(DatasetBuilderTest, SampleIsSearchable) {
  const tvxw::SourceDataset ds = sample();
  const tvxw::SourceDataset welsh = tvxw::welshCompanion(ds);
  build(ds);
  if (HasFatalFailure()) return;
  const unsigned long kWelsh = TVX_FLAG_WELSH, kFreeText = 4;
  const struct {
    const char *street, *town;
    bool welsh;
  } cases[] = {
      {"MAPLE LANE", "YORK", false},
      {"MARKET SQUARE", "CARDIFF", false},
      {"HIGH STREET", "BRISTOL", false},
      {"LINDEN COURT", "BELFAST", false},
      {"SGWAR Y FARCHNAD", "CAERDYDD", true},
  };
  for (const auto &c : cases) {
    const std::string line = std::string(c.street) + ", " + c.town;
    SCOPED_TRACE(line);
    const unsigned long flags = c.welsh ? kWelsh : 0;
    const std::set<std::string> expected = postcodesOn(c.welsh ? welsh : ds, c.street, c.town);
    ASSERT_FALSE(expected.empty()) << "the sample has no such street";
    std::string rec = searchRecord({{SRCH_STREET_OFF, c.street}, {SRCH_TOWN_OFF, c.town}});
    EXPECT_GE(InitiateSearch(&rec[0], flags), 1) << "field search";
    EXPECT_EQ(matchedPostcodes(flags), expected) << "field search";
    std::string text(256, '\0');
    text.replace(0, line.size(), line);
    EXPECT_GE(InitiateSearch(&text[0], kFreeText | flags), 1) << "free text";
    EXPECT_EQ(matchedPostcodes(flags), expected) << "free text";
  }
  // The Welsh names are only in the companion's indexes.
  std::string rec = searchRecord({{SRCH_TOWN_OFF, "CAERDYDD"}});
  EXPECT_EQ(InitiateSearch(&rec[0], 0), -2);

  // WhatIs: the index types that hold a text (bit n = type n).
  const struct {
    const char *text;
    long bits;    // that must be set
  } kinds[] = {{"YORK", 0x80}, {"MAPLE LANE", 0x8}, {"THE COPPER KETTLE CAFE", 0x1}};
  for (const auto &k : kinds) EXPECT_EQ(WhatIs(k.text) & k.bits, k.bits) << k.text;
  EXPECT_EQ(WhatIs("NOSUCHWORDANYWHERE"), 0);
}

// The changes state of the engine is process-wide and kept once loaded, so
// the changes file is read in a child process of its own; the child sends
// back one line per change: "old -> result replacement".
std::string changesInChild(const std::string &folder, const std::vector<std::string> &olds) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(20);
    std::string text;
    for (const std::string &old : olds) {
      char pc[9] = {}, out[9] = {};
      std::strncpy(pc, old.c_str(), 8);
      long r = GetChangedPostcode(pc, out, folder.c_str());
      text += old + " -> " + std::to_string(r) + " " + std::string(out, 8) + "\n";
    }
    if (write(fds[1], text.data(), text.size()) < 0) _exit(1);
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return text;
}

TEST_F(DatasetBuilderTest, ChangesLeadToTheirReplacements) {
  const tvxw::SourceDataset ds = sample();
  ASSERT_FALSE(ds.changes.empty());
  build(ds);
  std::vector<std::string> olds;
  std::string want;
  for (const tvxw::SourceChange &c : ds.changes) {
    olds.push_back(c.from);
    want += c.from + " -> 1 " + pad(c.to, 8) + "\n";
  }
  // A postcode of the dataset has not changed.
  const std::string kept = ds.sectors[0].postcodes[0].postcode;
  olds.push_back(kept);
  want += kept + " -> -2 " + std::string(8, '\0') + "\n";
  EXPECT_EQ(changesInChild(dir_.path() + "/", olds), want);
}

TEST_F(DatasetBuilderTest, OneMetreGridReferences) {
  const tvxw::SourceDataset ds = sample();
  ASSERT_FALSE(ds.grid1m.empty());
  build(ds);
  if (HasFatalFailure()) return;
  std::set<std::string> listed;
  for (const tvxw::SourceGrid1m &g : ds.grid1m) {
    listed.insert(g.postcode);
    std::string rec(48, ' ');
    rec.replace(0, g.postcode.size(), g.postcode);
    ASSERT_EQ(LookupGrid1m(&rec[0]), 0) << g.postcode;
    EXPECT_EQ(rec, pad(g.postcode, 8) + pad(g.easting, 10) + pad(g.northing, 10) +
                       pad(g.latitude, 10) + pad(g.longitude, 10));
  }
  // A postcode of the dataset that the grid file does not list.
  for (const tvxw::SourceSector &s : ds.sectors)
    for (const tvxw::SourcePostcode &pc : s.postcodes)
      if (!listed.count(pc.postcode)) {
        std::string rec(48, ' ');
        rec.replace(0, pc.postcode.size(), pc.postcode);
        EXPECT_EQ(LookupGrid1m(&rec[0]), -2) << pc.postcode;
        return;
      }
}

// Small sources for what the sample does not hold: a street list whose
// first street begins with a digit, codes without names and names without
// codes, northings of 1000 km and more, a record without grid reference,
// a census code whose classification has no label, PO boxes of both kinds,
// 200 addresses in one record.
std::string edgeSource() {
  std::string s =
      "[census]\n" + row({"code", "affluence", "lifestage", "additional", "label"}) +
      row({"1A", "Affluent", "Couples", "Detached homes", "Commuters"}) +
      row({"2B", "Modest", "Students", "Shared houses"}) + "[aliaslocalities]\n" +
      row({"sector", "names"}) + row({"AB1 2", "OLD TOWN,FOOTDEE"}) + "[addresses]\n";
  const std::vector<std::string> header = {
      "postcode", "locality", "usertype", "street",    "depstreet", "deploc",   "town",
      "county",   "stdcode",  "mailsort", "easting",   "northing",  "latitude", "longitude",
      "wardcode", "wardname", "nhscode",  "nhsname",   "censuscode", "lauacode", "laua",
      "pobox",    "organisation", "number", "building", "households", "mailcode", "justbuilt",
      "alias1",   "welshtown"};
  s += row(header);
  s += row({"AB1 2AB", "1", "", "3RD AVENUE", "", "", "ABERDEEN", "ABERDEENSHIRE", "01224", "12345",
            "394123", "806127", "57.1432", "-2.0987", "", "ROSEMOUNT", "S08", "", "2B", "QA01",
            "ABERDEEN CITY", "", "", "1", "", "2", "1B", "20010203", "MILL HOUSE|ROSE COTTAGE", ""});
  s += row({"AB1 2AB", "2", "", "HIGH STREET", "MILL LANE", "NEWTON", "ABERDEEN", "ABERDEENSHIRE",
            "01225", "12345", "394180", "806990", "57.1499", "-2.09", "QA5678", "", "", "GRAMPIAN",
            "1A", "", "", "", "", "12", "ROSE COTTAGE", "", "", "", "", ""});
  s += row({"AB1 2AD", "", "L", "HIGH STREET", "", "", "ABERDEEN", "ABERDEENSHIRE", "01224", "12345",
            "394200", "806000", "", "", "", "", "", "", "", "", "", "12", "ACME TRADING PLC", "5",
            "ACME HOUSE", "", "", "20150601", "", ""});
  s += row({"AB1 2BA", "", "L", "STATION ROAD", "", "", "ABERDEEN", "ABERDEENSHIRE", "", "12345",
            "", "", "", "", "", "", "", "", "", "", "", "PB7", "NORTH SEA OIL", "", "", "", "", "",
            "OIL HOUSE|PLATFORM ONE", ""});
  for (int i = 1; i <= 200; i++)
    s += row({"AB1 2DA", "", "", "LONG ROW", "", "", "ABERDEEN", "", "", "12345", "394300", "806300",
              "", "", "", "", "", "", "", "", "", "", i % 7 == 0 ? "FIRM " + std::to_string(i) : "",
              std::to_string(i), i % 3 == 0 ? "BLOCK " + std::to_string(i / 3) : "", "1", "", "",
              "", ""});
  s += row({"ZE1 0AA", "", "", "NORTH ROAD", "", "", "LERWICK", "SHETLAND", "01595", "54321",
            "447001", "1141234", "60.1543", "-1.1493", "", "", "", "", "", "", "", "", "", "3", "",
            "", "", "", "", "LERWICK"});
  s += row({"ZE1 0AB", "", "", "NORTH ROAD", "", "", "LERWICK", "SHETLAND", "01595", "54321",
            "447002", "1002345", "", "", "", "", "", "", "", "", "", "", "", "4", "", "", "", "",
            "", ""});
  s += row({"ZE2 9AA", "", "", "NORTH ROAD", "", "", "UNST", "SHETLAND", "01957", "54322",
            "461009", "1214567", "", "", "", "", "", "", "", "", "", "", "", "5", "", "", "", "",
            "", ""});
  return s;
}

TEST_F(DatasetBuilderTest, EdgeCasesReadBackUnderEveryWriterChoice) {
  const tvxw::SourceDataset ds = parsed(edgeSource());
  ASSERT_EQ(ds.sectors.size(), 3u);
  readsBackUnderEveryChoice(ds, [this] {
    EXPECT_FALSE(has("soa.kvo"));
    // Written with nothing in them: the engine takes a missing one for
    // unavailable data.
    EXPECT_TRUE(has("changes.kvo"));
    EXPECT_TRUE(has("grids1m.kvo"));
    EXPECT_TRUE(has("wtarvix.kvo"));
  });
}

// Census codes without a [census] section: the index file still carries
// census text (one empty line), so the census-code row is read and each
// record keeps its own code, with blank descriptions.
TEST_F(DatasetBuilderTest, CensusCodesWithoutClassifications) {
  const std::string text = "[addresses]\n" + row({"postcode", "street", "censuscode", "number"}) +
                           row({"AB1 2AB", "HIGH STREET", "1A", "1"}) +
                           row({"AB1 2AD", "HIGH STREET", "2B", "2"}) +
                           row({"AB1 2BA", "HIGH STREET", "", "3"});
  const tvxw::SourceDataset ds = parsed(text);
  EXPECT_EQ(tvxw::indexCensusText(ds), "\n");
  build(ds);
  if (HasFatalFailure()) return;
  Differences d = compareWithSource(ds, 0);
  EXPECT_TRUE(d.empty()) << d.text();
  EXPECT_FALSE(has("wtarvix.kvo"));

  const tvxw::SourceDataset plain = parsed("[addresses]\n" + row({"postcode", "number"}) +
                                           row({"AB1 2AB", "1"}));
  EXPECT_EQ(tvxw::indexCensusText(plain), "");
}

// Files of an earlier build that this one does not write are removed,
// whatever the case of their names; other files are left alone.
TEST_F(DatasetBuilderTest, StaleDataFilesAreRemoved) {
  for (const char *name : {"CHANGES.KVO", "tarvixo.kvo", "Udprn.kvo", "wtarvix.kvo", "TARVIX.KVO",
                           "notes.txt", "thedx.kvo"})
    dir_.write(name, "old");
  const tvxw::SourceDataset ds = parsed("[addresses]\n" + row({"postcode", "number"}) +
                                        row({"AB1 2AB", "1"}));
  build(ds);
  if (HasFatalFailure()) return;
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"tarvix.kvo", "tarvixi.kvo", "tarvixo.kvo", "changes.kvo",
                                          "grids1m.kvo", "notes.txt", "thedx.kvo"}));
  Differences d = compareWithSource(ds, 0);
  EXPECT_TRUE(d.empty()) << d.text();
}

// Sources the data files cannot hold are refused with a reason, and
// nothing is written.
TEST_F(DatasetBuilderTest, RefusesWhatTheFilesCannotHold) {
  // 257 wards in one sector: ward indexes are one byte a record.
  std::string wards = "[addresses]\n" + row({"postcode", "wardcode", "number"});
  for (int u = 0; u < 257; u++) {
    char inward[4] = {'2', 'A', 'A', '\0'};
    GetUnitFromInt(inward, u);
    char code[8];
    std::snprintf(code, sizeof code, "W%05d", u);
    wards += row({std::string("AB1 ") + inward, code, "1"});
  }
  // A block C beyond 65536 packed bytes: two records of 200 addresses with
  // long names that share nothing.
  std::string big = "[addresses]\n" + row({"postcode", "organisation", "building", "subbuilding", "department"});
  for (const char *pc : {"AB1 2AB", "AB1 2AD"})
    for (int i = 0; i < 200; i++) {
      std::string name;
      for (int k = 0; k < 58; k++) name += static_cast<char>('A' + (i * 7 + k * 13 + (pc[6] - 'A') * 5) % 26);
      big += row({pc, name + "A", name + "B", name + "C", name + "D"});
    }
  const struct {
    const char *name;
    std::string source;
    const char *reason;
  } cases[] = {
      {"257 wards", wards, "more than 256 different wards"},
      {"block C too big", big, "block C holds"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const tvxw::SourceDataset ds = parsed(c.source);
    std::string error;
    EXPECT_FALSE(tvxw::buildDataset(ds, dir_.path(), tvxw::BuildOptions(), &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_FALSE(has("tarvix.kvo"));
  }
  std::string error;
  EXPECT_FALSE(tvxw::buildDataset(parsed("[addresses]\npostcode\nAB1 2AB\n"), dir_.file("missing"),
                                  tvxw::BuildOptions(), &error));
  EXPECT_NE(error.find("cannot open the folder"), std::string::npos) << error;
}

// The command-line builder: a source becomes a folder; a faulty source,
// a folder that cannot be made and a wrong command line give exit status
// 1 and one message.
TEST_F(DatasetBuilderTest, TvxbuildProgram) {
  const std::string program = std::string(TVX_BINARY_DIR) + "/tools/tvxbuild";
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "tvxbuild is not built in this tree";
  dir_.write("good.txt", "[addresses]\n" + row({"postcode", "street", "number"}) +
                             row({"AB1 2AB", "HIGH STREET", "7"}));
  dir_.write("bad.txt", "[addresses]\n" + row({"postcode", "number"}) + row({"AB1 2AB", "12X"}));
  dir_.write("plain", "x");
  const std::string out = dir_.file("out/nested");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errorText;   // part of standard error
  };
  const Case cases[] = {
      {{dir_.file("good.txt"), out}, 0, ""},
      {{dir_.file("bad.txt"), dir_.file("out2")}, 1, "bad.txt: line 3, column "},
      {{dir_.file("none.txt"), dir_.file("out3")}, 1, "none.txt: "},
      {{dir_.file("good.txt"), dir_.file("plain/sub")}, 1, "cannot create the folder"},
      {{dir_.file("good.txt")}, 1, "usage: tvxbuild SOURCE FOLDER"},
  };
  for (const Case &c : cases) {
    const ProgramResult r = runProgram(program, c.args, {});
    EXPECT_EQ(r.status, c.status) << c.args[0] << "\n" << r.err;
    if (c.errorText.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find(c.errorText), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.file("out2/tarvix.kvo")));
  resetEngine(out);
  std::string loc = record(PCLOCREC_LEN, "1419");
  std::memcpy(&loc[LOC_POSTCODE_OFF], "AB1 2AB", 7);
  EXPECT_EQ(GetPostcode(&loc[0], 1), 1);
  EXPECT_EQ(field(loc, LOC_STREET_OFF, LOC_STREET_W), pad("High Street", LOC_STREET_W));
}

}  // namespace

namespace {

// Every address of every postcode, built after a location record of the
// given length: the addresses must not depend on which record length was
// asked for first (a sector decoded for a basic record has not read its
// extra address text yet).
std::vector<std::string> allAddresses(const tvxw::SourceDataset &ds, const char *lengthText,
                                      size_t *withBuildDate) {
  std::vector<std::string> out;
  for (const tvxw::SourceSector &s : ds.sectors)
    for (const tvxw::SourcePostcode &p : s.postcodes) {
      CloseDown();
      for (size_t l = 1; l <= p.localities.size(); l++) {
        std::string loc = record(PCLOCREC_LEN, lengthText, p.postcode);
        if (GetPostcode(&loc[0], l) < 1) {
          out.push_back(p.postcode + ": no location record");
          continue;
        }
        for (size_t a = 1; a <= p.localities[l - 1].addresses.size(); a++) {
          std::string addr = record(PCADDRREC_LEN, "0662");
          const long r = GetAddress(&addr[0], a);
          if (addr[ADDR_JUSTBUILT_OFF] != ' ') ++*withBuildDate;
          out.push_back(p.postcode + " " + std::to_string(r) + " " + addr);
        }
      }
    }
  return out;
}

}  // namespace

TEST_F(DatasetBuilderTest, AddressesDoNotDependOnTheLocationRecordAskedFirst) {
  const tvxw::SourceDataset ds = sample();
  build(ds);
  size_t withBuildDate = 0, ignored = 0;
  const std::vector<std::string> afterFull = allAddresses(ds, "1419", &withBuildDate);
  const std::vector<std::string> afterBasic = allAddresses(ds, "0287", &ignored);
  ASSERT_EQ(afterFull.size(), afterBasic.size());
  for (size_t i = 0; i < afterFull.size(); i++) EXPECT_EQ(afterBasic[i], afterFull[i]);
  EXPECT_GT(withBuildDate, 0u) << "the sample's build dates live in block E";
}
