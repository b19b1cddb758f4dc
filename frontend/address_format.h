// Address formatting: turns the engine's location record (pclocrec) and
// address record (pcaddrrec) into the front end's AddressOutputRecord, and
// builds the one-line address of list and search results.
//
// The premises rules: with the house number N (the address's number field,
// 0 counting as none), the building name B and the sub-building name S,
//   N set      N goes in front of the street (or of the locality when there
//              is no street); Property is the names that are set, S and B
//              joined as J (with a blank when S reads as a house number,
//              else with ", ")
//   B alone    a house-number-like B goes in front like N; any other B is
//              the Property, with a trailing number split off it (PropFix)
//              and put in front of the street when there is a street
//   S alone    S goes in front of the street; no Property
//   B and S    a house-number-like B goes in front and S is the Property;
//              otherwise J is the Property, its trailing number split off
//              and put in front of the street as for B alone
#ifndef TVX_ADDRESS_FORMAT_H
#define TVX_ADDRESS_FORMAT_H

#include "output_record.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills record from the two records.  countytype picks the County (see
// GetCounty); gridoption and gridapprox are the grid options of the request;
// changed is non-zero when the postcode was reached through the
// postcode-changes data.
void FormatAddress(AddressOutputRecord *record, const char *location, const char *address,
                   int countytype, int gridoption, int gridapprox, int changed);
// The one-line address (line holds max + 1 bytes): the location record's
// 8-character postcode field as it stands, three blanks and a tab, then the
// non-empty Organisation, Property, Street, Locality, Town and County
// separated by ", ".
void FormatAddressLine(char *line, int max, const char *location, const char *address,
                       int countytype);
// The County text (county holds max + 1 bytes) by countytype:
//   0 empty; 1 county when countysource is "0"; 2 when countysource is "0",
//   countyabbr or else county; 3 county; 4 countyabbr or else county;
//   5 tradcounty; 6 admincounty; any other value empty.
void GetCounty(char *county, int max, const char *location, int countytype);
// Puts number in front of the street line as Street when Street is not
// empty, else in front of the locality line as Locality (joined with a
// blank).
void SetStreetOrLocalityNumber(AddressOutputRecord *record, const char *number,
                               const char *streetLine, const char *localityLine);
// The description of an occupancy code ("1" to "6") or an address-type code
// ("1" to "7"); an empty text for any other code.  text holds at least 53
// bytes.
void getOccupancyDescription(const char *occupancytype, char *text);
void getAddressTypeDescription(const char *addresstype, char *text);
// 1 when the text reads as a house number: a non-zero leading value and a
// last character from 1 to 9 or a digit second-last (12, 10, 12A, 3 B1).
int Format1(const char *text);
// Splits a house number off property (trimmed in place) into number
// (emptied first; a buffer at least as large as property's).
void PropFix(char *property, char *number);

#ifdef __cplusplus
}
#endif

#endif
