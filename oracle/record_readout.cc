// Read-out of the current location and address records, one output text
// per field, for callers that cannot take a fixed-width record apart.  Each
// procedure is a list of (field, kind) in its parameter order.
#include <string>

#include "oracle_internal.h"
#include "records.h"
#include "tvxoracle.h"

namespace {

// putOne switches on the kind. The buffer size beside each kind is what putOne passes to putText
// as its cap, so a kind that needs a bigger output buffer also needs its cap changed in putOne.
enum class Kind {
  Text,     // the field, trimmed; buffer of width + 1
  OneChar,  // the single character as stored, untrimmed; buffer of 2
  Grid6     // the trimmed grid text and, when it has more than two
            // characters, its sixth-digit character; buffer of 7
};

// Describes one output position: where the field sits in its record, how many characters it spans
// and how it is copied. readOut pairs fields[i] with outs[i] by index alone, so a table's order
// must follow its procedures' parameter order exactly.
struct ReadOut {
  int off, width;
  Kind kind;
  int sixthOff;  // Grid6 only: offset of the sixth-digit character
};

// These builders keep the tables short. sixthOff is 0 for the other kinds, and putOne reads it
// only for Grid6. OneChar's width of 1 is never used, because putOne copies the one byte directly.
constexpr ReadOut text(int off, int width) { return {off, width, Kind::Text, 0}; }
constexpr ReadOut oneChar(int off) { return {off, 1, Kind::OneChar, 0}; }
constexpr ReadOut grid6(int off, int width, int sixthOff) { return {off, width, Kind::Grid6, sixthOff}; }

// LOC(TOWN) expands to text(LOC_TOWN_OFF, LOC_TOWN_W), so a name without both constants in
// records.h fails to compile. Both macros are undefined right after the tables.
#define LOC(name) text(LOC_##name##_OFF, LOC_##name##_W)
#define ADDR(name) text(ADDR_##name##_OFF, ADDR_##name##_W)

// Positions 1-26 (DoGetLocRec), 27-30 (DoGetLocRec2), 31-32 (DoGetLocRec3)
// and 33-42 (DoGetLocRec4).
const ReadOut kLocation[] = {
    LOC(POSTCODE), LOC(DEPSTREET), LOC(STREET), LOC(DBLDEPLOC), LOC(DEPLOC), LOC(TOWN),
    oneChar(LOC_COUNTYSOURCE_OFF), LOC(COUNTY), LOC(COUNTYABBR), LOC(MAILSORT), LOC(STDCODE),
    LOC(GRIDE), LOC(GRIDN), LOC(WARDCODE), LOC(WARDNAME), LOC(NHSCODE), LOC(NHSNAME),
    LOC(NHSREGIONCODE), LOC(NHSREGION), LOC(DELIVERYPOINTS), oneChar(LOC_USERTYPE_OFF),
    LOC(CONSTITUENCY), LOC(TVREGION), LOC(LAUA), LOC(TRADCOUNTY), LOC(ADMINCOUNTY),
    LOC(CENSUSCODE), LOC(AFFLUENCE), LOC(LIFESTAGE), LOC(ADDITIONALCENSUSINFO),
    oneChar(LOC_OCCUPANCYTYPE_OFF), oneChar(LOC_ADDRESSTYPE_OFF),
    LOC(PCTCODE), LOC(PCTNAME), LOC(EERCODE), LOC(EERNAME), LOC(URBANRURALCODE),
    LOC(URBANRURALNAME), LOC(LEACODE), LOC(LEANAME), LOC(LATITUDE), LOC(LONGITUDE)};

// DoGetLocRec5: the newer codes and the six-digit grid references in the
// positions of DoGetLocRec4, then eight more fields.
const ReadOut kLocation5[] = {
    LOC(POSTCODE), LOC(DEPSTREET), LOC(STREET), LOC(DBLDEPLOC), LOC(DEPLOC), LOC(TOWN),
    oneChar(LOC_COUNTYSOURCE_OFF), LOC(COUNTY), LOC(COUNTYABBR), LOC(MAILSORT), LOC(STDCODE),
    grid6(LOC_GRIDE_OFF, LOC_GRIDE_W, LOC_GRIDE6THDIGIT_OFF),
    grid6(LOC_GRIDN_OFF, LOC_GRIDN_W, LOC_GRIDN6THDIGIT_OFF),
    LOC(WARDCODE9), LOC(WARDNAME), LOC(SHACODE), LOC(NHSNAME),
    LOC(NHSREGIONCODE), LOC(NHSREGION), LOC(DELIVERYPOINTS), oneChar(LOC_USERTYPE_OFF),
    LOC(CONSTITUENCY), LOC(TVREGION), LOC(LAUA), LOC(TRADCOUNTY), LOC(ADMINCOUNTY),
    LOC(CENSUSCODE), LOC(AFFLUENCE), LOC(LIFESTAGE), LOC(ADDITIONALCENSUSINFO),
    oneChar(LOC_OCCUPANCYTYPE_OFF), oneChar(LOC_ADDRESSTYPE_OFF),
    LOC(PCTCODE9), LOC(PCTNAME), LOC(EERCODE9), LOC(EERNAME), LOC(URBANRURALCODE),
    LOC(URBANRURALNAME), LOC(LEACODE), LOC(LEANAME), LOC(LATITUDE), LOC(LONGITUDE),
    LOC(SOALOWER), LOC(SOAMIDDLE), LOC(AUTHORITYCODE9), LOC(CONSTITUENCYCODE9),
    LOC(SUBCOUNTRYNAME), LOC(DCCCODE), LOC(DCCNAME), LOC(CENSUSLABEL)};

// Positions 1-8 (DoGetAddrRec) and 9-10 (DoGetAddrRec2).
const ReadOut kAddress[] = {ADDR(POBOX),       ADDR(ORGANISATION), ADDR(DEPARTMENT),
                            ADDR(NUMBER),      ADDR(SUBBUILDING),  ADDR(BUILDING),
                            ADDR(MAILCODE),    ADDR(HOUSEHOLDS),   ADDR(UDPRN),
                            ADDR(JUSTBUILT)};

#undef LOC
#undef ADDR

// readOut reads fields[0 .. N) for a procedure with N outputs, so a table must be at least as long
// as the longest procedure using it. DoGetLocRec to DoGetLocRec4 take the first 26, 30, 32 and 42
// entries of kLocation; the shorter ones simply stop early.
static_assert(sizeof kLocation / sizeof kLocation[0] == 42, "DoGetLocRec4 gives 42 fields");
static_assert(sizeof kLocation5 / sizeof kLocation5[0] == 50, "DoGetLocRec5 gives 50 fields");

// A null output is skipped, so a caller can leave out any field it does not want. A Text field
// gets a cap of width + 1, room for a field that fills its width plus the terminator. A OneChar
// field copies the stored byte untrimmed, so a blank stays one space, while a NUL byte gives the
// empty text.
void putOne(const char *record, const ReadOut &r, char *out) {
  if (!out) return;
  switch (r.kind) {
    case Kind::Text:
      tvxo::putText(out, static_cast<size_t>(r.width) + 1, tvxo::fieldText(record, r.off, r.width));
      break;
    case Kind::OneChar:
      out[0] = record[r.off];
      out[1] = '\0';
      break;
    case Kind::Grid6: {
      std::string grid = tvxo::fieldText(record, r.off, r.width);
      const char sixth = record[r.sixthOff];
      // The sixth-digit character is added only when the trimmed grid has more than two characters
      // and the character is not NUL. A blank grid therefore stays the empty text instead of
      // becoming a lone digit.
      if (grid.size() > 2 && sixth) grid += sixth;
      // A cap of width + 2 leaves room for the added character and the terminator. For example,
      // "T4128" with a sixth character of '3' gives "T41283" in seven bytes.
      tvxo::putText(out, static_cast<size_t>(r.width) + 2, grid);
      break;
    }
  }
}

// Counts the read-out and, within the limit, fills outs[0 .. count) from
// the fields of `fields`.
template <size_t N>
void readOut(const char *record, const ReadOut *fields, char *const (&outs)[N]) {
  // The counter moves once per call, before any output, so a read-out costs one unit of the limit
  // whatever its field count. The counter is the same one DoGetAddress uses and a new query
  // resets. Once it is past the limit, no buffer is written and the caller's buffers keep what
  // they held.
  if (!tvxo::countReadOut()) return;
  // N is deduced from the caller's outs array at compile time. That is how the shorter procedures
  // stop inside the longer kLocation table they share with DoGetLocRec4.
  for (size_t i = 0; i < N; i++) putOne(record, fields[i], outs[i]);
}

}  // namespace

extern "C" {

// No initIfNeeded here: the records are read as they stand. Before any query they are still all
// zero bytes, which fieldText turns into empty texts.
void DoGetLocRec(char *postcode, char *depstreet, char *street, char *dbldeploc, char *deploc,
                 char *town, char *countysource, char *county, char *countyabbr, char *mailsort,
                 char *stdcode, char *gride, char *gridn, char *wardcode, char *wardname,
                 char *nhscode, char *nhsname, char *nhsregioncode, char *nhsregion,
                 char *deliverypoints, char *usertype, char *constituency, char *tvregion,
                 char *laua, char *tradcounty, char *admincounty) {
  // Positions 1-26 of kLocation. A name put in the wrong slot still compiles and sends that field
  // into the wrong caller buffer, whose size may not fit it.
  char *const outs[] = {postcode,   depstreet,     street,         dbldeploc, deploc,
                        town,       countysource,  county,         countyabbr, mailsort,
                        stdcode,    gride,         gridn,          wardcode,  wardname,
                        nhscode,    nhsname,       nhsregioncode,  nhsregion, deliverypoints,
                        usertype,   constituency,  tvregion,       laua,      tradcounty,
                        admincounty};
  readOut(locRec, kLocation, outs);
}

// The 26 outputs of DoGetLocRec followed by the four census fields, positions 27-30.
void DoGetLocRec2(char *postcode, char *depstreet, char *street, char *dbldeploc, char *deploc,
                  char *town, char *countysource, char *county, char *countyabbr,
                  char *mailsort, char *stdcode, char *gride, char *gridn, char *wardcode,
                  char *wardname, char *nhscode, char *nhsname, char *nhsregioncode,
                  char *nhsregion, char *deliverypoints, char *usertype, char *constituency,
                  char *tvregion, char *laua, char *tradcounty, char *admincounty,
                  char *censuscode, char *affluence, char *lifestage,
                  char *additionalcensusinfo) {
  char *const outs[] = {postcode,    depstreet,    street,        dbldeploc,  deploc,
                        town,        countysource, county,        countyabbr, mailsort,
                        stdcode,     gride,        gridn,         wardcode,   wardname,
                        nhscode,     nhsname,      nhsregioncode, nhsregion,  deliverypoints,
                        usertype,    constituency, tvregion,      laua,       tradcounty,
                        admincounty, censuscode,   affluence,     lifestage,  additionalcensusinfo};
  readOut(locRec, kLocation, outs);
}

// Adds occupancytype and addresstype (positions 31-32). Both are OneChar, so their buffers need
// only 2 bytes.
void DoGetLocRec3(char *postcode, char *depstreet, char *street, char *dbldeploc, char *deploc,
                  char *town, char *countysource, char *county, char *countyabbr,
                  char *mailsort, char *stdcode, char *gride, char *gridn, char *wardcode,
                  char *wardname, char *nhscode, char *nhsname, char *nhsregioncode,
                  char *nhsregion, char *deliverypoints, char *usertype, char *constituency,
                  char *tvregion, char *laua, char *tradcounty, char *admincounty,
                  char *censuscode, char *affluence, char *lifestage,
                  char *additionalcensusinfo, char *occupancytype, char *addresstype) {
  char *const outs[] = {postcode,      depstreet,    street,        dbldeploc,  deploc,
                        town,          countysource, county,        countyabbr, mailsort,
                        stdcode,       gride,        gridn,         wardcode,   wardname,
                        nhscode,       nhsname,      nhsregioncode, nhsregion,  deliverypoints,
                        usertype,      constituency, tvregion,      laua,       tradcounty,
                        admincounty,   censuscode,   affluence,     lifestage,  additionalcensusinfo,
                        occupancytype, addresstype};
  readOut(locRec, kLocation, outs);
}

// All 42 entries of kLocation. The static_assert above keeps this list and the table the same
// length.
void DoGetLocRec4(char *postcode, char *depstreet, char *street, char *dbldeploc, char *deploc,
                  char *town, char *countysource, char *county, char *countyabbr,
                  char *mailsort, char *stdcode, char *gride, char *gridn, char *wardcode,
                  char *wardname, char *nhscode, char *nhsname, char *nhsregioncode,
                  char *nhsregion, char *deliverypoints, char *usertype, char *constituency,
                  char *tvregion, char *laua, char *tradcounty, char *admincounty,
                  char *censuscode, char *affluence, char *lifestage,
                  char *additionalcensusinfo, char *occupancytype, char *addresstype,
                  char *pctcode, char *pctname, char *eercode, char *eername,
                  char *urbanruralcode, char *urbanruralname, char *leacode, char *leaname,
                  char *latitude, char *longitude) {
  char *const outs[] = {postcode,       depstreet,      street,        dbldeploc,  deploc,
                        town,           countysource,   county,        countyabbr, mailsort,
                        stdcode,        gride,          gridn,         wardcode,   wardname,
                        nhscode,        nhsname,        nhsregioncode, nhsregion,  deliverypoints,
                        usertype,       constituency,   tvregion,      laua,       tradcounty,
                        admincounty,    censuscode,     affluence,     lifestage,  additionalcensusinfo,
                        occupancytype,  addresstype,    pctcode,       pctname,    eercode,
                        eername,        urbanruralcode, urbanruralname, leacode,   leaname,
                        latitude,       longitude};
  readOut(locRec, kLocation, outs);
}

// Uses kLocation5 rather than kLocation. Its grid slots are Grid6, and four code slots hold the
// nine-character fields in the same positions, so the position of every output matches
// DoGetLocRec4 up to 42.
void DoGetLocRec5(char *postcode, char *depstreet, char *street, char *dbldeploc, char *deploc,
                  char *town, char *countysource, char *county, char *countyabbr,
                  char *mailsort, char *stdcode, char *gride, char *gridn, char *wardcode9,
                  char *wardname, char *shacode, char *nhsname, char *nhsregioncode,
                  char *nhsregion, char *deliverypoints, char *usertype, char *constituency,
                  char *tvregion, char *laua, char *tradcounty, char *admincounty,
                  char *censuscode, char *affluence, char *lifestage,
                  char *additionalcensusinfo, char *occupancytype, char *addresstype,
                  char *pctcode9, char *pctname, char *eercode9, char *eername,
                  char *urbanruralcode, char *urbanruralname, char *leacode, char *leaname,
                  char *latitude, char *longitude, char *soalower, char *soamiddle,
                  char *authoritycode9, char *constituencycode9, char *subcountryname,
                  char *dcccode, char *dccname, char *censuslabel) {
  // The last eight names, soalower to censuslabel, are positions 43-50 of kLocation5.
  char *const outs[] = {postcode,       depstreet,      street,         dbldeploc,  deploc,
                        town,           countysource,   county,         countyabbr, mailsort,
                        stdcode,        gride,          gridn,          wardcode9,  wardname,
                        shacode,        nhsname,        nhsregioncode,  nhsregion,  deliverypoints,
                        usertype,       constituency,   tvregion,       laua,       tradcounty,
                        admincounty,    censuscode,     affluence,      lifestage,  additionalcensusinfo,
                        occupancytype,  addresstype,    pctcode9,       pctname,    eercode9,
                        eername,        urbanruralcode, urbanruralname, leacode,    leaname,
                        latitude,       longitude,      soalower,       soamiddle,  authoritycode9,
                        constituencycode9, subcountryname, dcccode,     dccname,    censuslabel};
  readOut(locRec, kLocation5, outs);
}

// Reads addrRec, which DoGetAddress and DoLookupUdprn fill, rather than locRec. It takes the first
// eight entries of kAddress.
void DoGetAddrRec(char *pobox, char *organisation, char *department, char *number,
                  char *subbuilding, char *building, char *mailcode, char *households) {
  char *const outs[] = {pobox,       organisation, department, number,
                        subbuilding, building,     mailcode,   households};
  readOut(addrRec, kAddress, outs);
}

// All ten entries of kAddress; udprn and justbuilt are positions 9-10. Like the location
// read-outs, it counts against the same limit as the address steps.
void DoGetAddrRec2(char *pobox, char *organisation, char *department, char *number,
                   char *subbuilding, char *building, char *mailcode, char *households,
                   char *udprn, char *justbuilt) {
  char *const outs[] = {pobox,       organisation, department, number,     subbuilding,
                        building,    mailcode,     households, udprn,      justbuilt};
  readOut(addrRec, kAddress, outs);
}

}  // extern "C"
