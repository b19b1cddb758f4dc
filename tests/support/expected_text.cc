/*
 * Turns stored values into the fixed-width, capitalised texts the engine prints, for comparing
 * with its answers.
 */
#include "expected_text.h"

#include <cstdio>
#include <vector>

#include "capitalise.h"

std::string pad(const std::string &text, size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

std::string cap(const std::string &text) {
  if (text.empty()) return text;
  std::vector<char> b(text.begin(), text.end());
  b.push_back('\0');
  // Capitalise changes the terminated copy in place; the size passed leaves out the added
  // terminator.
  Capitalise(b.data(), static_cast<int>(text.size()));
  return b.data();
}

std::string number4(int value) {
  if (value == 0) return "    ";
  char b[16];
  // "%-4d" left-aligns, and a value of five or more digits is cut to its first four: 12345 gives
  // "1234", and -5 gives "-5  ".
  std::snprintf(b, sizeof b, "%-4d", value);
  return std::string(b, 4);
}

// 43 names, in the order the answers list their fields.
const char *const kAddressFieldNames[kAddressFields] = {
    "Organisation", "Property", "Street", "Locality", "Town", "County", "Postcode", "DPS",
    "Mailsort", "PostcodeType", "HouseholdCount", "Authority", "Constituency", "TVRegion",
    "GridEast", "GridNorth", "Latitude", "Longitude", "STDCode", "WardCode", "WardName",
    "NHSCode", "NHSName", "NHSRegion", "NHSRegionCode", "Changed", "CensusCode", "Affluence",
    "LifeStage", "AdditionalCensusInfo", "Occupancy", "OccupancyDescription", "AddressType",
    "AddressTypeDescription", "PCTCode", "PCTName", "EERCode", "EERName", "UrbanRuralCode",
    "UrbanRuralName", "LEACode", "LEAName", "UDPRN"};
