// parvel: lists every address of a postcode (all its localities), each
// with its one-line address and the PostKey that names it, optionally only
// the addresses that match a premises text.
#include <cstdlib>
#include <cstring>

#include "address_format.h"
#include "argument_loop.h"
#include "data_directory.h"
#include "locality_lookup.h"
#include "output_record.h"
#include "output_writer.h"
#include "postkey.h"
#include "program_main.h"
#include "property_match.h"
#include "records.h"
#include "string_helpers.h"
#include "tarvix.h"

namespace {

enum { kRequestList = 4, kLineMax = 255 };

struct ParvelRequest {
  char postcode[9] = {0};
  char property[PARAM_VALUE_MAX + 1] = {0};
  int countytype = 0;
};

// postcode is cut to 8 characters and property to PARAM_VALUE_MAX. maxquantity is claimed only so
// that it is not reported as an unknown parameter.
int parvelParameter(const char *name, const char *value, void *state) {
  ParvelRequest &r = *static_cast<ParvelRequest *>(state);
  if (std::strcmp(name, "postcode") == 0) {
    StringCopyTerminate(r.postcode, value, 8, 8);
  } else if (std::strcmp(name, "property") == 0) {
    StringCopyTerminate(r.property, value, PARAM_VALUE_MAX, PARAM_VALUE_MAX);
  } else if (std::strcmp(name, "countytype") == 0) {
    r.countytype = tvx::leadingInt(value);
  } else if (std::strcmp(name, "maxquantity") == 0) {
    // Accepted; every address is listed.
  } else {
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" void DoParvel(int count, char **arguments, int xmlOutput) {
  ParvelRequest req;
  ReadArguments(count, arguments, parvelParameter, &req);

  char location[PCLOCREC_LEN + 1];
  char address[PCADDRREC_LEN + 1];
  ClearLocRecord(location);
  ClearAddrRecord(address);
  AddressOutputRecord *unused =
      static_cast<AddressOutputRecord *>(std::calloc(1, sizeof(AddressOutputRecord)));
  if (unused) ClearOutputRecord(unused);

  OutputSearchHeader(xmlOutput);
  long last = 0;
  int item = 0;
  // With no postcode nothing is looked up, and -100 is reported because no item is listed.
  if (!req.postcode[0]) {
    last = -100;
  } else {
    std::memcpy(location + LOC_POSTCODE_OFF, req.postcode, strnlen(req.postcode, 8));
    // The bound starts at 1 and is replaced by each successful lookup's result. If locality 1
    // returns 3, the loop goes on through i = 3; a result of 0 ends it.
    long localities = 1;
    int changed = 0;
    for (long i = 1; i <= localities; i++) {
      long r = LookupLocalityLevel(location, static_cast<int>(i), &changed);
      last = r;
      if (r < 0) break;
      localities = r;
      int points = tvx::leadingInt(location + LOC_DELIVERYPOINTS_OFF);
      for (int j = 1; j <= points; j++) {
        r = GetAddress(address, static_cast<unsigned long>(j));
        last = r;
        // A failed address read ends only this locality; the outer loop goes on to the next
        // locality, and last keeps the failure until a later call replaces it.
        if (r < 0) break;
        // With no property text, for a large user, or for an address with no extra premises
        // information, every address is listed; otherwise only those that match.
        bool listed = !req.property[0] || LargeUser(location) || MoreInfoIsEmpty(address) ||
                      DoesMoreInfoMatch(address, location, req.property);
        if (!listed) continue;
        char pc[LOC_POSTCODE_W + 1];
        TrimCopy(pc, location + LOC_POSTCODE_OFF, LOC_POSTCODE_W);
        char key[13];
        // The key carries the trimmed postcode with the 1-based locality and address numbers that
        // produced this address.
        EncodePostkey(key, pc, static_cast<int>(i), j);
        char line[kLineMax + 1];
        FormatAddressLine(line, kLineMax, location, address, req.countytype);
        OutputSearchResult(line, key, ++item, xmlOutput);
      }
    }
  }
  if (item == 0) {
    // Reported only when nothing was listed. A last result of -2 or -6 becomes 0 and -1 becomes
    // -100, while any other result is kept. For example, a last of -4 is kept and also names the
    // missing data files.
    long code = (last == -2 || last == -6) ? 0 : last == -1 ? -100 : last;
    if (code == -4) ReportMissingDataFiles(TVXDir);
    OutputErrorCode(code, kRequestList, xmlOutput);
  }
  OutputSearchFooter(xmlOutput);
  std::free(unused);
}

extern "C" void DoParvel(int count, char **arguments, int xmlOutput);

const ProgramSpec tvxProgram = {
    DoParvel,
    "Usage:\n\tparvel postcode=\"b111aa\" [property=\"274\"] [countytype=0] [maxquantity=100]",
    1, REQUEST_ADDRESS_LIST};
