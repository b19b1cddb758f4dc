// The external-procedure library's start-up, its postcode, UDPRN, field and
// free-text queries, the stepping procedures and the read-out limit, called
// through dlopen()/dlsym() as the database's agent calls them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lookup_dataset.h"
#include "no_data_folder.h"
#include "oracle_library.h"
#include "process_io.h"
#include "records.h"
#include "sample_copy.h"
#include "temp_dir.h"

using namespace oracle_test;

namespace {

std::string field(const char *record, int off, int width) { return std::string(record + off, width); }

// A library with the shared data folder as its data directory.
class OracleQuery : public ::testing::Test {
 protected:
  OracleQuery() : env_("TARVIX_DATADIR", oracleDataFolder().c_str()) {}

  int getPostcode(const char *postcode, int locality, int *dp = nullptr, int *changed = nullptr) {
    int d = -99, c = -99;
    int r = lib_.fn<DoGetPostcodeFn>("DoGetPostcode")(postcode, locality, &d, &c);
    if (dp) *dp = d;
    if (changed) *changed = c;
    return r;
  }
  int getAddress(int n) { return lib_.fn<DoGetAddressFn>("DoGetAddress")(n); }

  ScopedEnv env_;
  OracleLibrary lib_;
};

}  // namespace

// ---- Start-up ----

TEST(OracleInit, WritesRecordPrefixesAndSetsInit) {
  OracleLibrary lib;
  ASSERT_TRUE(lib.loaded());
  EXPECT_EQ(lib.initFlag(), 0);
  EXPECT_EQ(std::string(lib.locRec(), 4), std::string(4, '\0'));
  lib.fn<InitOracleFn>("initOracle")();
  EXPECT_EQ(lib.initFlag(), 1);
  EXPECT_EQ(field(lib.searchRec(), 0, 4), "0546");
  EXPECT_EQ(field(lib.locRec(), 0, 4), "1419");
  EXPECT_EQ(field(lib.addrRec(), 0, 4), "0662");
}

TEST(OracleInit, DataDirectoryCandidates) {
  const std::string data = oracleDataFolder();
  TempDir empty;  // holds no "tarvix.kvo"
  const std::string withSlash = data + "/";
  const std::string tooLong = data + "/" + std::string(300, 'x');
  if (!installedDataFolder().empty())
    GTEST_SKIP() << "a dataset is installed in " << installedDataFolder();

  const struct {
    const char *what;
    const char *env;  // null: unset
    std::string cwd;
    std::string expected;
  } cases[] = {
      {"variable without '/'", data.c_str(), empty.path(), data + "/"},
      {"variable with '/'", withSlash.c_str(), empty.path(), data + "/"},
      {"unset: the working directory", nullptr, data, ""},
      {"empty counts as unset", "", data, ""},
      {"no marker anywhere: unchanged", empty.path().c_str(), data, "stale/"},
      {"too long for the prefix: passed over", tooLong.c_str(), data, "stale/"},
  };
  OracleLibrary lib;
  for (const auto &c : cases) {
    std::strcpy(lib.tvxDir(), "stale/");
    ScopedEnv env("TARVIX_DATADIR", c.env);
    ScopedCwd cwd(c.cwd);
    lib.fn<InitOracleFn>("initOracle")();
    EXPECT_EQ(std::string(lib.tvxDir()), c.expected) << c.what;
    EXPECT_EQ(lib.initFlag(), 1) << c.what;
  }
}

TEST(OracleInit, QueriesInitialiseOnlyOnce) {
  const std::string data = oracleDataFolder();
  OracleLibrary lib;
  auto getPostcode = lib.fn<DoGetPostcodeFn>("DoGetPostcode");
  int dp, changed;
  {
    ScopedEnv env("TARVIX_DATADIR", data.c_str());
    EXPECT_EQ(getPostcode("AB1 2AB", 1, &dp, &changed), 2);
  }
  EXPECT_EQ(std::string(lib.tvxDir()), data + "/");
  TempDir other;
  ScopedEnv env("TARVIX_DATADIR", other.path().c_str());
  EXPECT_EQ(getPostcode("CD2 1AB", 1, &dp, &changed), 1);
  EXPECT_EQ(std::string(lib.tvxDir()), data + "/");
}

TEST(OracleInit, GetMatchWritesPrefixesWithoutInitialising) {
  OracleLibrary lib;
  TempDir empty;
  ScopedCwd cwd(empty.path());  // the empty data directory finds nothing here
  int dp = -99;
  // Nothing current and no dataset: the engine's entry step refuses.
  EXPECT_EQ(lib.fn<DoGetMatchFn>("DoGetMatch")(&dp), -4);
  EXPECT_EQ(dp, 0);
  EXPECT_EQ(field(lib.searchRec(), 0, 4), "0546");
  EXPECT_EQ(field(lib.locRec(), 0, 4), "1419");
  EXPECT_EQ(field(lib.addrRec(), 0, 4), "0662");
  EXPECT_EQ(lib.initFlag(), 0);
  EXPECT_EQ(std::string(lib.tvxDir()), "");
}

// Once a query has opened the data, the process keeps reading those files,
// and a later initOracle leaves TVXDir naming their folder whatever
// TARVIX_DATADIR says now.  The changes file is first needed after the
// second initOracle, and comes from the first folder too.
TEST(OracleInit, OpenDataKeepsItsFolder) {
  const std::string sample = std::string(TVX_BINARY_DIR) + "/data/sample/";
  OracleLibrary lib;
  auto getPostcode = lib.fn<DoGetPostcodeFn>("DoGetPostcode");
  ScopedEnv env("TARVIX_DATADIR", sample.c_str());
  int dp = 0, changed = -99;
  const int cf101ay = getPostcode("CF10 1AY", 1, &dp, &changed);
  ASSERT_GT(cf101ay, 0);
  ASSERT_EQ(std::string(lib.tvxDir()), sample);

  ScopedEnv other("TARVIX_DATADIR", oracleDataFolder().c_str());
  lib.initFlag() = 0;
  std::memset(lib.locRec(), 'x', 4);
  lib.fn<InitOracleFn>("initOracle")();
  EXPECT_EQ(lib.initFlag(), 1);
  EXPECT_EQ(field(lib.locRec(), 0, 4), "1419") << "the prefixes are written all the same";
  EXPECT_EQ(std::string(lib.tvxDir()), sample);

  const struct {
    const char *postcode;
    int rc, changed;
    const char *current;  // locRec's postcode field afterwards (rc >= 0)
  } cases[] = {
      {"CF10 1AY", cf101ay, 0, "CF10 1AY"},
      {"CF10 1ZZ", cf101ay, 1, "CF10 1AY"},  // replaced in the sample's changes file
      {"AB1 2AB", -2, 0, nullptr},           // only in the other folder
      {"AB1 2ZZ", -2, 0, nullptr},           // replaced only in the other folder's
  };
  for (const auto &c : cases) {
    changed = -99;
    EXPECT_EQ(getPostcode(c.postcode, 1, &dp, &changed), c.rc) << c.postcode;
    EXPECT_EQ(changed, c.changed) << c.postcode;
    if (c.rc < 0) continue;
    EXPECT_EQ(trimmedField(lib.locRec(), LOC_POSTCODE_OFF, LOC_POSTCODE_W), c.current) << c.postcode;
  }
  EXPECT_EQ(std::string(lib.tvxDir()), sample);
}

// While every query so far failed to open the data (-4), initOracle
// searches again, and the next query opens the folder it found.  Each row
// is a new copy of the library, as in a new agent process.
TEST(OracleInit, NoDataOpenYetSearchesAgain) {
  const std::string data = oracleDataFolder();
  TempDir empty;        // holds nothing
  TempDir markerOnly;   // a tarvix.kvo but no index file
  markerOnly.write("tarvix.kvo", "");
  const bool installed = !installedDataFolder().empty();
  const struct {
    const char *what;
    std::string folder;     // TARVIX_DATADIR of the first query
    std::string firstDir;   // TVXDir after it
    bool needsNoInstalledData;
  } cases[] = {
      {"no folder holds tarvix.kvo", empty.path(), "", true},
      {"the folder found cannot be set up", markerOnly.path(), markerOnly.path() + "/", false},
  };
  ScopedCwd cwd(empty.path());  // the empty data directory finds nothing here
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // With a dataset in a standard folder the first query would find it.
    if (c.needsNoInstalledData && installed) continue;
    OracleLibrary lib;
    auto getPostcode = lib.fn<DoGetPostcodeFn>("DoGetPostcode");
    int dp = 0, changed = -99;
    {
      ScopedEnv env("TARVIX_DATADIR", c.folder.c_str());
      EXPECT_EQ(getPostcode("AB1 2AB", 1, &dp, &changed), -4);
      EXPECT_EQ(std::string(lib.tvxDir()), c.firstDir);
    }
    ScopedEnv env("TARVIX_DATADIR", data.c_str());
    lib.fn<InitOracleFn>("initOracle")();
    EXPECT_EQ(std::string(lib.tvxDir()), data + "/");
    EXPECT_EQ(getPostcode("AB1 2AB", 1, &dp, &changed), 2);
    EXPECT_EQ(dp, 3);
    EXPECT_EQ(getPostcode("AB1 2ZZ", 1, &dp, &changed), 2);
    EXPECT_EQ(changed, 1);
  }
}

// An agent process keeps reading the files it opened after new files take
// their place in the folder; a file it has not needed yet (the changes
// file, before the first replaced postcode) is opened as the folder holds
// it then.  A new process, here a new copy of the library, opens the new
// files.
TEST(OracleInit, ReplacedFilesNeedANewProcess) {
  namespace fs = std::filesystem;
  for (const bool changesReadBefore : {true, false}) {
    SCOPED_TRACE(changesReadBefore ? "changes file read before" : "changes file first needed after");
    TempDir dir;
    std::string why;
    ASSERT_GT(copySampleDataset(dir.path(), &why), 0u) << why;
    ScopedEnv env("TARVIX_DATADIR", dir.path().c_str());
    OracleLibrary lib;
    auto getPostcode = lib.fn<DoGetPostcodeFn>("DoGetPostcode");
    int dp = 0, changed = -99;
    const int cf101ay = getPostcode("CF10 1AY", 1, &dp, &changed);
    ASSERT_GT(cf101ay, 0);
    if (changesReadBefore) {
      ASSERT_EQ(getPostcode("CF10 1ZZ", 1, &dp, &changed), cf101ay);
    }

    for (const auto &e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    for (const auto &e : fs::directory_iterator(oracleDataFolder()))
      fs::copy_file(e.path(), fs::path(dir.path()) / e.path().filename());

    EXPECT_EQ(getPostcode("CF10 1AY", 1, &dp, &changed), cf101ay);
    changed = -99;
    EXPECT_EQ(getPostcode("CF10 1ZZ", 1, &dp, &changed), changesReadBefore ? cf101ay : -2);
    EXPECT_EQ(changed, changesReadBefore ? 1 : 0);
    EXPECT_EQ(getPostcode("AB1 2AB", 1, &dp, &changed), -2);

    OracleLibrary fresh;
    auto freshPostcode = fresh.fn<DoGetPostcodeFn>("DoGetPostcode");
    EXPECT_EQ(freshPostcode("AB1 2AB", 1, &dp, &changed), 2);
    EXPECT_EQ(freshPostcode("CF10 1AY", 1, &dp, &changed), -2);
  }
}

// ---- Postcode queries ----

TEST_F(OracleQuery, PostcodeLocalitiesChangesAndFailures) {
  const struct {
    const char *postcode;
    int locality;
    int rc, deliveryPoints, changed;
    const char *current;  // locRec's postcode field afterwards (rc >= 0)
  } cases[] = {
      {"AB1 2AB", 1, 2, 3, 0, "AB1 2AB "},
      {"AB1 2AB", 2, 2, 2, 0, "AB1 2AB "},
      {"ab12ab", 1, 2, 3, 0, "AB1 2AB "},
      {"AB1 2AB ignored", 1, 2, 3, 0, "AB1 2AB "},  // the first 8 characters count
      {"CD2 1AB", 1, 1, 255, 0, "CD2 1AB "},
      {"AB1 2ZZ", 2, 2, 2, 1, "AB1 2AB "},  // replaced within its sector
      {"zz99zz", 1, 1, 255, 1, "CD2 1AB "},  // replaced by another area's
      {"AB1 2AB", 3, -3, 0, 0, nullptr},
      {"AB1 2ZY", 1, -2, 0, 0, nullptr},  // not listed in the changes file
      {"ABC", 1, -1, 0, 0, nullptr},
      {"", 1, -1, 0, 0, nullptr},
  };
  for (const auto &c : cases) {
    lib_.counter() = 77;
    int dp, changed;
    int r = getPostcode(c.postcode, c.locality, &dp, &changed);
    EXPECT_EQ(r, c.rc) << c.postcode << "/" << c.locality;
    EXPECT_EQ(changed, c.changed) << c.postcode << "/" << c.locality;
    EXPECT_EQ(lib_.counter(), 0) << c.postcode << ": a query resets the counter";
    if (c.rc < 0) continue;
    EXPECT_EQ(dp, c.deliveryPoints) << c.postcode << "/" << c.locality;
    EXPECT_EQ(field(lib_.locRec(), LOC_POSTCODE_OFF, LOC_POSTCODE_W), c.current) << c.postcode;
  }
}

TEST_F(OracleQuery, PostcodeArgumentIsOnlyRead) {
  char postcode[] = "ab1 2zz";
  int dp, changed;
  EXPECT_EQ(getPostcode(postcode, 1, &dp, &changed), 2);
  EXPECT_EQ(changed, 1);
  EXPECT_STREQ(postcode, "ab1 2zz");
}

TEST_F(OracleQuery, WelshBitOfTheLocalityNumber) {
  EXPECT_EQ(getPostcode("AB1 2AB", 1 | 0x10000000), 2);
  EXPECT_EQ(trimmedField(lib_.locRec(), LOC_TOWN_OFF, LOC_TOWN_W), "Caerdydd");
  EXPECT_EQ(getPostcode("AB1 2AB", 1), 2);
  EXPECT_EQ(trimmedField(lib_.locRec(), LOC_TOWN_OFF, LOC_TOWN_W), "Aberdeen");
}

TEST_F(OracleQuery, ChangesFileMissingGivesNotFound) {
  TempDir bare;
  std::string why;
  ASSERT_TRUE(standardLookupDataset(false).writeTo(bare.path(), "", &why)) << why;
  ScopedEnv env("TARVIX_DATADIR", bare.path().c_str());
  OracleLibrary lib;
  int dp, changed = -99;
  EXPECT_EQ(lib.fn<DoGetPostcodeFn>("DoGetPostcode")("AB1 2ZZ", 1, &dp, &changed), -2);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(lib.fn<DoGetPostcodeFn>("DoGetPostcode")("AB1 2AB", 1, &dp, &changed), 2);
}

// A failing query or step leaves the records as earlier calls left them,
// so the read-outs would give the earlier address: a failed DoGetPostcode
// only puts the text asked for into the postcode field, and reports the
// earlier record's delivery points.
TEST_F(OracleQuery, ReadOutsAfterAFailureGiveWhatEarlierCallsLeft) {
  const struct {
    const char *what;
    std::function<int(int *)> call;
    int rc;
    const char *postcode;  // the location read-out's postcode afterwards
  } cases[] = {
      {"postcode not found", [this](int *dp) { return getPostcode("AB1 2ZY", 1, dp); },
       -2, "AB1 2ZY"},
      {"invalid postcode", [this](int *dp) { return getPostcode("ABC", 1, dp); }, -1,
       "ABC"},
      {"locality beyond the count", [this](int *dp) { return getPostcode("AB1 2AB", 3, dp); },
       -3, "AB1 2AB"},
      {"UDPRN not found",
       [this](int *) { return lib_.fn<DoLookupUdprnFn>("DoLookupUdprn")("99999999"); },
       -2, "AB1 2AB"},
      {"address beyond the count", [this](int *) { return getAddress(4); }, -3,
       "AB1 2AB"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(getPostcode("AB1 2AB", 1), 2);
    ASSERT_EQ(getAddress(2), 0);
    int dp = 3;
    EXPECT_EQ(c.call(&dp), c.rc) << c.what;
    EXPECT_EQ(dp, 3) << c.what << ": the earlier record's delivery points";
    std::vector<std::string> loc = lib_.readOut("DoGetLocRec", std::vector<size_t>(26, 256));
    ASSERT_EQ(loc.size(), 26u);
    EXPECT_EQ(loc[0], c.postcode) << c.what;
    EXPECT_EQ(loc[2], "High Street") << c.what;
    std::vector<std::string> addr = lib_.readOut("DoGetAddrRec", std::vector<size_t>(8, 256));
    ASSERT_EQ(addr.size(), 8u);
    EXPECT_EQ(addr[3], "3") << c.what;
    EXPECT_EQ(addr[5], "Rose Cottage") << c.what;
  }
}

TEST_F(OracleQuery, AddressesOfThePostcode) {
  int dp;
  ASSERT_EQ(getPostcode("AB1 2AB", 1, &dp), 2);
  ASSERT_EQ(dp, 3);
  const struct {
    int n, rc;
    const char *number, *building;
  } cases[] = {{1, 0, "1", ""}, {2, 0, "3", "Rose Cottage"}, {3, 0, "", "The Old Mill"}, {4, -3, "", ""}};
  for (const auto &c : cases) {
    EXPECT_EQ(getAddress(c.n), c.rc) << "address " << c.n;
    if (c.rc < 0) continue;
    EXPECT_EQ(trimmedField(lib_.addrRec(), ADDR_NUMBER_OFF, ADDR_NUMBER_W), c.number) << c.n;
    EXPECT_EQ(trimmedField(lib_.addrRec(), ADDR_BUILDING_OFF, ADDR_BUILDING_W), c.building) << c.n;
  }
  EXPECT_EQ(lib_.counter(), 4);
}

// ---- The read-out limit ----

TEST_F(OracleQuery, ReadOutLimitOfOneQuery) {
  ASSERT_EQ(getPostcode("AB1 2AB", 1), 2);
  ASSERT_EQ(getAddress(2), 0);
  // 9999 read-outs more make 10000 counted calls: the last is still served.
  auto addrRec = lib_.fn<ReadOutFn<8>>("DoGetAddrRec");
  char b[8][64];
  for (int i = 1; i < 10000; i++) {
    for (auto &o : b) std::strcpy(o, "keep");
    addrRec(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  }
  EXPECT_STREQ(b[3], "3");
  EXPECT_EQ(lib_.counter(), 10000);
  // The 10001st call delivers nothing.
  for (auto &o : b) std::strcpy(o, "keep");
  addrRec(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  for (int i = 0; i < 8; i++) EXPECT_STREQ(b[i], "keep") << "output " << i + 1;
  EXPECT_EQ(getAddress(1), -6);
  const int before = lib_.counter();
  int dp = -99;
  EXPECT_EQ(lib_.fn<DoGetMatchFn>("DoGetMatch")(&dp), -6);
  EXPECT_EQ(dp, -99);
  EXPECT_EQ(lib_.counter(), before) << "DoGetMatch does not count";
  // A UDPRN query does not reset the counter; a postcode query does.
  lib_.fn<DoLookupUdprnFn>("DoLookupUdprn")("00000001");
  EXPECT_EQ(getAddress(1), -6);
  ASSERT_EQ(getPostcode("AB1 2AB", 1), 2);
  EXPECT_EQ(getAddress(1), 0);
}

TEST_F(OracleQuery, CounterStopsGrowingAtItsLargestValue) {
  ASSERT_EQ(getPostcode("AB1 2AB", 1), 2);
  lib_.counter() = INT_MAX - 1;
  EXPECT_EQ(getAddress(1), -6);
  EXPECT_EQ(getAddress(1), -6);
  EXPECT_EQ(lib_.counter(), INT_MAX);
}

// ---- Field searches ----

TEST_F(OracleQuery, FieldSearchRecord) {
  const std::string org70(70, 'O');
  char justbuilt[] = "20150601X0123456789Z";  // 20 characters: cut to 19
  char gride[] = "394120";
  char distance[] = "1000000";  // 7 characters: cut to 6, the record's last
  std::vector<const char *> texts = {"AB1 2AB",   "AB1 2BA", "01224", org70.c_str(), "Rose Cottage",
                                     "Mill Lane", "High St", "Little Newton", "Newton", "Aberdeen",
                                     "Grampian",  justbuilt, gride, "806127", distance};
  lib_.counter() = 500;
  lib_.search("DoSearch3", texts);
  EXPECT_EQ(lib_.counter(), 0);
  const char *rec = lib_.searchRec();
  EXPECT_EQ(field(rec, 0, 4), "0546");
  const struct {
    const char *name;
    int off, width;
    std::string expected;  // the field's leading bytes
  } fields[] = {
      {"pcfrom", SRCH_PCFROM_OFF, 8, std::string("AB1 2AB\0", 8)},
      {"pcto", SRCH_PCTO_OFF, 8, std::string("AB1 2BA\0", 8)},
      {"stdcode", SRCH_STDCODE_OFF, 6, std::string("01224\0", 6)},
      {"org", SRCH_ORG_OFF, 60, std::string(60, 'O')},  // no terminator
      {"building", SRCH_BUILDING_OFF, 13, std::string("Rose Cottage\0", 13)},
      {"street", SRCH_STREET_OFF, 8, std::string("High St\0", 8)},
      {"county", SRCH_COUNTY_OFF, 9, std::string("Grampian\0", 9)},
      {"justbuilt", SRCH_JUSTBUILT_OFF, 20, std::string("20150601X0123456789\0", 20)},
      {"gride", SRCH_GRIDE_OFF, 6, "394120"},
      {"gridn", SRCH_GRIDN_OFF, 6, "806127"},
      {"distance", SRCH_DISTANCE_OFF, 6, "100000"},
  };
  for (const auto &f : fields) EXPECT_EQ(field(rec, f.off, f.width), f.expected) << f.name;
  // The caller's texts are not cut.
  EXPECT_STREQ(justbuilt, "20150601X0123456789Z");
  EXPECT_STREQ(distance, "1000000");

  // A narrower search empties the fields it does not take, whatever the
  // last search left there.
  texts.resize(12);
  lib_.search("DoSearch2", texts);
  EXPECT_EQ(rec[SRCH_JUSTBUILT_OFF], '2');
  for (int off : {SRCH_GRIDE_OFF, SRCH_GRIDN_OFF, SRCH_DISTANCE_OFF}) EXPECT_EQ(rec[off], '\0') << off;
  texts.resize(11);
  texts[0] = "CD2 1AB";
  texts[3] = "";
  lib_.search("DoSearch", texts);
  EXPECT_EQ(field(rec, SRCH_PCFROM_OFF, 8), std::string("CD2 1AB\0", 8));
  EXPECT_EQ(rec[SRCH_ORG_OFF], '\0');
  for (int off : {SRCH_JUSTBUILT_OFF, SRCH_GRIDE_OFF, SRCH_GRIDN_OFF, SRCH_DISTANCE_OFF})
    EXPECT_EQ(rec[off], '\0') << off;
}

TEST_F(OracleQuery, FieldSearchTakesNullTextsAsEmpty) {
  std::vector<const char *> texts(11, nullptr);
  texts[9] = "Aberdeen";
  lib_.search("DoSearch", texts);
  EXPECT_EQ(lib_.searchRec()[SRCH_PCFROM_OFF], '\0');
  EXPECT_EQ(field(lib_.searchRec(), SRCH_TOWN_OFF, 9), std::string("Aberdeen\0", 9));
}

// ---- Free-text search ----

TEST_F(OracleQuery, FreeTextWithItsOwnPostcodeReportsNoChange) {
  char oldPc[9], newPc[9];
  std::strcpy(oldPc, "junk");
  std::strcpy(newPc, "junk");
  int changed = -99;
  lib_.counter() = 500;
  lib_.fn<DoFastFindFn>("DoFastFind")("Rose Cottage, AB1 2AB", &changed, oldPc, newPc);
  EXPECT_EQ(changed, 0);
  EXPECT_STREQ(oldPc, "");
  EXPECT_STREQ(newPc, "");
  EXPECT_EQ(lib_.counter(), 0);
}

TEST(OracleFreeText, EngineRefusalIsNoChange) {
  // Without a dataset the engine's entry step refuses before the free-text
  // search writes anything: the caller's text is not read as postcodes.
  TempDir empty;
  ScopedEnv env("TARVIX_DATADIR", empty.path().c_str());
  ScopedCwd cwd(empty.path());
  OracleLibrary lib;
  char oldPc[9] = "junk", newPc[9] = "junk";
  int changed = -99;
  EXPECT_EQ(lib.fn<DoFastFindFn>("DoFastFind")("AB1 2ZZ  AB1 2AB", &changed, oldPc, newPc), -4);
  EXPECT_EQ(changed, 0);
  EXPECT_STREQ(oldPc, "");
  EXPECT_STREQ(newPc, "");
}

// ---- UDPRN queries ----

TEST_F(OracleQuery, UdprnFillsBothRecords) {
  const struct {
    const char *udprn;
    int rc;
    const char *postcode, *street, *number, *organisation;
    const char *field;  // the address's udprn field; null: the text itself
  } cases[] = {
      {"11000001", 1 * 256 + 1, "AB1 2AB", "High Street", "1", "", nullptr},
      {"11000005", 2 * 256 + 2, "AB1 2AB", "Station Road", "12", "", nullptr},
      {"11000006", 1 * 256 + 1, "AB1 2AD", "High Street", "5", "Acme Trading PLC", nullptr},
      {"12000003", 1 * 256 + 2, "AB1 3AB", "Chorley New Road", "14", "", nullptr},
      {"13000002", 1 * 256 + 2, "CD2 1AB", "Queen Street", "2", "", nullptr},
      {"00130003", 1 * 256 + 3, "CD2 1AB", "Queen Street", "3", "", nullptr},
      // Fewer than 8 digits are read as their value.
      {"130003", 1 * 256 + 3, "CD2 1AB", "Queen Street", "3", "", "00130003"},
      {"W130003", 1 * 256 + 3, "CD2 1AB", "Queen Street", "3", "", "00130003"},
      // More digits are one value, never cut to their first 8 (00210171,
      // which is the fourth address's).
      {"002101718", 1 * 256 + 5, "CD2 1AB", "Queen Street", "5", "", "02101718"},
      {"W002101718", 1 * 256 + 5, "CD2 1AB", "Queen Street", "5", "", "02101718"},
      {"00210171", 1 * 256 + 4, "CD2 1AB", "Queen Street", "4", "", nullptr},
      // 8 digits and what follows them (a blank-padded column): those 8.
      {"00210171  ", 1 * 256 + 4, "CD2 1AB", "Queen Street", "4", "", "00210171"},
      {"210171800", -2, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"13000 3", -2, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"99999999", -2, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  auto lookup = lib_.fn<DoLookupUdprnFn>("DoLookupUdprn");
  for (const auto &c : cases) {
    EXPECT_EQ(lookup(c.udprn), c.rc) << c.udprn;
    if (c.rc < 0) continue;
    std::vector<std::string> loc = lib_.readOut("DoGetLocRec", std::vector<size_t>(26, 256));
    ASSERT_EQ(loc.size(), 26u);
    EXPECT_EQ(loc[0], c.postcode) << c.udprn;
    EXPECT_EQ(loc[2], c.street) << c.udprn;
    std::vector<std::string> addr = lib_.readOut("DoGetAddrRec2", std::vector<size_t>(10, 256));
    ASSERT_EQ(addr.size(), 10u);
    EXPECT_EQ(addr[1], c.organisation) << c.udprn;
    EXPECT_EQ(addr[3], c.number) << c.udprn;
    EXPECT_EQ(addr[8], c.field ? c.field : c.udprn) << c.udprn;
  }
}

// ---- Distance searches in the far north ----

// Around ZE1 0BJ on the sample dataset (gride 44797, gridn 'T4128', that
// is 114128 in units of 10 m).  Within 100 m lie its own 9 addresses; the
// other 30 addresses of Lerwick lie 230 to 650 m away, and nothing else
// within 100 km.  Every Shetland northing is letter-coded in the location
// records, and the origin's may be given either way.
TEST(OracleDistanceSearch, FarNorthOnTheSample) {
  const std::string sample = std::string(TVX_BINARY_DIR) + "/data/sample/";
  ScopedEnv env("TARVIX_DATADIR", sample.c_str());
  const struct {
    const char *gridn, *distance;
    int addresses;       // satisfying the search
    const char *first;   // postcode of the first match
  } cases[] = {
      {"114128", "1", 9, "ZE1 0BJ"},   {"T4128", "1", 9, "ZE1 0BJ"},
      {"U4128", "1", 9, "ZE1 0BJ"},    {"t4128", "1", 9, "ZE1 0BJ"},
      {"T4128", "10", 39, "ZE1 0BJ"},  {"114128", "10", 39, "ZE1 0BJ"},
      {"T4128", "1000", 39, "ZE1 0BJ"}, {"114128", "1000", 39, "ZE1 0BJ"},
      // 100 km to the south: nothing within 1 km.
      {"Y4128", "10", 0, nullptr},
  };
  OracleLibrary lib;
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.gridn) + " within " + c.distance);
    char justbuilt[] = "", gride[] = "44797", distance[8];
    char gridn[8];
    std::snprintf(gridn, sizeof gridn, "%s", c.gridn);
    std::snprintf(distance, sizeof distance, "%s", c.distance);
    const int r = lib.search("DoSearch3", {"", "", "", "", "", "", "", "", "", "", "", justbuilt,
                                           gride, gridn, distance});
    ASSERT_GE(r, 0);
    int addresses = 0;
    std::string first;
    for (int step = 0; step < 100000; step++) {
      int dp = 0;
      const int m = lib.fn<DoGetMatchFn>("DoGetMatch")(&dp);
      if (m < 0) break;
      if (m == 0) continue;
      if (first.empty()) first = field(lib.locRec(), LOC_POSTCODE_OFF, 7);
      for (int n = 1; n <= (dp > 0 ? dp : 1); n++)
        if (lib.fn<DoGetAddressFn>("DoGetAddress")(n) > 0) addresses++;
    }
    EXPECT_EQ(addresses, c.addresses);
    EXPECT_EQ(first, c.first ? c.first : "");
  }
}
