// The county tables: fixed data, searched in row order.
#include "county_tables.h"

#include <cstring>

extern "C" {

// Each row pairs a full name with one abbreviation, so a county with two spellings takes two rows.
// Lookup by abbreviation therefore accepts both ("CODOWN" and "CO DOWN" give "COUNTY DOWN"), while
// lookup by full name returns the first row's spelling ("CO DOWN"). The empty row ends every scan.
const char counties[49][2][COUNTY_TEXT_SIZE] = {
    {"BEDFORDSHIRE", "BEDS"},
    {"BERKSHIRE", "BERKS"},
    {"BUCKINGHAMSHIRE", "BUCKS"},
    {"BUTESHIRE", "BUTE"},
    {"CAMBRIDGESHIRE", "CAMBS"},
    {"COUNTY ANTRIM", "CO ANTRIM"},
    {"COUNTY ANTRIM", "COANTRIM"},
    {"COUNTY ARMAGH", "CO ARMAGH"},
    {"COUNTY ARMAGH", "COARMAGH"},
    {"COUNTY DOWN", "CO DOWN"},
    {"COUNTY DOWN", "CODOWN"},
    {"COUNTY DURHAM", "CO DURHAM"},
    {"COUNTY DURHAM", "CODURHAM"},
    {"COUNTY FERMANAGH", "CO FERMANAGH"},
    {"COUNTY FERMANAGH", "COFERMANAGH"},
    {"COUNTY TYRONE", "CO TYRONE"},
    {"COUNTY TYRONE", "COTYRONE"},
    {"EAST SUSSEX", "E SUSSEX"},
    {"GLOUCESTERSHIRE", "GLOS"},
    {"HAMPSHIRE", "HANTS"},
    {"HERTFORDSHIRE", "HERTS"},
    {"LANCASHIRE", "LANCS"},
    {"LEICESTERSHIRE", "LEICS"},
    {"LINCOLNSHIRE", "LINCS"},
    {"MID GLAMORGAN", "M GLAM"},
    {"MID GLAMORGAN", "MID GLAM"},
    {"MIDDLESEX", "MIDDX"},
    {"NORTHAMPTONSHIRE", "NORTHANTS"},
    {"NORTH HUMBERSIDE", "N HUMBERSIDE"},
    {"NORTHUMBERLAND", "NORTHD"},
    {"NORTH YORKSHIRE", "N YORKSHIRE"},
    {"NOTTINGHAMSHIRE", "NOTTS"},
    {"OXFORDSHIRE", "OXON"},
    {"SOUTH GLAMORGAN", "S GLAM"},
    {"SOUTH GLAMORGAN", "SOUTH GLAM"},
    {"SOUTH HUMBERSIDE", "S HUMBERSIDE"},
    {"SOUTH YORKSHIRE", "S YORKSHIRE"},
    {"STAFFORDSHIRE", "STAFFS"},
    {"TYNE AND WEAR", "TYNE & WEAR"},
    {"WARWICKSHIRE", "WARKS"},
    {"WILTSHIRE", "WILTS"},
    {"WEST GLAMORGAN", "W GLAM"},
    {"WEST GLAMORGAN", "WEST GLAM"},
    {"WEST MIDLANDS", "W MIDLANDS"},
    {"WEST SUSSEX", "W SUSSEX"},
    {"WEST YORKSHIRE", "W YORKSHIRE"},
    {"WEST MIDLANDS", "W MIDLANDS"},
    {"WORCESTERSHIRE", "WORCS"},
    {"", ""},
};

// An empty third column means the town's county has no abbreviation here; GetNonPafCounty then
// writes an empty abbrev for it, as for "GLASGOW".
const char nonPafCounties[8][3][COUNTY_TEXT_SIZE] = {
    {"BIRMINGHAM", "WEST MIDLANDS", "W MIDLANDS"},
    {"EDINBURGH", "MIDLOTHIAN", ""},
    {"GLASGOW", "LANARKSHIRE", ""},
    {"MANCHESTER", "LANCASHIRE", "LANCS"},
    {"LIVERPOOL", "MERSEYSIDE", ""},
    {"NESTON", "MERSEYSIDE", ""},
    {"ELLESMERE PORT", "MERSEYSIDE", ""},
    {"", "", ""},
};

}  // extern "C"

namespace {

// Looks `key` up in column `keyCol` of the counties table and writes the
// other column of the first matching row, or the key itself, into output.
char *lookupCounty(char *output, const char *key, int keyCol) {
  // Only the full-name column is tested for the end row, so the scan stops at the first row whose
  // full name is empty.
  for (int row = 0; counties[row][0][0] != '\0'; ++row) {
    // keyCol 0 compares full names and 1 compares abbreviations; 1 - keyCol is then the column
    // written out.
    if (std::strcmp(counties[row][keyCol], key) == 0) {
      // Rows are searched in order and the first match wins. Output needs room for
      // COUNTY_TEXT_SIZE bytes.
      std::strcpy(output, counties[row][1 - keyCol]);
      return output;
    }
  }
  // memmove because output and key may overlap; when they are the same buffer the key is already
  // in place.
  if (output != key) std::memmove(output, key, std::strlen(key) + 1);
  return output;
}

}  // namespace

extern "C" {

char *GetCountyFull(char *output, const char *abbrev) { return lookupCounty(output, abbrev, 1); }

char *GetCountyAbbrev(char *output, const char *full) { return lookupCounty(output, full, 0); }

char *GetNonPafCounty(char *county, char *abbrev, const char *town) {
  for (int row = 0; nonPafCounties[row][0][0] != '\0'; ++row) {
    if (std::strcmp(nonPafCounties[row][0], town) == 0) {
      // Both county and abbrev need COUNTY_TEXT_SIZE bytes.
      std::strcpy(county, nonPafCounties[row][1]);
      std::strcpy(abbrev, nonPafCounties[row][2]);
      break;
    }
  }
  // County comes back whether or not a town matched, so a caller must compare with what it held
  // before the call to tell the cases apart.
  return county;
}

}  // extern "C"
