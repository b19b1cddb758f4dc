// Fixed-width records exchanged with callers.  Each is a run of text fields
// with no separators; the first field, vli, states the record's total length
// as four decimal digits.  The records the engine fills (pclocrec, pcaddrrec,
// pclocbasicrec) have their fields padded with blanks.  The fields it reads
// (pcsearchrec, the postcode of pclocrec) are taken up to their first zero
// byte and trimmed, so they need no padding: the external-procedure library
// writes each search field as its text, then a zero byte unless the text
// fills the field, and leaves behind it what earlier searches wrote there.
//
//   pclocrec       58 fields, 1419 characters
//   pcaddrrec      16 fields,  662 characters
//   pclocbasicrec  12 fields,  287 characters (first ten pclocrec fields,
//                  then deliverypoints and usertype)
//   pcsearchrec    16 fields,  546 characters
//
// Offsets below count from the record's first character, vli included.
#ifndef TVX_RECORDS_H
#define TVX_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct LookupContext;

enum {
  REC_VLI_WIDTH = 4,
  PCLOCREC_LEN = 1419,
  PCADDRREC_LEN = 662,
  PCLOCBASICREC_LEN = 287,
  PCSEARCHREC_LEN = 546,
  RECORDDEFS_LEN = 1280
};

// pclocrec field offsets and widths.
#define TVX_FIELD(name, off, width) name##_OFF = off, name##_W = width
enum PcLocField {
  TVX_FIELD(LOC_VLI, 0, 4),
  TVX_FIELD(LOC_POSTCODE, 4, 8),
  TVX_FIELD(LOC_DEPSTREET, 12, 60),
  TVX_FIELD(LOC_STREET, 72, 60),
  TVX_FIELD(LOC_DBLDEPLOC, 132, 35),
  TVX_FIELD(LOC_DEPLOC, 167, 35),
  TVX_FIELD(LOC_TOWN, 202, 30),
  TVX_FIELD(LOC_COUNTYSOURCE, 232, 1),
  TVX_FIELD(LOC_COUNTY, 233, 30),
  TVX_FIELD(LOC_COUNTYABBR, 263, 20),
  TVX_FIELD(LOC_MAILSORT, 283, 5),
  TVX_FIELD(LOC_STDCODE, 288, 8),
  TVX_FIELD(LOC_GRIDE, 296, 5),
  TVX_FIELD(LOC_GRIDN, 301, 5),
  TVX_FIELD(LOC_WARDCODE, 306, 6),
  TVX_FIELD(LOC_WARDNAME, 312, 50),
  TVX_FIELD(LOC_NHSCODE, 362, 3),
  TVX_FIELD(LOC_NHSNAME, 365, 50),
  TVX_FIELD(LOC_NHSREGIONCODE, 415, 3),
  TVX_FIELD(LOC_NHSREGION, 418, 40),
  TVX_FIELD(LOC_DELIVERYPOINTS, 458, 3),
  TVX_FIELD(LOC_USERTYPE, 461, 1),
  TVX_FIELD(LOC_CONSTITUENCY, 462, 50),
  TVX_FIELD(LOC_TVREGION, 512, 30),
  TVX_FIELD(LOC_LAUA, 542, 50),
  TVX_FIELD(LOC_TRADCOUNTY, 592, 30),
  TVX_FIELD(LOC_ADMINCOUNTY, 622, 30),
  TVX_FIELD(LOC_CENSUSCODE, 652, 4),
  TVX_FIELD(LOC_AFFLUENCE, 656, 30),
  TVX_FIELD(LOC_LIFESTAGE, 686, 100),
  TVX_FIELD(LOC_ADDITIONALCENSUSINFO, 786, 200),
  TVX_FIELD(LOC_OCCUPANCYTYPE, 986, 1),
  TVX_FIELD(LOC_ADDRESSTYPE, 987, 1),
  TVX_FIELD(LOC_PCTCODE, 988, 3),
  TVX_FIELD(LOC_PCTNAME, 991, 50),
  TVX_FIELD(LOC_EERCODE, 1041, 2),
  TVX_FIELD(LOC_EERNAME, 1043, 40),
  TVX_FIELD(LOC_URBANRURALCODE, 1083, 2),
  TVX_FIELD(LOC_URBANRURALNAME, 1085, 60),
  TVX_FIELD(LOC_LEACODE, 1145, 3),
  TVX_FIELD(LOC_LEANAME, 1148, 50),
  TVX_FIELD(LOC_LATITUDE, 1198, 7),
  TVX_FIELD(LOC_LONGITUDE, 1205, 7),
  TVX_FIELD(LOC_SOALOWER, 1212, 9),
  TVX_FIELD(LOC_SOAMIDDLE, 1221, 9),
  TVX_FIELD(LOC_LAUACODE, 1230, 4),
  TVX_FIELD(LOC_GRIDE6THDIGIT, 1234, 1),
  TVX_FIELD(LOC_GRIDN6THDIGIT, 1235, 1),
  TVX_FIELD(LOC_WARDCODE9, 1236, 9),
  TVX_FIELD(LOC_PCTCODE9, 1245, 9),
  TVX_FIELD(LOC_CONSTITUENCYCODE9, 1254, 9),
  TVX_FIELD(LOC_EERCODE9, 1263, 9),
  TVX_FIELD(LOC_AUTHORITYCODE9, 1272, 9),
  TVX_FIELD(LOC_SUBCOUNTRYNAME, 1281, 20),
  TVX_FIELD(LOC_SHACODE, 1301, 9),
  TVX_FIELD(LOC_DCCCODE, 1310, 9),
  TVX_FIELD(LOC_DCCNAME, 1319, 50),
  TVX_FIELD(LOC_CENSUSLABEL, 1369, 50)
};

// pclocbasicrec: LOC_VLI .. LOC_COUNTYABBR at the same offsets, then these.
enum PcLocBasicField {
  TVX_FIELD(BASIC_DELIVERYPOINTS, 283, 3),
  TVX_FIELD(BASIC_USERTYPE, 286, 1)
};

enum PcAddrField {
  TVX_FIELD(ADDR_VLI, 0, 4),
  TVX_FIELD(ADDR_POBOX, 4, 6),
  TVX_FIELD(ADDR_ORGANISATION, 10, 60),
  TVX_FIELD(ADDR_DEPARTMENT, 70, 60),
  TVX_FIELD(ADDR_NUMBER, 130, 4),
  TVX_FIELD(ADDR_SUBBUILDING, 134, 60),
  TVX_FIELD(ADDR_BUILDING, 194, 60),
  TVX_FIELD(ADDR_MAILCODE, 254, 2),
  TVX_FIELD(ADDR_HOUSEHOLDS, 256, 4),
  TVX_FIELD(ADDR_UDPRN, 260, 8),
  TVX_FIELD(ADDR_JUSTBUILT, 268, 10),
  TVX_FIELD(ADDR_CENSUSCODE, 278, 4),
  TVX_FIELD(ADDR_CENSUSLABEL, 282, 50),
  TVX_FIELD(ADDR_AFFLUENCE, 332, 30),
  TVX_FIELD(ADDR_LIFESTAGE, 362, 100),
  TVX_FIELD(ADDR_ADDITIONALCENSUSINFO, 462, 200)
};

enum PcSearchField {
  TVX_FIELD(SRCH_VLI, 0, 4),
  TVX_FIELD(SRCH_PCFROM, 4, 8),
  TVX_FIELD(SRCH_PCTO, 12, 8),
  TVX_FIELD(SRCH_STDCODE, 20, 8),
  TVX_FIELD(SRCH_ORG, 28, 60),
  TVX_FIELD(SRCH_BUILDING, 88, 60),
  TVX_FIELD(SRCH_DEPSTREET, 148, 60),
  TVX_FIELD(SRCH_STREET, 208, 60),
  TVX_FIELD(SRCH_DBLDEPLOC, 268, 60),
  TVX_FIELD(SRCH_DEPLOC, 328, 60),
  TVX_FIELD(SRCH_TOWN, 388, 60),
  TVX_FIELD(SRCH_COUNTY, 448, 60),
  TVX_FIELD(SRCH_JUSTBUILT, 508, 20),
  TVX_FIELD(SRCH_GRIDE, 528, 6),
  TVX_FIELD(SRCH_GRIDN, 534, 6),
  TVX_FIELD(SRCH_DISTANCE, 540, 6)
};
#undef TVX_FIELD

// Length-field cache, one per record kind in each lookup context.
typedef struct VliCache {
  uint16_t fullLength;     // data length of the whole record
  uint16_t minLength;      // data length of a record without length field
  uint16_t maxLength;      // longest data length handed out
  char lastText[4];        // last length text seen (not terminated)
  uint16_t lastLength;     // data length that goes with lastText
} VliCache;

typedef struct VliData {
  VliCache location;
  VliCache address;
  VliCache search;
} VliData;

// Sets up the three caches once (while the location full length is 0).
void initializeVliData(struct LookupContext *ctx);
void initializeVliCaches(VliData *vli);

// Reads the length field at *rec for the kind of `cache`, advances *rec past
// it when there is one and returns the number of data characters to fill or
// read (0 for a stated length below 5: the field counts only itself).
uint16_t getVli(char **rec, VliCache *cache, VliData *all);

#ifdef __cplusplus
}
#endif

#endif
