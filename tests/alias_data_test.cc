// Alias lists of the current address (GetAliasData) and alias localities of
// the decoded sector (GetAliasLocality).
#include "alias_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine_state.h"
#include "lookup_dataset.h"
#include "records.h"
#include "tarvix.h"
#include "temp_dir.h"
#include "expected_text.h"

namespace {

// "N1|N2|...|Nn"
std::string names(int n) {
  // Names joined by '|'; names(3) is "N1|N2|N3".
  std::string text;
  for (int i = 1; i <= n; i++) text += (i > 1 ? "|N" : "N") + std::to_string(i);
  return text;
}

TEST(UnpackAliasField, SplitsAtEverySeparatorAndCapitalises) {
  // Each text with the entries it must split into. Words are capitalised, one leading blank is
  // dropped, and the character after a separator is always entry text, even when it is another
  // '|'.
  const struct {
    const char *text;
    std::vector<std::string> entries;
  } cases[] = {
      {"MILL HOUSE|ROSE COTTAGE", {"Mill House", "Rose Cottage"}},
      {"RIG", {"Rig"}},
      {" THE BARN", {"The Barn"}},          // one leading blank is dropped
      {"  TWO", {" Two"}},                  // ... and only one
      {"A||B", {"A", "|B"}},                // the character after a separator is text
      {"A|", {"A", ""}},                    // a separator at the end: an empty last entry
      {"|", {"", ""}},
      {"A|||B", {"A", "|", "B"}},
  };
  // One list is reused for every case, so each call must replace the previous entries; the count
  // is checked every time.
  AliasList list = {};
  for (const auto &c : cases) {
    unpackAliasField(&list, c.text, nullptr);
    ASSERT_EQ(list.count, static_cast<int64_t>(c.entries.size())) << "'" << c.text << "'";
    for (size_t i = 0; i < c.entries.size(); i++)
      EXPECT_EQ(list.entries[i], c.entries[i]) << "'" << c.text << "' entry " << i + 1;
  }
  // The list's entry array and text buffer are released with std::free once after the last case.
  std::free(list.entries);
  std::free(list.text);
}

// 300 names are cut to TVX_ALIAS_ENTRIES entries, and the last kept entry ends at its separator,
// so it is just "N256".
TEST(UnpackAliasField, HoldsAtMost256Entries) {
  AliasList list = {};
  const std::string text = names(300);
  unpackAliasField(&list, text.c_str(), nullptr);
  ASSERT_EQ(list.count, TVX_ALIAS_ENTRIES);
  EXPECT_STREQ(list.entries[0], "N1");
  EXPECT_STREQ(list.entries[255], "N256");  // ends at its separator
  std::free(list.entries);
  std::free(list.text);
}

struct Out {
  long rc;
  std::string text;
};

// GetAliasData into a 60-character buffer that starts as 'x' and has a
// sentinel after it.
Out aliasData(long which, unsigned long n) {
  // The '#' just after the TVX_ALIAS_OUT bytes must survive the call, so GetAliasData may write
  // only that many bytes.
  char buf[TVX_ALIAS_OUT + 2];
  std::memset(buf, 'x', TVX_ALIAS_OUT);
  buf[TVX_ALIAS_OUT] = '#';
  buf[TVX_ALIAS_OUT + 1] = '\0';
  // The return value is the list's entry count on success and -3 otherwise.
  long rc = GetAliasData(buf, which, n);
  EXPECT_EQ(buf[TVX_ALIAS_OUT], '#') << "list " << which << " entry " << n << ": overrun";
  return {rc, std::string(buf, TVX_ALIAS_OUT)};
}

Out aliasLocality(unsigned long n) {
  // The same sentinel check, for the shorter alias-locality field.
  char buf[TVX_ALIAS_LOCALITY_OUT + 2];
  std::memset(buf, 'x', TVX_ALIAS_LOCALITY_OUT);
  buf[TVX_ALIAS_LOCALITY_OUT] = '#';
  buf[TVX_ALIAS_LOCALITY_OUT + 1] = '\0';
  long rc = GetAliasLocality(buf, n);
  EXPECT_EQ(buf[TVX_ALIAS_LOCALITY_OUT], '#') << "alias locality " << n << ": overrun";
  return {rc, std::string(buf, TVX_ALIAS_LOCALITY_OUT)};
}

long postcode(const char *pc, unsigned long n) {
  // The postcode is copied into a cleared record without a terminator; n carries the request
  // number and flags.
  std::string rec = clearedRecord(PCLOCREC_LEN, "1419");
  std::memcpy(&rec[LOC_POSTCODE_OFF], pc, std::strlen(pc));
  return GetPostcode(&rec[0], n);
}

long address(unsigned long n) {
  // n selects which address of the current postcode to read.
  std::string rec = clearedRecord(PCADDRREC_LEN, "0662");
  return GetAddress(&rec[0], n);
}

struct AliasCase {
  long which;
  unsigned long n;
  long rc;
  // Which list, which entry, the expected return code and the expected text.
  const char *text;  // the entry, blank-padded to 60 (all blanks for -3)
};

void expectAliases(const std::vector<AliasCase> &cases, const std::string &what) {
  for (const AliasCase &c : cases) {
    Out o = aliasData(c.which, c.n);
    EXPECT_EQ(o.rc, c.rc) << what << ": list " << c.which << " entry " << c.n;
    // A returned entry is blank-padded to the full field width.
    EXPECT_EQ(o.text, pad(c.text, TVX_ALIAS_OUT)) << what << ": list " << c.which << " entry " << c.n;
  }
}

// An entry number that a cut to 32 bits would turn into 1, where
// unsigned long is wider than that; its largest value otherwise.
const unsigned long kBeyond32Bits =
    static_cast<unsigned long>(ULONG_MAX > 0xffffffffUL ? 0x100000001ULL : ULONG_MAX);

class AliasData : public StandardDatasetTest {};

// Before any address is read, the buffer is left as 'x'. After GetAddress, an entry outside the
// list returns -3 and blanks the buffer, as do entry 0, 65537 and kBeyond32Bits.
TEST_F(AliasData, ListsOfSmallUserAddresses) {
  ASSERT_EQ(postcode("AB1 2AB", 1), 2);
  // No address yet.
  expectAliases({{1, 1, -3, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}}, "before GetAddress");

  ASSERT_EQ(address(2), 0);
  expectAliases({{1, 1, 2, "Mill House"},
                 {1, 2, 2, "Rose Cottage"},
                 {1, 3, -3, ""},
                 {1, 0, -3, ""},
                 {1, 65537, -3, ""},       // the number is not cut to 16 bits
                 {1, kBeyond32Bits, -3, ""},
                 {2, 1, 1, "The Barn"},
                 {3, 1, -3, ""}},
                "AB1 2AB/1 address 2");
  // Asked again: the same answers (the lists are rebuilt for each call).
  expectAliases({{1, 2, 2, "Rose Cottage"}}, "AB1 2AB/1 address 2 again");

  // List 3 of address 3 counts 3 entries because its text ends with a separator, leaving an empty
  // third entry.
  ASSERT_EQ(address(3), 0);
  expectAliases({{3, 1, 3, "A"}, {3, 2, 3, "B"}, {3, 3, 3, ""}, {1, 1, -3, ""}}, "AB1 2AB/1 address 3");
  ASSERT_EQ(address(1), 0);
  expectAliases({{1, 1, -3, ""}, {2, 1, -3, ""}, {3, 1, -3, ""}}, "AB1 2AB/1 address 1");

  // A failed GetAddress leaves no current address.
  ASSERT_EQ(address(9), -3);
  expectAliases({{1, 1, -3, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}}, "after a failure");
  // So does the next GetPostcode.
  ASSERT_EQ(address(2), 0);
  // A successful GetPostcode also drops the current address, even right after a good GetAddress.
  ASSERT_EQ(postcode("AB1 2AB", 1), 2);
  expectAliases({{1, 1, -3, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}}, "after GetPostcode");
}

// Unlike a bad entry number, a list number outside 1 to 3 leaves the buffer untouched.
TEST_F(AliasData, ListNumberOutsideOneToThreeTouchesNothing) {
  ASSERT_EQ(postcode("AB1 2AB", 1), 2);
  ASSERT_EQ(address(2), 0);
  const std::string untouched(TVX_ALIAS_OUT, 'x');
  expectAliases({{0, 1, -3, untouched.c_str()}, {4, 1, -3, untouched.c_str()}, {-1, 1, -3, untouched.c_str()}},
                "list number");
}

TEST_F(AliasData, ListsOfLargeUsersAndOfAHandWrittenBlock) {
  // A large user's block with the marker has aliases in lists 1 and 3 but none in list 2.
  ASSERT_EQ(postcode("AB1 2BA", 1), 1);
  ASSERT_EQ(address(1), 0);
  expectAliases({{1, 1, 2, "Oil House"}, {1, 2, 2, "Platform One"}, {2, 1, -3, ""}, {3, 1, 1, "Rig"}},
                "AB1 2BA");
  // A large user's block without the marker 'e' has no aliases.
  ASSERT_EQ(postcode("AB1 2AD", 1), 1);
  ASSERT_EQ(address(1), 0);
  expectAliases({{1, 1, -3, ""}, {2, 1, -3, ""}, {3, 1, -3, ""}}, "AB1 2AD");
  ASSERT_EQ(postcode("AB1 3AB", 1), 1);
  ASSERT_EQ(address(1), 0);
  expectAliases({{1, 1, 2, "Mill House"}, {1, 2, 2, "Rose Cottage"}}, "AB1 3AB");
  ASSERT_EQ(address(2), 0);
  expectAliases({{1, 1, -3, ""}}, "AB1 3AB address 2");
}

// Address aliases come from the standard context only, so the Welsh lookup leaves no current
// address to read.
TEST_F(AliasData, AlwaysReadsTheStandardContext) {
  ASSERT_EQ(postcode("AB1 2AB", 1 | TVX_FLAG_WELSH), 2);
  ASSERT_EQ(address(2 | TVX_FLAG_WELSH), 0);
  expectAliases({{1, 1, -3, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}}, "Welsh address");
}

// The return value is the sector's alias-locality count, 3 here. The ALTGRID bit makes the number
// invalid, while the RESET bit does not change which locality is picked.
TEST_F(AliasData, AliasLocalitiesOfTheDecodedSector) {
  EXPECT_EQ(aliasLocality(1).rc, -3) << "no sector decoded";
  ASSERT_EQ(postcode("AB1 2AB", 1), 2);
  const struct {
    unsigned long n;
    long rc;
    const char *text;
  } cases[] = {{1, 3, "Old Aberdeen"},
               {2, 3, "Footdee"},
               {3, 3, "Bridge of Don"},
               {4, -3, nullptr},
               {0, -3, nullptr},
               {1 | TVX_FLAG_ALTGRID, -3, nullptr},
               {2 | TVX_FLAG_RESET, 3, "Footdee"}};
  for (const auto &c : cases) {
    Out o = aliasLocality(c.n);
    EXPECT_EQ(o.rc, c.rc) << c.n;
    EXPECT_EQ(o.text, c.text ? pad(c.text, TVX_ALIAS_LOCALITY_OUT) : std::string(TVX_ALIAS_LOCALITY_OUT, 'x'))
        << c.n;
  }
  // The Welsh context has decoded nothing yet; then its own sector.
  EXPECT_EQ(aliasLocality(1 | TVX_FLAG_WELSH).rc, -3);
  ASSERT_EQ(postcode("AB1 2AB", 1 | TVX_FLAG_WELSH), 2);
  EXPECT_EQ(aliasLocality(3 | TVX_FLAG_WELSH).rc, 3);
  // A sector without extra info has none.
  ASSERT_EQ(postcode("AB1 3AA", 1), 1);
  EXPECT_EQ(aliasLocality(1).rc, -3);
}

// A sector whose aliases reach the limits: a text of exactly 10240
// characters, lists of 300 names, an alias locality of more than 35.
class AliasLimits : public ::testing::Test {
 protected:
  // Writes a one-sector dataset to a temporary directory and points the engine at it; TearDown
  // resets the engine with an empty path.
  void SetUp() override {
    tvxw::SectorDesc d;
    d.key = sectorKeyOf("EF3 4");
    d.name = "EF3 4";
    tvxw::SectorRecordDesc small;
    small.unit = unitOf("EF3 4AB");
    std::vector<tvxw::SmallUserAddress> addresses(2);
    addresses[0].alias[0] = std::string(TVX_ALIAS_TEXT_MAX, 'L');
    addresses[0].alias[1] = names(300);
    // TVX_ALIAS_TEXT_MAX - 2 characters plus "|Q" is exactly the maximum, so "Q" is the last
    // character kept.
    addresses[1].alias[0] = std::string(TVX_ALIAS_TEXT_MAX - 2, 'P') + "|Q";
    setSmallUserAddresses(small, addresses, false);
    tvxw::SectorRecordDesc large;
    large.unit = unitOf("EF3 4AD");
    tvxw::LargeUserAddress box;
    box.organisation = "BIG USER";
    // With the marker set, the large user's aliases are read; "AB1 2AD" in the standard data shows
    // that without it there are none.
    box.aliasMarker = true;
    box.alias[0] = names(300);
    box.alias[1] = std::string(TVX_ALIAS_TEXT_MAX, 'M');
    setLargeUserAddress(large, box, false);
    d.records = {small, large};
    d.lists.deploc = {""};
    d.lists.town = {"TOWN"};
    d.lists.mailsort = {"00000"};
    d.lists.ward = {"00AA01WARD"};
    d.lists.street = {"HIGH STREET"};
    d.lists.depstreet = {""};
    d.lists.nhs = {"X01NHS"};
    d.lists.constituency = {"PLACE"};
    d.lists.tvRegion = {"TV"};
    d.lists.tradAdmin = true;
    d.extra.place = tvxw::ExtraInfoPlace::Inline;
    // Comma-separated localities; the first is longer than the 35-character output field.
    d.extra.aliasLocalities = "A VERY LONG ALIAS LOCALITY NAME THAT RUNS ON,SHORT";
    LookupDataset data;
    data.sectors = {d};
    std::string why;
    // writeTo returns false and puts the reason in why.
    ASSERT_TRUE(data.writeTo(dir_.path(), "", &why)) << why;
    resetEngine(dir_.path());
  }
  void TearDown() override { resetEngine(""); }

  TempDir dir_;
};

TEST_F(AliasLimits, FullWidthTextsAndLongLists) {
  ASSERT_EQ(postcode("EF3 4AB", 1), 1);
  ASSERT_EQ(address(1), 0);
  // A 10240-character alias is capitalised and cut to 60 characters: one 'L' and 59 'l's.
  const std::string l = "L" + std::string(TVX_ALIAS_OUT - 1, 'l');
  // A list of 300 names reports 256 entries, and entry 257 is out of range.
  expectAliases({{1, 1, 1, l.c_str()}, {1, 2, -3, ""}, {2, 256, 256, "N256"}, {2, 257, -3, ""}},
                "small user, first address");
  ASSERT_EQ(address(2), 0);
  const std::string p = "P" + std::string(TVX_ALIAS_OUT - 1, 'p');
  expectAliases({{1, 1, 2, p.c_str()}, {1, 2, 2, "Q"}}, "small user, second address");

  ASSERT_EQ(postcode("EF3 4AD", 1), 1);
  ASSERT_EQ(address(1), 0);
  const std::string m = "M" + std::string(TVX_ALIAS_OUT - 1, 'm');
  expectAliases({{1, 1, 256, "N1"}, {1, 256, 256, "N256"}, {1, 257, -3, ""}, {2, 1, 1, m.c_str()}},
                "large user");

  Out first = aliasLocality(1);
  EXPECT_EQ(first.rc, 2);
  // The long locality is capitalised and then cut to its first 35 characters.
  EXPECT_EQ(first.text, std::string("A Very Long Alias Locality Name That Runs On").substr(0, 35));
  EXPECT_EQ(aliasLocality(2).text, pad("Short", TVX_ALIAS_LOCALITY_OUT));
}

}  // namespace
