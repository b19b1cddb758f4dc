// The location record: filling pclocrec (or its basic form) for the
// current location record of the decoded sector, the built-in table of
// local authorities, and the census descriptions of the index file's census
// text.
//
// Census text (index file, X1): lines ended by LF, fields separated by '~'
// ('"' quotes a field that holds a '~'):
//     code ~ affluence ~ lifestage ~ additional information [~ label]
// A code is looked up as its first 4 characters followed by '~', anywhere
// in the text; the fields from there to the end of that line describe it.
//
// The record is built in the context's location buffer, which holds the
// data part of pclocrec (its 1415 characters after vli): a field at record
// offset OFF lies at buffer position OFF - 4.
#ifndef TVX_LOCATION_RECORD_H
#define TVX_LOCATION_RECORD_H

#include <stdint.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_LAUA_ROWS = 434,
  TVX_LAUA_NAME = 50,          // width of the laua field
  TVX_CENSUS_KEY = 4
};

// Slots of LookupContext::row: the current row (its position in the
// sector's columns) and the entry numbers it has in the sector's lists,
// noted by GetLocationInfo.  The postcode lookup and the match step set
// row[TVX_ROW_CURRENT] before they fill the record.
enum RowSlot {
  TVX_ROW_CURRENT = 0,
  TVX_ROW_STREET,
  TVX_ROW_LOCALITY,
  TVX_ROW_WARD,
  TVX_ROW_NHS,
  TVX_ROW_CONSTITUENCY,
  TVX_ROW_TVREGION,
  TVX_ROW_CENSUS,
  TVX_ROW_PCT,
  TVX_ROW_EER,
  TVX_ROW_URBANRURAL,
  TVX_ROW_LEA,
  TVX_ROW_LAUA,
  TVX_ROW_WARDCODE9,
  TVX_ROW_PCTCODE9,
  TVX_ROW_CONSTITUENCYCODE9,
  TVX_ROW_EERCODE9,
  TVX_ROW_AUTHORITYCODE9,
  TVX_ROW_SUBCOUNTRY
};

// Slots of LookupContext::addressRange: where the current row's address
// block lies in block C and its extra block in block E.
enum AddressRangeSlot {
  TVX_RANGE_OFFSET = 0,
  TVX_RANGE_LENGTH,
  TVX_RANGE_EXTRA_OFFSET,
  TVX_RANGE_EXTRA_LENGTH
};

// Type bits of search clauses that decide which location fields the match
// step needs (GetSearchLocationFields).
enum {
  TVX_TYPES_LOCALITY = 0x460,  // dependent, double dependent and alias locality
  TVX_TYPES_TOWN = 0x80,
  TVX_TYPES_COUNTY = 0x300,
  TVX_TYPES_STREET = 0x18
};

// Local authorities: 434 rows and an empty end row.  Each row is the
// 4-character code followed by the name: "  AACity of London",
// "09UCMid Bedfordshire", "95A Londonderry".
extern const char *const laua[TVX_LAUA_ROWS + 1];

// Fills the location buffer for the current row (row[TVX_ROW_CURRENT]) of
// the decoded sector.  `length` is the number of data characters the caller
// takes; the fields beyond the basic record are filled only when it exceeds
// 283.  Also notes the row's list entries, its address range and the
// sector's currentDeliveryPoints.  Returns 0.
long GetLocationInfo(long length, LookupContext *ctx);

// The fields the match step tests, for the union `typeMask` of the type
// masks of the current search's clauses: localities (0x460), town (0x80),
// counties (0x300), streets (0x18); always deliverypoints and usertype,
// and the row's address range.  No other field is touched.  Values come
// back as stored while the context's search-mode switch is on.
void GetSearchLocationFields(uint32_t typeMask, LookupContext *ctx);

// The name of the local authority whose code is the 4 characters at `code`
// (a code beginning "00" is read as beginning with two blanks) into `out`
// (room for 51 bytes), terminated.  `out` is unchanged when no row matches.
void getLaua(const char *code, char *out, LookupContext *ctx);

// Fills the census descriptions of the location buffer (which 0) or of the
// address buffer (which 1) from that record's censuscode.  Without census
// text in the index file nothing is written.
void getCensusCodeDescriptions(int which, LookupContext *ctx);

// Sets the address buffer's censuscode (k = 0: empty; k > 0: the first 4
// characters of line k of the census text, counted from 0) and fills its
// descriptions.  A record whose code finds nothing gets blank census fields.
void getCensusCodeAndDescriptions(long k, LookupContext *ctx);

#ifdef __cplusplus
}
#endif

#endif
