// The synthetic national dataset at a tiny scale: it builds, the same
// seed gives the same files whatever the number of threads, and the
// engine answers GetPostcode, GetAddress, LookupUdprn and LookupGrid1m for
// every postcode and address as the generator's own model says.  Also the
// national plan's size and the sharing of sectors between scales.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "capitalise.h"
#include "engine_state.h"
#include "national_generator.h"
#include "records.h"
#include "tarvix.h"
#include "temp_dir.h"
#include "expected_text.h"

namespace {

// 0.06 % of the country: seven sectors, two of them in Wales.
const double kScale = 0.06;

// Returns "" for a zero UDPRN, since text starts empty and is only filled when udprn is nonzero;
// otherwise eight zero-padded digits, e.g. 1234 gives "00001234", the form LookupUdprn is given
// and the UDPRN field is compared against.
std::string udprnText(uint32_t udprn) {
  char text[16] = "";
  if (udprn) std::snprintf(text, sizeof text, "%08u", udprn);
  return text;
}

// Cuts one fixed-width field out of a record buffer by the offset and width constants of the
// record layout.
std::string field(const std::string &rec, int off, int width) {
  return rec.substr(static_cast<size_t>(off), static_cast<size_t>(width));
}

// Builds a record buffer of `length` NUL bytes whose first four bytes are lengthText; exactly four
// characters are copied, so lengthText must hold at least four and length must be at least four,
// and its terminator is not copied.
std::string cleared(int length, const char *lengthText) {
  std::string r(static_cast<size_t>(length), '\0');
  std::memcpy(&r[0], lengthText, 4);
  return r;
}

// The files compared byte for byte between the four-thread and one-thread builds; each must also
// come out non-empty.
const char *const kFiles[] = {"tarvix.kvo", "tarvixi.kvo", "soa.kvo", "changes.kvo", "grids1m.kvo",
                              "tvxudprn.kvo", "wtarvix.kvo", "wtarvixi.kvo"};

// Counts mismatches by what was asked and keeps the first few of each.
struct Mismatches {
  // count totals every mismatch; byWhat counts them per kind of check; lines keeps the text of the
  // first three of each kind.
  size_t count = 0;
  std::map<std::string, size_t> byWhat;
  std::string lines;
  void check(const std::string &what, const std::string &where, const std::string &got,
             const std::string &want) {
    if (got == want) return;
    count++;
    // byWhat[what] starts at zero for a new kind, so the pre-increment yields 1, 2, 3 for the
    // first three; later mismatches of that kind still raise both counts but add no line, keeping
    // the failure text short.
    if (++byWhat[what] <= 3) lines += where + " " + what + ": engine '" + got + "', model '" + want + "'\n";
  }
  // Summary such as "5 mismatches: street 2 town 3" followed by the kept lines; the kinds come out
  // in std::map's alphabetical order.
  std::string text() const {
    std::string s = std::to_string(count) + " mismatches:";
    for (const auto &w : byWhat) s += " " + w.first + " " + std::to_string(w.second);
    return s + "\n" + lines;
  }
};

// One dataset is built for the whole suite at kScale on four threads and shared by every TEST_F;
// each test re-creates the model from the same options to compare against it.
class NationalGeneratorTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test; the build's result and error are stored rather than
  // asserted, and SetUp fails each test with that error if the build failed.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    tvxw::NationalOptions options;
    options.scale = kScale;
    options.threads = 4;
    std::string error;
    built_ = tvxw::buildNationalDataset(options, dir_->path(), &stats_, &error);
    error_ = error;
  }
  // The engine is reset to an empty folder before the dataset's folder is deleted, and dir_ is
  // nulled so no later use sees a freed pointer.
  static void TearDownTestSuite() {
    resetEngine("");
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(built_) << error_; }

  static TempDir *dir_;
  static bool built_;
  static std::string error_;
  static tvxw::NationalStats stats_;
};

// Out-of-class definitions the static members need; they start empty until SetUpTestSuite fills
// them.
TempDir *NationalGeneratorTest::dir_ = nullptr;
bool NationalGeneratorTest::built_ = false;
std::string NationalGeneratorTest::error_;
tvxw::NationalStats NationalGeneratorTest::stats_;

// The plan has the country's shape; the chosen sectors at a smaller scale
// are national sectors, generated exactly as the national dataset has them.
TEST(NationalGeneratorPlan, CountryShapeAndSharedSectors) {
  // Default options give the full national plan: sectorCount equals nationalSectors, and the
  // planned keys must be strictly ascending, so they are sorted and unique.
  tvxw::NationalOptions national;
  const tvxw::NationalGenerator all(national);
  EXPECT_EQ(all.areaCount(), 124u);
  EXPECT_GE(all.districtCount(), 2800u);
  EXPECT_LE(all.districtCount(), 3200u);
  EXPECT_GE(all.nationalSectors(), 10500u);
  EXPECT_LE(all.nationalSectors(), 11500u);
  EXPECT_EQ(all.sectorCount(), all.nationalSectors());
  for (size_t i = 1; i < all.sectorCount(); i++)
    ASSERT_LT(all.planned(i - 1).key, all.planned(i).key) << i;

  // With scale 1 the plan holds about a hundredth of the sectors, within one; e.g. 11000 national
  // sectors give 109 to 111.
  tvxw::NationalOptions small;
  small.scale = 1;
  const tvxw::NationalGenerator one(small);
  EXPECT_NEAR(static_cast<double>(one.sectorCount()), all.sectorCount() / 100.0, 1.0);
  // The middle sector of the small plan, and its index in the national plan; generating both must
  // give the same key, postcode count, first locality street and address count, and the same
  // numbers of changes and one-metre references.
  const size_t i = one.sectorCount() / 2;
  const size_t n = one.planned(i).national;
  tvxw::SourceSector a, b;
  std::vector<tvxw::SourceChange> ca, cb;
  std::vector<tvxw::SourceGrid1m> ga, gb;
  one.sector(i, &a, &ca, &ga);
  all.sector(n, &b, &cb, &gb);
  EXPECT_EQ(a.key, b.key);
  ASSERT_EQ(a.postcodes.size(), b.postcodes.size());
  for (size_t k = 0; k < a.postcodes.size(); k++) {
    EXPECT_EQ(a.postcodes[k].postcode, b.postcodes[k].postcode);
    ASSERT_EQ(a.postcodes[k].localities.size(), b.postcodes[k].localities.size());
    EXPECT_EQ(a.postcodes[k].localities[0].street, b.postcodes[k].localities[0].street);
    EXPECT_EQ(a.postcodes[k].localities[0].addresses.size(), b.postcodes[k].localities[0].addresses.size());
  }
  EXPECT_EQ(ca.size(), cb.size());
  EXPECT_EQ(ga.size(), gb.size());
}

// The totals match the model, the model holds what the dataset is meant to
// show, and a build on one thread writes the same bytes as one on four.
TEST_F(NationalGeneratorTest, TotalsAndSameBytesOnOneThread) {
  // The model is regenerated sector by sector without changes or grid references (null outputs),
  // and its totals must equal the stats the suite's build reported.
  tvxw::NationalOptions options;
  options.scale = kScale;
  const tvxw::NationalGenerator gen(options);
  size_t postcodes = 0, records = 0, addresses = 0, welsh = 0, poBoxes = 0, multi = 0;
  std::set<uint32_t> udprns;
  for (size_t i = 0; i < gen.sectorCount(); i++) {
    tvxw::SourceSector s;
    gen.sector(i, &s, nullptr, nullptr);
    postcodes += s.postcodes.size();
    for (const tvxw::SourcePostcode &pc : s.postcodes) {
      if (pc.localities.size() > 1) multi++;
      for (const tvxw::SourceLocation &l : pc.localities) {
        records++;
        if (!l.welshTown.empty()) welsh++;
        for (const tvxw::SourceAddress &a : l.addresses) {
          addresses++;
          if (!a.pobox.empty()) poBoxes++;
          if (a.udprn) {
            // insert's second member is false for a value already seen, so each nonzero UDPRN must
            // occur once across the whole dataset.
            EXPECT_TRUE(udprns.insert(a.udprn).second) << "UDPRN " << a.udprn << " twice";
          }
        }
      }
    }
  }
  EXPECT_EQ(stats_.sectors, gen.sectorCount());
  EXPECT_EQ(stats_.postcodes, postcodes);
  EXPECT_EQ(stats_.records, records);
  EXPECT_EQ(stats_.addresses, addresses);
  EXPECT_GT(welsh, 0u) << "the scale is meant to include a Welsh sector";
  EXPECT_GT(poBoxes, 0u);
  EXPECT_GT(multi, 0u) << "postcodes with more than one location record";

  // A second build of the same options on one thread into a fresh folder must write each file of
  // kFiles with identical bytes.
  TempDir again;
  options.threads = 1;
  tvxw::NationalStats stats;
  std::string error;
  ASSERT_TRUE(tvxw::buildNationalDataset(options, again.path(), &stats, &error)) << error;
  for (const char *name : kFiles) {
    const std::string a = readFile(dir_->file(name)), b = readFile(again.file(name));
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_TRUE(a == b) << name << " differs between one and four threads";
  }
}

// Every postcode and address through the engine, in English and, for the
// Welsh sectors, in Welsh; the one-metre references of the first
// postcodes of each sector.
TEST_F(NationalGeneratorTest, EngineAnswersAsTheModelSays) {
  tvxw::NationalOptions options;
  options.scale = kScale;
  const tvxw::NationalGenerator gen(options);
  // Points the engine at the suite's dataset; the test resets it to an empty folder at its end.
  resetEngine(dir_->path());
  Mismatches m;
  size_t asked = 0;
  for (size_t i = 0; i < gen.sectorCount(); i++) {
    tvxw::SourceSector s;
    std::vector<tvxw::SourceChange> changes;
    std::vector<tvxw::SourceGrid1m> grid;
    gen.sector(i, &s, &changes, &grid);
    for (const tvxw::SourcePostcode &pc : s.postcodes) {
      const bool welsh = !pc.localities[0].welshTown.empty();
      // Each postcode is asked in English with flags 0, and again with TVX_FLAG_WELSH when its
      // first locality has a Welsh town.
      for (unsigned long flags : {0ul, static_cast<unsigned long>(TVX_FLAG_WELSH)}) {
        if (flags && !welsh) continue;
        // The 1-based locality number and the flags are ORed into one argument; GetPostcode must
        // return the postcode's number of localities, and field checks are skipped when it returns
        // less than 1.
        for (size_t n = 1; n <= pc.localities.size(); n++) {
          const tvxw::SourceLocation &l = pc.localities[n - 1];
          const std::string where = pc.postcode + " #" + std::to_string(n) + (flags ? " (Welsh)" : "");
          // Only the postcode is written into the NUL-filled record; the engine fills every other
          // field.
          std::string loc = cleared(PCLOCREC_LEN, "1419");
          std::memcpy(&loc[LOC_POSTCODE_OFF], pc.postcode.data(), pc.postcode.size());
          const long rc = GetPostcode(&loc[0], n | flags);
          asked++;
          m.check("GetPostcode", where, std::to_string(rc), std::to_string(pc.localities.size()));
          if (rc < 1) continue;
          // Welsh street and dependent names replace the English ones only under the flag and when
          // non-empty; the town takes welshTown whenever the flag is set.
          const std::string street = flags && !l.welshStreet.empty() ? l.welshStreet : l.street;
          const std::string town = flags ? l.welshTown : l.town;
          // A large-user locality counts as one delivery point whatever its number of addresses.
          const size_t points = l.largeUser ? 1 : l.addresses.size();
          const struct {
            const char *name;
            int off, width;
            std::string want;
          } fields[] = {
              {"postcode", LOC_POSTCODE_OFF, LOC_POSTCODE_W, pc.postcode},
              {"street", LOC_STREET_OFF, LOC_STREET_W, cap(street)},
              {"depstreet", LOC_DEPSTREET_OFF, LOC_DEPSTREET_W,
               cap(flags && !l.welshDepstreet.empty() ? l.welshDepstreet : l.depstreet)},
              {"deploc", LOC_DEPLOC_OFF, LOC_DEPLOC_W,
               cap(flags && !l.welshDeploc.empty() ? l.welshDeploc : l.deploc)},
              {"town", LOC_TOWN_OFF, LOC_TOWN_W, cap(town)},
              {"mailsort", LOC_MAILSORT_OFF, LOC_MAILSORT_W, s.mailsort},
              {"stdcode", LOC_STDCODE_OFF, LOC_STDCODE_W, l.stdcode},
              {"deliverypoints", LOC_DELIVERYPOINTS_OFF, LOC_DELIVERYPOINTS_W, std::to_string(points)},
              {"usertype", LOC_USERTYPE_OFF, LOC_USERTYPE_W, l.largeUser ? "L" : ""},
              {"censuscode", LOC_CENSUSCODE_OFF, LOC_CENSUSCODE_W, l.censuscode},
              {"latitude", LOC_LATITUDE_OFF, LOC_LATITUDE_W, l.latitude},
              {"soalower", LOC_SOALOWER_OFF, LOC_SOALOWER_W, l.soalower},
              {"wardcode9", LOC_WARDCODE9_OFF, LOC_WARDCODE9_W, cap(l.wardcode9)},
          };
          // Each field is compared with the model value passed through pad at that field's width.
          for (const auto &f : fields)
            m.check(f.name, where, field(loc, f.off, f.width), pad(f.want, static_cast<size_t>(f.width)));
          // GetAddress is given only an index and the flags, so it reads from the locality
          // selected by the GetPostcode call just before; indexes are 1-based and each must return
          // 0.
          for (size_t k = 0; k < l.addresses.size(); k++) {
            const tvxw::SourceAddress &a = l.addresses[k];
            const std::string at = where + " address " + std::to_string(k + 1);
            std::string addr = cleared(PCADDRREC_LEN, "0662");
            const long ra = GetAddress(&addr[0], (k + 1) | flags);
            m.check("GetAddress", at, std::to_string(ra), "0");
            if (ra != 0) continue;
            auto welshOr = [&](const std::string &welshText, const std::string &english) {
              return flags && !welshText.empty() ? welshText : english;
            };
            const struct {
              const char *name;
              int off, width;
              std::string want;
            } afields[] = {
                {"pobox", ADDR_POBOX_OFF, ADDR_POBOX_W, a.pobox},
                {"organisation", ADDR_ORGANISATION_OFF, ADDR_ORGANISATION_W,
                 cap(welshOr(a.welshOrganisation, a.organisation))},
                {"department", ADDR_DEPARTMENT_OFF, ADDR_DEPARTMENT_W, cap(a.department)},
                {"number", ADDR_NUMBER_OFF, ADDR_NUMBER_W, number4(a.number)},
                {"subbuilding", ADDR_SUBBUILDING_OFF, ADDR_SUBBUILDING_W,
                 cap(welshOr(a.welshSubbuilding, a.subbuilding))},
                {"building", ADDR_BUILDING_OFF, ADDR_BUILDING_W, cap(welshOr(a.welshBuilding, a.building))},
                {"households", ADDR_HOUSEHOLDS_OFF, ADDR_HOUSEHOLDS_W, number4(a.households)},
                {"udprn", ADDR_UDPRN_OFF, ADDR_UDPRN_W, udprnText(a.udprn)},
                {"justbuilt", ADDR_JUSTBUILT_OFF, ADDR_JUSTBUILT_W, a.justbuilt},
            };
            for (const auto &f : afields)
              m.check(f.name, at, field(addr, f.off, f.width), pad(f.want, static_cast<size_t>(f.width)));
          }
        }
      }
    }
    // Up to the first 20 one-metre references of the sector; the 48-space record carries only the
    // postcode at its start and must come back as the five padded fields, 8+10+10+10+10 = 48
    // characters.
    for (size_t g = 0; g < grid.size() && g < 20; g++) {
      std::string rec(48, ' ');
      rec.replace(0, grid[g].postcode.size(), grid[g].postcode);
      const long rc = LookupGrid1m(&rec[0]);
      m.check("LookupGrid1m", grid[g].postcode, std::to_string(rc), "0");
      m.check("one-metre reference", grid[g].postcode, rec,
              pad(grid[g].postcode, 8) + pad(grid[g].easting, 10) + pad(grid[g].northing, 10) +
                  pad(grid[g].latitude, 10) + pad(grid[g].longitude, 10));
    }
    // Changes go from a postcode the sector does not hold to one it does.
    std::set<std::string> held;
    // Every change must lead from a postcode the sector does not hold to one it holds.
    for (const tvxw::SourcePostcode &pc : s.postcodes) held.insert(pc.postcode);
    for (const tvxw::SourceChange &c : changes) {
      EXPECT_EQ(held.count(c.from), 0u) << c.from;
      EXPECT_EQ(held.count(c.to), 1u) << c.to;
    }
  }
  // asked counts GetPostcode calls, one per locality and language.
  EXPECT_GT(asked, stats_.records) << "every record, and the Welsh ones twice";
  // All mismatches are collected first so one failure reports every kind at once.
  EXPECT_EQ(m.count, 0u) << m.text();
  resetEngine("");
}

// Every address found by its UDPRN: the postcode it belongs to and the
// UDPRN itself.  (Outward codes of two and four characters are among them.)
TEST_F(NationalGeneratorTest, EveryUdprnLeadsBackToItsAddress) {
  // Every nonzero UDPRN in the model is looked up as its eight-digit text; a positive return
  // counts as found, and the filled records must carry the model's postcode and the same UDPRN
  // text.
  tvxw::NationalOptions options;
  options.scale = kScale;
  const tvxw::NationalGenerator gen(options);
  resetEngine(dir_->path());
  Mismatches m;
  for (size_t i = 0; i < gen.sectorCount(); i++) {
    tvxw::SourceSector s;
    gen.sector(i, &s, nullptr, nullptr);
    for (const tvxw::SourcePostcode &pc : s.postcodes)
      for (const tvxw::SourceLocation &l : pc.localities)
        for (const tvxw::SourceAddress &a : l.addresses) {
          if (!a.udprn) continue;
          const std::string text = udprnText(a.udprn);
          std::string loc = cleared(PCLOCREC_LEN, "1419"), addr = cleared(PCADDRREC_LEN, "0662");
          const long rc = LookupUdprn(&loc[0], &addr[0], text.c_str());
          // Any return of 1 or more is treated as found, so only zero and negative codes appear in
          // the mismatch lines.
          m.check("LookupUdprn", text, rc > 0 ? "found" : std::to_string(rc), "found");
          if (rc <= 0) continue;
          m.check("postcode", text, field(loc, LOC_POSTCODE_OFF, LOC_POSTCODE_W), pad(pc.postcode, LOC_POSTCODE_W));
          m.check("udprn", text, field(addr, ADDR_UDPRN_OFF, ADDR_UDPRN_W), text);
        }
  }
  EXPECT_EQ(m.count, 0u) << m.text();
  // The engine is reset to an empty folder so later tests do not start on this dataset.
  resetEngine("");
}

}  // namespace
