// Free-text searches through the call interface (InitiateSearch with
// SearchFlags 4) on the search sample dataset (search_sample.h):
// postcodes and ranges at either end of the line, fixed fields, dialling
// codes, UDPRNs, word fields, the changed-postcode retry and the head of
// the caller's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search_sample.h"
#include "tarvix.h"

namespace {

using Matches = std::vector<std::string>;

class SearchFreeText : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ("", useSearchSample()); }
};

struct FreeTextCase {
  const char *line;
  long result;
  Matches matches;
  const char *head;  // the first 16 characters of the text afterwards
};

const char kBlankHead[] = "                ";
const Matches kOxford = {"OX1 1AA/1:1,2,3", "OX1 1AB/1:1", "OX1 1AB/2:1", "OX1 1AD/1:1",
                         "OX1 2AA/1:1", "OX2 6AA/1:1"};

TEST_F(SearchFreeText, Lines) {
  const FreeTextCase cases[] = {
      {"OX1 1AA", 1, {"OX1 1AA/1:1,2,3"}, kBlankHead},
      {"ox11aa", 1, {"OX1 1AA/1:1,2,3"}, kBlankHead},
      {"12, OX1 1AA", 1, {"OX1 1AA/1:1,3"}, kBlankHead},
      {"OX1 1AA, 12", 1, {"OX1 1AA/1:1,3"}, kBlankHead},
      {"OX1, OX2", 3, kOxford, kBlankHead},
      {"T=OXFORD, S=HIGH ST", 2, {"OX1 1AA/1:1,2,3", "OX1 1AD/1:1", "OX1 2AA/1:1"}, kBlankHead},
      {"l=carfax", 1, {"OX1 1AB/2:1"}, kBlankHead},
      {"P=\"ROSE COTTAGE\", OX1 1AA", 1, {"OX1 1AA/1:2"}, kBlankHead},
      {"HIGH STREET, CAMBRIDGE", 1, {"CB1 1AA/1:1"}, kBlankHead},
      {"ROSE, HIGH, OX1 1AA", 1, {"OX1 1AA/1:2,3"}, kBlankHead},
      {"01865, MILL LANE", 1, {"OX1 1AB/1:1", "OX1 1AB/2:1"}, kBlankHead},
      {"01865", 3, kOxford, kBlankHead},
      // Both dialling codes are applied; no sector carries both.  The
      // result stays that of the set-up before them.
      {"01865, 01224", 8, {}, kBlankHead},
      // A number without its leading zero is a word field: a house number.
      {"1865", 8, {}, kBlankHead},
      // The UDPRN of OX1 1AB's second location record.
      {"20000005", 1, {"OX1 1AB/2:1"}, kBlankHead},
      // An unknown UDPRN leaves no candidate; the field stays, as a house
      // number.
      {"29999999", 8, {}, kBlankHead},
      // Only a field of 8 digits is a UDPRN, leading zeros and all: without
      // them it is a dialling code (with its leading 0) or a house number.
      {"00300009", 1, {"BT4 6AA/1:1"}, kBlankHead},
      {"0300009", 8, {}, kBlankHead},
      {"300009", 8, {}, kBlankHead},
      {"OXFORD, NOSUCHWORD", -2, {}, kBlankHead},
      {"DX 12345, OXFORD", -2, {}, kBlankHead},
      {"", 8,
       {"AB1 1AA/1:1", "AB1 1AB/1:1", "AB1 1AD/1:1", "AB1 2BA/1:1", "AB1 2BB/1:1", "AB1 3AA/1:1",
        "BT4 6AA/1:1", "CB1 1AA/1:1", "CB1 1AB/1:1", "OX1 1AA/1:1,2,3", "OX1 1AB/1:1",
        "OX1 1AB/2:1", "OX1 1AD/1:1", "OX1 2AA/1:1", "OX2 6AA/1:1"},
       kBlankHead},
      // A postcode that is no more: its replacement is searched.
      {"OX1 9ZZ", 1, {"OX1 1AB/1:1", "OX1 1AB/2:1"}, "OX1 9ZZ OX1 1AB "},
      {"MILL, OX1 9ZZ", 1, {"OX1 1AB/1:1", "OX1 1AB/2:1"}, "OX1 9ZZ OX1 1AB "},
      // Not listed: the first search stands.
      {"OX1 1ZZ", 1, {}, kBlankHead},
  };
  for (const FreeTextCase &c : cases) {
    SCOPED_TRACE(std::string("line '") + c.line + "'");
    std::string text(256, '\0');
    text.replace(0, std::string(c.line).size(), c.line);
    EXPECT_EQ(c.result, InitiateSearch(&text[0], 4));
    EXPECT_EQ(c.head, text.substr(0, 16));
    EXPECT_EQ(c.matches, collectMatches());
  }
}

TEST_F(SearchFreeText, FieldsAfterTheTwelfthAreIgnored) {
  std::string line;
  for (int i = 0; i < 12; i++) line += "T=OXFORD, ";
  std::string text = line + "NOSUCHWORD";
  text.resize(300, '\0');
  EXPECT_EQ(3, InitiateSearch(&text[0], 4));
  // The same word as the twelfth field is searched.
  line.clear();
  for (int i = 0; i < 11; i++) line += "T=OXFORD, ";
  text = line + "NOSUCHWORD";
  text.resize(300, '\0');
  EXPECT_EQ(-2, InitiateSearch(&text[0], 4));
}

TEST_F(SearchFreeText, OnlyTheFirst255CharactersAreRead) {
  // A postcode beyond character 255 is not seen.
  std::string text = "T=OXFORD, " + std::string(250, ' ') + ", OX1 1AA";
  text.resize(400, '\0');
  EXPECT_EQ(3, InitiateSearch(&text[0], 4));
}

TEST_F(SearchFreeText, UdprnPicksOneDeliveryPoint) {
  std::string text(64, '\0');
  text.replace(0, 8, "20000002");
  ASSERT_EQ(1, InitiateSearch(&text[0], 4));
  EXPECT_EQ(Matches({"OX1 1AA/1:2"}), collectMatches());
}

}  // namespace
