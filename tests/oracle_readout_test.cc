// Read-out of the external-procedure library's current records, field by
// field, through dlopen()/dlsym(): on records written by hand into the
// library's exported records, and after a real postcode query.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "oracle_library.h"
#include "records.h"
#include "sample_copy.h"
#include "temp_dir.h"

using namespace oracle_test;

namespace {

// One field of a fixed-width record: where it starts, how many bytes it takes, and how its output
// is shaped. capacity() is the buffer size handed to the read-out for that output: 2 for a
// one-character field, 7 for a six-digit grid reference, otherwise the width plus one for the
// terminator (a 30-byte field gets 31).
struct Field {
  const char *name;
  int off, width;
  enum Kind { Text, OneChar, Grid6 } kind;
  size_t capacity() const { return kind == OneChar ? 2 : kind == Grid6 ? 7 : width + 1u; }
};

// Each macro pastes the field name into its offset and width constants, so a name without matching
// LOC_ or ADDR_ constants fails to compile; L1 fixes the width at 1.
#define L(name) {#name, LOC_##name##_OFF, LOC_##name##_W, Field::Text}
#define L1(name) {#name, LOC_##name##_OFF, 1, Field::OneChar}
#define A(name) {#name, ADDR_##name##_OFF, ADDR_##name##_W, Field::Text}

// Outputs of DoGetLocRec4 in order; the earlier location procedures give only the first 26, 30 or
// 32 of these (see kProcedures).
const std::vector<Field> kLoc4 = {
    L(POSTCODE), L(DEPSTREET), L(STREET), L(DBLDEPLOC), L(DEPLOC), L(TOWN), L1(COUNTYSOURCE),
    L(COUNTY), L(COUNTYABBR), L(MAILSORT), L(STDCODE), L(GRIDE), L(GRIDN), L(WARDCODE),
    L(WARDNAME), L(NHSCODE), L(NHSNAME), L(NHSREGIONCODE), L(NHSREGION), L(DELIVERYPOINTS),
    L1(USERTYPE), L(CONSTITUENCY), L(TVREGION), L(LAUA), L(TRADCOUNTY), L(ADMINCOUNTY),
    L(CENSUSCODE), L(AFFLUENCE), L(LIFESTAGE), L(ADDITIONALCENSUSINFO), L1(OCCUPANCYTYPE),
    L1(ADDRESSTYPE), L(PCTCODE), L(PCTNAME), L(EERCODE), L(EERNAME), L(URBANRURALCODE),
    L(URBANRURALNAME), L(LEACODE), L(LEANAME), L(LATITUDE), L(LONGITUDE)};

// Outputs of DoGetLocRec5 in order. The grid references sit at the same offsets as in kLoc4 but
// are read as six-digit values, and several codes are the longer variants named with a 9.
const std::vector<Field> kLoc5 = {
    L(POSTCODE), L(DEPSTREET), L(STREET), L(DBLDEPLOC), L(DEPLOC), L(TOWN), L1(COUNTYSOURCE),
    L(COUNTY), L(COUNTYABBR), L(MAILSORT), L(STDCODE),
    {"GRIDE6", LOC_GRIDE_OFF, LOC_GRIDE_W, Field::Grid6},
    {"GRIDN6", LOC_GRIDN_OFF, LOC_GRIDN_W, Field::Grid6}, L(WARDCODE9), L(WARDNAME), L(SHACODE),
    L(NHSNAME), L(NHSREGIONCODE), L(NHSREGION), L(DELIVERYPOINTS), L1(USERTYPE), L(CONSTITUENCY),
    L(TVREGION), L(LAUA), L(TRADCOUNTY), L(ADMINCOUNTY), L(CENSUSCODE), L(AFFLUENCE),
    L(LIFESTAGE), L(ADDITIONALCENSUSINFO), L1(OCCUPANCYTYPE), L1(ADDRESSTYPE), L(PCTCODE9),
    L(PCTNAME), L(EERCODE9), L(EERNAME), L(URBANRURALCODE), L(URBANRURALNAME), L(LEACODE),
    L(LEANAME), L(LATITUDE), L(LONGITUDE), L(SOALOWER), L(SOAMIDDLE), L(AUTHORITYCODE9),
    L(CONSTITUENCYCODE9), L(SUBCOUNTRYNAME), L(DCCCODE), L(DCCNAME), L(CENSUSLABEL)};

// Outputs of DoGetAddrRec2; DoGetAddrRec gives the first 8 of them.
const std::vector<Field> kAddr2 = {A(POBOX),       A(ORGANISATION), A(DEPARTMENT), A(NUMBER),
                                   A(SUBBUILDING), A(BUILDING),     A(MAILCODE),   A(HOUSEHOLDS),
                                   A(UDPRN),       A(JUSTBUILT)};
#undef L
#undef L1
#undef A

// The read-out procedures: name and how many of a field list they give.
struct Procedure {
  const char *name;
  const std::vector<Field> *fields;
  size_t count;
};
// count must not exceed the size of the list it points to, because capacities() and the checks
// index the list up to count.
const Procedure kProcedures[] = {
    {"DoGetLocRec", &kLoc4, 26},  {"DoGetLocRec2", &kLoc4, 30}, {"DoGetLocRec3", &kLoc4, 32},
    {"DoGetLocRec4", &kLoc4, 42}, {"DoGetLocRec5", &kLoc5, 50}, {"DoGetAddrRec", &kAddr2, 8},
    {"DoGetAddrRec2", &kAddr2, 10}};

// Output buffer sizes for the procedure's outputs, one per field, in output order.
std::vector<size_t> capacities(const Procedure &p) {
  std::vector<size_t> caps;
  for (size_t i = 0; i < p.count; i++) caps.push_back((*p.fields)[i].capacity());
  return caps;
}

// Writes text into a field as the record stores it: cut to the width, padded with spaces, with no
// terminator. For width 5, "AB" becomes "AB   " and "ABCDEFG" becomes "ABCDE".
void setField(char *rec, int off, int width, const std::string &text) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  std::memcpy(rec + off, padded.data(), width);
}

// A text that fills the field to its width and differs from every other
// field's: two characters naming the offset, the field's name, then letters.
std::string fullText(const Field &f) {
  if (f.width == 1) return std::string(1, f.name[0]);  // C, U, O and A
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Two base-62 digits of the offset make the texts differ, provided offsets stay below 62*62.
  // Offset 75 gives "1D". For a 12-wide TOWN that continues as "1DTOWN" and is then padded with
  // 'g' (size 6), 'h' and so on up to 12 characters.
  std::string s = {digits[f.off / 62], digits[f.off % 62]};
  s += f.name;
  while (s.size() < static_cast<size_t>(f.width)) s += static_cast<char>('a' + s.size() % 26);
  return s.substr(0, f.width);
}

}  // namespace

// Each output buffer starts as "junk", so an empty result shows that the procedure wrote an empty
// text. The counter rises by one per read-out call: seven procedures, seven calls.
TEST(OracleReadOut, BeforeAnyQueryEveryFieldIsEmpty) {
  OracleLibrary lib;
  for (const Procedure &p : kProcedures) {
    std::vector<std::string> out = lib.readOut(p.name, capacities(p), "junk");
    ASSERT_EQ(out.size(), p.count) << p.name;
    for (size_t i = 0; i < out.size(); i++)
      EXPECT_EQ(out[i], "") << p.name << " output " << i + 1 << " (" << (*p.fields)[i].name << ")";
  }
  EXPECT_EQ(lib.counter(), 7);
}

TEST(OracleReadOut, EveryProcedureGivesItsFieldsInOrder) {
  OracleLibrary lib;
  char *loc = lib.locRec();
  char *addr = lib.addrRec();
  // All three lists are written into the two records. Fields the location lists share are written
  // twice from the same offset, so the last write holds text that starts with the same offset
  // digits.
  for (const std::vector<Field> *list : {&kLoc4, &kLoc5, &kAddr2})
    for (const Field &f : *list)
      setField(list == &kAddr2 ? addr : loc, f.off, f.width, fullText(f));
  // The sixth digits are stored after the fields, so no padding written by setField lands on them.
  loc[LOC_GRIDE6THDIGIT_OFF] = '6';
  loc[LOC_GRIDN6THDIGIT_OFF] = '9';
  for (const Procedure &p : kProcedures) {
    std::vector<std::string> out = lib.readOut(p.name, capacities(p));
    ASSERT_EQ(out.size(), p.count) << p.name;
    for (size_t i = 0; i < out.size(); i++) {
      const Field &f = (*p.fields)[i];
      std::string expected = fullText(f);
      // name[4] is 'E' for GRIDE6 and 'N' for GRIDN6, so the easting expects '6' appended and the
      // northing '9', the digits stored above.
      if (f.kind == Field::Grid6) expected += f.name[4] == 'E' ? "6" : "9";
      EXPECT_EQ(out[i], expected) << p.name << " output " << i + 1 << " (" << f.name << ")";
    }
  }
}

// The record is blanked first, so every field not set here reads as spaces. Text fields come out
// trimmed at both ends, keeping inner spaces ("Old  Town"), and a blank text field becomes "".
// One-character fields keep a space (positions 7, 31 and 32).
TEST(OracleReadOut, TrimmingAndOneCharacterFields) {
  OracleLibrary lib;
  char *loc = lib.locRec();
  std::memset(loc, ' ', PCLOCREC_LEN);
  setField(loc, LOC_TOWN_OFF, LOC_TOWN_W, "  Old  Town ");
  setField(loc, LOC_COUNTYSOURCE_OFF, 1, " ");
  setField(loc, LOC_USERTYPE_OFF, 1, "L");
  setField(loc, LOC_LEACODE_OFF, LOC_LEACODE_W, "100");
  std::memcpy(loc + LOC_POSTCODE_OFF, "AB1\0 2AB", 8);  // a NUL ends the field's text
  const Procedure &p = kProcedures[3];  // DoGetLocRec4
  std::vector<std::string> out = lib.readOut(p.name, capacities(p), "junk");
  ASSERT_EQ(out.size(), 42u);
  const struct {
    int position;
    const char *expected;
  } cases[] = {{1, "AB1"},  {2, ""},  {6, "Old  Town"}, {7, " "}, {21, "L"},
               {31, " "},   {32, " "}, {39, "100"}};
  for (const auto &c : cases) EXPECT_EQ(out[c.position - 1], c.expected) << "position " << c.position;
  // LEACODE is position 39 in both lists, index 38 here.
  std::vector<std::string> out5 = lib.readOut("DoGetLocRec5", capacities(kProcedures[4]));
  ASSERT_EQ(out5.size(), 50u);
  EXPECT_EQ(out5[38], "100") << "the LEA code keeps its three characters";
}

// Outputs 12 and 13 of DoGetLocRec5 are the trimmed easting and northing with the stored sixth
// character added. Going by the cases, nothing is added when the trimmed value is blank or shorter
// than three characters.
TEST(OracleReadOut, SixDigitGridReferences) {
  const struct {
    const char *easting;
    char sixth;
    const char *expected;
  } cases[] = {
      {"39412", '7', "394127"},
      {"     ", '7', ""},       // blank: no sixth digit
      {" 3941", '5', "39415"},  // four digits: the sixth digit becomes the fifth character
      {"12   ", '5', "12"},     // two characters: nothing appended
      {"123  ", '5', "1235"},
      {"39412", ' ', "39412 "},  // appended as stored
  };
  // One library serves every case; each case rewrites both grid fields and both sixth digits
  // before reading.
  OracleLibrary lib;
  for (const auto &c : cases) {
    setField(lib.locRec(), LOC_GRIDE_OFF, LOC_GRIDE_W, c.easting);
    lib.locRec()[LOC_GRIDE6THDIGIT_OFF] = c.sixth;
    setField(lib.locRec(), LOC_GRIDN_OFF, LOC_GRIDN_W, c.easting);
    lib.locRec()[LOC_GRIDN6THDIGIT_OFF] = c.sixth;
    std::vector<std::string> out = lib.readOut("DoGetLocRec5", capacities(kProcedures[4]));
    ASSERT_EQ(out.size(), 50u);
    EXPECT_EQ(out[11], c.expected) << "easting '" << c.easting << "' + '" << c.sixth << "'";
    EXPECT_EQ(out[12], c.expected) << "northing '" << c.easting << "' + '" << c.sixth << "'";
  }
}

// With the counter at 10000 or more, a call writes nothing: every buffer keeps its "k" fill, but
// the counter still goes up by one. It is reset before each procedure so that every call starts at
// the limit.
TEST(OracleReadOut, OverTheLimitNothingIsWritten) {
  OracleLibrary lib;
  setField(lib.locRec(), LOC_TOWN_OFF, LOC_TOWN_W, "Aberdeen");
  for (const Procedure &p : kProcedures) {
    lib.counter() = 10000;
    std::vector<std::string> out = lib.readOut(p.name, capacities(p), "k");
    ASSERT_EQ(out.size(), p.count) << p.name;
    for (size_t i = 0; i < out.size(); i++) EXPECT_EQ(out[i], "k") << p.name << " output " << i + 1;
    EXPECT_EQ(lib.counter(), 10001) << p.name;
  }
  // At 9999 the call is served, so service stops only once 10000 calls have been counted. Index 5
  // is TOWN.
  lib.counter() = 9999;
  std::vector<std::string> out = lib.readOut("DoGetLocRec", capacities(kProcedures[0]), "k");
  EXPECT_EQ(out[5], "Aberdeen") << "the 10000th counted call is served";
}

TEST(OracleReadOut, AfterAPostcodeQuery) {
  // The data folder is set before the library is made, so the library's query finds the sample
  // data.
  ScopedEnv env("TARVIX_DATADIR", oracleDataFolder().c_str());
  OracleLibrary lib;
  int dp, changed;
  // The query and the address selection must succeed, or the records read out afterwards would
  // hold nothing to compare.
  ASSERT_EQ(lib.fn<DoGetPostcodeFn>("DoGetPostcode")("AB1 2AB", 2, &dp, &changed), 2);
  ASSERT_EQ(lib.fn<DoGetAddressFn>("DoGetAddress")(1), 0);
  std::vector<std::string> loc = lib.readOut("DoGetLocRec5", capacities(kProcedures[4]));
  ASSERT_EQ(loc.size(), 50u);
  const struct {
    int position;
    const char *expected;
  } cases[] = {{1, "AB1 2AB"},  {2, "Mill Lane"},   {3, "Station Road"}, {4, "Little Newton"},
               {5, "Newton"},   {6, "Aberdeen"},    {7, "3"},            {8, "Grampian"},
               {12, "394184"},  {13, "806992"},     {20, "2"},           {21, " "},
               {43, "S01006515"}};
  for (const auto &c : cases) EXPECT_EQ(loc[c.position - 1], c.expected) << "position " << c.position;
  std::vector<std::string> addr = lib.readOut("DoGetAddrRec2", capacities(kProcedures[6]));
  ASSERT_EQ(addr.size(), 10u);
  // Indexes 3, 6 and 7 of kAddr2 are NUMBER, MAILCODE and HOUSEHOLDS.
  EXPECT_EQ(addr[3], "10");
  EXPECT_EQ(addr[6], "1A");
  EXPECT_EQ(addr[7], "1");
}

// The census-area file is the library's alone: without it the two census
// output areas of DoGetLocRec5 are empty and every other field is as with
// it.  On a copy of the sample, whose records all carry both areas.
TEST(OracleReadOut, WithoutTheCensusAreaFile) {
  TempDir without;
  std::string error;
  ASSERT_GE(copySampleDataset(without.path(), &error), 10u) << error;
  // Only the census-area file is removed from the copy, so any difference between the two
  // read-outs comes from that file.
  ASSERT_EQ(std::remove(without.file("soa.kvo").c_str()), 0);
  const std::string with = std::string(TVX_BINARY_DIR) + "/data/sample";
  // Each call sets the folder and builds a new library within that scope, so the two read-outs
  // come from different data folders.
  auto readOuts = [](const std::string &folder, const char *postcode) {
    ScopedEnv env("TARVIX_DATADIR", folder.c_str());
    OracleLibrary lib;
    int dp, changed;
    EXPECT_EQ(lib.fn<DoGetPostcodeFn>("DoGetPostcode")(postcode, 1, &dp, &changed), 1) << folder;
    return lib.readOut("DoGetLocRec5", capacities(kProcedures[4]));
  };
  for (const char *postcode : {"CF10 1AY", "ZE1 0BJ"}) {
    const std::vector<std::string> full = readOuts(with, postcode);
    const std::vector<std::string> bare = readOuts(without.path(), postcode);
    ASSERT_EQ(full.size(), 50u);
    ASSERT_EQ(bare.size(), 50u);
    for (size_t i = 0; i < full.size(); i++) {
      const bool censusArea = i == 42 || i == 43;  // soalower, soamiddle
      EXPECT_EQ(bare[i], censusArea ? "" : full[i]) << postcode << " output " << i + 1;
      if (censusArea) {
        // The census areas must be set when the file is present; otherwise an empty result without
        // it would prove nothing.
        EXPECT_NE(full[i], "") << postcode << " output " << i + 1;
      }
    }
  }
}
