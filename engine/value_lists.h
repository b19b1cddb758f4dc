// Value lists: a sector's texts, stored once per sector and referred to by
// index from the per-record columns and from each postcode's address block.
//
// A list is a run of text-stream values:
//     [count]  first  coded  coded ...      (count only when read from the stream)
// `first` is taken as it stands.  Each coded value c is read against the
// previous decoded value P (the running value, before street expansion):
//     ""                    P again (keepPrevious lists) or an empty entry
//     ' ' text              text literally, marked (blankMarker lists): no
//                           street expansion
//     digits                street lists: the digits, then P without its
//                           own leading digits (a new street type)
//     N '$' [M '|'] text    first N characters of P, text, last M of P
//     M '|' [N '$'] text    (the second count only when its digits end in
//                           the other sign; otherwise they belong to text)
//     anything else         c as it stands
// A street-list entry "<n>REST" (not marked) is stored as REST followed by
// thDesc slot n (a blank and a street-type word) for n 1..210, as REST alone
// otherwise.  Every decoded value is held to the list's width.
#ifndef TVX_VALUE_LISTS_H
#define TVX_VALUE_LISTS_H

#include <stdint.h>

#include "lookup_context.h"
#include "packed_text.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_VALUE_LISTS = 40,
  TVX_STREET_TYPES = 210,      // slots 1..210 of thDesc hold a street type
  TVX_TH_DESC_SLOTS = 220,
  TVX_TH_DESC_WIDTH = 12
};

// The 40 lists of a sector, by slot.  The last two are never bound.
enum PcList {
  PC_DEPSTREET = 0,
  PC_STREET,
  PC_DBLDEPLOC,
  PC_DEPLOC,
  PC_TOWN,
  PC_COUNTY,            // countysource + county
  PC_COUNTYABBR,
  PC_TRADCOUNTY,
  PC_ADMINCOUNTY,
  PC_MAILSORT,
  PC_STDCODE,
  PC_WARD,              // wardcode + wardname
  PC_CONSTITUENCY,
  PC_TVREGION,
  PC_NHS,               // nhscode + nhsname
  PC_NHSREGION,         // nhsregioncode + nhsregion
  PC_ORGANISATION,
  PC_DEPARTMENT,
  PC_BUILDING,
  PC_SUBBUILDING,
  PC_CENSUSCODE,
  PC_PCT,               // pctcode + pctname
  PC_EER,               // eercode + eername
  PC_URBANRURAL,        // urbanruralcode + urbanruralname
  PC_LEA,               // leacode + leaname
  PC_JUSTBUILT,
  PC_SOALOWER,
  PC_SOAMIDDLE,
  PC_ALIAS1,
  PC_ALIAS2,
  PC_ALIAS3,
  PC_LAUA,              // lauacode + laua
  PC_WARDCODE9,
  PC_PCTCODE9,
  PC_CONSTITUENCYCODE9,
  PC_EERCODE9,
  PC_AUTHORITYCODE9,
  PC_SUBCOUNTRY,        // subcountryname + shacode + dcccode + dccname
  PC_SPARE_CODE,        // never bound (width 4, never capitalised)
  PC_SPARE              // never bound
};

// One value list of one sector.  The list remembers where it was bound as an
// offset into a text buffer, never as a bare pointer, so a buffer that grows
// (and moves) cannot leave it pointing at freed memory.  Lists bound in one
// of the sector's own blocks refer to that block; lists bound anywhere else
// keep a copy of the text from their start on (`ownText`).
//
// Binding only passes over the list's values; its entries are decoded on
// first read, from the start up to the entry asked for, and kept: a later
// read of an entry further on goes on from where the decoding stopped
// (`next`, `nextPending`, and the running value kept with the entries).
// Most lists of a sector are read at one entry per lookup, if at all.  The
// premises lists and justbuilt are read entry by entry for every address of
// a postcode, so they are decoded whole when bound (`decodeOnBind`), which
// spares passing over their values twice.  The capitalised form of an
// entry's text is made on its first read-out and kept with the entries.
struct PcEntries;
typedef struct PcContext {
  int64_t start;               // offset of the first coded value in source; -1 unbound
  uint16_t count;
  int16_t startPending;        // the stream's pending empty values at start
  int thoroughfare;            // street list: leading digits name a thDesc slot
  int keepPrevious;            // an empty coded value repeats the previous entry
  int countInStream;           // the count is the stream value in front of the list
  int blankMarker;             // a leading blank marks a literal value
  int lastMarked;              // the value just decoded was a marked literal
  int decodeOnBind;            // decoded whole when bound, not on first read
  struct PcEntries *entries;   // the entries decoded so far, in one heap block; none
                               // before the first read, after release, or for count 0
  uint16_t ready;              // entries decoded so far (0 without `entries`)
  int16_t nextPending;         // the stream's pending empty values at `next`
  int64_t next;                // offset in source of the next coded value to decode
  int16_t capitaliseFrom;      // -1 never; n: capitalise from character n on
  uint16_t width;              // characters a returned value fills
  const TextBuffer *source;    // the buffer start counts in
  TextBuffer ownText;          // the copy used when bound outside the sector's blocks
} PcContext;

struct SectorData;

// Street-type table: slot n (1..220) is thDesc[n - 1]; slots 1..210 hold a
// blank and a street-type word, 211..220 are empty.
extern const char thDesc[TVX_TH_DESC_SLOTS][TVX_TH_DESC_WIDTH];

// Sets up the 40 descriptors of a new sector (all unbound).
void initContexts(struct SectorData *sector, LookupContext *ctx);

// Binds `list` at the stream's current position; the count is `count`
// unless the list reads its own from the stream.  The stream is left behind
// the list's last value; the entries are decoded when first read.  Returns
// the count.
int setPcContext(PcContext *list, int count, LookupContext *ctx);

// Writes entry i of `list` into the record field `out`: exactly `width`
// bytes, capitalised and blank-padded as processRetval does.  An unbound list,
// or an index outside the list, gives a blank field (an empty one while
// the raw-value switch is on).
void getPcContextItem(char *out, long i, PcContext *list, LookupContext *ctx);

// Capitalises `out` from the list's capitaliseFrom over the rest of its
// width (unless in search mode or the list is never capitalised), then
// blank-pads it to width (unless the raw-value switch is on).
void processRetval(char *out, PcContext *list, LookupContext *ctx);

// Decodes `coded` against the previous value, which `previous` holds and
// receives the result in (room for width + 1 bytes; the result is held to
// width characters).  Returns 1 when `coded` was a blank-marked literal.
// `width` is the list's width (the buffer's bound).
int GetSimilar(char *previous, const char *coded, int keep, int thoroughfare, int marker,
               LookupContext *ctx, int width);

// The text to store for running value `value` of `list`: `value` itself, or
// `out` (room for width + 1 bytes) holding the street-expanded value.
const char *getThoroughFareType(PcContext *list, char *out, const char *value);

// Decodes `count` entries of `list` from the context's stream, all at once.
void readIntoArray(PcContext *list, int count, LookupContext *ctx);

// Entry i of a bound list as stored (before capitalisation and padding),
// decoded as far as needed; valid until the list is next decoded further,
// released or bound again.  None for an unbound list, an index outside the
// list, or a list whose entries cannot be held.
const char *pcContextEntry(PcContext *list, long i);

// entries[i] = a heap copy of text; 1, or 0 when it cannot be allocated.
int addValue(char **entries, long i, const char *text);

// Decodes a bound list again from its start with its stored count; the
// context's stream is left where it was.
void rereadPcContextItem(PcContext *list, LookupContext *ctx);

// Releases a list's entries; the list stays bound and is decoded again on
// its next read-out.
void freePcContextMemory(PcContext *list);
// The same for the eight address lists, for every list but the seven basic
// ones, for all 40, and (kind 1) the address lists then all or (kind 2) the
// address lists then the non-basic ones.  Given no sector they do nothing.
void freeAddressRecordContextMemory(struct SectorData *sector);
void freeNonBasicRecordContextMemory(struct SectorData *sector);
void freeAllContextMemory(struct SectorData *sector);
void freeContextMemory(struct SectorData *sector, int kind);

// Frees a list's entries and text copy and makes it unbound.
void unbindPcContext(PcContext *list);

#ifdef __cplusplus
}
#endif

#endif
