// Value lists: the relative coding, street-type expansion, binding and
// read-out into fixed-width fields, re-decoding of released lists, and the
// writer's codings read back by the engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lookup_context.h"
#include "sector_decoder.h"
#include "text_stream.h"
#include "text_stream_writer.h"
#include "value_list_writer.h"
#include "value_lists.h"

namespace {

// A zeroed context holding a fresh sector whose lists are set up but unbound.
struct ListFixture {
  LookupContext *ctx = static_cast<LookupContext *>(std::calloc(1, sizeof(LookupContext)));
  SectorData *sector = nullptr;
  ListFixture() {
    sector = getNewSector(ctx);
    ctx->sector = sector;
  }
  ~ListFixture() {
    freeSector(sector);
    std::free(ctx);
  }
  PcContext *list(PcList id) { return &sector->valueLists[id]; }
  // Binds `id` at the start of `text` with `count` (ignored when the list
  // reads its own).
  int bind(PcList id, const char *text, int count = 0) {
    ctx->streamPos = text;
    ctx->pending = 0;
    return setPcContext(list(id), count, ctx);
  }
  std::string item(PcList id, long i) {
    std::vector<char> out(list(id)->width + 1, '\x7f');
    getPcContextItem(out.data(), i, list(id), ctx);
    return std::string(out.data(), list(id)->width);
  }
  // Entry i read out the plain way: the stored text copied into a field
  // of terminators, then processRetval.
  std::string eager(PcList id, long i) {
    PcContext *l = list(id);
    std::vector<char> out(l->width + 1, '\0');
    const char *e = pcContextEntry(l, i);
    if (e) std::strncpy(out.data(), e, l->width);
    processRetval(out.data(), l, ctx);
    return std::string(out.data(), l->width);
  }
  // The list's entries as stored, decoded through the list's own reader.
  std::vector<std::string> entries(PcList id) {
    std::vector<std::string> out;
    PcContext *l = list(id);
    for (int i = 0; i < l->count; i++) {
      const char *e = pcContextEntry(l, i);
      if (!e) break;
      out.push_back(e);
    }
    return out;
  }
};

std::string padded(const std::string &s, size_t width) { return s + std::string(width - s.size(), ' '); }

TEST(ValueLists, RelativeCoding) {
  struct Row {
    const char *previous, *coded;
    int keep, thoroughfare, marker, width;
    const char *expected;
    int marked;
  } rows[] = {
      // The prefix/suffix forms against HIGH STREET.
      {"HIGH STREET", "1$7|ILL", 1, 0, 1, 60, "HILL STREET", 0},
      {"HIGH STREET", "4$ROAD", 1, 0, 1, 60, "HIGHROAD", 0},
      {"HIGH STREET", "7|LOW", 1, 0, 1, 60, "LOW STREET", 0},
      {"HIGH STREET", "7|1$L", 1, 0, 1, 60, "HL STREET", 0},
      {"HIGH STREET", "4$0|", 1, 0, 1, 60, "HIGH", 0},
      // A second run of digits not ended by the other sign belongs to the text.
      {"HIGH STREET", "1$22 X", 1, 0, 1, 60, "H22 X", 0},
      {"HIGH STREET", "1$2$X", 1, 0, 1, 60, "H2$X", 0},
      // Counts beyond the previous value take all of it.
      {"AB", "9$C", 1, 0, 1, 60, "ABC", 0},
      {"AB", "C9|", 1, 0, 1, 60, "C9|", 0},
      {"AB", "99999999999999999999|X", 1, 0, 1, 60, "XAB", 0},
      // Empty: a repeat, or an empty entry.
      {"ROSE COTTAGE", "", 1, 0, 1, 60, "ROSE COTTAGE", 0},
      {"ACME LTD", "", 0, 0, 1, 60, "", 0},
      // Street lists: a number alone changes the street type.
      {"2HIGH", "1", 1, 1, 1, 60, "1HIGH", 0},
      {"HIGH", "14", 1, 1, 1, 60, "14HIGH", 0},
      {"2HIGH", "1", 1, 0, 1, 60, "1", 0},
      // Blank markers.
      {"2HIGH", " 12 ACACIA", 1, 1, 1, 60, "12 ACACIA", 1},
      {"X", " OLD", 1, 0, 0, 60, " OLD", 0},
      {"X", "12 NEW", 1, 0, 1, 60, "12 NEW", 0},
      // Results are held to the width.
      {"01234567", "8$89AB", 1, 0, 1, 8, "01234567", 0},
      {"01234567", "4$4|ABCD", 1, 0, 1, 8, "0123ABCD", 0},
      {"STD", "3$3|3$3|", 1, 0, 1, 5, "STD3$", 0},
      {"2HIGH", "123456789", 1, 1, 1, 6, "123456", 0},
  };
  for (const Row &r : rows) {
    std::vector<char> previous(static_cast<size_t>(r.width) + 1, '\0');
    std::strncpy(previous.data(), r.previous, r.width);
    int marked = GetSimilar(previous.data(), r.coded, r.keep, r.thoroughfare, r.marker, nullptr, r.width);
    EXPECT_STREQ(previous.data(), r.expected) << r.previous << " / " << r.coded;
    EXPECT_EQ(marked, r.marked) << r.previous << " / " << r.coded;
  }
}

// The new value is assembled in the previous value's own buffer: the kept
// suffix moves left or right over what it came from, and whatever passes
// the width is cut.
TEST(ValueLists, RelativeCodingInPlace) {
  struct Row {
    const char *previous, *coded;
    int thoroughfare, width;
    const char *expected;
  } rows[] = {
      {"ABCDEFGHIJ", "2$5|X", 0, 10, "ABXFGHIJ"},       // suffix moves left
      {"ABCDEFGHIJ", "1$9|XY", 0, 12, "AXYBCDEFGHIJ"},  // suffix moves right
      {"ABCDEFGHIJ", "1$9|XY", 0, 11, "AXYBCDEFGHI"},   // ... and is cut
      {"ABCDEFGHIJ", "8$5|XYZ", 0, 10, "ABCDEFGHXY"},   // text cut, no suffix left
      {"ABCDEFGHIJ", "9|2$", 0, 10, "ABBCDEFGHI"},
      {"12HIGH", "345", 1, 6, "345HIG"},                // longer street number
      {"12HIGH", "3", 1, 6, "3HIGH"},                   // shorter street number
  };
  for (const Row &r : rows) {
    std::vector<char> previous(static_cast<size_t>(r.width) + 1, '\0');
    std::strncpy(previous.data(), r.previous, r.width);
    GetSimilar(previous.data(), r.coded, 1, r.thoroughfare, 1, nullptr, r.width);
    EXPECT_STREQ(previous.data(), r.expected) << r.previous << " / " << r.coded << " / " << r.width;
  }
}

// Repeats share the text of the entry before; every entry still reads out
// as itself, and the value after a run of repeats is decoded against it.
TEST(ValueLists, RepeatedEntriesReadOut) {
  ListFixture f;
  f.bind(PC_BUILDING, "ROSE COTTAGE~~~ 12 X~~5$PLACE~", 6);
  const char *expected[] = {"ROSE COTTAGE", "ROSE COTTAGE", "ROSE COTTAGE", "12 X", "12 X", "12 XPLACE"};
  ASSERT_EQ(f.entries(PC_BUILDING).size(), 6u);
  f.ctx->searchMode = 1;
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(f.entries(PC_BUILDING)[static_cast<size_t>(i)], expected[i]) << "entry " << i;
    EXPECT_EQ(f.item(PC_BUILDING, i), padded(expected[i], 60)) << "entry " << i;
  }
}

TEST(ValueLists, StreetTypeExpansion) {
  ListFixture f;
  PcContext *street = f.list(PC_STREET);
  const std::string longName(55, 'N');
  struct Row {
    std::string value;
    int marked;
    std::string expected;
  } rows[] = {
      {"2HIGH", 0, "HIGH STREET"},
      {"1HIGH", 0, "HIGH ROAD"},
      {"210CHURCH", 0, "CHURCH SOUTHGATE"},
      {"135OLD", 0, "OLD ALMSHOUSES"},
      {"0HIGH", 0, "HIGH"},
      {"211HIGH", 0, "HIGH"},
      {"99999999999HIGH", 0, "HIGH"},
      {"HIGH STREET", 0, "HIGH STREET"},
      {"12 ACACIA", 1, "12 ACACIA"},
      {"3", 0, " LANE"},
      // Expansion is held to the list's width of 60.
      {"4" + longName, 0, (longName + " AVENUE").substr(0, 60)},
  };
  for (const Row &r : rows) {
    char out[61];
    street->lastMarked = r.marked;
    const char *stored = getThoroughFareType(street, out, r.value.c_str());
    EXPECT_EQ(std::string(stored), r.expected) << r.value;
  }
  street->lastMarked = 0;
  // A list that is not a street list stores values as they are.
  char out[36];
  EXPECT_STREQ(getThoroughFareType(f.list(PC_DEPLOC), out, "2HIGH"), "2HIGH");
}

TEST(ValueLists, StreetTypeTable) {
  struct Row {
    int slot;
    const char *text;
  } rows[] = {{1, " ROAD"},        {2, " STREET"},   {50, " BOULEVARD"}, {99, " EMBANKMENT"},
              {135, " ALMSHOUSES"}, {144, " BUNGALOWS"}, {209, " STEPS"},   {210, " SOUTHGATE"},
              {211, ""},            {220, ""}};
  for (const Row &r : rows) EXPECT_STREQ(thDesc[r.slot - 1], r.text) << "slot " << r.slot;
}

TEST(ValueLists, BindingDecodesListsWrittenByHand) {
  struct Row {
    PcList id;
    const char *text;
    int count;                       // given count (lists that do not read theirs)
    std::vector<std::string> expected;
    const char *after;               // what the stream holds after the list
  } rows[] = {
      // HIGH STREET then HIGH ROAD; a blank-marked literal is not expanded.
      {PC_STREET, "4~2HIGH~1~ 12 ACACIA AVENUE~THE MEWS~rest", 0,
       {"HIGH STREET", "HIGH ROAD", "12 ACACIA AVENUE", "THE MEWS"}, "rest"},
      // A repeat of a marked literal is not marked: its number is expanded.
      {PC_STREET, "3~OLD~ 12 ACACIA~~", 0, {"OLD", "12 ACACIA", " ACACIA GARDENS"}, ""},
      // The first value stands as it is: no blank marker there.
      {PC_STREET, "1~ 12 ACACIA~", 0, {" 12 ACACIA"}, ""},
      // Repeats in a keepPrevious list, empties in the others.
      {PC_BUILDING, "ROSE COTTAGE~~5$PLACE~", 3, {"ROSE COTTAGE", "ROSE COTTAGE", "ROSE PLACE"}, ""},
      // After an empty entry the running value is empty.
      {PC_ORGANISATION, "ACME LTD~~4$SOFT~x", 3, {"ACME LTD", "", "SOFT"}, "x"},
      // Runs of empty values through the terminators.
      {PC_ORGANISATION, "A>B~x", 4, {"A", "", "", "B"}, "x"},
      {PC_BUILDING, "A>B~x", 4, {"A", "A", "A", "B"}, "x"},
      // The area code lists have no blank marker: a leading blank stays.
      {PC_WARD, "2~E05000001SOUTH~ E05000002NORTH~", 0, {"E05000001SOUTH", " E05000002NORTH"}, ""},
      // A count of 0 still takes one value.
      {PC_CONSTITUENCY, "0~SKIPPED~next", 0, {}, "next"},
      {PC_TOWN, "SKIPPED~next", 0, {}, "next"},
      // Values are read to the list's width only.
      {PC_STDCODE, "0123456789~", 1, {"01234567"}, ""},
  };
  for (const Row &r : rows) {
    ListFixture f;
    int count = f.bind(r.id, r.text, r.count);
    EXPECT_EQ(count, static_cast<int>(r.expected.size())) << r.text;
    EXPECT_EQ(f.entries(r.id), r.expected) << r.text;
    EXPECT_STREQ(f.ctx->streamPos, r.after) << r.text;
  }
}

// Entries are decoded on first read, as far as the entry asked for; a read
// further on goes on from there (the running value, a marked literal just
// decoded and the empty values still owed by a terminator carry over), a
// read of an earlier entry takes what is held.  Every order gives the same
// entries as a decode from the start.
TEST(ValueLists, EntriesReadInAnyOrder) {
  struct Row {
    PcList id;
    const char *text;
    int count;
    std::vector<std::string> expected;
  } rows[] = {
      {PC_STREET, "3~OLD~ 12 ACACIA~~", 0, {"OLD", "12 ACACIA", " ACACIA GARDENS"}},
      {PC_BUILDING, "A>B~~4$C=0D~", 7, {"A", "A", "A", "B", "B", "BC", "BC"}},
      {PC_ORGANISATION, "A>B~~4$C=0D~", 7, {"A", "", "", "B", "", "C", ""}},
      {PC_BUILDING, "ROSE COTTAGE~~~ 12 X~~5$PLACE~", 6,
       {"ROSE COTTAGE", "ROSE COTTAGE", "ROSE COTTAGE", "12 X", "12 X", "12 XPLACE"}},
  };
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5, 6}, {6, 0, 3}, {1, 2, 0, 5, 3, 6, 4}, {2, 5}, {4, 1, 6}};
  for (const Row &r : rows)
    for (size_t o = 0; o < orders.size(); o++) {
      ListFixture f;
      f.bind(r.id, r.text, r.count);
      const std::string what = std::string(r.text) + " order " + std::to_string(o);
      for (int i : orders[o]) {
        if (i >= static_cast<int>(r.expected.size())) continue;
        const char *e = pcContextEntry(f.list(r.id), i);
        ASSERT_NE(e, nullptr) << what << " entry " << i;
        EXPECT_EQ(e, r.expected[static_cast<size_t>(i)]) << what << " entry " << i;
      }
      EXPECT_EQ(f.entries(r.id), r.expected) << what;
      EXPECT_EQ(pcContextEntry(f.list(r.id), static_cast<long>(r.expected.size())), nullptr) << what;
      EXPECT_EQ(pcContextEntry(f.list(r.id), -1), nullptr) << what;
    }
}

// A list read part of the way and then bound again, or released, decodes
// its new place (or its own start again) from the first entry.
TEST(ValueLists, PartlyReadListsStartAfreshWhenBoundOrReleased) {
  ListFixture f;
  f.bind(PC_BUILDING, "ROSE COTTAGE~~5$PLACE~", 3);
  EXPECT_STREQ(pcContextEntry(f.list(PC_BUILDING), 0), "ROSE COTTAGE");
  f.bind(PC_BUILDING, "OAK HOUSE~4$LODGE~~", 3);
  EXPECT_EQ(f.entries(PC_BUILDING), (std::vector<std::string>{"OAK HOUSE", "OAK LODGE", "OAK LODGE"}));
  f.bind(PC_BUILDING, "ROSE COTTAGE~~5$PLACE~", 3);
  EXPECT_STREQ(pcContextEntry(f.list(PC_BUILDING), 1), "ROSE COTTAGE");
  freePcContextMemory(f.list(PC_BUILDING));
  EXPECT_EQ(f.list(PC_BUILDING)->ready, 0);
  EXPECT_STREQ(pcContextEntry(f.list(PC_BUILDING), 2), "ROSE PLACE");
  EXPECT_STREQ(pcContextEntry(f.list(PC_BUILDING), 0), "ROSE COTTAGE");
  // Unbound, nothing is read.
  unbindPcContext(f.list(PC_BUILDING));
  EXPECT_EQ(pcContextEntry(f.list(PC_BUILDING), 0), nullptr);
}

TEST(ValueLists, ReadOutCapitalisesAndPads) {
  ListFixture f;
  f.bind(PC_WARD, "1~E05001HIGH WYCOMBE NORTH~");
  f.bind(PC_MAILSORT, "AB12~", 1);
  f.bind(PC_STDCODE, "01494~", 1);
  f.bind(PC_COUNTY, "PBUCKINGHAMSHIRE~", 1);
  f.bind(PC_STREET, "1~2HIGH~");
  struct Row {
    PcList id;
    std::string expected;
  } rows[] = {
      // The code part stays as stored, the name is capitalised.
      {PC_WARD, padded("E05001High Wycombe North", 56)},
      {PC_MAILSORT, padded("AB12", 5)},
      {PC_STDCODE, padded("01494", 8)},
      {PC_COUNTY, padded("PBuckinghamshire", 31)},
      {PC_STREET, padded("High Street", 60)},
      // Lists never bound give blanks.
      {PC_TRADCOUNTY, std::string(30, ' ')},
      {PC_SOALOWER, std::string(9, ' ')},
  };
  for (const Row &r : rows) EXPECT_EQ(f.item(r.id, 0), r.expected) << r.id;
  // An index beyond the list gives blanks too.
  EXPECT_EQ(f.item(PC_STREET, 1), std::string(60, ' '));
  EXPECT_EQ(f.item(PC_STREET, -1), std::string(60, ' '));

  // Search mode: values as stored; raw values: no padding.
  f.ctx->searchMode = 1;
  EXPECT_EQ(f.item(PC_STREET, 0), padded("HIGH STREET", 60));
  f.ctx->searchMode = 0;
  f.ctx->rawValues = 1;
  EXPECT_EQ(f.item(PC_STREET, 0), "High Street" + std::string(49, '\0'));
  EXPECT_EQ(f.item(PC_TRADCOUNTY, 0), std::string(30, '\0'));
}

TEST(ValueLists, ReleasedListsDecodeAgainWithoutMovingTheStream) {
  ListFixture f;
  // The first value of the town list is owed by the '<' of the list before.
  const char text[] = "2~A~B<NEXT~tail";
  f.ctx->streamPos = text;
  f.ctx->pending = 0;
  EXPECT_EQ(setPcContext(f.list(PC_DEPLOC), 0, f.ctx), 2);
  setPcContext(f.list(PC_TOWN), 2, f.ctx);
  ASSERT_EQ(f.entries(PC_TOWN), (std::vector<std::string>{"", "NEXT"}));
  EXPECT_EQ(f.entries(PC_DEPLOC), (std::vector<std::string>{"A", "B"}));
  EXPECT_STREQ(f.ctx->streamPos, "tail");

  const char elsewhere[] = "unrelated~";
  f.ctx->streamPos = elsewhere;
  f.ctx->pending = 1;
  freeAllContextMemory(f.sector);
  EXPECT_EQ(f.list(PC_TOWN)->entries, nullptr);
  EXPECT_EQ(f.item(PC_TOWN, 1), padded("Next", 30));
  EXPECT_EQ(f.item(PC_DEPLOC, 1), padded("B", 35));
  EXPECT_EQ(f.entries(PC_TOWN), (std::vector<std::string>{"", "NEXT"}));
  EXPECT_EQ(f.ctx->streamPos, elsewhere);
  EXPECT_EQ(f.ctx->pending, 1);

  // The list read its own count once; a later binding still reads one.
  EXPECT_EQ(f.list(PC_DEPLOC)->countInStream, 1);
  EXPECT_EQ(f.bind(PC_DEPLOC, "1~C~"), 1);
  EXPECT_EQ(f.entries(PC_DEPLOC), (std::vector<std::string>{"C"}));
}

TEST(ValueLists, ListsKeepTheirPlaceWhenTheTextGoesOrMoves) {
  ListFixture f;
  // Bound outside the sector's blocks: the list keeps its own copy.
  {
    std::string text = "2~FIRST~SECOND~";
    f.bind(PC_CONSTITUENCY, text.c_str());
    text.assign(text.size(), 'x');
  }
  freePcContextMemory(f.list(PC_CONSTITUENCY));
  EXPECT_EQ(f.item(PC_CONSTITUENCY, 1), padded("Second", 50));

  // Bound in a sector block that then grows: the offset still holds.
  TextBuffer &b = f.sector->blockB;
  ASSERT_EQ(checkBuffsize(&b, 16), 1);
  std::strcpy(b.text, "xx~2~ONE~TWO~");
  f.ctx->streamPos = b.text + 3;
  f.ctx->pending = 0;
  setPcContext(f.list(PC_TVREGION), 0, f.ctx);
  EXPECT_EQ(f.list(PC_TVREGION)->source, &b);
  freePcContextMemory(f.list(PC_TVREGION));
  ASSERT_EQ(checkBuffsize(&b, 4096), 1);
  std::strcpy(b.text, "xx~2~ONE~TWO~");
  EXPECT_EQ(f.item(PC_TVREGION, 1), padded("Two", 30));
}

// The capitalised form of an entry's text is made on its first read-out
// and kept with the entries.  Every later read-out gives what the plain
// read-out gives: again, after the list was decoded further (its entries
// moved to a larger block), for a repeat that shares the text, in search
// mode or with raw values in between, and after the list was released,
// bound elsewhere, or its sector changed.
TEST(ValueLists, ReadOutFormsKeptWithTheEntries) {
  // A ward list long enough to outgrow its first block; its last entry
  // fills the field (56 characters).
  std::string wards = "41~E05001ISLE OF WIGHT NORTH~";
  for (int k = 1; k < 40; k++)
    wards += "E05" + std::to_string(100 + k) + "NUMBER " + std::to_string(k) + " OF THE MCDONALD WARDS~";
  std::string full = "E05999MCDONALD ROAD AND THE HIGH STREET OF THE PLC";
  full.resize(56, 'X');
  wards += full + "~";
  const char *buildings = "ROSE COTTAGE~~~ 12 X~~5$PLACE~";
  const char *other = "1~E05002HIGH WYCOMBE~";

  enum Step { kRead, kSearch, kRaw, kFree, kBindWards, kBindOther, kBindBuildings, kNewSector };
  struct Row {
    Step step;
    PcList id;
    long i;
    const char *expected;  // the field without its padding; none: as the plain read-out gives
  } rows[] = {
      {kBindWards, PC_WARD, 0, nullptr},
      {kRead, PC_WARD, 0, "E05001Isle of Wight North"},
      {kRead, PC_WARD, 0, "E05001Isle of Wight North"},
      {kSearch, PC_WARD, 0, "E05001ISLE OF WIGHT NORTH"},
      {kRead, PC_WARD, 7, "E05107Number 7 Of the McDonald Wards"},  // a digit before " OF "
      {kRead, PC_WARD, 40, nullptr},  // decoded on to the end: the block grows
      {kRead, PC_WARD, 0, "E05001Isle of Wight North"},
      {kRead, PC_WARD, 40, nullptr},
      {kRaw, PC_WARD, 40, nullptr},
      {kRaw, PC_WARD, 7, nullptr},
      {kRead, PC_WARD, 7, "E05107Number 7 Of the McDonald Wards"},
      {kFree, PC_WARD, 0, nullptr},
      {kRead, PC_WARD, 7, "E05107Number 7 Of the McDonald Wards"},
      {kBindOther, PC_WARD, 0, nullptr},
      {kRead, PC_WARD, 0, "E05002High Wycombe"},
      {kRead, PC_WARD, 7, ""},
      {kBindBuildings, PC_BUILDING, 0, nullptr},
      {kRead, PC_BUILDING, 1, "Rose Cottage"},
      {kRead, PC_BUILDING, 2, "Rose Cottage"},
      {kSearch, PC_BUILDING, 0, "ROSE COTTAGE"},
      {kRead, PC_BUILDING, 0, "Rose Cottage"},
      {kRead, PC_BUILDING, 5, "12 Xplace"},
      {kNewSector, PC_WARD, 0, nullptr},
      {kBindWards, PC_WARD, 0, nullptr},
      {kRead, PC_WARD, 40, nullptr},
      {kRead, PC_WARD, 0, "E05001Isle of Wight North"},
      {kRead, PC_BUILDING, 0, ""},
  };
  ListFixture f;
  int step = 0;
  for (const Row &r : rows) {
    const std::string what = "step " + std::to_string(step++);
    f.ctx->searchMode = r.step == kSearch;
    f.ctx->rawValues = r.step == kRaw;
    switch (r.step) {
      case kFree: freePcContextMemory(f.list(r.id)); continue;
      case kBindWards: f.bind(r.id, wards.c_str()); continue;
      case kBindOther: f.bind(r.id, other); continue;
      case kBindBuildings: f.bind(r.id, buildings, 6); continue;
      case kNewSector:
        for (PcContext &l : f.sector->valueLists) unbindPcContext(&l);
        initContexts(f.sector, f.ctx);
        continue;
      default: break;
    }
    const std::string got = f.item(r.id, r.i);
    const std::string plain = f.eager(r.id, r.i);
    EXPECT_EQ(got, plain) << what;
    if (r.expected) {
      EXPECT_EQ(got, padded(r.expected, f.list(r.id)->width)) << what;
    }
  }
  EXPECT_EQ(f.eager(PC_WARD, 40), f.item(PC_WARD, 40));
  EXPECT_EQ(f.item(PC_WARD, 40).substr(0, 20), "E05999McDonald Road ");
}

// Binding passes over a list's values in the stream, and its entries are
// read from there, as the stream's own reader reads them, whatever ends
// each value: every terminator form, codes that are no terminator, CR and
// LF, the end of the text, empty values owed from before the list.
TEST(ValueLists, ValuesEndedByEveryForm) {
  struct Row {
    const char *text;
    int count;
    int16_t pending;  // empty values owed when the list is bound
  } rows[] = {
      {"ONE~TWO~", 2, 0},
      {"ONE<TWO~", 3, 0},
      {"ONE>TWO~", 4, 0},
      {"ONE\\TWO~", 257, 0},
      {"ONE*05TWO~", 6, 0},
      {"ONE*1aTWO~THREE~", 28, 0},
      {"ONE*00TWO~", 1, 0},     // "*00": no terminator
      {"ONE*3GTWO~", 4, 0},     // one hex digit
      {"ONE*G3TWO~", 1, 0},     // none
      {"ONE*\r05TWO~", 6, 0},  // CR before the count
      {"ONE*0", 1, 0},          // the text ends inside the code
      {"ONE*", 2, 0},
      {"ONE=0TWO~", 5, 0},
      {"ONE=-TWO~", 2, 0},
      {"ONE=,TWO~", 1, 0},      // below '-': no terminator
      {"ONE=\nAB~", 21, 0},    // LF before the count
      {"ONE=", 1, 0},
      {"O\rNE~TW\nO~", 2, 0},
      {"ONE", 3, 0},            // the text ends: empty values from there
      {"", 2, 0},
      {"~~>~", 5, 0},
      {"A VALUE MUCH LONGER THAN THE WIDTH OF THE TRADITIONAL COUNTY~B~", 2, 0},
      {"ONE~TWO~", 3, 2},
      {"ONE>TWO~", 6, 1},
  };
  for (const Row &r : rows)
    for (PcList id : {PC_TRADCOUNTY, PC_ORGANISATION}) {
      // What the stream's reader reads: the values held to the list's
      // width, and where the stream stands behind them.
      ListFixture f;
      const int width = f.list(id)->width;
      std::vector<std::string> values;
      const char *pos = r.text;
      int16_t pending = r.pending;
      for (int k = 0; k < r.count; k++) {
        std::vector<char> value(static_cast<size_t>(width) + 1);
        ReadString(value.data(), width, &pos, &pending);
        values.push_back(value.data());
      }
      const std::string what = std::string(r.text) + " list " + std::to_string(id);
      f.ctx->streamPos = r.text;
      f.ctx->pending = r.pending;
      ASSERT_EQ(setPcContext(f.list(id), r.count, f.ctx), r.count) << what;
      EXPECT_EQ(f.ctx->streamPos - r.text, pos - r.text) << what;
      EXPECT_EQ(f.ctx->pending, pending) << what;
      EXPECT_EQ(f.entries(id), values) << what;
    }
}

TEST(ValueLists, FreeingByKind) {
  ListFixture f;
  const PcList lists[] = {PC_STREET, PC_TOWN, PC_BUILDING, PC_ALIAS1, PC_WARD, PC_SOALOWER};
  // Each list is bound and read, so that it holds its entries.
  auto bindAll = [&] {
    for (PcList id : lists) {
      f.bind(id, f.list(id)->countInStream ? "1~A~" : "A~", 1);
      f.item(id, 0);
    }
  };
  auto held = [&] {
    std::vector<PcList> out;
    for (PcList id : lists)
      if (f.list(id)->entries) out.push_back(id);
    return out;
  };
  bindAll();
  freeAddressRecordContextMemory(f.sector);
  EXPECT_EQ(held(), (std::vector<PcList>{PC_STREET, PC_TOWN, PC_WARD, PC_SOALOWER}));
  bindAll();
  freeContextMemory(f.sector, 2);
  EXPECT_EQ(held(), (std::vector<PcList>{PC_STREET, PC_TOWN}));
  bindAll();
  freeContextMemory(f.sector, 1);
  EXPECT_EQ(held(), std::vector<PcList>{});
  // Released lists stay bound and read out again.
  EXPECT_EQ(f.item(PC_BUILDING, 0), padded("A", 60));
  freeContextMemory(nullptr, 1);
  freeNonBasicRecordContextMemory(nullptr);
}

TEST(ValueLists, DescriptorsOfANewSector) {
  ListFixture f;
  struct Row {
    PcList id;
    int width, from, keep, count, blank, thor;
  } rows[] = {
      {PC_DEPSTREET, 60, 0, 1, 1, 1, 1}, {PC_COUNTY, 31, 1, 1, 0, 1, 0},
      {PC_MAILSORT, 5, -1, 1, 0, 1, 0},  {PC_WARD, 56, 6, 0, 1, 0, 0},
      {PC_NHSREGION, 43, 3, 0, 0, 1, 0}, {PC_CENSUSCODE, 4, -1, 1, 1, 1, 0},
      {PC_URBANRURAL, 62, 2, 0, 1, 0, 0}, {PC_ALIAS3, 10240, -1, 0, 0, 1, 0},
      {PC_LAUA, 54, 4, 0, 1, 0, 0},      {PC_SUBCOUNTRY, 88, -1, 0, 1, 0, 0},
      {PC_SPARE_CODE, 4, -1, 1, 0, 1, 0}, {PC_SPARE, 0, 0, 1, 0, 1, 0},
  };
  for (const Row &r : rows) {
    const PcContext *l = f.list(r.id);
    EXPECT_EQ(l->start, -1) << r.id;
    EXPECT_EQ(l->width, r.width) << r.id;
    EXPECT_EQ(l->capitaliseFrom, r.from) << r.id;
    EXPECT_EQ(l->keepPrevious, r.keep) << r.id;
    EXPECT_EQ(l->countInStream, r.count) << r.id;
    EXPECT_EQ(l->blankMarker, r.blank) << r.id;
    EXPECT_EQ(l->thoroughfare, r.thor) << r.id;
  }
}

// The writer's codings, in each of its forms, read back by the engine.
TEST(ValueListWriter, EveryCodingReadsBack) {
  struct Case {
    PcList id;
    std::vector<std::string> entries;
  } cases[] = {
      {PC_STREET, {"HIGH STREET", "HIGH ROAD", "HIGH ROAD", "HILL ROAD", "12 ACACIA AVENUE",
                   "12 ACACIA AVENUE", "THE PADDOCKS", "MARKET PLACE", "", "1ST AVENUE", "OLD ROAD"}},
      {PC_BUILDING, {"ROSE COTTAGE", "ROSE COTTAGE", "ROSE VILLA", "", "THE ROSE", " LEADING", "7$|"}},
      {PC_ORGANISATION, {"ACME LTD", "", "ACME PLC", "ACME PLC", "BETA PLC"}},
      {PC_WARD, {"E05000001SOUTH", "E05000002SOUTH", " E05000003", "E05000004NORTH"}},
      {PC_STDCODE, {"01494", "01494", "0149", "01494", "12345678"}},
      {PC_DEPLOC, {}},
  };
  const tvxw::AffixForm forms[] = {tvxw::AffixForm::Shortest, tvxw::AffixForm::None,
                                   tvxw::AffixForm::Prefix,   tvxw::AffixForm::Suffix,
                                   tvxw::AffixForm::Both,     tvxw::AffixForm::SuffixFirst};
  int variant = 0;
  for (const Case &c : cases)
    for (tvxw::AffixForm form : forms)
      for (int flags = 0; flags < 8; flags++, variant++) {
        tvxw::ValueListCoding coding;
        coding.affix = form;
        coding.repeats = flags & 1;
        coding.streetNumbers = flags & 2;
        coding.numberOnly = flags & 4;
        std::vector<std::string> values;
        std::string error;
        ASSERT_TRUE(tvxw::encodeValueList(c.entries, tvxw::valueListKind(c.id), coding, &values, &error))
            << "variant " << variant << ": " << error;
        values.push_back("END");
        std::string text;
        ASSERT_TRUE(tvxw::buildTextStream(values, tvxw::EmptyRun::Auto, &text)) << variant;
        ListFixture f;
        int count = f.bind(c.id, text.c_str(), static_cast<int>(c.entries.size()));
        EXPECT_EQ(count, static_cast<int>(c.entries.size())) << "variant " << variant;
        EXPECT_EQ(f.entries(c.id), c.entries) << "variant " << variant << ": " << text;
        char rest[8];
        ReadString(rest, 7, &f.ctx->streamPos, &f.ctx->pending);
        EXPECT_STREQ(rest, "END") << "variant " << variant << ": " << text;
      }
}

TEST(ValueListWriter, ChosenForms) {
  const tvxw::ValueListKind street = tvxw::valueListKind(PC_STREET);
  const tvxw::ValueListKind building = tvxw::valueListKind(PC_BUILDING);
  struct Row {
    tvxw::ValueListKind kind;
    tvxw::AffixForm form;
    bool streetNumbers;
    std::vector<std::string> entries;
    std::vector<std::string> expected;   // the list's stream values
  } rows[] = {
      {street, tvxw::AffixForm::Shortest, true, {"HIGH STREET", "HIGH ROAD"}, {"2", "2HIGH", "1"}},
      {street, tvxw::AffixForm::None, false, {"HIGH STREET", "HIGH ROAD"}, {"2", "HIGH STREET", "HIGH ROAD"}},
      {street, tvxw::AffixForm::Suffix, false, {"HIGH STREET", "HILL STREET"}, {"2", "HIGH STREET", "7|HILL"}},
      {street, tvxw::AffixForm::Shortest, true, {"OLD ROAD", "12 ACACIA AVENUE"}, {"2", "1OLD", " 12 ACACIA AVENUE"}},
      {building, tvxw::AffixForm::Prefix, true, {"ROSE COTTAGE", "ROSE VILLA", "ROSE VILLA"},
       {"ROSE COTTAGE", "5$VILLA", ""}},
      {building, tvxw::AffixForm::Both, true, {"HIGH STREET", "HILL STREET"}, {"HIGH STREET", "2$7|LL"}},
      {building, tvxw::AffixForm::SuffixFirst, true, {"HIGH STREET", "HILL STREET"}, {"HIGH STREET", "7|2$LL"}},
      // An empty entry in a keepPrevious list: the blank-marked empty value.
      {building, tvxw::AffixForm::Shortest, true, {"A", ""}, {"A", " "}},
      {tvxw::valueListKind(PC_WARD), tvxw::AffixForm::Shortest, true, {"A", ""}, {"2", "A", ""}},
  };
  for (const Row &r : rows) {
    tvxw::ValueListCoding coding;
    coding.affix = r.form;
    coding.streetNumbers = r.streetNumbers;
    std::vector<std::string> values;
    ASSERT_TRUE(tvxw::encodeValueList(r.entries, r.kind, coding, &values)) << r.entries[1];
    EXPECT_EQ(values, r.expected) << r.entries[1];
  }
  // What cannot be read back is refused.
  std::vector<std::string> values;
  tvxw::ValueListCoding coding;
  EXPECT_FALSE(tvxw::encodeValueList({"1ST AVENUE"}, street, coding, &values));
  EXPECT_FALSE(tvxw::encodeValueList({"A~B"}, building, coding, &values));
  EXPECT_FALSE(tvxw::encodeValueList({std::string(61, 'A')}, building, coding, &values));
}

}  // namespace
