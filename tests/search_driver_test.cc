// The search driver: its loop over scripted engine answers (quota, skip,
// failing and empty matches, the error item for each last result, the call
// order), its list documents in both output modes, and whole searches on the
// search sample dataset through the engine.
#include "search_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine_state.h"
#include "output_writer.h"
#include "process_io.h"
#include "records.h"
#include "search_sample.h"
#include "tarvix.h"
#include "xml_check.h"

namespace {

// --- A scripted engine -----------------------------------------------------

struct ScriptedMatch {
  long result;                 // what GetMatch answers
  const char *postcode;        // the location record's postcode field (8, blank-padded)
  const char *points;          // its deliverypoints field (3, blank-padded)
  std::vector<long> addresses; // GetAddress(j) answers, j = 1, 2, ...; 0 past them
  char afterPoints;            // the byte after the deliverypoints field
};

// The answer InitiateSearch gives, and the answers GetMatch gives in order.
struct Script {
  long initiate;
  std::vector<ScriptedMatch> matches;  // then -6 on every call
};

// The script read by the three scripted calls; runScript sets it before each run.
const Script *gScript = nullptr;
// Index of the next scripted GetMatch answer.
size_t gNextMatch = 0;
// The match whose addresses scriptedAddress builds. It is null after any answer that is not
// positive, so an address asked for then gets -3.
const ScriptedMatch *gCurrent = nullptr;
std::string gCalls;  // "I<flags> M<option> A<n> ..." in call order

// logCall("M", 0) followed by logCall("A", 1) leaves "M0 A1", with one blank between entries.
void logCall(const char *what, unsigned long value) {
  gCalls += (gCalls.empty() ? "" : " ") + std::string(what) + std::to_string(value);
}

long scriptedInitiate(char *, unsigned long flags) {
  logCall("I", flags);
  return gScript->initiate;
}

long scriptedMatch(char *location, unsigned long option) {
  logCall("M", option);
  gCurrent = nullptr;
  // Past the end of the script every call answers -6.
  if (gNextMatch >= gScript->matches.size()) return -6;
  const ScriptedMatch &m = gScript->matches[gNextMatch++];
  // Only a positive answer fills the location record; any other leaves it as it was.
  if (m.result > 0) {
    gCurrent = &m;
    std::string postcode = m.postcode, points = m.points;
    postcode.resize(LOC_POSTCODE_W, ' ');
    points.resize(LOC_DELIVERYPOINTS_W, ' ');
    std::memcpy(location + LOC_POSTCODE_OFF, postcode.data(), LOC_POSTCODE_W);
    std::memcpy(location + LOC_DELIVERYPOINTS_OFF, points.data(), LOC_DELIVERYPOINTS_W);
    // The byte right after the points field. The row that puts '7' here expects "  2" to be read
    // as 2, not 27.
    location[LOC_DELIVERYPOINTS_OFF + LOC_DELIVERYPOINTS_W] = m.afterPoints;
  }
  return m.result;
}

// Builds address n as the organisation "ITEM n".
long scriptedAddress(char *address, unsigned long n) {
  logCall("A", n);
  if (!gCurrent) return -3;
  std::string org = "ITEM " + std::to_string(n);
  org.resize(ADDR_ORGANISATION_W, ' ');
  std::memcpy(address + ADDR_ORGANISATION_OFF, org.data(), ADDR_ORGANISATION_W);
  // The organisation is written before the code is chosen, so even an address answered with 0 or a
  // negative code gets its text. n counts from 1.
  return n <= gCurrent->addresses.size() ? gCurrent->addresses[n - 1] : 0;
}

// The three scripted calls, in the order tvx::runSearch takes them: initiate, match, address.
const tvx::SearchCalls kScripted = {scriptedInitiate, scriptedMatch, scriptedAddress};

// Runs the loop on a script; returns what it wrote.
std::string runScript(const Script &script, long searchType, int skip, int maxQuantity,
                      int requestType, int xmlOutput) {
  // All globals are reset, so no call log or position carries over from the previous row.
  gScript = &script;
  gNextMatch = 0;
  gCurrent = nullptr;
  gCalls.clear();
  // The criteria are passed to scriptedInitiate, which ignores them.
  char criteria[PCSEARCHREC_LEN] = "0546";
  // Captures what runSearch writes to file descriptor 1; finish returns it.
  CapturedFd out(1);
  tvx::runSearch(kScripted, criteria, searchType, 0, skip, maxQuantity, requestType, xmlOutput);
  return out.finish();
}

// The PostKeys of a text-mode list, and its error message ("" for none).
std::vector<std::string> keysOf(const std::string &text, std::string *error) {
  std::vector<std::string> keys;
  error->clear();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // PostKeys are collected in order; if several Error= lines come, the last one wins.
    if (line.compare(0, 8, "PostKey=") == 0) keys.push_back(line.substr(8));
    if (line.compare(0, 6, "Error=") == 0) *error = line.substr(6);
  }
  return keys;
}

// Eight characters each, the width the postcode field is given above.
const char kOx1[] = "OX1 1AA ";
const char kOx2[] = "OX1 2AA ";

struct LoopCase {
  const char *name;
  Script script;
  long searchType;
  int skip, maxQuantity;
  std::vector<std::string> keys;
  std::string error;
  std::string calls;
};

// The key is the postcode, then GetMatch's answer, then the address index in three digits. So
// answer 1 with address 3 on "OX1 1AA " gives "OX1 1AA1003", and answer 3 with address 12 gives
// "OX1 1AA3012". In the logs a final M0 is the -6 that ends the script, a skip of 1 shows as M1,
// and a reached quota ends the loop with no further M.
TEST(SearchDriver, LoopOverScriptedAnswers) {
  const LoopCase cases[] = {
      {"every matching address, the others passed over",
       {2, {{1, kOx1, "  3", {1, 0, 1}, 0}, {2, kOx2, "2  ", {1, 1}, 0}}},
       0, 0, 100,
       {"OX1 1AA1001", "OX1 1AA1003", "OX1 2AA2001", "OX1 2AA2002"}, "",
       "I0 M0 A1 A2 A3 M0 A1 A2 M0"},
      {"a step that finds nothing is repeated",
       {3, {{0, kOx1, "", {}, 0}, {0, kOx1, "", {}, 0}, {1, kOx2, "1", {1}, 0}}},
       0, 0, 100, {"OX1 2AA1001"}, "", "I0 M0 M0 M0 A1 M0"},
      {"quota 1: one item although the match has more, and no further step",
       {1, {{1, kOx1, "3", {1, 1, 1}, 0}, {1, kOx2, "1", {1}, 0}}},
       0, 0, 1, {"OX1 1AA1001"}, "", "I0 M0 A1"},
      {"quota reached inside a match: no further address is built",
       {1, {{1, kOx1, "4", {1, 0, 1, 1}, 0}}},
       0, 0, 2, {"OX1 1AA1001", "OX1 1AA1003"}, "", "I0 M0 A1 A2 A3"},
      {"skip 1: the first matching address of each match",
       {2, {{1, kOx1, "3", {0, 1, 1}, 0}, {1, kOx2, "2", {1, 1}, 0}}},
       0, 1, 100, {"OX1 1AA1002", "OX1 2AA1001"}, "", "I0 M1 A1 A2 M1 A1 M1"},
      {"another skip value goes to GetMatch and lists every address",
       {1, {{1, kOx1, "2", {1, 1}, 0}}},
       0, 2, 100, {"OX1 1AA1001", "OX1 1AA1002"}, "", "I0 M2 A1 A2 M2"},
      {"a match whose addresses all fail adds nothing; the search goes on",
       {2, {{1, kOx1, "2", {0, 0}, 0}, {1, kOx2, "1", {1}, 0}}},
       0, 0, 100, {"OX1 2AA1001"}, "", "I0 M0 A1 A2 M0 A1 M0"},
      {"a match without delivery points adds nothing; the search goes on",
       {2, {{1, kOx1, "  0", {1}, 0}, {1, kOx1, "   ", {1}, 0}, {1, kOx2, "1", {1}, 0}}},
       0, 0, 100, {"OX1 2AA1001"}, "", "I0 M0 M0 M0 A1 M0"},
      {"the count is read within its 3-character field",
       {1, {{1, kOx1, "  2", {1, 1, 1}, '7'}}},
       0, 0, 100, {"OX1 1AA1001", "OX1 1AA1002"}, "", "I0 M0 A1 A2 M0"},
      {"locality and address index in the key",
       {1, {{3, kOx1, " 12", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0}}},
       0, 0, 100, {"OX1 1AA3012"}, "",
       "I0 M0 A1 A2 A3 A4 A5 A6 A7 A8 A9 A10 A11 A12 M0"},
      {"a failing address ends the whole search; items written stay, then its error item",
       {2, {{1, kOx1, "3", {1, -5, 1}, 0}, {1, kOx2, "1", {1}, 0}}},
       0, 0, 100, {"OX1 1AA1001"}, "File Read Error", "I0 M0 A1 A2"},
      {"a sector that cannot be read: the search goes on, then its error item",
       {2, {{1, kOx1, "1", {1}, 0}, {-5, kOx2, "", {}, 0}, {1, kOx2, "1", {1}, 0}}},
       0, 0, 100, {"OX1 1AA1001", "OX1 2AA1001"}, "File Read Error", "I0 M0 A1 M0 M0 A1 M0"},
      {"a sector that cannot be read before any item: its code",
       {2, {{-5, kOx1, "", {}, 0}, {0, kOx2, "", {}, 0}}},
       0, 0, 100, {}, "File Read Error", "I0 M0 M0 M0"},
      {"the quota reached after a sector that cannot be read: the error item too",
       {2, {{-5, kOx1, "", {}, 0}, {1, kOx2, "2", {1, 1}, 0}}},
       0, 0, 1, {"OX1 2AA1001"}, "File Read Error", "I0 M0 M0 A1"},
      {"a sector that cannot be read, then a failing address: that address's code",
       {2, {{-5, kOx1, "", {}, 0}, {1, kOx2, "2", {1, -3}, 0}}},
       0, 0, 100, {"OX1 2AA1001"}, "Invalid Record Number", "I0 M0 M0 A1 A2"},
      {"a failing address before any item: its code",
       {2, {{1, kOx1, "3", {0, -5, 1}, 0}}},
       0, 0, 100, {}, "File Read Error", "I0 M0 A1 A2"},
      {"a search that runs out: not found", {2, {{1, kOx1, "1", {0}, 0}}},
       0, 0, 100, {}, "Postcode Not Found", "I0 M0 A1 M0"},
      {"a search that ends with another code", {2, {{-3, kOx1, "", {}, 0}}},
       0, 0, 100, {}, "Invalid Record Number", "I0 M0"},
      {"set-up: invalid postcode", {-1, {}}, 0, 0, 100, {}, "Invalid Postcode", "I0"},
      {"set-up: not found", {-2, {}}, 0, 0, 100, {}, "Postcode Not Found", "I0"},
      {"set-up: no dataset", {-4, {}}, 4, 0, 100, {}, "Error Opening Files", "I4"},
      {"set-up with no candidates", {0, {}}, 1, 0, 100, {}, "Postcode Not Found", "I1 M0"},
      {"quota 0 after a good set-up: its result, unknown", {3, {}}, 0, 0, 0, {},
       "Unknown Error", "I0"},
      {"negative quota after a set-up with no candidates", {0, {}}, 2, 0, -1, {},
       "Postcode Not Found", "I2"},
  };
  // Every row runs as an address search in text mode, and the row's name goes with each failure.
  for (const LoopCase &c : cases) {
    const std::string text =
        runScript(c.script, c.searchType, c.skip, c.maxQuantity, REQUEST_ADDRESS_SEARCH, 0);
    std::string error;
    EXPECT_EQ(keysOf(text, &error), c.keys) << c.name << "\n" << text;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(gCalls, c.calls) << c.name;
  }
}

TEST(SearchDriver, ListDocuments) {
  // One match with answer 2 and two matching addresses yields two items.
  const Script two = {1, {{2, kOx1, "2", {1, 1}, 0}}};
  // Text mode gives one Address= and one PostKey= line per item; the address is the padded
  // postcode, a tab, then the organisation.
  EXPECT_EQ(runScript(two, 0, 0, 100, REQUEST_ADDRESS_SEARCH, 0),
            "Address=OX1 1AA    \tITEM 1\nPostKey=OX1 1AA2001\n"
            "Address=OX1 1AA    \tITEM 2\nPostKey=OX1 1AA2002\n");
  const std::string xml = runScript(two, 0, 0, 100, REQUEST_ADDRESS_SEARCH, 1);
  // XML items are numbered from 1, each opened by a tab, with one newline before the closing tag.
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\"?><KVOWandrel>"
            "\t<ParvelItem value=\"1\"><Address>OX1 1AA    \tITEM 1</Address>"
            "<PostKey>OX1 1AA2001</PostKey></ParvelItem>"
            "\t<ParvelItem value=\"2\"><Address>OX1 1AA    \tITEM 2</Address>"
            "<PostKey>OX1 1AA2002</PostKey></ParvelItem>\n</KVOWandrel>");
  EXPECT_TRUE(xmlWellFormed(xml)) << xml;

  // The error item has the list form for both search request types.
  const Script none = {-1, {}};
  // With InitiateSearch answering -1, the document holds one item, numbered 1, whose address is
  // "Error: " followed by the message and whose PostKey is empty.
  for (int requestType : {REQUEST_FAST_FIND, REQUEST_ADDRESS_SEARCH}) {
    const std::string doc = runScript(none, 4, 0, 100, requestType, 1);
    EXPECT_EQ(doc,
              "<?xml version=\"1.0\"?><KVOWandrel>\t<ParvelItem value=\"1\"><Address>Error: "
              "Invalid Postcode</Address><PostKey></PostKey></ParvelItem>\n</KVOWandrel>")
        << requestType;
    EXPECT_TRUE(xmlWellFormed(doc)) << doc;
  }
}

// --- Through the engine, on the search sample ------------------------------

class SearchDriverOnDataset : public ::testing::Test {
 protected:
  // useSearchSample answers "" when the sample is ready, and otherwise its error text.
  void SetUp() override { ASSERT_EQ("", useSearchSample()); }
};

// Runs the engine's DoSearch and returns what it wrote to file descriptor 1.
std::string captureSearch(char *criteria, long searchType, int skip, int maxQuantity,
                          int requestType, int xmlOutput) {
  CapturedFd out(1);
  DoSearch(criteria, searchType, 0, skip, maxQuantity, requestType, xmlOutput);
  return out.finish();
}

// Every address the town search for OXFORD lists, in the order written.
const std::vector<std::string> kOxfordKeys = {"OX1 1AA1001", "OX1 1AA1002", "OX1 1AA1003",
                                              "OX1 1AB1001", "OX1 1AB2001", "OX1 1AD1001",
                                              "OX1 2AA1001", "OX2 6AA1001"};

// After the search, TVXDir holds the folder from TARVIX_DATADIR with a slash added.
TEST_F(SearchDriverOnDataset, FindsTheDataDirectoryItself) {
  // The engine starts without a data directory; DoSearch looks for it.
  resetEngine("");
  ScopedEnv dataDir("TARVIX_DATADIR", searchSampleFolder().c_str());
  std::string record = searchRecord({{SRCH_TOWN_OFF, "OXFORD"}});
  const std::string text = captureSearch(&record[0], 0, 0, 100, REQUEST_ADDRESS_SEARCH, 0);
  std::string error;
  EXPECT_EQ(keysOf(text, &error), kOxfordKeys) << text;
  EXPECT_EQ(error, "");
  EXPECT_EQ(std::string(TVXDir), searchSampleFolder() + "/");
}

// A skip of 1 keeps OX1 1AA1001, OX1 2AA1001 and OX2 6AA1001 of the eight OXFORD keys, and a quota
// of 2 keeps the first two. A range whose from field is not a postcode ends with Invalid Postcode
// and no items.
TEST_F(SearchDriverOnDataset, FieldAndFreeTextSearches) {
  ScopedEnv dataDir("TARVIX_DATADIR", searchSampleFolder().c_str());
  struct Row {
    const char *name;
    std::string criteria;
    long searchType;
    int skip, maxQuantity;
    std::vector<std::string> keys;
    std::string error;
  } rows[] = {
      {"town", searchRecord({{SRCH_TOWN_OFF, "OXFORD"}}), 0, 0, 100, kOxfordKeys, ""},
      {"town, first match of each sector",
       searchRecord({{SRCH_TOWN_OFF, "OXFORD"}}), 0, 1, 100,
       {"OX1 1AA1001", "OX1 2AA1001", "OX2 6AA1001"}, ""},
      {"town, two items", searchRecord({{SRCH_TOWN_OFF, "OXFORD"}}), 0, 0, 2,
       {"OX1 1AA1001", "OX1 1AA1002"}, ""},
      {"a range", searchRecord({{SRCH_PCFROM_OFF, "AB1 1AB"}, {SRCH_PCTO_OFF, "AB1 2BA"}}), 0, 0,
       100, {"AB1 1AB1001", "AB1 1AD1001", "AB1 2BA1001"}, ""},
      {"a range without a postcode",
       searchRecord({{SRCH_PCFROM_OFF, "HELLO"}, {SRCH_PCTO_OFF, "OX1 1AA"}}), 0, 0, 100, {},
       "Invalid Postcode"},
      {"a town no sector carries", searchRecord({{SRCH_TOWN_OFF, "NOWHERE"}}), 0, 0, 100, {},
       "Postcode Not Found"},
      {"free text: a postcode", "OX1 1AA", 4, 0, 100,
       {"OX1 1AA1001", "OX1 1AA1002", "OX1 1AA1003"}, ""},
      {"free text: a changed postcode", "OX1 9ZZ", 4, 0, 100, {"OX1 1AB1001", "OX1 1AB2001"},
       ""},
      {"free text: an unknown postcode", "ZZ9 9ZZ", 4, 0, 100, {}, "Postcode Not Found"},
  };
  for (Row &r : rows) {
    // The free text goes in a buffer with room for the 16 characters the
    // engine writes over its start.
    r.criteria.resize(std::max<size_t>(r.criteria.size(), 256), '\0');
    // Search type 4 is the free-text search and goes with REQUEST_FAST_FIND; the field searches
    // are address searches.
    const int requestType = r.searchType == 4 ? REQUEST_FAST_FIND : REQUEST_ADDRESS_SEARCH;
    const std::string text =
        captureSearch(&r.criteria[0], r.searchType, r.skip, r.maxQuantity, requestType, 0);
    std::string error;
    EXPECT_EQ(keysOf(text, &error), r.keys) << r.name << "\n" << text;
    EXPECT_EQ(error, r.error) << r.name;
  }
}

TEST_F(SearchDriverOnDataset, XmlListIsWellFormed) {
  ScopedEnv dataDir("TARVIX_DATADIR", searchSampleFolder().c_str());
  std::string record = searchRecord({{SRCH_TOWN_OFF, "OXFORD"}});
  const std::string doc = captureSearch(&record[0], 0, 0, 100, REQUEST_ADDRESS_SEARCH, 1);
  EXPECT_TRUE(xmlWellFormed(doc)) << doc;
  // The eighth item is the last OXFORD address, OX2 6AA1001, so its text is followed by the
  // newline before the closing tag.
  EXPECT_NE(doc.find("\t<ParvelItem value=\"8\"><Address>OX2 6AA    \tSmith and Sons, 1 Park "
                     "Road, Oxford</Address><PostKey>OX2 6AA1001</PostKey></ParvelItem>\n"),
            std::string::npos)
      << doc;
}

}  // namespace
