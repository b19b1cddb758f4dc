// The query and stepping procedures: postcode, UDPRN, free-text and field
// queries fill the library's records through the engine; DoGetMatch and
// DoGetAddress step through the matches and addresses of the query.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixed_field.h"
#include "oracle_internal.h"
#include "postcode_changes.h"
#include "records.h"
#include "tarvix.h"
#include "tvxoracle.h"

namespace {

// The engine takes the low 32 bits of its number argument as the flag word.
unsigned long engineNumber(int n) { return static_cast<uint32_t>(n); }

// The leading number of the location record's deliverypoints field; 0 when
// it is blank.
int deliveryPointsOf(const char *record) {
  char text[LOC_DELIVERYPOINTS_W + 1];
  std::memcpy(text, record + LOC_DELIVERYPOINTS_OFF, LOC_DELIVERYPOINTS_W);
  text[LOC_DELIVERYPOINTS_W] = '\0';
  return static_cast<int>(std::strtol(text, nullptr, 10));
}

// The longest postcode text handed to the change lookup, and the longest
// free text handed to the search.
const size_t kChangeBufferSize = 256;
const size_t kFreeTextSize = 2048;

// The field-search arguments in record order, each with the field it goes
// into and the most characters it may put there.
struct SearchField {
  int off, width, most;
};
const SearchField kSearchFields[] = {
    {SRCH_PCFROM_OFF, SRCH_PCFROM_W, SRCH_PCFROM_W},
    {SRCH_PCTO_OFF, SRCH_PCTO_W, SRCH_PCTO_W},
    {SRCH_STDCODE_OFF, SRCH_STDCODE_W, SRCH_STDCODE_W},
    {SRCH_ORG_OFF, SRCH_ORG_W, SRCH_ORG_W},
    {SRCH_BUILDING_OFF, SRCH_BUILDING_W, SRCH_BUILDING_W},
    {SRCH_DEPSTREET_OFF, SRCH_DEPSTREET_W, SRCH_DEPSTREET_W},
    {SRCH_STREET_OFF, SRCH_STREET_W, SRCH_STREET_W},
    {SRCH_DBLDEPLOC_OFF, SRCH_DBLDEPLOC_W, SRCH_DBLDEPLOC_W},
    {SRCH_DEPLOC_OFF, SRCH_DEPLOC_W, SRCH_DEPLOC_W},
    {SRCH_TOWN_OFF, SRCH_TOWN_W, SRCH_TOWN_W},
    {SRCH_COUNTY_OFF, SRCH_COUNTY_W, SRCH_COUNTY_W},
    {SRCH_JUSTBUILT_OFF, SRCH_JUSTBUILT_W, SRCH_JUSTBUILT_W - 1},  // always terminated
    {SRCH_GRIDE_OFF, SRCH_GRIDE_W, SRCH_GRIDE_W},
    {SRCH_GRIDN_OFF, SRCH_GRIDN_W, SRCH_GRIDN_W},
    {SRCH_DISTANCE_OFF, SRCH_DISTANCE_W, SRCH_DISTANCE_W}};
const int kSearchFieldCount = sizeof kSearchFields / sizeof kSearchFields[0];

// Fills searchRec from the first `given` arguments and empties the fields
// after them, then starts a standard field search.  A value is cut to the
// most its field takes; it is followed by a terminator when shorter than
// the field, otherwise directly by the next field.  The caller's texts are
// only read.
int fieldSearch(const char *const values[], int given) {
  tvxo::initIfNeeded();
  for (int i = 0; i < kSearchFieldCount; i++) {
    const SearchField &f = kSearchFields[i];
    char *field = searchRec + f.off;
    if (i >= given) {
      field[0] = '\0';
      continue;
    }
    const char *value = tvxo::orEmpty(values[i]);
    size_t n = strnlen(value, static_cast<size_t>(f.most));
    std::memcpy(field, value, n);
    if (n < static_cast<size_t>(f.width)) field[n] = '\0';
  }
  long r = InitiateSearch(searchRec, 0);
  tvxo::resetReadOuts();
  return static_cast<int>(r);
}

}  // namespace

extern "C" {

int DoGetPostcode(const char *postcode, int locality, int *deliveryPoints, int *changed) {
  tvxo::initIfNeeded();
  if (changed) *changed = 0;
  const char *pc = tvxo::orEmpty(postcode);

  char *field = locRec + LOC_POSTCODE_OFF;
  size_t n = strnlen(pc, LOC_POSTCODE_W);
  std::memcpy(field, pc, n);
  std::memset(field + n, 0, LOC_POSTCODE_W - n);
  long r = GetPostcode(locRec, engineNumber(locality));
  tvxo::resetReadOuts();

  if (r == -2) {
    // GetChange rewrites the first 8 characters of the text it is given,
    // so it works on a copy; the caller's text is only read.
    char old[kChangeBufferSize] = {};
    tvx::copyTerminated(old, sizeof old, pc);
    char replacement[LOC_POSTCODE_W + 1] = {};
    const long c = GetChange(old, replacement);
    if (c == 1) {
      if (changed) *changed = 1;
      std::memcpy(field, replacement, LOC_POSTCODE_W);
      r = GetPostcode(locRec, engineNumber(locality));
    } else if (changeLookupFailed(c, pc)) {
      // A damaged changes file may have held the replacement: "not found"
      // would be an answer the file cannot back.  Without the file, or
      // when it cannot be read, the postcode stays not found.
      r = c;
    }
  }
  if (deliveryPoints) *deliveryPoints = deliveryPointsOf(locRec);
  return static_cast<int>(r);
}

int DoLookupUdprn(const char *udprn) {
  tvxo::initIfNeeded();
  return static_cast<int>(LookupUdprn(locRec, addrRec, tvxo::orEmpty(udprn)));
}

int DoFastFind(const char *text, int *changed, char *oldPostcode, char *newPostcode) {
  tvxo::initIfNeeded();
  // The free-text search overwrites the first 16 characters of its text:
  // blanks when it kept the text's postcode, else the old and the new
  // postcode (8 + 8).  The zero-filled buffer always has room for them.
  char buffer[kFreeTextSize] = {};
  tvx::copyTerminated(buffer, sizeof buffer, tvxo::orEmpty(text));
  long r = InitiateSearch(buffer, 4);
  tvxo::resetReadOuts();

  // -4 comes from the engine's entry step, before the free-text search
  // could write anything: the buffer still holds the caller's text.
  bool moved = r != -4 && buffer[0] != ' ';
  if (changed) *changed = moved ? 1 : 0;
  tvxo::putText(oldPostcode, LOC_POSTCODE_W + 1, moved ? tvxo::fieldText(buffer, 0, 8) : "");
  tvxo::putText(newPostcode, LOC_POSTCODE_W + 1, moved ? tvxo::fieldText(buffer, 8, 8) : "");
  return static_cast<int>(r);
}

int DoSearch(const char *pcfrom, const char *pcto, const char *stdcode, const char *org,
             const char *building, const char *depstreet, const char *street,
             const char *dbldeploc, const char *deploc, const char *town, const char *county) {
  const char *values[] = {pcfrom, pcto, stdcode, org, building, depstreet,
                          street, dbldeploc, deploc, town, county};
  return fieldSearch(values, 11);
}

int DoSearch2(const char *pcfrom, const char *pcto, const char *stdcode, const char *org,
              const char *building, const char *depstreet, const char *street,
              const char *dbldeploc, const char *deploc, const char *town, const char *county,
              const char *justbuilt) {
  const char *values[] = {pcfrom, pcto, stdcode, org, building, depstreet,
                          street, dbldeploc, deploc, town, county, justbuilt};
  return fieldSearch(values, 12);
}

int DoSearch3(const char *pcfrom, const char *pcto, const char *stdcode, const char *org,
              const char *building, const char *depstreet, const char *street,
              const char *dbldeploc, const char *deploc, const char *town, const char *county,
              const char *justbuilt, const char *gride, const char *gridn,
              const char *distance) {
  const char *values[] = {pcfrom, pcto,   stdcode, org,       building,
                          depstreet, street, dbldeploc, deploc, town,
                          county, justbuilt, gride,     gridn,  distance};
  return fieldSearch(values, 15);
}

int DoGetMatch(int *deliveryPoints) {
  if (tvxo::overReadOutLimit()) return -6;
  if (!init) tvxo::writeRecordPrefixes();
  long r = GetMatch(locRec, 0);
  if (deliveryPoints) *deliveryPoints = deliveryPointsOf(locRec);
  return static_cast<int>(r);
}

int DoGetAddress(int index) {
  if (!tvxo::countReadOut()) return -6;
  return static_cast<int>(GetAddress(addrRec, engineNumber(index)));
}

}  // extern "C"
