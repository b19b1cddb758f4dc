// UDPRN lookup over the standard lookup dataset (drawn in lookup_dataset.h;
// here the second locality of AB1 2AB has three addresses) with a UDPRN
// file from the writer, from bytes written by hand, and from spoilt files.
//
// Sector numbers and address ordinals of the dataset:
//   0 AB1 2  AB1 2AB #1: 0 1 2   AB1 2AB #2: 3 4 5   AB1 2AD: 6   AB1 2BA: 7
//   1 AB1 3  AB1 3AA: 0          AB1 3AB: 1 2
//   2 CD2 1  CD2 1AB: 0 .. 254
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "byte_writer.h"
#include "dataset_builder.h"
#include "dataset_source.h"
#include "engine_state.h"
#include "entry_step.h"
#include "lookup_context.h"
#include "lookup_dataset.h"
#include "records.h"
#include "tarvix.h"
#include "temp_dir.h"
#include "udprn_lookup.h"
#include "udprn_writer.h"
#include "expected_text.h"

namespace {

const std::string kBlankUdprn(8, ' ');

// The standard dataset with a third address in AB1 2AB's second locality.
LookupDataset udprnDataset(bool welsh) {
  LookupDataset d = standardLookupDataset(welsh);
  std::vector<tvxw::SmallUserAddress> three(3);
  const int numbers[] = {10, 12, 14};
  for (int i = 0; i < 3; i++) {
    three[i].number = numbers[i];
    three[i].households = 1;
  }
  three[2].building = "THE GRANARY";
  setSmallUserAddresses(d.sectors[0].records[1], three, true);
  return d;
}

std::string digits8(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08u", v);
  return buf;
}

// UDPRNs per sector in address order (0: the address has none).  High
// part 1 (65536..131071) is chained to sectors 0 and 2.
std::vector<std::vector<uint32_t>> udprnLists() {
  std::vector<uint32_t> crowded = {70003};
  for (uint32_t i = 1; i < 200; i++) crowded.push_back(50000000 + 7 * i);
  return {{1234, 70000, 70001, 12345678, 70005, 70009, 99999999, 131072},
          {200000, 0, 200001},
          crowded};
}

// The postcodes of the dataset in sector and row order, with their sector.
struct PostcodeRow {
  const char *postcode;
  int sector;
};
const PostcodeRow kPostcodes[] = {{"AB1 2AB", 0}, {"AB1 2AD", 0}, {"AB1 2BA", 0},
                                  {"AB1 3AA", 1}, {"AB1 3AB", 1}, {"CD2 1AB", 2}};

struct Answer {
  long rc;
  std::string loc, addr;
};

// LookupUdprn into cleared records that carry a sentinel byte each.
Answer lookupUdprn(const char *text, const char *locLength = "1419", size_t locSize = PCLOCREC_LEN) {
  std::string loc = clearedRecord(locSize, locLength) + '#';
  std::string addr = clearedRecord(PCADDRREC_LEN, "0662") + '#';
  long rc = LookupUdprn(&loc[0], &addr[0], text);
  EXPECT_EQ(loc.back(), '#') << text << ": the location record was overrun";
  EXPECT_EQ(addr.back(), '#') << text << ": the address record was overrun";
  loc.pop_back();
  addr.pop_back();
  return {rc, loc, addr};
}

long getPostcode(const char *postcode, unsigned long n, std::string *rec) {
  *rec = clearedRecord(PCLOCREC_LEN, "1419");
  std::memcpy(&(*rec)[LOC_POSTCODE_OFF], postcode, std::strlen(postcode));
  return GetPostcode(&(*rec)[0], n);
}

long getAddress(unsigned long n, std::string *rec, const char *length = "0662",
                size_t size = PCADDRREC_LEN) {
  *rec = clearedRecord(size, length) + '#';
  long rc = GetAddress(&(*rec)[0], n);
  EXPECT_EQ(rec->back(), '#') << "address " << n << ": the record was overrun";
  rec->pop_back();
  return rc;
}

// The udprn field of every address of the dataset, in sector order, as
// GetPostcode and GetAddress hand them out.
std::vector<std::vector<std::string>> udprnFields() {
  std::vector<std::vector<std::string>> fields(3);
  for (const PostcodeRow &p : kPostcodes) {
    std::string loc, addr;
    const long count = getPostcode(p.postcode, 1, &loc);
    EXPECT_GE(count, 1) << p.postcode;
    for (long i = 1; i <= count; i++) {
      EXPECT_EQ(getPostcode(p.postcode, static_cast<unsigned long>(i), &loc), count) << p.postcode;
      const int points = std::max(1, std::atoi(fieldOf(loc, LOC_DELIVERYPOINTS_OFF, 3).c_str()));
      for (int j = 1; j <= points; j++) {
        EXPECT_EQ(getAddress(static_cast<unsigned long>(j), &addr), 0) << p.postcode << " #" << i << " address " << j;
        fields[static_cast<size_t>(p.sector)].push_back(fieldOf(addr, ADDR_UDPRN_OFF, ADDR_UDPRN_W));
      }
    }
  }
  return fields;
}

// What udprnFields should give for these lists: each address's entry as 8
// digits, blank for 0 and for addresses beyond the list.
std::vector<std::vector<std::string>> expectedFields(const std::vector<std::vector<uint32_t>> &lists) {
  const size_t addresses[] = {8, 3, 255};
  std::vector<std::vector<std::string>> out(3);
  for (size_t s = 0; s < 3; s++)
    for (size_t i = 0; i < addresses[s]; i++) {
      const uint32_t v = s < lists.size() && i < lists[s].size() ? lists[s][i] : 0;
      out[s].push_back(v ? digits8(v) : kBlankUdprn);
    }
  return out;
}

void expectFields(const std::vector<std::vector<std::string>> &expected, const std::string &what) {
  const auto got = udprnFields();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t s = 0; s < got.size(); s++) {
    ASSERT_EQ(got[s].size(), expected[s].size()) << what << ", sector " << s;
    for (size_t i = 0; i < got[s].size(); i++)
      EXPECT_EQ(got[s][i], expected[s][i]) << what << ", sector " << s << " ordinal " << i;
  }
}

struct LookupCase {
  const char *text;
  long rc;                 // record number x 256 + address number, or -2
  const char *postcode;
  const char *number;      // the address's house number field
};

// Every UDPRN of udprnLists and the texts that find nothing.
const LookupCase kLookups[] = {
    {"00001234", 1 * 256 + 1, "AB1 2AB", "1"},
    {"00070000", 1 * 256 + 2, "AB1 2AB", "3"},
    {"00070001", 1 * 256 + 3, "AB1 2AB", ""},
    {"12345678", 2 * 256 + 1, "AB1 2AB", "10"},
    {"00070005", 2 * 256 + 2, "AB1 2AB", "12"},
    {"00070009", 2 * 256 + 3, "AB1 2AB", "14"},
    {"99999999", 1 * 256 + 1, "AB1 2AD", "5"},
    {"00131072", 1 * 256 + 1, "AB1 2BA", ""},
    {"00200000", 1 * 256 + 1, "AB1 3AA", "7"},
    {"00200001", 1 * 256 + 2, "AB1 3AB", "14"},
    {"00070003", 1 * 256 + 1, "CD2 1AB", "1"},   // after a miss in sector 0
    {"50001393", 1 * 256 + 200, "CD2 1AB", "200"},
    // 8 digits and anything after them: those 8 (a blank-padded field).
    {"00001234X", 1 * 256 + 1, "AB1 2AB", "1"},
    {"00001234 ", 1 * 256 + 1, "AB1 2AB", "1"},
    // More digits are one value: a leading zero too many changes nothing,
    // and the first 8 digits alone (00070000 below, 00007000 above) would
    // name another UDPRN.
    {"000070009", 2 * 256 + 3, "AB1 2AB", "14"},
    {"000070009  ", 2 * 256 + 3, "AB1 2AB", "14"},
    {"000000000000000000000012345678", 2 * 256 + 1, "AB1 2AB", "10"},
    {"000700009", -2, nullptr, nullptr},          // 700009: no address has it
    {"123456789", -2, nullptr, nullptr},          // more than 8 digits: no UDPRN
    {"999999990000", -2, nullptr, nullptr},
    {"99999999999999999999999999999999", -2, nullptr, nullptr},
    // Fewer than 8 digits are read as their value, as if led by zeros.
    {"1234", 1 * 256 + 1, "AB1 2AB", "1"},
    {"0001234", 1 * 256 + 1, "AB1 2AB", "1"},
    {"70009", 2 * 256 + 3, "AB1 2AB", "14"},
    {"200001", 1 * 256 + 2, "AB1 3AB", "14"},
    {"1234567", -2, nullptr, nullptr},            // 01234567: no address has it
    {"00070004", -2, nullptr, nullptr},           // high part chained, UDPRN in no sector
    {"98765432", -2, nullptr, nullptr},           // high part not in the directory
    // Any other character among the first 8 (or in a shorter text) is refused.
    {"0000123X", -2, nullptr, nullptr},
    {" 0001234", -2, nullptr, nullptr},
    {" 1234", -2, nullptr, nullptr},
    {"1234 ", -2, nullptr, nullptr},
    {"123a", -2, nullptr, nullptr},
    {"+1234", -2, nullptr, nullptr},
    {"-1234", -2, nullptr, nullptr},
    {"12.34", -2, nullptr, nullptr},
    {"", -2, nullptr, nullptr},
    {" ", -2, nullptr, nullptr},
    // No address has UDPRN 0, however it is written.
    {"00000000", -2, nullptr, nullptr},
    {"0000000", -2, nullptr, nullptr},
    {"0", -2, nullptr, nullptr},
    {"X00001234", -2, nullptr, nullptr},
};

// The 8-digit form of a lookup text: the value of its leading digits.
std::string eightDigits(const std::string &text) {
  return digits8(static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10)));
}

void expectLookups(const std::string &what) {
  for (const LookupCase &c : kLookups) {
    Answer a = lookupUdprn(c.text);
    EXPECT_EQ(a.rc, c.rc) << what << ", text '" << c.text << "'";
    if (c.rc < 0 || a.rc != c.rc) continue;
    EXPECT_EQ(fieldOf(a.loc, LOC_POSTCODE_OFF, 8), pad(c.postcode, 8)) << what << ", " << c.text;
    EXPECT_EQ(fieldOf(a.addr, ADDR_NUMBER_OFF, 4), pad(c.number, 4)) << what << ", " << c.text;
    EXPECT_EQ(fieldOf(a.addr, ADDR_UDPRN_OFF, 8), eightDigits(c.text)) << what << ", " << c.text;
  }
}

// A UDPRN file whose tables show it damaged (cut short) is refused by the
// set-up: every lookup answers -4, as for a file that cannot be read.
void expectRefused(const std::string &what) {
  for (const LookupCase &c : kLookups) EXPECT_EQ(lookupUdprn(c.text).rc, -4) << what << ", " << c.text;
  std::string loc;
  EXPECT_EQ(getPostcode("AB1 2AB", 1, &loc), -4) << what;
}

// Every lookup of kLookups either answers as listed, finds nothing or
// answers -5 (a list or sector that cannot be read), and every address
// record is built with a udprn field of 8 digits or 8 blanks: what a
// spoilt file may give.  Or the set-up refused the file (expectRefused).
void expectNoHarm(const std::string &what) {
  if (lookupUdprn(kLookups[0].text).rc == -4) {
    expectRefused(what);
    return;
  }
  for (const LookupCase &c : kLookups) {
    Answer a = lookupUdprn(c.text);
    EXPECT_TRUE(a.rc == -2 || a.rc == -5 || (a.rc >= 257 && a.rc % 256 != 0))
        << what << ", " << c.text << ": " << a.rc;
  }
  for (const auto &sector : udprnFields())
    for (const std::string &f : sector)
      EXPECT_TRUE(f == kBlankUdprn || std::all_of(f.begin(), f.end(), ::isdigit)) << what << ": '" << f << "'";
}

class UdprnLookup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::string why;
    ASSERT_TRUE(udprnDataset(false).writeTo(dir_->path(), "", &why)) << why;
    ASSERT_TRUE(udprnDataset(true).writeTo(dir_->path(), "w", &why)) << why;
    ASSERT_TRUE(tvxw::buildUdprnFile(udprnLists(), tvxw::UdprnLayout(), &file_, &why)) << why;
  }
  static void TearDownTestSuite() {
    resetEngine("");
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { useFile(file_); }
  static void useFile(const std::string &bytes) {
    resetEngine("");
    dir_->write("tvxudprn.kvo", bytes);
    resetEngine(dir_->path());
  }

  static TempDir *dir_;
  static std::string file_;
};

TempDir *UdprnLookup::dir_ = nullptr;
std::string UdprnLookup::file_;

TEST_F(UdprnLookup, FindsEveryAddressByItsUdprn) { expectLookups("writer defaults"); }

TEST_F(UdprnLookup, AddressRecordsCarryTheirUdprn) {
  expectFields(expectedFields(udprnLists()), "writer defaults");
}

// The list is decoded as far as the entries read: addresses read out of
// order (far ahead, then back before the entries held, one by one
// downwards) still find their own entries.
TEST_F(UdprnLookup, AddressesReadInAnyOrderCarryTheirUdprn) {
  const std::vector<std::string> expected = expectedFields(udprnLists())[2];
  std::vector<int> order = {200, 1, 150, 149, 40, 255, 2, 33, 34, 100};
  for (int n = 255; n >= 1; n--) order.push_back(n);
  std::vector<int> shuffled;
  for (int n = 1; n <= 255; n++) shuffled.push_back(n);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11u));
  order.insert(order.end(), shuffled.begin(), shuffled.end());
  std::string loc, addr;
  ASSERT_EQ(getPostcode("CD2 1AB", 1, &loc), 1);
  for (int n : order) {
    ASSERT_EQ(getAddress(static_cast<unsigned long>(n), &addr), 0) << n;
    EXPECT_EQ(fieldOf(addr, ADDR_UDPRN_OFF, ADDR_UDPRN_W), expected[static_cast<size_t>(n - 1)]) << "address " << n;
  }
}

TEST_F(UdprnLookup, FillsBothRecords) {
  Answer a = lookupUdprn("00070009");
  ASSERT_EQ(a.rc, 515);
  EXPECT_EQ(fieldOf(a.loc, LOC_VLI_OFF, 4), "1419");
  EXPECT_EQ(fieldOf(a.loc, LOC_DEPLOC_OFF, LOC_DEPLOC_W), pad("Newton", LOC_DEPLOC_W));
  EXPECT_EQ(fieldOf(a.loc, LOC_STREET_OFF, LOC_STREET_W), pad("Station Road", LOC_STREET_W));
  EXPECT_EQ(fieldOf(a.loc, LOC_TOWN_OFF, LOC_TOWN_W), pad("Aberdeen", LOC_TOWN_W));
  EXPECT_EQ(fieldOf(a.loc, LOC_DELIVERYPOINTS_OFF, 3), "3  ");
  EXPECT_EQ(fieldOf(a.addr, ADDR_BUILDING_OFF, ADDR_BUILDING_W), pad("The Granary", ADDR_BUILDING_W));

  // A large user, into a basic location record: it ends with
  // deliverypoints and usertype.
  a = lookupUdprn("99999999", "0287", PCLOCBASICREC_LEN);
  ASSERT_EQ(a.rc, 257);
  EXPECT_EQ(fieldOf(a.loc, LOC_POSTCODE_OFF, 8), "AB1 2AD ");
  EXPECT_EQ(fieldOf(a.loc, BASIC_DELIVERYPOINTS_OFF, 4), "1  L");
  EXPECT_EQ(fieldOf(a.addr, ADDR_ORGANISATION_OFF, 16), "Acme Trading PLC");
  EXPECT_EQ(fieldOf(a.addr, ADDR_UDPRN_OFF, 8), "99999999");
}

TEST_F(UdprnLookup, WelshPrefixLooksInTheCompanion) {
  const struct {
    const char *text;
    const char *town;
  } cases[] = {{"W00070009", "Caerdydd"}, {"w00070009", "Caerdydd"}, {"00070009", "Aberdeen"},
               {"W70009", "Caerdydd"},    {"w0070009", "Caerdydd"},  {"70009", "Aberdeen"}};
  for (const auto &c : cases) {
    Answer a = lookupUdprn(c.text);
    EXPECT_EQ(a.rc, 515) << c.text;
    EXPECT_EQ(fieldOf(a.loc, LOC_TOWN_OFF, LOC_TOWN_W), pad(c.town, LOC_TOWN_W)) << c.text;
    EXPECT_EQ(fieldOf(a.addr, ADDR_UDPRN_OFF, 8), "00070009") << c.text;
  }
  EXPECT_EQ(lookupUdprn("W00070004").rc, -2);
  EXPECT_EQ(lookupUdprn("W").rc, -2);
  EXPECT_EQ(lookupUdprn("W 70009").rc, -2);
  EXPECT_EQ(lookupUdprn("WW70009").rc, -2);
  EXPECT_EQ(lookupUdprn("W0").rc, -2);
}

TEST_F(UdprnLookup, WelshLookupLeavesTheStandardContextAlone) {
  std::string loc, addr;
  ASSERT_EQ(getPostcode("AB1 3AB", 1, &loc), 1);
  ASSERT_EQ(lookupUdprn("W00070003").rc, 257);
  ASSERT_EQ(getAddress(2, &addr), 0);
  EXPECT_EQ(fieldOf(addr, ADDR_NUMBER_OFF, 4), "14  ");
  EXPECT_EQ(fieldOf(addr, ADDR_UDPRN_OFF, 8), "00200001");
}

TEST_F(UdprnLookup, StateAfterALookup) {
  ASSERT_EQ(lookupUdprn("00200001").rc, 258);
  // No address has been asked for since: the alias data has none.
  char out[61] = {};
  EXPECT_EQ(GetAliasData(out, 1, 1), -3);
  // The location record is current: its addresses can be built.
  std::string addr;
  EXPECT_GE(getAddress(1, &addr), 0);
  EXPECT_EQ(fieldOf(addr, ADDR_NUMBER_OFF, 4), "12  ");
  EXPECT_EQ(fieldOf(addr, ADDR_UDPRN_OFF, 8), kBlankUdprn);
  EXPECT_EQ(GetAliasData(out, 1, 1), 2);
}

TEST_F(UdprnLookup, FailedLookupLeavesNoLocationRecordCurrent) {
  std::string loc, addr;
  ASSERT_EQ(getPostcode("AB1 2AB", 1, &loc), 2);
  // The chain of high part 1 decodes sectors 0 and 2 without finding it.
  ASSERT_EQ(lookupUdprn("00070004").rc, -2);
  EXPECT_EQ(getAddress(1, &addr), -3);
  ASSERT_EQ(getPostcode("AB1 2AB", 1, &loc), 2);
  ASSERT_EQ(lookupUdprn("12AB5678").rc, -2);
  EXPECT_EQ(getAddress(1, &addr), -3);
}

// A search record of the no-text mode with the distance filter given.
std::string noTextSearch(const char *gride, const char *gridn, const char *distance) {
  std::string rec(PCSEARCHREC_LEN, ' ');
  std::memcpy(&rec[0], "0546", 4);
  std::memcpy(&rec[SRCH_GRIDE_OFF], gride, std::strlen(gride));
  std::memcpy(&rec[SRCH_GRIDN_OFF], gridn, std::strlen(gridn));
  std::memcpy(&rec[SRCH_DISTANCE_OFF], distance, std::strlen(distance));
  return rec;
}

const unsigned long kNoTextMode = 3;

TEST_F(UdprnLookup, FiltersOfAnEarlierSearchDoNotApply) {
  // Every postcode lies far beyond 10 m of the origin: the search finds no
  // sector, and its distance filter stays in the context.
  std::string search = noTextSearch("1", "1", "1");
  ASSERT_EQ(InitiateSearch(&search[0], kNoTextMode), 0);
  EXPECT_EQ(lookupUdprn("00001234").rc, 257);
  EXPECT_EQ(lookupUdprn("W00070009").rc, 515);
}

TEST_F(UdprnLookup, FailedLookupLeavesASearchGoingOn) {
  std::string search = noTextSearch("", "", "");
  ASSERT_EQ(InitiateSearch(&search[0], kNoTextMode), 3);
  std::string loc = clearedRecord(PCLOCREC_LEN, "1419");
  ASSERT_EQ(GetMatch(&loc[0], 0), 1);
  EXPECT_EQ(fieldOf(loc, LOC_POSTCODE_OFF, 8), "AB1 2AB ");
  ASSERT_EQ(lookupUdprn("00070004").rc, -2);
  ASSERT_EQ(GetMatch(&loc[0], 0), 2);
  EXPECT_EQ(fieldOf(loc, LOC_POSTCODE_OFF, 8), "AB1 2AB ");
  EXPECT_EQ(fieldOf(loc, LOC_DEPLOC_OFF, 6), "Newton");
}

TEST_F(UdprnLookup, UdprnFieldKeepsItsNeighbours) {
  std::string loc, addr;
  ASSERT_EQ(getPostcode("AB1 2AB", 1, &loc), 2);
  ASSERT_EQ(getAddress(1, &addr), 0);
  EXPECT_EQ(fieldOf(addr, ADDR_HOUSEHOLDS_OFF, 4), "    ");
  EXPECT_EQ(fieldOf(addr, ADDR_UDPRN_OFF, 8), "00001234");
  EXPECT_EQ(fieldOf(addr, ADDR_JUSTBUILT_OFF, 10), "19990101  ");

  // Records whose length ends inside or right after the udprn field get
  // what fits, and nothing beyond.
  const struct {
    const char *length;
    size_t size;
    std::string udprn;
  } cases[] = {{"0268", 268, "00001234"}, {"0264", 264, "0000"}, {"0260", 260, ""}};
  for (const auto &c : cases) {
    ASSERT_EQ(getAddress(1, &addr, c.length, c.size), 0) << c.length;
    EXPECT_EQ(addr.substr(ADDR_UDPRN_OFF), c.udprn) << c.length;
  }
}

TEST_F(UdprnLookup, DatasetWithoutUdprnFile) {
  resetEngine("");
  ASSERT_EQ(std::remove(dir_->file("tvxudprn.kvo").c_str()), 0);
  resetEngine(dir_->path());
  for (const LookupCase &c : kLookups) EXPECT_EQ(lookupUdprn(c.text).rc, -2) << c.text;
  expectFields(expectedFields({}), "no UDPRN file");
}

TEST_F(UdprnLookup, FileUnderItsOtherName) {
  resetEngine("");
  ASSERT_EQ(std::remove(dir_->file("tvxudprn.kvo").c_str()), 0);
  dir_->write("udprn.kvo", file_);
  resetEngine(dir_->path());
  expectLookups("udprn.kvo");
  resetEngine("");
  ASSERT_EQ(std::remove(dir_->file("udprn.kvo").c_str()), 0);
}

TEST_F(UdprnLookup, WriterChoices) {
  struct Choice {
    const char *name;
    tvxw::UdprnLayout layout;
  };
  std::vector<Choice> choices;
  auto add = [&](const char *name, auto edit) {
    tvxw::UdprnLayout l;
    edit(l);
    choices.push_back({name, l});
  };
  add("descending directory, chains and chain sectors", [](tvxw::UdprnLayout &l) {
    l.descendingDirectory = l.descendingChains = l.descendingChainSectors = true;
  });
  add("terminated lists, counted empty lists", [](tvxw::UdprnLayout &l) {
    l.terminateLists = l.countEmptyLists = true;
  });
  add("no repeats, no end fill", [](tvxw::UdprnLayout &l) {
    l.column.useRepeats = false;
    l.column.trimTail = false;
  });
  add("'@' before repeats, unused header words set", [](tvxw::UdprnLayout &l) {
    l.column.atBeforeRepeat = true;
    l.unused1 = 0xdeadbeef;
    l.unused2[0] = l.unused2[3] = 0xffff;
  });
  for (const Choice &c : choices) {
    std::string bytes, why;
    if (!tvxw::buildUdprnFile(udprnLists(), c.layout, &bytes, &why)) {
      ADD_FAILURE() << c.name << ": " << why;
      continue;
    }
    useFile(bytes);
    expectLookups(c.name);
    expectFields(expectedFields(udprnLists()), c.name);
  }
}

// A file written byte by byte from the format's tables.
std::string handWrittenFile(const std::string &list1) {
  const std::string list0 = "3~1234H";             // 1234 1235 1236
  const std::string list2 = "2~\r\n65540,R";        // 65540, then +42-6: 65576
  std::string f;
  tvxw::putLE32(f, 12);                             // T: three sectors
  tvxw::putLE32(f, static_cast<uint32_t>(list0.size() + list1.size() + list2.size()));
  tvxw::putLE32(f, 18);                             // D: three high parts
  tvxw::putLE32(f, 0x01020304);                     // not used
  for (int i = 0; i < 4; i++) tvxw::putLE16(f, 0xabcd);
  tvxw::putLE32(f, 0);
  tvxw::putLE32(f, static_cast<uint32_t>(list0.size()));
  tvxw::putLE32(f, static_cast<uint32_t>(list0.size() + list1.size()));
  f += list0 + list1 + list2;
  const uint16_t highs[] = {1, 3, 0};               // directory out of order
  const uint32_t chainAt[] = {4, 8, 0};
  for (int i = 0; i < 3; i++) {
    tvxw::putLE16(f, highs[i]);
    tvxw::putLE32(f, chainAt[i]);
  }
  const uint16_t chain[][2] = {{0, 0}, {1, 2}, {3, 1}};  // {high part, sector}
  for (const auto &e : chain) {
    tvxw::putLE16(f, e[0]);
    tvxw::putLE16(f, e[1]);
  }
  return f;
}

TEST_F(UdprnLookup, HandWrittenFile) {
  // Sector 1: two UDPRNs of high part 3, the second one decoded from a
  // step code followed by a repeat count of 1.
  useFile(handWrittenFile("2~200000H1"));
  const struct {
    const char *text;
    long rc;
    const char *postcode;
  } cases[] = {{"00001234", 257, "AB1 2AB"}, {"00001236", 259, "AB1 2AB"}, {"00065540", 257, "CD2 1AB"},
               {"00065576", 258, "CD2 1AB"}, {"00200001", 257, "AB1 3AB"}, {"00001237", -2, nullptr},
               {"00065541", -2, nullptr},    {"00131072", -2, nullptr}};
  for (const auto &c : cases) {
    Answer a = lookupUdprn(c.text);
    EXPECT_EQ(a.rc, c.rc) << c.text;
    if (c.rc < 0) continue;
    EXPECT_EQ(fieldOf(a.loc, LOC_POSTCODE_OFF, 8), pad(c.postcode, 8)) << c.text;
    EXPECT_EQ(fieldOf(a.addr, ADDR_UDPRN_OFF, 8), c.text) << c.text;
  }
  expectFields(expectedFields({{1234, 1235, 1236}, {200000, 200001}, {65540, 65576}}), "by hand");
}

TEST_F(UdprnLookup, ValuesOfMoreThanEightDigitsAreRefused) {
  // Sector 1's list holds 123456789 and 123456790: no udprn field gets
  // them, and the justbuilt field after it stays whole.
  useFile(handWrittenFile("2~123456789H"));
  std::string loc, addr;
  ASSERT_EQ(getPostcode("AB1 3AA", 1, &loc), 1);
  ASSERT_EQ(getAddress(1, &addr), 0);
  EXPECT_EQ(fieldOf(addr, ADDR_UDPRN_OFF, 8), kBlankUdprn);
  ASSERT_EQ(getPostcode("AB1 3AB", 1, &loc), 1);
  ASSERT_EQ(getAddress(1, &addr), 0);
  EXPECT_EQ(fieldOf(addr, ADDR_UDPRN_OFF, 8), kBlankUdprn);
  EXPECT_EQ(fieldOf(addr, ADDR_JUSTBUILT_OFF, 10), "20200101  ");
}

TEST_F(UdprnLookup, ListLongerThanTheSector) {
  // Five UDPRNs for the three addresses of sector 1: the last two name no
  // address.
  useFile(handWrittenFile("5~200000H"));
  EXPECT_EQ(lookupUdprn("00200002").rc, 258);
  EXPECT_EQ(lookupUdprn("00200003").rc, -2);
  EXPECT_EQ(lookupUdprn("00200004").rc, -2);
}

TEST_F(UdprnLookup, LookupFindsTheSectorAndPosition) {
  ASSERT_EQ(Startup(), 0);
  LookupContext *ctx = tMem->current;
  ASSERT_NE(ctx, nullptr);
  ASSERT_NE(ctx->udprn, nullptr);
  const struct {
    long udprn;
    long rc;
    int sector, index;
  } cases[] = {{70003, 0, 2, 0}, {70009, 0, 0, 5}, {50000007, 0, 2, 1}, {200001, 0, 1, 2},
               {70004, -2, -1, -1}, {0, -2, -1, -1}, {100000000, -2, -1, -1}, {-1, -2, -1, -1}};
  for (const auto &c : cases) {
    int sector = -1, index = -1;
    EXPECT_EQ(_lookupUdprn(ctx->udprn, &sector, &index, c.udprn, ctx), c.rc) << c.udprn;
    EXPECT_EQ(sector, c.sector) << c.udprn;
    EXPECT_EQ(index, c.index) << c.udprn;
  }
}

// Spoilt copies of the writer's file: each is refused by the set-up, or
// answers what the file still holds, nothing or -5, never crashes,
// overruns or hangs.
TEST_F(UdprnLookup, SpoiltFiles) {
  const std::string good = file_;
  const uint32_t T = 12;
  // Header sizes, little-endian as the file holds them whatever the host.
  auto get32 = [&good](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = (v << 8) | static_cast<unsigned char>(good[at + static_cast<size_t>(i)]);
    return v;
  };
  const uint32_t L = get32(4), D = get32(8);
  const size_t listArea = 24 + T, directory = listArea + L, chains = directory + D;
  auto put32 = [](std::string f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) f[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return f;
  };
  auto put16 = [](std::string f, size_t at, uint16_t v) {
    f[at] = static_cast<char>(v & 0xff);
    f[at + 1] = static_cast<char>(v >> 8);
    return f;
  };
  std::string longChain = good;  // 20000 chain entries of high part 1, all naming sector 1
  for (int i = 0; i < 20000; i++) {
    tvxw::putLE16(longChain, 1);
    tvxw::putLE16(longChain, 1);
  }
  // The directory runs by ascending high part: 0, 1, ...; point high
  // part 1 at the appended run.
  longChain = put32(longChain, directory + 6 + 2, static_cast<uint32_t>(longChain.size() - 80000 - chains));
  const struct {
    const char *name;
    std::string bytes;
    bool refused;  // its own tables show it damaged: the set-up refuses it
  } cases[] = {
      {"empty file", "", true},
      {"header only", good.substr(0, 24), true},
      {"cut in the offset table", good.substr(0, 30), true},
      {"cut in the list area", good.substr(0, listArea + 5), true},
      {"cut in the directory", good.substr(0, directory + 7), true},
      {"no chain area", good.substr(0, chains), true},
      {"cut in the chain area", good.substr(0, good.size() - 2), true},
      {"offset table beyond the file", put32(good, 0, 0xfffffff0u), true},
      {"list area beyond the file", put32(good, 4, 0x7fffffffu), true},
      {"directory beyond the file", put32(good, 8, 0xfffffffau), true},
      {"offset table not a multiple of 4", put32(good, 0, 13), true},
      {"offsets out of order", put32(good, 24 + 4, L), false},
      {"offset beyond the list area", put32(good, 24 + 8, L + 100), false},
      {"chain names a sector beyond the index", put16(good, chains + 2, 60000), false},
      {"chain names a sector beyond the offset table", put16(good, chains + 2, 7), false},
      {"directory entry points past the end", put32(good, directory + 2, 0x7ffffff0u), true},
      {"long chain", longChain, false},
  };
  for (const auto &c : cases) {
    useFile(c.bytes);
    const auto start = std::chrono::steady_clock::now();
    if (c.refused)
      expectRefused(c.name);
    else
      expectNoHarm(c.name);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
  }

  // Bad counts: a list that says it holds more than a column can, or a
  // negative number, is no list: a lookup that needs it cannot read it.
  for (const char *list1 : {"40000~200000", "-3~200000", "32768~200000"}) {
    useFile(handWrittenFile(list1));
    EXPECT_EQ(lookupUdprn("00200000").rc, -5) << list1;
    expectFields(expectedFields({{1234, 1235, 1236}, {}, {65540, 65576}}), list1);
  }
}

// Every cut is refused by the set-up, but one of whole chain entries off
// the end of the last chain short of its first entry, which leaves every
// table of the file whole: that cut cannot be seen.
TEST_F(UdprnLookup, TruncatedAtEveryLength) {
  auto get32 = [](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = (v << 8) | static_cast<unsigned char>(file_[at + static_cast<size_t>(i)]);
    return v;
  };
  const size_t T = get32(0), L = get32(4), D = get32(8);
  const size_t chains = 24 + T + L + D;
  size_t lastChain = 0;
  for (size_t e = 24 + T + L; e + 6 <= chains; e += 6) lastChain = std::max<size_t>(lastChain, get32(e + 2));
  for (size_t n = 0; n < file_.size(); n++) {
    useFile(file_.substr(0, n));
    const std::string what = "cut at " + std::to_string(n);
    if (n < chains + lastChain + 4 || (file_.size() - n) % 4 != 0)
      expectRefused(what);
    else
      expectNoHarm(what);
    if (HasFailure()) break;
  }
}

TEST_F(UdprnLookup, RandomlySpoiltBytes) {
  std::mt19937 random(20240501);
  for (int round = 0; round < 150 && !HasFailure(); round++) {
    std::string bytes = file_;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; i++)
      bytes[random() % bytes.size()] = static_cast<char>(random() & 0xff);
    useFile(bytes);
    expectNoHarm("round " + std::to_string(round));
  }
}

// The dataset builder writes the UDPRN file from the source's udprn
// values: addresses in file order, a large user one address, addresses
// without a UDPRN blank.
TEST(UdprnDatasetBuilder, WritesTheUdprnFile) {
  const char *const header = "postcode\tlocality\tusertype\tstreet\torganisation\tnumber\tudprn\n";
  const char *const rows[] = {
      "AB1 2AB\t1\t\tHIGH STREET\t\t1\t10000001",
      "AB1 2AB\t1\t\tHIGH STREET\t\t2\t",
      "AB1 2AB\t1\t\tHIGH STREET\t\t3\t10000003",
      "AB1 2AB\t2\t\tLOW STREET\t\t4\t10000004",
      "AB1 2AD\t1\tL\tHIGH STREET\tACME\t\t10065536",
      "AB1 3AA\t1\t\tHILL ROAD\t\t5\t",
      "CD2 1AB\t1\t\tQUEEN STREET\t\t1\t10065537",
  };
  std::string source = std::string("[addresses]\n") + header;
  for (const char *r : rows) source += std::string(r) + "\n";
  tvxw::SourceDataset ds;
  tvxw::SourceError sourceError;
  ASSERT_TRUE(tvxw::parseSource(source, &ds, &sourceError)) << sourceError.text();
  TempDir dir;
  std::string why;
  ASSERT_TRUE(tvxw::buildDataset(ds, dir.path(), tvxw::BuildOptions(), &why)) << why;
  resetEngine(dir.path());

  const struct {
    const char *text;
    long rc;
    const char *postcode;
  } lookups[] = {{"10000001", 257, "AB1 2AB"}, {"10000003", 259, "AB1 2AB"}, {"10000004", 513, "AB1 2AB"},
                 {"10065536", 257, "AB1 2AD"}, {"10065537", 257, "CD2 1AB"}, {"10000002", -2, nullptr}};
  for (const auto &c : lookups) {
    Answer a = lookupUdprn(c.text);
    EXPECT_EQ(a.rc, c.rc) << c.text;
    if (c.rc < 0) continue;
    EXPECT_EQ(fieldOf(a.loc, LOC_POSTCODE_OFF, 8), pad(c.postcode, 8)) << c.text;
    EXPECT_EQ(fieldOf(a.addr, ADDR_UDPRN_OFF, 8), c.text) << c.text;
  }
  const struct {
    const char *postcode;
    unsigned long record, address;
    const char *udprn;
  } fields[] = {{"AB1 2AB", 1, 2, ""}, {"AB1 2AB", 2, 1, "10000004"}, {"AB1 3AA", 1, 1, ""}};
  for (const auto &f : fields) {
    std::string loc, addr;
    ASSERT_GE(getPostcode(f.postcode, f.record, &loc), 1) << f.postcode;
    ASSERT_EQ(getAddress(f.address, &addr), 0) << f.postcode;
    EXPECT_EQ(fieldOf(addr, ADDR_UDPRN_OFF, 8), pad(f.udprn, 8)) << f.postcode << " #" << f.record;
  }
  resetEngine("");

  // A source without any UDPRN gets no UDPRN file.
  tvxw::SourceDataset none;
  ASSERT_TRUE(tvxw::parseSource("[addresses]\npostcode\tnumber\nAB1 2AB\t1\n", &none, &sourceError));
  tvxw::DatasetFiles files;
  ASSERT_TRUE(tvxw::buildDatasetFiles(none, tvxw::BuildOptions(), &files, &why)) << why;
  for (const auto &f : files.files) EXPECT_NE(f.first, "tvxudprn.kvo");
}

TEST(UdprnWriter, Refusals) {
  std::vector<uint32_t> many(32768, 0);
  for (size_t i = 0; i < many.size(); i++) many[i] = static_cast<uint32_t>(i + 1);
  std::vector<uint32_t> jumpy;
  for (uint32_t i = 0; i < 5000; i++) jumpy.push_back(i % 2 ? 90000000 + i : 1 + i);
  const struct {
    const char *name;
    std::vector<std::vector<uint32_t>> lists;
    const char *why;
  } cases[] = {
      {"nine digits", {{1, 100000000}}, "more than 8 digits"},
      {"twice in one sector", {{5, 6, 5}}, "occurs twice"},
      {"twice in two sectors", {{5}, {0, 5}}, "occurs twice"},
      {"too many addresses", {many}, "at most 32767"},
      {"column too long", {jumpy}, "characters"},
      {"too many sectors", std::vector<std::vector<uint32_t>>(32767), "sectors"},
  };
  for (const auto &c : cases) {
    std::string bytes, why;
    EXPECT_FALSE(tvxw::buildUdprnFile(c.lists, tvxw::UdprnLayout(), &bytes, &why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
  // Trailing addresses without UDPRN are left out; a sector without any
  // has an empty list.
  std::string bytes;
  ASSERT_TRUE(tvxw::buildUdprnFile({{7, 0, 0}, {0, 0}, {}}, tvxw::UdprnLayout(), &bytes));
  EXPECT_EQ(bytes.substr(36, 3), "1~7");
  EXPECT_EQ(bytes.size(), 24u + 12 + 3 + 6 + 4);
}

}  // namespace
