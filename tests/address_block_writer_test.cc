// The address block writer: the texts it lays out and what it refuses.
// That the engine reads its blocks back is shown by the lookup tests.
#include "address_block_writer.h"

#include <gtest/gtest.h>

namespace {

// Empty runs written as '~' make each empty field visible in the expected texts.
tvxw::AddressBlockCoding tildes() {
  tvxw::AddressBlockCoding coding;
  coding.emptyRuns = tvxw::EmptyRun::Tilde;
  return coding;
}

// With the split flag set, the text is cut into c and e before justbuilt; without it, e is empty
// and c holds the whole text.
TEST(AddressBlockWriter, LargeUserLayout) {
  tvxw::LargeUserAddress a;
  a.poBox = "12";
  a.organisation = "ACME";
  a.number = 5;
  a.justBuilt = "2015";
  a.aliasMarker = true;
  a.alias[0] = "A|B";
  a.alias[2] = "C";
  tvxw::AddressBlockTexts t;
  ASSERT_TRUE(tvxw::buildLargeUserBlock(a, true, tildes(), &t));
  EXPECT_EQ(t.c, "L12)ACME~~5~~~");
  EXPECT_EQ(t.e, "2015~eA|B~~C~0~");
  ASSERT_TRUE(tvxw::buildLargeUserBlock(a, false, tildes(), &t));
  EXPECT_EQ(t.c, "L12)ACME~~5~~~2015~eA|B~~C~0~");
  EXPECT_EQ(t.e, "");
  // A digits-only PO box is written as "12)", while a text box is written as "(PB7)". Clearing
  // aliasMarker drops the alias lists even though alias still holds texts.
  a.poBox = "PB7";
  a.aliasMarker = false;
  ASSERT_TRUE(tvxw::buildLargeUserBlock(a, false, tildes(), &t));
  EXPECT_EQ(t.c, "L(PB7)ACME~~5~~~2015~0~");
}

TEST(AddressBlockWriter, SmallUserLayout) {
  std::vector<tvxw::SmallUserAddress> s(2);
  s[0].number = 12;
  s[1].number = 14;
  s[1].households = 2;
  s[1].mailcode = "1B";
  s[0].building = "ROSE COTTAGE";
  s[1].building = "ROSE HILL";
  tvxw::AddressBlockTexts t;
  // The same split flag as for a large user: c ends after the ten lists of two entries and e
  // begins at justbuilt.
  ASSERT_TRUE(tvxw::buildSmallUserBlock(s, true, tildes(), &t));
  // mailcodes 0, 1 (a step of +1 is 'H'); numbers 12, 14; households 0, 2;
  // building ROSE COTTAGE then its first 5 characters and HILL; three
  // more lists of two empty entries.
  EXPECT_EQ(t.c, "0H~12I~0C~ROSE COTTAGE~5$HILL~~~~~~~");
  // justbuilt and the three alias lists, two empty entries each; census.
  EXPECT_EQ(t.e, "~~~~~~~~0~");
}

// Each case should make the builder return false, under the default coding.
TEST(AddressBlockWriter, RefusesWhatCannotReadBack) {
  tvxw::SmallUserAddress plain;
  tvxw::SmallUserAddress badMailcode;
  badMailcode.mailcode = "1I";
  tvxw::SmallUserAddress reserved;
  reserved.building = "A~B";
  tvxw::SmallUserAddress wide;
  wide.organisation = std::string(61, 'W');
  const struct {
    const char *why;
    std::vector<tvxw::SmallUserAddress> addresses;
  } small[] = {{"no address", {}},
               {"256 addresses", std::vector<tvxw::SmallUserAddress>(256, plain)},
               {"mailcode letter I", {badMailcode}},
               {"reserved character", {reserved}},
               {"organisation of 61", {wide}}};
  tvxw::AddressBlockTexts t;
  for (const auto &c : small)
    EXPECT_FALSE(tvxw::buildSmallUserBlock(c.addresses, false, tvxw::AddressBlockCoding(), &t)) << c.why;
  // 255 addresses build where 256 are refused, so 255 is the largest count accepted.
  EXPECT_TRUE(tvxw::buildSmallUserBlock(std::vector<tvxw::SmallUserAddress>(255, plain), false,
                                        tvxw::AddressBlockCoding(), &t));

  const struct {
    const char *why;
    const char *poBox;
    bool closeNumber;
    const char *organisation;
  } large[] = {{"organisation like a PO box number", "", true, "3M"},
               {"organisation like a PO box text", "", true, "(UK) LTD"},
               {"unclosed number then digits", "12", false, "3M"},
               {"PO box text with ')'", "A)B", true, "ACME"}};
  // Each case pairs a PO box, the closing of the number and an organisation whose written text
  // could not be read back as the same fields.
  for (const auto &c : large) {
    tvxw::LargeUserAddress a;
    a.poBox = c.poBox;
    a.closeNumber = c.closeNumber;
    a.organisation = c.organisation;
    EXPECT_FALSE(tvxw::buildLargeUserBlock(a, false, tvxw::AddressBlockCoding(), &t)) << c.why;
  }
}

// Twenty letters per digit: "2A" is (2 - 1) * 20 + 0 = 20 and "9Z" is 8 * 20 + 19 = 179. Digit 0,
// the excluded letter C, a wrong length or the letter first all give -1.
TEST(AddressBlockWriter, MailcodeNumbers) {
  const struct {
    const char *mailcode;
    int number;
  } cases[] = {{"1A", 0}, {"1B", 1}, {"1Z", 19}, {"2A", 20}, {"9Z", 179},
               {"0A", -1}, {"1C", -1}, {"1", -1}, {"1AB", -1}, {"A1", -1}};
  for (const auto &c : cases) EXPECT_EQ(tvxw::mailcodeNumber(c.mailcode), c.number) << c.mailcode;
}

}  // namespace
