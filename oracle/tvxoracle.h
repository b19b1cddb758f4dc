// The external procedures of the shared library tvxoracle, as the database
// server's external-procedure agent calls them: an int by value, a pointer
// to an int for an output number, a character buffer for a text.  An in
// text is NUL-terminated and only read; an out text receives its characters
// and a terminator.  A null in text counts as the empty text, a null output
// pointer is not written.
//
// The library keeps one search, one location and one address record for the
// whole process.  A query procedure fills them through the engine; the
// stepping procedures move through matches and addresses; the read-out and
// formatting procedures copy fields out of them.  A counter limits how many
// addresses and read-outs one query delivers.  One query at a time, one
// thread: nothing here is reentrant.
#ifndef TVX_ORACLE_H
#define TVX_ORACLE_H

#ifdef __cplusplus
extern "C" {
#endif

// ---- Process-wide data -------------------------------------------------

enum {
  TVX_ORACLE_READOUT_LIMIT = 10000,  // counted calls one query may make
  TVX_ORACLE_DIR_SIZE = 2048         // bytes of TVXDir
};

extern char searchRec[];            // pcsearchrec, 546 characters
extern char locRec[];               // pclocrec, 1419 characters
extern char addrRec[];              // pcaddrrec, 662 characters
extern int searchRecordsReturned;   // read-out counter of the current query
extern int init;                    // 1 once initOracle has run
extern const int EXP_START;         // expAbbr: replace at the start
extern const int EXP_END;           // expAbbr: replace at the end
extern const int EXP_ANY;           // expAbbr: start, end and every inner word
extern char TVXDir[];               // the data directory, TVX_ORACLE_DIR_SIZE bytes

// ---- Query and stepping procedures -------------------------------------

// Writes the records' length prefixes and, while no query has opened the
// data, finds the data directory: TARVIX_DATADIR (with '/' appended) or,
// when it is not set, the working directory; then /opt/tarvix/data/,
// /usr/local/tarvix/data/, /usr/tarvix/data/.  The first that holds
// "tarvix.kvo" goes into TVXDir; with none, TVXDir keeps what it held.
// Once the data is open, TVXDir is left as it is: the process keeps reading
// the files it opened.  Sets init.
void initOracle(void);

// The locality-th location record of a postcode into locRec (flag bits of
// locality work as in GetPostcode).  A postcode that is not found is looked
// up in the changes data and its replacement searched instead (changed 1).
// Returns the engine's result; deliveryPoints from the record.
int DoGetPostcode(const char *postcode, int locality, int *deliveryPoints, int *changed);

// The address of a UDPRN into locRec and addrRec.  Does not reset the
// counter.  Returns (location number) x 256 + address number, or the
// engine's failure code.
int DoLookupUdprn(const char *udprn);

// Free-text search.  oldPostcode and newPostcode hold 9 bytes each; they
// receive the postcode of the text and its replacement when the search
// moved to a replacement (changed 1), else two empty texts (changed 0).
int DoFastFind(const char *text, int *changed, char *oldPostcode, char *newPostcode);

// Field searches; texts longer than their fields are cut.  Each returns
// the number of postcode sectors the search will look through (not the
// number of matches), or a failure code.  pcfrom and pcto: both or
// neither, each a full postcode or an outward code.  gride and gridn: the
// grid reference to measure from in units of 10 metres (a northing of
// 1000 km or more also in its letter form, "T4128" for 114128); distance:
// in units of 100 metres.
int DoSearch(const char *pcfrom, const char *pcto, const char *stdcode, const char *org,
             const char *building, const char *depstreet, const char *street,
             const char *dbldeploc, const char *deploc, const char *town, const char *county);
int DoSearch2(const char *pcfrom, const char *pcto, const char *stdcode, const char *org,
              const char *building, const char *depstreet, const char *street,
              const char *dbldeploc, const char *deploc, const char *town, const char *county,
              const char *justbuilt);
int DoSearch3(const char *pcfrom, const char *pcto, const char *stdcode, const char *org,
              const char *building, const char *depstreet, const char *street,
              const char *dbldeploc, const char *deploc, const char *town, const char *county,
              const char *justbuilt, const char *gride, const char *gridn,
              const char *distance);

// Next matching location record into locRec: > 0 its number, 0 call again,
// negative at the end (-6, also once the read-out limit is passed).
int DoGetMatch(int *deliveryPoints);

// Address number index of the current postcode or match into addrRec; -6
// once the read-out limit is passed.
int DoGetAddress(int index);

// ---- Record read-out ---------------------------------------------------
// Each output buffer holds its field's width plus one; the two grid
// outputs of DoGetLocRec5 (six characters) hold seven.  Fields are
// trimmed, except the one-character fields countysource, usertype,
// occupancytype and addresstype.  gride and gridn of DoGetLocRec to
// DoGetLocRec4 are five characters in units of 10 metres, a northing of
// 1000 km or more with its first two digits as one letter (Y or Z 10, T
// or U 11, O or P 12: "T4128" is 114128).  They give what the records
// hold: after a failed query or step, what earlier calls left.  Once the
// read-out limit is passed nothing is written.

void DoGetLocRec(char *postcode, char *depstreet, char *street, char *dbldeploc, char *deploc,
                 char *town, char *countysource, char *county, char *countyabbr, char *mailsort,
                 char *stdcode, char *gride, char *gridn, char *wardcode, char *wardname,
                 char *nhscode, char *nhsname, char *nhsregioncode, char *nhsregion,
                 char *deliverypoints, char *usertype, char *constituency, char *tvregion,
                 char *laua, char *tradcounty, char *admincounty);

void DoGetLocRec2(char *postcode, char *depstreet, char *street, char *dbldeploc, char *deploc,
                  char *town, char *countysource, char *county, char *countyabbr,
                  char *mailsort, char *stdcode, char *gride, char *gridn, char *wardcode,
                  char *wardname, char *nhscode, char *nhsname, char *nhsregioncode,
                  char *nhsregion, char *deliverypoints, char *usertype, char *constituency,
                  char *tvregion, char *laua, char *tradcounty, char *admincounty,
                  char *censuscode, char *affluence, char *lifestage,
                  char *additionalcensusinfo);

void DoGetLocRec3(char *postcode, char *depstreet, char *street, char *dbldeploc, char *deploc,
                  char *town, char *countysource, char *county, char *countyabbr,
                  char *mailsort, char *stdcode, char *gride, char *gridn, char *wardcode,
                  char *wardname, char *nhscode, char *nhsname, char *nhsregioncode,
                  char *nhsregion, char *deliverypoints, char *usertype, char *constituency,
                  char *tvregion, char *laua, char *tradcounty, char *admincounty,
                  char *censuscode, char *affluence, char *lifestage,
                  char *additionalcensusinfo, char *occupancytype, char *addresstype);

void DoGetLocRec4(char *postcode, char *depstreet, char *street, char *dbldeploc, char *deploc,
                  char *town, char *countysource, char *county, char *countyabbr,
                  char *mailsort, char *stdcode, char *gride, char *gridn, char *wardcode,
                  char *wardname, char *nhscode, char *nhsname, char *nhsregioncode,
                  char *nhsregion, char *deliverypoints, char *usertype, char *constituency,
                  char *tvregion, char *laua, char *tradcounty, char *admincounty,
                  char *censuscode, char *affluence, char *lifestage,
                  char *additionalcensusinfo, char *occupancytype, char *addresstype,
                  char *pctcode, char *pctname, char *eercode, char *eername,
                  char *urbanruralcode, char *urbanruralname, char *leacode, char *leaname,
                  char *latitude, char *longitude);

// The positions of DoGetLocRec4 with the grid references in metres (six
// characters; a northing of 1000 km or more keeps its letter, "T41283")
// and the nine-character codes (wardcode9, shacode, pctcode9, eercode9) in place of
// the old ones, then eight more fields.
void DoGetLocRec5(char *postcode, char *depstreet, char *street, char *dbldeploc, char *deploc,
                  char *town, char *countysource, char *county, char *countyabbr,
                  char *mailsort, char *stdcode, char *gride, char *gridn, char *wardcode9,
                  char *wardname, char *shacode, char *nhsname, char *nhsregioncode,
                  char *nhsregion, char *deliverypoints, char *usertype, char *constituency,
                  char *tvregion, char *laua, char *tradcounty, char *admincounty,
                  char *censuscode, char *affluence, char *lifestage,
                  char *additionalcensusinfo, char *occupancytype, char *addresstype,
                  char *pctcode9, char *pctname, char *eercode9, char *eername,
                  char *urbanruralcode, char *urbanruralname, char *leacode, char *leaname,
                  char *latitude, char *longitude, char *soalower, char *soamiddle,
                  char *authoritycode9, char *constituencycode9, char *subcountryname,
                  char *dcccode, char *dccname, char *censuslabel);

void DoGetAddrRec(char *pobox, char *organisation, char *department, char *number,
                  char *subbuilding, char *building, char *mailcode, char *households);

void DoGetAddrRec2(char *pobox, char *organisation, char *department, char *number,
                   char *subbuilding, char *building, char *mailcode, char *households,
                   char *udprn, char *justbuilt);

// ---- Address formatting ------------------------------------------------

// result = first and second joined with ", " (" " after a first part that
// ends in ','), stray commas at either end dropped.  Trims both inputs in
// place.  result (which may be first or second) needs room for both texts
// and two more characters.
void Join(char *result, char *first, char *second);

// Replaces the abbreviation where it stands as a word (any case) by the
// replacement, in place, by mode (EXP_START, EXP_END, EXP_ANY).  Returns 1
// when it replaced anything.  What a replacement puts in is never searched
// again, so each word of the text is replaced at most once.  A replacement
// longer than the abbreviation makes the text longer: the buffer must hold
// 256 bytes (or the text given, when longer), and a result longer than 255
// characters (or than the text given) is cut to that.
int expAbbr(char *text, const char *abbreviation, const char *replacement, int mode);

// Splits a house number off a premise text, both edited in place; number
// needs room for the premise's length plus one.
void PropFix(char *premise, char *number);

// 1 when the text is a plain house number (12, 10, 12A), else 0.
int Format1(const char *text);

// The current address as lines: orgLine, premiseLine, streetLine and
// localityLine hold 256 bytes each, town and county 31, postcode 9.
// countyForm 0-6 picks the county; any other value keeps the county text
// the caller passed (its first 30 characters, trimmed).
void DoGetFormattedAddress(char *orgLine, char *premiseLine, char *streetLine,
                           char *localityLine, char *town, char *county, char *postcode,
                           int countyForm);

// The current address on one line (256 bytes): the trimmed postcode, three
// spaces, then the lines of DoGetFormattedAddress joined.
void DoGetAddressLine(char *line, int countyForm);

#ifdef __cplusplus
}
#endif

#endif
