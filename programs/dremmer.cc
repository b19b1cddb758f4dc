// dremmer: searches addresses by fields (organisation, property, street,
// locality, town, county, a postcode range) and lists the matches, each
// with its one-line address and PostKey.
#include <cstring>

#include "argument_loop.h"
#include "output_writer.h"
#include "program_main.h"
#include "records.h"
#include "search_driver.h"
#include "string_helpers.h"

namespace {

struct DremmerRequest {
  char search[PCSEARCHREC_LEN];
  long searchtype = 0;
  SearchListParameters list;
};

// The search record field each text parameter fills.
struct SearchField {
  const char *name;
  int offset, width;
};

const SearchField kSearchFields[] = {
    {"organisation", SRCH_ORG_OFF, SRCH_ORG_W},
    {"property", SRCH_BUILDING_OFF, SRCH_BUILDING_W},
    {"street", SRCH_STREET_OFF, SRCH_STREET_W},
    {"locality", SRCH_DEPLOC_OFF, SRCH_DEPLOC_W},
    {"town", SRCH_TOWN_OFF, SRCH_TOWN_W},
    {"county", SRCH_COUNTY_OFF, SRCH_COUNTY_W},
    {"postcodefrom", SRCH_PCFROM_OFF, SRCH_PCFROM_W},
    {"postcodeto", SRCH_PCTO_OFF, SRCH_PCTO_W},
};

// A field value goes over the start of its field, at most the field's
// width, without terminator or padding.  The field is emptied first, so a
// parameter given again replaces the earlier value whole instead of
// leaving its tail behind a shorter one.
void setSearchField(char *search, const SearchField &field, const char *value) {
  std::memset(search + field.offset, 0, static_cast<size_t>(field.width));
  std::memcpy(search + field.offset, value, strnlen(value, static_cast<size_t>(field.width)));
}

int dremmerParameter(const char *name, const char *value, void *state) {
  DremmerRequest &r = *static_cast<DremmerRequest *>(state);
  for (const SearchField &field : kSearchFields) {
    if (std::strcmp(name, field.name) == 0) {
      setSearchField(r.search, field, value);
      return 1;
    }
  }
  if (std::strcmp(name, "searchtype") == 0) {
    const int type = tvx::leadingInt(value);
    r.searchtype = (type == 0 || type == 1 || type == 2) ? type : 0;
  } else if (!ReadSearchListParameter(name, value, &r.list)) {
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" void DoSearchLookup(int count, char **arguments, int xmlOutput) {
  DremmerRequest req;
  ClearSearchRecord(req.search);
  ReadArguments(count, arguments, dremmerParameter, &req);
  DoSearch(req.search, req.searchtype, req.list.countytype, req.list.skip, req.list.maxquantity,
           REQUEST_ADDRESS_SEARCH, xmlOutput);
}

const ProgramSpec tvxProgram = {
    DoSearchLookup,
    "Usage:\n\tdremmer [organisation=\"\"] [property=\"\"] [street=\"\"] [locality=\"\"] "
    "[town=\"\"] [county=\"\"] [postcodefrom=\"\"] [postcodeto=\"\"] [countytype=0] [skip=0] "
    "[maxquantity=100]",
    0, REQUEST_ADDRESS_SEARCH};
