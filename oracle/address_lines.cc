// The current address as ready lines (DoGetFormattedAddress) or as one line
// (DoGetAddressLine).  A house number, a numeric building name or a number
// split off the end of a building name goes in front of the street line, or
// in front of the locality line when there is no street line.
#include <cstring>
#include <string>

#include "oracle_internal.h"
#include "records.h"
#include "tvxoracle.h"

namespace {

// Output sizes in bytes, terminator included.
const size_t kLineSize = 256;
const size_t kTownSize = LOC_TOWN_W + 1;
const size_t kCountySize = 31;
const size_t kPostcodeSize = LOC_POSTCODE_W + 1;

struct AddressLines {
  std::string org, premise, street, locality, town, county, postcode;
};

std::string loc(int off, int width) { return tvxo::fieldText(locRec, off, width); }
std::string addr(int off, int width) { return tvxo::fieldText(addrRec, off, width); }
#define LOC(name) loc(LOC_##name##_OFF, LOC_##name##_W)
#define ADDR(name) addr(ADDR_##name##_OFF, ADDR_##name##_W)

// The county by the caller's county form; for a form outside 0-6 the
// caller's county text (`passed`, a buffer of 31 bytes, or null) is kept:
// at most the 30 characters it holds are read.
std::string countyByForm(int form, const char *passed) {
  const bool postal = locRec[LOC_COUNTYSOURCE_OFF] == '0';
  const bool noAbbreviation = locRec[LOC_COUNTYABBR_OFF] == ' ';
  std::string county;
  switch (form) {
    case 0: break;
    case 1: if (postal) county = LOC(COUNTY); break;
    case 2: if (postal) county = noAbbreviation ? LOC(COUNTY) : LOC(COUNTYABBR); break;
    case 3: county = LOC(COUNTY); break;
    case 4: county = noAbbreviation ? LOC(COUNTY) : LOC(COUNTYABBR); break;
    case 5:
    case 6: break;
    default:
      if (passed) county.assign(passed, strnlen(passed, kCountySize - 1));
      break;
  }
  return tvxo::trimmed(county);
}

// Counts the call and fills the lines from locRec and addrRec; false when
// the read-out limit refuses it.
bool formatAddress(AddressLines &out, int countyForm, const char *passedCounty) {
  if (!tvxo::countReadOut()) return false;
  out.postcode = LOC(POSTCODE);
  out.locality = tvxo::joinText(LOC(DBLDEPLOC), LOC(DEPLOC));
  const std::string savedLocality = out.locality;
  out.town = LOC(TOWN);
  out.county = countyByForm(countyForm, passedCounty);
  out.org = tvxo::joinText(ADDR(ORGANISATION), ADDR(DEPARTMENT));

  std::string building = ADDR(BUILDING), sub = ADDR(SUBBUILDING), number = ADDR(NUMBER);
  const std::string pobox = ADDR(POBOX);
  const std::string streetText = pobox.empty() ? tvxo::joinText(LOC(DEPSTREET), LOC(STREET))
                                               : tvxo::trimmed("PO Box " + pobox);
  out.premise.clear();
  out.street = streetText;

  // A number in front of the street line, or of the locality line when
  // there is no street.
  auto prefix = [&](const std::string &x) {
    if (!streetText.empty())
      out.street = tvxo::trimmed(x + " " + streetText);
    else
      out.locality = tvxo::trimmed(x + " " + savedLocality);
  };
  // A premise whose number PropFix splits off: the number goes in front of
  // the street text, which may be empty; the rest is the premise line.
  auto splitInto = [&](std::string premise) {
    std::string split = tvxo::splitPremise(premise);
    out.street = tvxo::trimmed(split + " " + streetText);
    out.premise = premise;
  };
  // A building name alone (or a sub-building name alone).
  auto nameOnly = [&](const std::string &name) {
    if (tvxo::isPlainNumber(name))
      prefix(name);
    else
      splitInto(name);
  };

  const bool hasB = !building.empty(), hasS = !sub.empty(), hasN = !number.empty();
  if (!hasB && !hasS) {
    if (hasN) prefix(number);
  } else if (hasB && !hasS) {
    if (hasN) {
      out.premise = building;
      prefix(number);
    } else {
      nameOnly(building);
    }
  } else if (!hasB && hasS) {
    if (hasN) {
      out.premise = sub;
      prefix(number);
    } else {
      // Neither building nor number: the sub-building name stands where a
      // building name alone would.
      nameOnly(sub);
    }
  } else if (!hasN && tvxo::isPlainNumber(building)) {
    prefix(building);
    out.premise = sub;
  } else {
    std::string both = tvxo::isPlainNumber(sub) ? tvxo::trimmed(sub + " " + building)
                                                : tvxo::joinText(sub, building);
    if (hasN) {
      out.premise = both;
      prefix(number);
    } else {
      splitInto(both);
    }
  }
  return true;
}

}  // namespace

extern "C" {

void DoGetFormattedAddress(char *orgLine, char *premiseLine, char *streetLine,
                           char *localityLine, char *town, char *county, char *postcode,
                           int countyForm) {
  AddressLines lines;
  if (!formatAddress(lines, countyForm, county)) return;
  tvxo::putText(orgLine, kLineSize, lines.org);
  tvxo::putText(premiseLine, kLineSize, lines.premise);
  tvxo::putText(streetLine, kLineSize, lines.street);
  tvxo::putText(localityLine, kLineSize, lines.locality);
  tvxo::putText(town, kTownSize, lines.town);
  tvxo::putText(county, kCountySize, lines.county);
  tvxo::putText(postcode, kPostcodeSize, lines.postcode);
}

void DoGetAddressLine(char *line, int countyForm) {
  if (!tvxo::countReadOut()) return;
  // A county form outside 0-6 gives an empty county here.
  AddressLines lines;
  if (!formatAddress(lines, countyForm, nullptr)) return;
  std::string joined = lines.org;
  for (const std::string *part : {&lines.premise, &lines.street, &lines.locality, &lines.town,
                                  &lines.county})
    joined = tvxo::joinText(joined, *part);
  // The line is cut to the 255 characters its buffer holds.
  tvxo::putText(line, kLineSize, lines.postcode + "   " + joined);
}

}  // extern "C"
