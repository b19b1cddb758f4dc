// Address formatting: output record from a location and an address record,
// the premises rules, county forms, description tables and the one-line
// address.
#include "address_format.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "grid_options.h"
#include "output_writer.h"
#include "records.h"
#include "string_helpers.h"
#include "text_utils.h"

namespace {

// Every output slot holds at most this many characters and a terminator.
constexpr int kMax = OUTPUT_SLOT_SIZE - 1;
// Every local text of this file uses this buffer, so each holds at most kMax characters and a
// terminator.
typedef char Text[OUTPUT_SLOT_SIZE];

// The cast keeps a negative char, such as a byte above 127, away from isdigit.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A record field read at its width, blanks removed at both ends.
void ReadField(char *target, const char *record, int offset, int width) {
  GetFieldString(target, record + offset, width, kMax);
}

// A row of kPlainFields: slot indexes the output record, and offset and width locate the field in
// whichever record fromAddress picks.
struct PlainField {
  int slot;
  bool fromAddress;  // else from the location record
  int offset, width;
};

// Fields copied as they are (trimmed).
const PlainField kPlainFields[] = {
    {OUT_TOWN, false, LOC_TOWN_OFF, LOC_TOWN_W},
    {OUT_POSTCODE, false, LOC_POSTCODE_OFF, LOC_POSTCODE_W},
    {OUT_DPS, true, ADDR_MAILCODE_OFF, ADDR_MAILCODE_W},
    {OUT_MAILSORT, false, LOC_MAILSORT_OFF, LOC_MAILSORT_W},
    {OUT_AUTHORITY, false, LOC_LAUA_OFF, LOC_LAUA_W},
    {OUT_CONSTITUENCY, false, LOC_CONSTITUENCY_OFF, LOC_CONSTITUENCY_W},
    {OUT_TVREGION, false, LOC_TVREGION_OFF, LOC_TVREGION_W},
    {OUT_STDCODE, false, LOC_STDCODE_OFF, LOC_STDCODE_W},
    {OUT_WARDCODE, false, LOC_WARDCODE_OFF, LOC_WARDCODE_W},
    {OUT_WARDNAME, false, LOC_WARDNAME_OFF, LOC_WARDNAME_W},
    {OUT_NHSCODE, false, LOC_NHSCODE_OFF, LOC_NHSCODE_W},
    {OUT_NHSNAME, false, LOC_NHSNAME_OFF, LOC_NHSNAME_W},
    {OUT_NHSREGION, false, LOC_NHSREGION_OFF, LOC_NHSREGION_W},
    {OUT_NHSREGIONCODE, false, LOC_NHSREGIONCODE_OFF, LOC_NHSREGIONCODE_W},
    {OUT_CENSUSCODE, false, LOC_CENSUSCODE_OFF, LOC_CENSUSCODE_W},
    {OUT_AFFLUENCE, false, LOC_AFFLUENCE_OFF, LOC_AFFLUENCE_W},
    {OUT_LIFESTAGE, false, LOC_LIFESTAGE_OFF, LOC_LIFESTAGE_W},
    {OUT_ADDITIONALCENSUSINFO, false, LOC_ADDITIONALCENSUSINFO_OFF, LOC_ADDITIONALCENSUSINFO_W},
    {OUT_PCTCODE, false, LOC_PCTCODE_OFF, LOC_PCTCODE_W},
    {OUT_PCTNAME, false, LOC_PCTNAME_OFF, LOC_PCTNAME_W},
    {OUT_EERCODE, false, LOC_EERCODE_OFF, LOC_EERCODE_W},
    {OUT_EERNAME, false, LOC_EERNAME_OFF, LOC_EERNAME_W},
    {OUT_URBANRURALCODE, false, LOC_URBANRURALCODE_OFF, LOC_URBANRURALCODE_W},
    {OUT_URBANRURALNAME, false, LOC_URBANRURALNAME_OFF, LOC_URBANRURALNAME_W},
    {OUT_LEACODE, false, LOC_LEACODE_OFF, LOC_LEACODE_W},
    {OUT_LEANAME, false, LOC_LEANAME_OFF, LOC_LEANAME_W},
    {OUT_UDPRN, true, ADDR_UDPRN_OFF, ADDR_UDPRN_W},
};

// A code and its wording; the code is matched whole, not by prefix.
struct Description {
  const char *code;
  const char *text;
};

// Codes other than "1" to "6" match no row, so they give an empty description.
const Description kOccupancy[] = {
    {"1", "Large User Organisation"}, {"2", "Small User Organisations"},
    {"3", "Mostly Organisations"},    {"4", "Mixed"},
    {"5", "Mostly Residential"},      {"6", "Residential"},
};

const Description kAddressType[] = {
    {"1", "Numbered"},
    {"2", "Numbered and Named"},
    {"3", "Numbered and Named, Likelihood of Multiple Occupancy"},
    {"4", "Named"},
    {"5", "Non-Standard Address Format"},
    {"6", "PO Box"},
    {"7", "No Property Information"},
};

// Clears the text first, so a null or unknown code leaves it empty; the first row whose code
// matches is copied, cut to kMax.
template <size_t N>
void Describe(const Description (&table)[N], const char *code, char *text) {
  if (!text) return;
  ZeroString(text);
  if (!code) return;
  for (const Description &d : table)
    if (EqualString(code, d.code)) {
      SetString(text, d.text, kMax);
      return;
    }
}

// Only blanks are removed, not tabs; an empty or all-blank string gives an empty result.
std::string Trimmed(const std::string &s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// The flat rule of PropFix, for a property in which a flat word was found:
// "Flat 3, 27" gives the number "27" and the property "Flat 3".
void SplitFlatNumber(char *property, char *number) {
  // The first five characters are kept as they stand; the rest must be exactly two words, and the
  // second must read as a non-zero number, or both buffers are left unchanged. "Flat 3, 27" gives
  // rest "3, 27", w1 "3," and w2 "27".
  std::string text(property);
  std::string rest = Trimmed(text.size() > 5 ? text.substr(5) : std::string());
  size_t blank = rest.find(' ');
  if (blank == std::string::npos) return;
  std::string w1 = rest.substr(0, blank), w2 = rest.substr(blank + 1);
  if (w2.empty() || w2.find(' ') != std::string::npos || tvx::leadingInt(w2.c_str()) == 0)
    return;
  std::memcpy(number, w2.c_str(), w2.size() + 1);
  // The number is given up by the property whether or not a comma ended the
  // words before it, so it is never shown twice.
  std::string head = text.substr(0, 5) + w1;
  if (!head.empty() && head.back() == ',') head.pop_back();
  std::memcpy(property, head.c_str(), head.size() + 1);
}

// Upper-cased first, so the test ignores case. " FLAT " counts at any length; the bare words FLAT,
// APPT and UNIT count only in properties of at most 14 characters, and anywhere inside them, so
// "COMMUNITY HALL" (14) passes as well.
bool HasFlatWord(const char *property) {
  std::string upper(property);
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.find(" FLAT ") != std::string::npos) return true;
  if (upper.size() > 14) return false;
  return upper.find("FLAT") != std::string::npos || upper.find("APPT") != std::string::npos ||
         upper.find("UNIT") != std::string::npos;
}

// J: the sub-building and the building, with a blank when the sub-building
// reads as a house number, else with ", ".
void JoinSubBuilding(char *target, const char *sub, const char *building) {
  // "2A" with "Rose Court" gives "2A Rose Court"; a sub-building that fails Format1 is joined with
  // ", ".
  if (Format1(sub))
    JoinWithSpace(target, sub, building, kMax);
  else
    JoinWithComma(target, sub, building, kMax);
}

// The premises rules: Property, and the number or name put in front of the
// street or the locality.
void PlacePremises(AddressOutputRecord *record, const char *number, const char *building,
                   const char *sub, const char *streetLine, const char *localityLine) {
  char *property = record->slot[OUT_PROPERTY];
  char *street = record->slot[OUT_STREET];
  const bool hasB = building[0] != '\0', hasS = sub[0] != '\0', hasN = number[0] != '\0';

  // With a house number, the names only fill Property, and the number goes in front of the street,
  // or of the locality when there is no street.
  if (hasN) {
    if (hasB && hasS)
      JoinSubBuilding(property, sub, building);
    else if (hasB)
      SetString(property, building, kMax);
    else if (hasS)
      SetString(property, sub, kMax);
    SetStreetOrLocalityNumber(record, number, streetLine, localityLine);
    return;
  }
  // Only a sub-building: it goes in front of the street line in the Street slot, and Property
  // stays empty.
  if (!hasB && !hasS) return;
  if (!hasB) {
    JoinWithSpace(street, sub, streetLine, kMax);
    return;
  }
  // A building that reads as a house number is placed like one, and the sub-building alone becomes
  // Property.
  if (Format1(building)) {
    if (hasS) SetString(property, sub, kMax);
    SetStreetOrLocalityNumber(record, building, streetLine, localityLine);
    return;
  }
  // split starts empty, so when PropFix finds no trailing number the Street slot gets just the
  // street line. PropFix also cuts that number from names before names becomes Property, so it is
  // not shown twice.
  Text names, split = "";
  if (hasS)
    JoinSubBuilding(names, sub, building);
  else
    SetString(names, building, kMax);
  if (streetLine[0]) {
    PropFix(names, split);
    JoinWithSpace(street, split, streetLine, kMax);
  }
  SetString(property, names, kMax);
}

}  // namespace

extern "C" {

void getOccupancyDescription(const char *occupancytype, char *text) {
  Describe(kOccupancy, occupancytype, text);
}

void getAddressTypeDescription(const char *addresstype, char *text) {
  Describe(kAddressType, addresstype, text);
}

// Needs a non-zero leading number and a final digit 1 to 9 or a digit before the last character:
// "12", "10" and "12A" pass; "12AB" and "0" fail.
int Format1(const char *text) {
  if (!text || tvx::leadingInt(text) == 0) return 0;
  size_t len = std::strlen(text);
  char last = text[len - 1];
  if (last >= '1' && last <= '9') return 1;
  return (len >= 2 && IsDigit(text[len - 2])) ? 1 : 0;
}

// The number is cleared and the property trimmed before any rule runs, so every early return
// leaves an empty number.
void PropFix(char *property, char *number) {
  if (!property || !number) return;
  ZeroString(number);
  Trim(property);
  size_t len = std::strlen(property);

  // A short number such as "12 B" moves whole, its blanks made hyphens.
  if (tvx::leadingInt(property) != 0 && len <= 5) {
    for (size_t i = 0; i < len; i++) number[i] = property[i] == ' ' ? '-' : property[i];
    number[len] = '\0';
    ZeroString(property);
    return;
  }

  if (HasFlatWord(property)) {
    SplitFlatNumber(property, number);
    return;
  }

  // A trailing number behind the last word that holds a capital letter.
  if (len < 2) return;
  // Only a property whose last or second-to-last character is a digit can carry a trailing number.
  if (!IsDigit(property[len - 1]) && !IsDigit(property[len - 2])) return;
  size_t split = 0;
  bool found = false;
  // Walks back to the last capital letter A to Z; lower-case letters do not stop it. split ends at
  // the leftmost blank after that capital: "Rose Court 27a" stops at 'C' with split 10, giving
  // number "27a" and property "Rose Court".
  for (size_t i = len; i-- > 0;) {
    char c = property[i];
    if (c >= 'A' && c <= 'Z') break;
    if (c == ' ') {
      split = i;
      found = true;
    }
  }
  // No blank after the last capital, or a blank only at the start, leaves the property whole.
  if (!found || split == 0) return;
  std::string tail = Trimmed(std::string(property + split + 1));
  for (char &c : tail)
    if (c == ' ') c = '-';
  std::memcpy(number, tail.c_str(), tail.size() + 1);
  property[split] = '\0';
}

void SetStreetOrLocalityNumber(AddressOutputRecord *record, const char *number,
                               const char *streetLine, const char *localityLine) {
  if (!record || !number) return;
  // Copies, so the lines may be the record's own slots.
  std::string street = streetLine ? streetLine : "", locality = localityLine ? localityLine : "";
  // The test reads the record's Street slot as it stands, so the caller must fill it first;
  // FormatAddress sets it before PlacePremises runs.
  if (record->slot[OUT_STREET][0])
    JoinWithSpace(record->slot[OUT_STREET], number, street.c_str(), kMax);
  else
    JoinWithSpace(record->slot[OUT_LOCALITY], number, locality.c_str(), kMax);
}

// A negative max returns with county untouched. Types 1 and 2 give a county only when the
// county-source character is '0'. Types 2 and 4 prefer the abbreviation, falling back to the full
// name. Type 5 reads the traditional field, type 6 the administrative one, and any other type
// gives an empty string.
void GetCounty(char *county, int max, const char *location, int countytype) {
  if (!county || max < 0) return;
  ZeroString(county);
  if (!location) return;
  const bool sourceZero = location[LOC_COUNTYSOURCE_OFF] == '0';
  Text full, abbr;
  ReadField(full, location, LOC_COUNTY_OFF, LOC_COUNTY_W);
  ReadField(abbr, location, LOC_COUNTYABBR_OFF, LOC_COUNTYABBR_W);
  const char *shortest = abbr[0] ? abbr : full;
  Text other;
  const char *chosen = "";
  switch (countytype) {
    case 1: chosen = sourceZero ? full : ""; break;
    case 2: chosen = sourceZero ? shortest : ""; break;
    case 3: chosen = full; break;
    case 4: chosen = shortest; break;
    case 5:
      ReadField(other, location, LOC_TRADCOUNTY_OFF, LOC_TRADCOUNTY_W);
      chosen = other;
      break;
    case 6:
      ReadField(other, location, LOC_ADMINCOUNTY_OFF, LOC_ADMINCOUNTY_W);
      chosen = other;
      break;
    default: break;
  }
  SetString(county, chosen, max);
}

void FormatAddress(AddressOutputRecord *record, const char *location, const char *address,
                   int countytype, int gridoption, int gridapprox, int changed) {
  if (!record) return;
  // The record is cleared before the null checks, so a null location or address still leaves it
  // empty.
  ClearOutputRecord(record);
  if (!location || !address) return;
  auto &out = record->slot;

  for (const PlainField &f : kPlainFields)
    ReadField(out[f.slot], f.fromAddress ? address : location, f.offset, f.width);
  // The two codes are single characters, copied untrimmed.
  StringCopyTerminate(out[OUT_OCCUPANCY], location + LOC_OCCUPANCYTYPE_OFF, LOC_OCCUPANCYTYPE_W,
                      kMax);
  StringCopyTerminate(out[OUT_ADDRESSTYPE], location + LOC_ADDRESSTYPE_OFF, LOC_ADDRESSTYPE_W,
                      kMax);
  // The descriptions take the untrimmed one-character codes, so a blank code matches no row and
  // gives an empty description.
  getOccupancyDescription(out[OUT_OCCUPANCY], out[OUT_OCCUPANCYDESCRIPTION]);
  getAddressTypeDescription(out[OUT_ADDRESSTYPE], out[OUT_ADDRESSTYPEDESCRIPTION]);

  Text first, second;
  Text localityLine;
  ReadField(first, location, LOC_DBLDEPLOC_OFF, LOC_DBLDEPLOC_W);
  ReadField(second, location, LOC_DEPLOC_OFF, LOC_DEPLOC_W);
  // The locality line is double dependent locality, then dependent locality. It is kept apart from
  // the slot for PlacePremises.
  JoinWithComma(localityLine, first, second, kMax);
  SetString(out[OUT_LOCALITY], localityLine, kMax);

  Text organisation;
  ReadField(organisation, address, ADDR_ORGANISATION_OFF, ADDR_ORGANISATION_W);
  ReadField(second, address, ADDR_DEPARTMENT_OFF, ADDR_DEPARTMENT_W);
  JoinWithComma(out[OUT_ORGANISATION], organisation, second, kMax);
  // "(Uk)" is fixed first, then full stops become blanks and double blanks are collapsed, in that
  // order.
  FindReplace(out[OUT_ORGANISATION], "(Uk)", "(UK)", kMax);
  FindReplace(out[OUT_ORGANISATION], ".", " ", kMax);
  FindReplace(out[OUT_ORGANISATION], "  ", " ", kMax);

  Text streetLine;
  ReadField(first, address, ADDR_POBOX_OFF, ADDR_POBOX_W);
  // A PO box number replaces the street line: box "123" gives "PO Box 123", and the dependent
  // street and street are not read.
  if (first[0]) {
    JoinWithSpace(streetLine, "PO Box", first, kMax);
  } else {
    ReadField(first, location, LOC_DEPSTREET_OFF, LOC_DEPSTREET_W);
    ReadField(second, location, LOC_STREET_OFF, LOC_STREET_W);
    JoinWithComma(streetLine, first, second, kMax);
  }
  // Street and Locality must be set before PlacePremises, whose number placement tests the Street
  // slot.
  SetString(out[OUT_STREET], streetLine, kMax);

  Text number, building, sub;
  ReadField(number, address, ADDR_NUMBER_OFF, ADDR_NUMBER_W);
  // A number field whose leading number reads 0, such as a blank one, counts as no number for the
  // premises rules.
  if (tvx::leadingInt(number) == 0) ZeroString(number);
  ReadField(building, address, ADDR_BUILDING_OFF, ADDR_BUILDING_W);
  ReadField(sub, address, ADDR_SUBBUILDING_OFF, ADDR_SUBBUILDING_W);
  PlacePremises(record, number, building, sub, streetLine, localityLine);

  // A large user takes precedence; otherwise an organisation name marks the postcode as
  // non-residential.
  const char *type = LargeUser(location) ? "Large User"
                     : organisation[0]   ? "Small User (Non Res)"
                                         : "Small User";
  SetString(out[OUT_POSTCODETYPE], type, kMax);

  ReadField(out[OUT_HOUSEHOLDCOUNT], address, ADDR_HOUSEHOLDS_OFF, ADDR_HOUSEHOLDS_W);
  // A count that reads 1 or less, or does not read as a number, is shown as "1".
  if (tvx::leadingInt(out[OUT_HOUSEHOLDCOUNT]) <= 1) SetString(out[OUT_HOUSEHOLDCOUNT], "1", kMax);

  SetString(out[OUT_CHANGED], changed ? "True" : "False", kMax);

  tvx::FillGridFields(record, location, gridoption, gridapprox);

  // The county is written last and holds at most kMax characters.
  GetCounty(out[OUT_COUNTY], kMax, location, countytype);
}

void FormatAddressLine(char *line, int max, const char *location, const char *address,
                       int countytype) {
  if (!line || max < 0) return;
  ZeroString(line);
  if (!location || !address) return;
  // The line starts with the raw postcode field and a fixed blank-and-tab separator; the address
  // follows it.
  StringCopyTerminate(line, location + LOC_POSTCODE_OFF, LOC_POSTCODE_W, max);
  StringAppendTerminate(line, "   \t", max);

  AddressOutputRecord scratch;
  // A scratch record with grid option 1, no approximation and changed false; only its six address
  // slots are read.
  FormatAddress(&scratch, location, address, countytype, 1, 0, 0);
  static const int kLineSlots[] = {OUT_ORGANISATION, OUT_PROPERTY, OUT_STREET,
                                   OUT_LOCALITY,     OUT_TOWN,     OUT_COUNTY};
  Text joined = "";
  for (int slot : kLineSlots) AppendWithComma(joined, scratch.slot[slot], kMax);
  StringAppendTerminate(line, joined, max);
}

}  // extern "C"
