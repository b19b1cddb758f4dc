// The search loop shared by the address-search and fast-find programs.
#include "search_driver.h"

#include "address_format.h"
#include "data_directory.h"
#include "output_writer.h"
#include "postkey.h"
#include "records.h"
#include "string_helpers.h"
#include "tarvix.h"

namespace {

enum { kLineMax = 255 };

// The error code of a search that listed nothing: "not found" and "search
// over" both read as not found, an invalid postcode as the front end's own
// invalid-postcode code; anything else passes as it is.
long listErrorCode(long last) {
  if (last == -2 || last == -6) return 0;
  if (last == -1) return -100;
  return last;
}

// The delivery points of a location record: the leading integer of its
// 3-character deliverypoints field, read within the field.
int deliveryPoints(const char *location) {
  char field[LOC_DELIVERYPOINTS_W + 1];
  GetFieldString(field, location + LOC_DELIVERYPOINTS_OFF, LOC_DELIVERYPOINTS_W,
                 LOC_DELIVERYPOINTS_W);
  return tvx::leadingInt(field);
}

}  // namespace

namespace tvx {

long runSearch(const SearchCalls &calls, char *criteria, long searchType, int countytype,
               int skip, int maxQuantity, int requestType, int xmlOutput) {
  char location[PCLOCREC_LEN + 1];
  char address[PCADDRREC_LEN + 1];
  ClearLocRecord(location);
  ClearAddrRecord(address);

  OutputSearchHeader(xmlOutput);
  long r = calls.initiate(criteria, static_cast<unsigned long>(searchType));
  int items = 0;
  // GetMatch -5: a sector, or the address text of one of its postcodes,
  // could not be read; those postcodes are missing from the list, the rest
  // are listed all the same.
  bool unreadable = false;
  while (r >= 0 && items < maxQuantity) {
    r = calls.match(location, static_cast<unsigned long>(skip));
    if (r == -5) {
      unreadable = true;
      r = 0;
    }
    // 0: this step found nothing, ask again; negative: the search is over.
    if (r <= 0) continue;
    const long locality = r;
    const int points = deliveryPoints(location);
    for (int j = 1; j <= points && items < maxQuantity; j++) {
      r = calls.address(address, static_cast<unsigned long>(j));
      if (r < 0) break;  // the outer loop reads the same r and ends too
      if (r == 0) continue;
      items++;
      char postcode[LOC_POSTCODE_W + 1];
      GetFieldString(postcode, location + LOC_POSTCODE_OFF, LOC_POSTCODE_W, LOC_POSTCODE_W);
      char key[POSTKEY_MAX + 1];
      EncodePostkey(key, postcode, static_cast<int>(locality), j);
      char line[kLineMax + 1];
      FormatAddressLine(line, kLineMax, location, address, countytype);
      OutputSearchResult(line, key, items, xmlOutput);
      if (skip == 1) break;
    }
  }
  // A search cut off by a failure (an address that could not be read), or
  // one that passed over a sector it could not read, ends its list with
  // that error item, after the items it listed: without it the shorter list
  // would read as the whole answer.
  if (unreadable && (r >= 0 || r == -6)) r = -5;
  const bool failed = r < 0 && r != -6 && r != -2 && r != -1;
  const long answer = items == 0 ? listErrorCode(r) : failed ? r : 1;
  if (items == 0 || failed) OutputErrorCode(answer, requestType, xmlOutput);
  OutputSearchFooter(xmlOutput);
  return answer;
}

}  // namespace tvx

extern "C" void DoSearch(char *criteria, long searchType, int countytype, int skip,
                         int maxQuantity, int requestType, int xmlOutput) {
  GetTarvixDataDir(TVXDir, TVXDIR_MAX);
  const tvx::SearchCalls engine = {InitiateSearch, GetMatch, GetAddress};
  if (tvx::runSearch(engine, criteria, searchType, countytype, skip, maxQuantity, requestType,
                     xmlOutput) == -4)
    ReportMissingDataFiles(TVXDir);
}
