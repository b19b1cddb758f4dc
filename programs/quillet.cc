// quillet: answers with one full address document: the address a PostKey
// names, the address with a given UDPRN, or, for a postcode, the single
// address that matches a premises text (else the postcode's own data).
#include <cstdio>
#include <cstring>

#include "address_format.h"
#include "argument_loop.h"
#include "data_directory.h"
#include "error_line.h"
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

enum { kPostcodeMax = 8 };

struct QuilletRequest {
  char postcode[kPostcodeMax + 1] = {0};  // shared by postcode and postkey
  long localityIndex = 0;                 // from a valid PostKey
  long addressIndex = 0;
  bool havePostkey = false;
  char udprn[PARAM_VALUE_MAX + 1] = {0};  // the whole text: the engine reads its digits
  bool haveUdprn = false;
  char property[PARAM_VALUE_MAX + 1] = {0};
  int countytype = 0;
  int gridoption = 1;
  int gridapprox = 0;
};

int quilletParameter(const char *name, const char *value, void *state) {
  QuilletRequest &r = *static_cast<QuilletRequest *>(state);
  if (std::strcmp(name, "postkey") == 0) {
    char postcode[kPostcodeMax + 1] = {0};
    long locality = 0, address = 0;
    if (DecodePostkey(postcode, &locality, &address, value)) {
      std::memcpy(r.postcode, postcode, sizeof r.postcode);
      r.localityIndex = locality;
      r.addressIndex = address;
      r.havePostkey = true;
    } else {
      // One whole line without the request's control characters, as the
      // argument loop writes its complaints.
      try {
        tvx::writeErrorLine("Postkey parameter '" + tvx::printableText(value) +
                            "' is not a valid postkey");
      } catch (...) {
      }
    }
  } else if (std::strcmp(name, "udprn") == 0) {
    // Kept whole: cut to its first 8 characters, a text with a leading zero
    // too many ("002101718") would name another UDPRN.
    StringCopyTerminate(r.udprn, value, PARAM_VALUE_MAX, PARAM_VALUE_MAX);
    r.haveUdprn = true;
  } else if (std::strcmp(name, "postcode") == 0) {
    // A valid PostKey names its address whole: its locality and address
    // numbers count only in its own postcode, so a postcode given with it,
    // before or after, changes nothing (a PostKey read later replaces the
    // postcode text).
    if (!r.havePostkey) StringCopyTerminate(r.postcode, value, kPostcodeMax, kPostcodeMax);
  } else if (std::strcmp(name, "property") == 0) {
    StringCopyTerminate(r.property, value, PARAM_VALUE_MAX, PARAM_VALUE_MAX);
  } else if (std::strcmp(name, "countytype") == 0) {
    r.countytype = tvx::leadingInt(value);
  } else if (std::strcmp(name, "gridoption") == 0) {
    r.gridoption = tvx::leadingInt(value);
  } else if (std::strcmp(name, "gridapprox") == 0) {
    r.gridapprox = tvx::leadingInt(value);
  } else {
    return 0;
  }
  return 1;
}

// The address a PostKey names: its locality and address, or the postcode's
// first locality alone when either index is 0.  The engine's result, which
// the caller reports as an invalid PostKey when it is negative.
long lookupByPostkey(const QuilletRequest &req, char *location, char *address, int *changed) {
  long r;
  if (req.localityIndex != 0 && req.addressIndex != 0) {
    r = LookupLocalityLevel(location, static_cast<int>(req.localityIndex), changed);
    if (r > 0) r = GetAddress(address, static_cast<unsigned long>(req.addressIndex));
  } else {
    r = LookupLocalityLevel(location, 1, changed);
  }
  return r;
}

// The leading integer of the record's deliverypoints field, read within
// the field.
int deliveryPoints(const char *location) {
  char field[LOC_DELIVERYPOINTS_W + 1];
  StringCopyTerminate(field, location + LOC_DELIVERYPOINTS_OFF, LOC_DELIVERYPOINTS_W,
                      LOC_DELIVERYPOINTS_W);
  return tvx::leadingInt(field);
}

// The postcode walk: the single address of the postcode that matches the
// property (the first address of a large user, whatever the property), or
// the postcode's data without premises when none or several match.
long lookupByPostcode(const QuilletRequest &req, char *location, char *address, int *changed) {
  long r = LookupLocalityLevel(location, 1, changed);
  if (r <= 0) return r;
  const long localities = r;
  if (LargeUser(location)) return GetAddress(address, 1);

  int matches = 0;
  long matchLocality = 1, matchAddress = 0;
  for (long i = 1; i <= r && matches < 2;) {
    const int points = deliveryPoints(location);
    for (int j = 1; j <= points && matches < 2; j++) {
      r = GetAddress(address, static_cast<unsigned long>(j));
      if (r < 0) break;
      if (DoesMoreInfoMatch(address, location, req.property)) {
        if (matches == 0) {
          matchLocality = i;
          matchAddress = j;
        }
        matches++;
      }
    }
    i++;
    // Past the last locality this fails and so ends the walk.
    r = LookupLocalityLevel(location, static_cast<int>(i), changed);
  }

  r = LookupLocalityLevel(location, static_cast<int>(matchLocality), changed);
  // The record still holds the last address the walk read; it is cleared
  // first so that a rebuild that fails shows no premises rather than
  // another address's.
  ClearAddrRecord(address);
  if (matches == 1) {
    GetAddress(address, static_cast<unsigned long>(matchAddress));
  } else if (localities > 1) {
    // No single address: show the postcode without the street lines of
    // one of its localities.
    ZeroString(location + LOC_DEPSTREET_OFF);
    ZeroString(location + LOC_STREET_OFF);
  }
  return r;
}

}  // namespace

extern "C" void DoQuillet(int count, char **arguments, int xmlOutput) {
  QuilletRequest req;
  ReadArguments(count, arguments, quilletParameter, &req);

  char location[PCLOCREC_LEN + 1];
  char address[PCADDRREC_LEN + 1];
  ClearLocRecord(location);
  ClearAddrRecord(address);
  AddressOutputRecord output;
  ClearOutputRecord(&output);

  std::memcpy(location + LOC_POSTCODE_OFF, req.postcode, strnlen(req.postcode, kPostcodeMax));
  int changed = 0;
  long r;
  if (req.havePostkey) {
    r = lookupByPostkey(req, location, address, &changed);
  } else if (req.haveUdprn) {
    r = LookupUdprn(location, address, req.udprn);
  } else if (req.postcode[0]) {
    r = lookupByPostcode(req, location, address, &changed);
  } else {
    r = -100;
  }

  if (r < 0) {
    // A dataset that could not be opened is named on standard error; on the
    // PostKey's way any failure is then an invalid PostKey, whatever the
    // engine reported.
    if (r == -4) ReportMissingDataFiles(TVXDir);
    if (req.havePostkey) r = -101;
    OutputErrorCode(r, REQUEST_ADDRESS_LOOKUP, xmlOutput);
    return;
  }
  FormatAddress(&output, location, address, req.countytype, req.gridoption, req.gridapprox,
                changed);
  OutputAddress(&output, xmlOutput);
}

// The usage text ends with the line break that main writes after it.
const ProgramSpec tvxProgram = {
    DoQuillet,
    "Usage:\n\tquillet postcode=\"b111aa\" [property=\"274\"] [countytype=0] [gridoption=1] "
    "[gridapprox=0]\n\t or\n\tquillet postkey=\"B1 1AA1001\" [countytype=0] [gridoption=1] "
    "[gridapprox=0]\n\t or\n\tquillet udprn=\"00379668\" [countytype=0] [gridoption=1] "
    "[gridapprox=0]",
    1, REQUEST_ADDRESS_LOOKUP};
