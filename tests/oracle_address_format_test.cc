// The external-procedure library's address formatting: its text functions
// Join, expAbbr, Format1 and PropFix, and the address lines built from
// records written by hand into the library's exported records.  Reached
// through dlsym(): the front end linked into this program has its own
// Format1 and PropFix with other rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "oracle_library.h"
#include "records.h"

using namespace oracle_test;

namespace {

// Mode values passed to expAbbr: 0 replaces only a first word, 1 only a last word, and 2 also
// inner words. The ExpAbbr test asserts that the library's exported EXP_START, EXP_END and EXP_ANY
// hold these same numbers before any case relies on them.
const int kStart = 0, kEnd = 1, kAny = 2;

// Writes text into a fixed-width record field, cut to width and blank-padded, with no terminator,
// so neighbouring fields stay untouched. For example, "12" in a field of width 7 is stored as "12"
// followed by five blanks, and a 70-character text in a width of 60 keeps only its first 60.
void setField(char *rec, int off, int width, const std::string &text) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  std::memcpy(rec + off, padded.data(), width);
}

// One address as the engine hands it out; every field not named is blank.
struct Address {
  std::string building, sub, number, pobox, org, dept;
  std::string depstreet, street = "High Street", dbldeploc = "Little Newton", deploc = "Old Town";
  std::string countysource = "0", county = "Aberdeenshire", countyabbr = "Aberdeens";
};

// Rewrites both exported records completely. Each gets a fixed four-character lead, and every byte
// after it is blanked before the fields are placed. Because of this, one library can serve many
// cases in a row without an earlier Address leaving anything behind.
void writeRecords(const OracleLibrary &lib, const Address &a) {
  char *loc = lib.locRec();
  char *addr = lib.addrRec();
  std::memcpy(loc, "1419", 4);
  // Blanks the whole record after the lead, so any field this function does not set reads as
  // empty.
  std::memset(loc + 4, ' ', PCLOCREC_LEN - 4);
  std::memcpy(addr, "0662", 4);
  std::memset(addr + 4, ' ', PCADDRREC_LEN - 4);
  // Postcode and town are the same for every Address, which lets the tests expect AB1 2AB and
  // Aberdeen in every case.
  setField(loc, LOC_POSTCODE_OFF, LOC_POSTCODE_W, "AB1 2AB");
  setField(loc, LOC_DEPSTREET_OFF, LOC_DEPSTREET_W, a.depstreet);
  setField(loc, LOC_STREET_OFF, LOC_STREET_W, a.street);
  setField(loc, LOC_DBLDEPLOC_OFF, LOC_DBLDEPLOC_W, a.dbldeploc);
  setField(loc, LOC_DEPLOC_OFF, LOC_DEPLOC_W, a.deploc);
  setField(loc, LOC_TOWN_OFF, LOC_TOWN_W, "Aberdeen");
  // The county source is a single character. The tests use "0" and "3", and CountyForms shows the
  // output county depends on it.
  setField(loc, LOC_COUNTYSOURCE_OFF, 1, a.countysource);
  setField(loc, LOC_COUNTY_OFF, LOC_COUNTY_W, a.county);
  setField(loc, LOC_COUNTYABBR_OFF, LOC_COUNTYABBR_W, a.countyabbr);
  setField(addr, ADDR_BUILDING_OFF, ADDR_BUILDING_W, a.building);
  setField(addr, ADDR_SUBBUILDING_OFF, ADDR_SUBBUILDING_W, a.sub);
  setField(addr, ADDR_NUMBER_OFF, ADDR_NUMBER_W, a.number);
  setField(addr, ADDR_POBOX_OFF, ADDR_POBOX_W, a.pobox);
  setField(addr, ADDR_ORGANISATION_OFF, ADDR_ORGANISATION_W, a.org);
  setField(addr, ADDR_DEPARTMENT_OFF, ADDR_DEPARTMENT_W, a.dept);
}

// The seven outputs of DoGetFormattedAddress, in the order its buffers are passed.
struct Lines {
  std::string org, premise, street, locality, town, county, postcode;
};

// Output buffers of exactly the documented sizes, each followed by a guard
// byte that must survive.
class Buffers {
 public:
  // Each buffer gets n + 1 bytes. The first n are filled with 'Z', so a missing terminator shows
  // up in text(). The fill is copied, cut to n - 1 characters, and terminated, and byte n holds
  // the '#' guard. For example, n = 9 with fill "kept" gives "kept", a terminator, four Z's, then
  // '#'. An empty fill leaves a terminator at byte 0.
  explicit Buffers(const std::vector<size_t> &sizes, const std::string &fill = "") {
    for (size_t n : sizes) {
      bufs_.emplace_back(new char[n + 1]);
      std::memset(bufs_.back().get(), 'Z', n);
      size_t k = std::min(fill.size(), n - 1);
      std::memcpy(bufs_.back().get(), fill.data(), k);
      bufs_.back()[k] = '\0';
      bufs_.back()[n] = '#';
      sizes_.push_back(n);
    }
  }
  char *operator[](size_t i) { return bufs_[i].get(); }
  // Fails the test if the guard byte changed. It then reads up to the terminator, but never more
  // than the buffer's n bytes, so a buffer left without a terminator yields exactly n characters.
  std::string text(size_t i) const {
    EXPECT_EQ(bufs_[i][sizes_[i]], '#') << "output " << i + 1 << " overrun";
    return std::string(bufs_[i].get(), strnlen(bufs_[i].get(), sizes_[i]));
  }

 private:
  std::vector<std::unique_ptr<char[]>> bufs_;
  std::vector<size_t> sizes_;
};

// Sizes for org, premise, street and locality (256 each), town and county (31 each) and postcode
// (9). The order matches Lines and the library's parameters.
const std::vector<size_t> kLineSizes = {256, 256, 256, 256, 31, 31, 9};

// Copies the caller's county text into the county buffer before the call, because county form 7
// reads it from there. That text must be at most 30 characters to fit. Every returned line has
// passed the overrun check in text().
Lines formatted(const OracleLibrary &lib, int countyForm, const std::string &county = "") {
  Buffers b(kLineSizes);
  std::strcpy(b[5], county.c_str());
  lib.fn<DoGetFormattedAddressFn>("DoGetFormattedAddress")(b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                                                           countyForm);
  return {b.text(0), b.text(1), b.text(2), b.text(3), b.text(4), b.text(5), b.text(6)};
}

}  // namespace

// ---- Text functions ----

TEST(OracleAddressText, Join) {
  // The expected results show each input losing leading and trailing blanks and end commas, with
  // the two joined by ", " only when both are left non-empty. For example, "A B," + "C," gives "A
  // B, C", and "," + "" gives "".
  const struct {
    const char *first, *second, *expected;
  } cases[] = {
      {"A,", "B", "A, B"},   {",A", "", "A"},    {",A,", "", "A"},        {"", "", ""},
      {"A", "B", "A, B"},    {"  A ", " B ", "A, B"}, {"", " B", "B"},      {"A", "", "A"},
      {"A B,", "C,", "A B, C"}, {",", "", ""},
  };
  OracleLibrary lib;
  auto join = lib.fn<JoinFn>("Join");
  for (const auto &c : cases) {
    // Inputs are copied into writable arrays, because Join trims them in place.
    char first[64], second[64], result[140];
    std::strcpy(first, c.first);
    std::strcpy(second, c.second);
    join(result, first, second);
    EXPECT_STREQ(result, c.expected) << "'" << c.first << "' + '" << c.second << "'";
    // Both inputs are trimmed in place.
    std::string t1 = c.first, t2 = c.second;
    // Trims only blanks, not commas, because the inputs are expected back blank-trimmed but with
    // their commas. For example, " B " becomes "B", while "A," stays "A,".
    for (std::string *t : {&t1, &t2}) {
      // For an all-blank or empty string, find_first_not_of gives npos, so the whole length is
      // erased instead.
      t->erase(0, t->find_first_not_of(' ') == std::string::npos ? t->size() : t->find_first_not_of(' '));
      // On an empty string, find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves the
      // string empty.
      t->erase(t->find_last_not_of(' ') + 1);
    }
    EXPECT_EQ(std::string(first), t1) << c.first;
    EXPECT_EQ(std::string(second), t2) << c.second;
  }
  // The result and the first input are the same array, so Join must read the first input before
  // the result overwrites it.
  char same[64] = " A ";
  char other[] = "B";
  join(same, same, other);
  EXPECT_STREQ(same, "A, B") << "the result may be the first input";
}

TEST(OracleAddressText, ExpAbbr) {
  const struct {
    const char *text, *abbreviation, *replacement;
    int mode;
    const char *expected;
    int result;
  } cases[] = {
      {"FLAT 2", "FLAT", "X", kStart, "X 2", 1},
      {"FLAT 2", "FLAT", "", kStart, "2", 1},
      {"flat 2", "FLAT", "X", kStart, "X 2", 1},
      {"FLAT.2", "FLAT", "X", kStart, "X 2", 1},
      {"FLAT. 2", "FLAT", "X", kStart, "X 2", 1},
      {"2 FLAT", "FLAT", "X", kStart, "2 FLAT", 0},
      {"FLATS 2", "FLAT", "X", kAny, "FLATS 2", 0},
      {"FLAT", "FLAT", "X", kAny, "FLAT", 0},  // a word alone has no blank beside it
      {"FLAT", "FLAT", "X", kStart, "FLAT", 0},
      {"FLAT", "FLAT", "X", kEnd, "FLAT", 0},
      {"FLAT.", "FLAT", "X", kStart, "X", 1},  // the first word, and its point
      {"FLAT.", "FLAT", "X", kEnd, "FLAT.", 0},
      // A blank at the start leaves no first word, one at the end no last
      // word; as inner words they are found.
      {" FLAT 2", "FLAT", "X", kStart, " FLAT 2", 0},
      {" FLAT 2", "FLAT", "X", kAny, "X 2", 1},
      {"2 FLAT ", "FLAT", "X", kEnd, "2 FLAT ", 0},
      {"2 FLAT ", "FLAT", "X", kAny, "2 X", 1},
      {"FLAT,2", "FLAT", "X", kAny, "FLAT,2", 0},  // only a blank or a point ends the word
      {"2 FLAT", "FLAT", "X", kEnd, "2 X", 1},
      {"2 FLAT.", "FLAT", "X", kEnd, "2 X", 1},
      {"FLAT 2", "FLAT", "X", kEnd, "FLAT 2", 0},
      {"2 FLAT 3 FLAT 4", "FLAT", "X", kAny, "2 X 3 X 4", 1},
      {"2 FLAT 3 FLAT 4", "FLAT", "X", kEnd, "2 FLAT 3 FLAT 4", 0},
      {"2 FLAT. 3", "FLAT", "X", kAny, "2 X 3", 1},
      {"2 FLAT.3", "FLAT", "X", kAny, "2 X 3", 1},
      {"2 FLAT FLAT 3", "FLAT", "", kAny, "2   3", 1},
      {"FLAT 2 FLAT", "FLAT", "X", kAny, "X 2 X", 1},
      {"ROSE COTTAGE", "PO BOX", "X", kAny, "ROSE COTTAGE", 0},
      {"THE PO BOX 7", "PO BOX", "X", kAny, "THE X 7", 1},
      {"", "FLAT", "X", kAny, "", 0},
      // A replacement holding the word itself is not searched again: the
      // loop ends.
      {"2 FLAT 3 FLAT 4", "FLAT", "FLAT", kAny, "2 FLAT 3 FLAT 4", 1},
      {"2 FLAT 3", "FLAT", "A FLAT", kAny, "2 A FLAT 3", 1},
      {"2 FLAT.3", "FLAT", "FLAT", kAny, "2 FLAT 3", 1},
  };
  OracleLibrary lib;
  // The local mode numbers in the cases are used only after these checks tie them to the library's
  // exported values.
  ASSERT_EQ(*lib.data<const int>("EXP_START"), kStart);
  ASSERT_EQ(*lib.data<const int>("EXP_END"), kEnd);
  ASSERT_EQ(*lib.data<const int>("EXP_ANY"), kAny);
  auto expAbbr = lib.fn<ExpAbbrFn>("expAbbr");
  for (const auto &c : cases) {
    // 64 bytes is enough, because no case here grows past that.
    char text[64];
    std::strcpy(text, c.text);
    EXPECT_EQ(expAbbr(text, c.abbreviation, c.replacement, c.mode), c.result)
        << "'" << c.text << "' mode " << c.mode;
    EXPECT_STREQ(text, c.expected) << "'" << c.text << "' mode " << c.mode;
  }
}

// A replacement that holds the abbreviation is put in once: no step
// searches what an earlier replacement put in.
TEST(OracleAddressText, ExpAbbrReplacementIsNotExpandedAgain) {
  // The abbreviation is always "ST", given at the call below. Each case only varies where "ST"
  // sits in the replacement.
  const struct {
    const char *text, *replacement;
    int mode;
    const char *expected;
  } cases[] = {
      // The word at the start of the replacement, at its end, inside it,
      // and all three.
      {"ST X", "ST A", kStart, "ST A X"},
      {"ST X", "A ST", kStart, "A ST X"},
      {"ST X", "A ST B", kStart, "A ST B X"},
      {"ST X", "ST A ST B ST", kStart, "ST A ST B ST X"},
      {"ST.X", "A ST B", kStart, "A ST B X"},
      {"X ST", "ST A", kEnd, "X ST A"},
      {"X ST", "A ST", kEnd, "X A ST"},
      {"X ST", "A ST B", kEnd, "X A ST B"},
      {"X ST", "ST A ST B ST", kEnd, "X ST A ST B ST"},
      {"X ST.", "A ST B", kEnd, "X A ST B"},
      {"X ST Y", "ST A", kAny, "X ST A Y"},
      {"X ST Y", "A ST", kAny, "X A ST Y"},
      {"X ST Y", "A ST B", kAny, "X A ST B Y"},
      {"X ST Y", "ST A ST B ST", kAny, "X ST A ST B ST Y"},
      {"ST X ST", "A ST B", kAny, "A ST B X A ST B"},
      {"ST X ST Y ST", "ST A ST B ST", kAny, "ST A ST B ST X ST A ST B ST Y ST A ST B ST"},
      {"ST.X ST.Y ST.", "A ST B", kAny, "A ST B X A ST B Y A ST B"},
      {"ST X ST", "a st b", kAny, "a st b X a st b"},
      // A word followed by a point in what the step before put in.
      {"ST Y", "ST.Z", kStart, "ST.Z Y"},
      {"Y ST", "A ST.", kEnd, "Y A ST."},
      {"X ST Y", "ST.A", kAny, "X ST.A Y"},
      // The word at the end of what the start step put in.
      {"ST ", "A ST", kAny, "A ST"},
  };
  OracleLibrary lib;
  auto expAbbr = lib.fn<ExpAbbrFn>("expAbbr");
  for (const auto &c : cases) {
    // 256 bytes gives room for the longest expansion: three words each replaced by a 12-character
    // text.
    char text[256];
    std::strcpy(text, c.text);
    EXPECT_EQ(expAbbr(text, "ST", c.replacement, c.mode), 1)
        << "'" << c.text << "' by '" << c.replacement << "' mode " << c.mode;
    EXPECT_STREQ(text, c.expected)
        << "'" << c.text << "' by '" << c.replacement << "' mode " << c.mode;
  }
}

// The text grows by one replacement per word and stays inside its buffer:
// one exactly as long as the result, or, for a result longer than a line's
// 255 characters, one that holds 255 characters or the text given when that
// is longer, the result being cut to that.
TEST(OracleAddressText, ExpAbbrStaysInItsBuffer) {
  // Each count n builds "ST" plus " i ST" for i from 1 to n, and expects each ST to become "A ST
  // B". For example, 1 word gives "ST 1 ST" (7 characters) expanding to "A ST B 1 A ST B" (15
  // characters).
  const int wordCounts[] = {1, 10, 40, 60};
  OracleLibrary lib;
  auto expAbbr = lib.fn<ExpAbbrFn>("expAbbr");
  for (int words : wordCounts) {
    std::string text = "ST", expected = "A ST B";
    for (int i = 1; i <= words; i++) {
      text += " " + std::to_string(i) + " ST";
      expected += " " + std::to_string(i) + " A ST B";
    }
    // The room given to the call. For 10 words it is 97: the text is 53 characters, the full
    // expansion 97, which fits. For 40 words it is 255: the text is 233, the expansion 397, so it
    // is cut to the line length. For 60 words it is 353: the text is 353, the expansion 597, so it
    // is cut to the text's own length.
    const size_t room = std::min(expected.size(), std::max<size_t>(text.size(), 255));
    const size_t guard = 32;
    // The buffer is room + 1 bytes for the result and its terminator, followed by 32 '#' guard
    // bytes that must survive.
    std::vector<char> buffer(room + 1 + guard, '#');
    // Copies the text with its terminator. The rest of the room stays '#'.
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    EXPECT_EQ(expAbbr(buffer.data(), "ST", "A ST B", kAny), 1) << words << " words";
    // Reading at most room + 1 bytes makes a missing terminator show as a result longer than
    // expected.
    EXPECT_EQ(std::string(buffer.data(), strnlen(buffer.data(), room + 1)),
              expected.substr(0, room))
        << words << " words";
    EXPECT_EQ(std::string(buffer.end() - guard, buffer.end()), std::string(guard, '#'))
        << words << " words: written past the buffer";
  }
}

TEST(OracleAddressText, Format1) {
  const struct {
    const char *text;
    int expected;
  } cases[] = {{"12", 1},  {"10", 1},   {"12A", 1}, {"5", 1},   {"100", 1}, {"\x87" "12", 1},
               {"A12", 0}, {"12 B", 0}, {"0", 0},   {"", 0},    {"10 A", 0}, {"Rose Cottage", 0},
               {" 7", 1},  {"3 Mill Cottages", 0}};
  OracleLibrary lib;
  auto format1 = lib.fn<Format1Fn>("Format1");
  // Each case passes a string literal, so Format1 is called here only on text it must not write
  // to.
  for (const auto &c : cases) EXPECT_EQ(format1(c.text), c.expected) << "'" << c.text << "'";
}

// The expected results show a trailing number moved from the premise into the number output. Two
// numbers are joined by a hyphen unless a comma separates them. When nothing is moved, the premise
// is unchanged and the number comes back empty.
TEST(OracleAddressText, PropFix) {
  const struct {
    const char *premise, *premiseAfter, *number;
  } cases[] = {
      {"Rose Cottage 12", "Rose Cottage", "12"},
      {"Ivy House 12A", "Ivy House", "12A"},
      {"Holly Bank 2b", "Holly Bank", "2b"},
      {"Rose Cottage  12 14", "Rose Cottage", "12-14"},
      {"Mill Cottage 12, 14", "Mill Cottage", "12, 14"},
      {"12", "", "12"},
      {" 1 2 ", "", "1-2"},
      {"12 B", "", "12-B"},
      {"Flat 12", "Flat 12", ""},
      {"The Lodge, Flat 3", "The Lodge, Flat 3", ""},
      {"\x87" "Apartment 4", "\x87" "Apartment 4", ""},
      {"Suite 9 Park House 12", "Suite 9 Park House 12", ""},
      {"Mill House", "Mill House", ""},
      {"A12", "A12", ""},
      {"123456", "123456", ""},
      {" 12345678", " 12345678", ""},  // the only blank is the first character
  };
  OracleLibrary lib;
  auto propFix = lib.fn<PropFixFn>("PropFix");
  for (const auto &c : cases) {
    char premise[64], number[64];
    std::strcpy(premise, c.premise);
    // Pre-filled so the test shows the number output is overwritten even when the premise keeps
    // everything.
    std::strcpy(number, "junk");
    propFix(premise, number);
    EXPECT_STREQ(premise, c.premiseAfter) << "'" << c.premise << "'";
    EXPECT_STREQ(number, c.number) << "'" << c.premise << "'";
  }
}

// ---- Address lines ----

TEST(OracleAddressLines, PremiseStreetAndLocality) {
  struct Case {
    const char *what;
    Address address;
    const char *premise, *street, *locality;
  };
  // Builds an Address from its defaults and applies one edit, so each case states only the fields
  // it changes.
  auto with = [](auto edit) {
    Address a;
    edit(a);
    return a;
  };
  // With the defaults, the street is High Street and the locality line is the two localities
  // joined by ", ". As "one locality" shows, a blank double-dependent locality leaves only Old
  // Town.
  const Case cases[] = {
      {"nothing but the street", Address(), "", "High Street", "Little Newton, Old Town"},
      {"number", with([](Address &a) { a.number = "12"; }), "", "12 High Street",
       "Little Newton, Old Town"},
      {"number, no street", with([](Address &a) { a.number = "12"; a.street = ""; }), "", "",
       "12 Little Newton, Old Town"},
      {"building 12, no street", with([](Address &a) { a.building = "12"; a.street = ""; }), "",
       "", "12 Little Newton, Old Town"},
      {"building 12A", with([](Address &a) { a.building = "12A"; }), "", "12A High Street",
       "Little Newton, Old Town"},
      {"building with a number, no street",
       with([](Address &a) { a.building = "Rose Cottage 12"; a.street = ""; }), "Rose Cottage",
       "12", "Little Newton, Old Town"},
      {"building with a number", with([](Address &a) { a.building = "Rose Cottage 12"; }),
       "Rose Cottage", "12 High Street", "Little Newton, Old Town"},
      {"building name", with([](Address &a) { a.building = "Rose Cottage"; }), "Rose Cottage",
       "High Street", "Little Newton, Old Town"},
      {"building and number", with([](Address &a) { a.building = "Rose Cottage"; a.number = "3"; }),
       "Rose Cottage", "3 High Street", "Little Newton, Old Town"},
      {"PO box and number",
       with([](Address &a) { a.building = "Acme House"; a.number = "5"; a.pobox = "12"; }),
       "Acme House", "5 PO Box 12", "Little Newton, Old Town"},
      {"PO box alone", with([](Address &a) { a.pobox = "PB7"; }), "", "PO Box PB7",
       "Little Newton, Old Town"},
      {"sub-building and number", with([](Address &a) { a.sub = "Flat 2"; a.number = "3"; }),
       "Flat 2", "3 High Street", "Little Newton, Old Town"},
      {"numeric building with sub-building",
       with([](Address &a) { a.building = "12"; a.sub = "Flat 2"; }), "Flat 2", "12 High Street",
       "Little Newton, Old Town"},
      {"building and sub-building",
       with([](Address &a) { a.building = "Rose Cottage"; a.sub = "Flat 2"; }),
       "Flat 2, Rose Cottage", "High Street", "Little Newton, Old Town"},
      {"building and numeric sub-building",
       with([](Address &a) { a.building = "Rose Cottage"; a.sub = "2"; }), "2 Rose Cottage",
       "High Street", "Little Newton, Old Town"},
      {"building with a number and sub-building",
       with([](Address &a) { a.building = "Mill House 12"; a.sub = "Garden"; }),
       "Garden, Mill House", "12 High Street", "Little Newton, Old Town"},
      {"building, sub-building and number",
       with([](Address &a) { a.building = "Rose Cottage"; a.sub = "Flat 2"; a.number = "7"; }),
       "Flat 2, Rose Cottage", "7 High Street", "Little Newton, Old Town"},
      {"sub-building alone", with([](Address &a) { a.sub = "Flat 2"; }), "Flat 2", "High Street",
       "Little Newton, Old Town"},
      {"numeric sub-building alone", with([](Address &a) { a.sub = "4"; }), "", "4 High Street",
       "Little Newton, Old Town"},
      {"dependent street", with([](Address &a) { a.depstreet = "Mill Lane"; a.number = "1"; }), "",
       "1 Mill Lane, High Street", "Little Newton, Old Town"},
      {"one locality", with([](Address &a) { a.dbldeploc = ""; }), "", "High Street", "Old Town"},
  };
  // One library for all cases. writeRecords resets both records each time, so cases do not depend
  // on their order.
  OracleLibrary lib;
  for (const Case &c : cases) {
    writeRecords(lib, c.address);
    // County form 0 with county source "0" gives an empty county (see CountyForms), so the county
    // is not checked here.
    Lines l = formatted(lib, 0);
    EXPECT_EQ(l.premise, c.premise) << c.what;
    EXPECT_EQ(l.street, c.street) << c.what;
    EXPECT_EQ(l.locality, c.locality) << c.what;
    EXPECT_EQ(l.town, "Aberdeen") << c.what;
    EXPECT_EQ(l.postcode, "AB1 2AB") << c.what;
  }
}

// Organisation and department are joined like Join joins them. With no organisation, only the
// department is left, with no stray comma.
TEST(OracleAddressLines, OrganisationLine) {
  OracleLibrary lib;
  Address a;
  a.org = "McDonald and Sons";
  a.dept = "Sales";
  writeRecords(lib, a);
  EXPECT_EQ(formatted(lib, 0).org, "McDonald and Sons, Sales");
  a.org = "";
  writeRecords(lib, a);
  EXPECT_EQ(formatted(lib, 0).org, "Sales");
}

// As the cases show: form 1 gives the county only when the source is "0", and form 3 gives it for
// any source. Forms 2 and 4 give the abbreviation under the same split, falling back to the county
// when the abbreviation is blank. Forms 5, 6 and -1 give an empty county, even over caller text.
// Form 7 returns the caller's text, trimmed.
TEST(OracleAddressLines, CountyForms) {
  const struct {
    const char *source, *abbr;
    int form;
    const char *passed, *expected;
  } cases[] = {
      {"0", "Aberdeens", 0, "", ""},
      {"0", "Aberdeens", 1, "", "Aberdeenshire"},
      {"3", "Aberdeens", 1, "", ""},
      {"0", "Aberdeens", 2, "", "Aberdeens"},
      {"0", "", 2, "", "Aberdeenshire"},  // no abbreviation: the county
      {"3", "Aberdeens", 2, "", ""},
      {"3", "Aberdeens", 3, "", "Aberdeenshire"},
      {"3", "Aberdeens", 4, "", "Aberdeens"},
      {"3", "", 4, "", "Aberdeenshire"},
      {"0", "Aberdeens", 5, "kept?", ""},
      {"0", "Aberdeens", 6, "kept?", ""},
      {"0", "Aberdeens", 7, "  Shire of Old ", "Shire of Old"},  // the caller's text
      {"0", "Aberdeens", -1, "", ""},
  };
  OracleLibrary lib;
  for (const auto &c : cases) {
    Address a;
    a.countysource = c.source;
    a.countyabbr = c.abbr;
    writeRecords(lib, a);
    // The passed text reaches the library through the county buffer that formatted fills before
    // the call.
    EXPECT_EQ(formatted(lib, c.form, c.passed).county, c.expected)
        << "form " << c.form << ", source " << c.source << ", abbreviation '" << c.abbr << "'";
  }
}

TEST(OracleAddressLines, OutOfRangeCountyReadsOnlyItsBuffer) {
  // The caller's county buffer of 31 bytes, full and without a terminator:
  // only its 30 characters are read, and the text written back ends there.
  OracleLibrary lib;
  writeRecords(lib, Address());
  Buffers b(kLineSizes);
  // Overwrites all 31 bytes, the terminator included. The '#' guard after them stays, so text()
  // can tell a write past byte 31.
  std::memset(b[5], 'C', 31);
  // Form 9 is outside the range the CountyForms cases use.
  lib.fn<DoGetFormattedAddressFn>("DoGetFormattedAddress")(b[0], b[1], b[2], b[3], b[4], b[5], b[6], 9);
  // Thirty C's means the library read and wrote back no more than 30 characters, leaving a
  // terminator at the buffer's last byte.
  EXPECT_EQ(b.text(5), std::string(30, 'C'));
}

TEST(OracleAddressLines, LongestFieldsStayInTheirBuffers) {
  OracleLibrary lib;
  Address a;
  a.org = std::string(60, 'O');
  a.dept = std::string(60, 'D');
  // Sixty characters in all. The trailing " 9" is split off as in PropFix, so the premise keeps 58
  // B's and "9" starts the street line.
  a.building = std::string(58, 'B') + " 9";
  a.sub = std::string(60, 'S');
  a.depstreet = std::string(60, 'E');
  a.street = std::string(60, 'T');
  a.dbldeploc = std::string(35, 'L');
  a.deploc = std::string(35, 'M');
  a.county = std::string(30, 'C');
  writeRecords(lib, a);
  // Form 3 yields the county for either source, so the 30-character county must come back whole in
  // its 31-byte buffer.
  Lines l = formatted(lib, 3);
  EXPECT_EQ(l.org, a.org + ", " + a.dept);
  EXPECT_EQ(l.premise, a.sub + ", " + std::string(58, 'B'));
  EXPECT_EQ(l.street, "9 " + a.depstreet + ", " + a.street);
  EXPECT_EQ(l.county, a.county);

  // With every field this long, the one-line address exceeds a 256-byte buffer. It must be cut to
  // 255 characters and a terminator, with the guard untouched.
  Buffers line({256});
  lib.fn<DoGetAddressLineFn>("DoGetAddressLine")(line[0], 3);
  std::string text = line.text(0);
  EXPECT_EQ(text.size(), 255u) << "the one-line address is cut to its buffer";
  EXPECT_EQ(text.find("Aberdeen"), std::string::npos) << "the town is cut off: " << text;
  // The line opens with the 7-character postcode padded to 10, then the organisation, so the first
  // 70 characters are "AB1 2AB" followed by three blanks and 60 O's.
  EXPECT_EQ(text.substr(0, 10 + 60), "AB1 2AB   " + a.org);
}

// After the padded postcode, the parts follow in order, joined by ", ". Form 1 with source "0"
// ends with the county, form 4 with the abbreviation, and form 9 with no county.
TEST(OracleAddressLines, OneLine) {
  const struct {
    const char *what;
    Address address;
    int form;
    const char *expected;
  } cases[] = {
      {"plain", Address(), 1, "AB1 2AB   High Street, Little Newton, Old Town, Aberdeen, Aberdeenshire"},
      {"county form out of range", Address(), 9,
       "AB1 2AB   High Street, Little Newton, Old Town, Aberdeen"},
  };
  OracleLibrary lib;
  auto addressLine = lib.fn<DoGetAddressLineFn>("DoGetAddressLine");
  for (const auto &c : cases) {
    writeRecords(lib, c.address);
    Buffers line({256});
    addressLine(line[0], c.form);
    EXPECT_EQ(line.text(0), c.expected) << c.what;
  }
  Address full;
  full.org = "McDonald and Sons";
  full.dept = "Sales";
  full.building = "Rose Cottage";
  full.sub = "Flat 2";
  full.number = "3";
  writeRecords(lib, full);
  Buffers line({256});
  addressLine(line[0], 4);
  EXPECT_EQ(line.text(0),
            "AB1 2AB   McDonald and Sons, Sales, Flat 2, Rose Cottage, 3 High Street, Little Newton, "
            "Old Town, Aberdeen, Aberdeens");
}

// Each call advances the library's counter. Starting from 9998, the one-line address is written
// and the counter ends at 10000. Starting from 9999 or 10000, the buffer keeps its fill and the
// counter ends at 10001.
TEST(OracleAddressLines, ReadOutLimit) {
  OracleLibrary lib;
  writeRecords(lib, Address());
  auto addressLine = lib.fn<DoGetAddressLineFn>("DoGetAddressLine");
  const struct {
    int counterBefore;
    bool served;
    int counterAfter;
  } lineCases[] = {{9998, true, 10000}, {9999, false, 10001}, {10000, false, 10001}};
  for (const auto &c : lineCases) {
    lib.counter() = c.counterBefore;
    // The fill "kept" stays as the text when the library writes nothing.
    Buffers line({256}, "kept");
    addressLine(line[0], 0);
    EXPECT_EQ(line.text(0) != "kept", c.served) << "counter " << c.counterBefore;
    EXPECT_EQ(lib.counter(), c.counterAfter) << "counter " << c.counterBefore;
  }
  // At 10000, the formatted address writes none of its seven outputs.
  lib.counter() = 10000;
  Buffers b(kLineSizes, "kept");
  lib.fn<DoGetFormattedAddressFn>("DoGetFormattedAddress")(b[0], b[1], b[2], b[3], b[4], b[5], b[6], 3);
  for (size_t i = 0; i < kLineSizes.size(); i++) EXPECT_EQ(b.text(i), "kept") << "output " << i + 1;
  // At 9999, the formatted address is still served, although the one-line address was refused at
  // that same count.
  lib.counter() = 9999;
  EXPECT_EQ(formatted(lib, 3).town, "Aberdeen");
}

TEST(OracleAddressLines, AfterAPostcodeQuery) {
  // Points the library at its data folder for the lifetime of env. The records come from a
  // postcode lookup instead of writeRecords.
  ScopedEnv env("TARVIX_DATADIR", oracleDataFolder().c_str());
  OracleLibrary lib;
  int dp, changed;
  // A return of 1 means the postcode was found. DoGetAddress(1) must then return 0 before the
  // formatted lines reflect that record.
  ASSERT_EQ(lib.fn<DoGetPostcodeFn>("DoGetPostcode")("AB1 2AD", 1, &dp, &changed), 1);
  ASSERT_EQ(lib.fn<DoGetAddressFn>("DoGetAddress")(1), 0);
  Lines l = formatted(lib, 2);
  EXPECT_EQ(l.org, "Acme Trading PLC, Accounts");
  EXPECT_EQ(l.premise, "Acme House");
  EXPECT_EQ(l.street, "5 PO Box 12");
  EXPECT_EQ(l.locality, "Old Town");
  EXPECT_EQ(l.county, "Aberdeenshire");
  EXPECT_EQ(l.postcode, "AB1 2AD");
}
