// Alias data: the three alias lists of the current address and the alias
// localities of the decoded sector.
//
// Alias text (one per list and address; from the address lists alias 1..3
// of a small user's block, or from the values after the marker 'e' of a
// large user's block):
//     [' '] name '|' name '|' ... name
// One leading blank is dropped.  Every '|' ends a name; the character after
// it always starts the next one, even another '|'; a '|' at the very end
// gives an empty last name.  A list holds at most 256 names: the text after
// the 256th name's end is not split further and is dropped.
#ifndef TVX_ALIAS_DATA_H
#define TVX_ALIAS_DATA_H

#include <stdint.h>

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TVX_ALIAS_LISTS = 3,
  TVX_ALIAS_ENTRIES = 256,       // names a list can hold
  TVX_ALIAS_TEXT_MAX = 10240,    // characters of one alias text
  TVX_ALIAS_OUT = 60,            // width of GetAliasData's buffer
  TVX_ALIAS_LOCALITY_OUT = 35    // width of GetAliasLocality's buffer
};

// One alias list: names pointing into the list's own copy of the text.
typedef struct AliasList {
  char **entries;   // TVX_ALIAS_ENTRIES slots, count of them used
  char *text;       // the copy the entries point into
  int64_t count;
} AliasList;

// The context's three lists (LookupContext::aliases, allocated on first use
// and freed with the context).
typedef struct AliasLists {
  AliasList list[TVX_ALIAS_LISTS];
} AliasLists;

// Empties the three lists and clears the context's alias-lists-unpacked
// flag.
void deleteAliasData(LookupContext *ctx);
// deleteAliasData, then frees the lists themselves (context close).
void freeAliasData(LookupContext *ctx);
// Splits `text` into `list` (emptied first) and capitalises each name.
void unpackAliasField(AliasList *list, const char *text, LookupContext *ctx);
// Reads the three alias texts of a large user's block, one stream value of
// up to 10240 characters each, from the context's stream; an empty value
// leaves its list empty.
void getLargeUserAliasData(LookupContext *ctx);
// Fills the three lists from entry (last address number - 1) of the alias
// value lists of the decoded sector (small users).
void unpackAliasData(LookupContext *ctx);
// Entry n (1-based) of list `which` (1..3) into out: up to 60 characters,
// the rest of the 60 filled with terminators.  The list's count, or -3 when
// n is outside the list.  Unpacks the lists first when they are not.
long getAliasData(char *out, long which, unsigned long n, LookupContext *ctx);
// Body of GetAliasData: -3 for a list number outside 1..3 (out untouched)
// or when no address is current; else out is blank-padded to 60.
long doGetAliasData(char *out, long which, unsigned long n);
// Alias locality n (1-based) of the decoded sector into out: 35 characters,
// blank-padded, no terminator.  The count of alias localities, or -3.
long _getAliasLocality(char *out, long n, LookupContext *ctx);
// Body of GetAliasLocality; `n` carries the call's flag bits.
long doGetAliasLocality(char *out, unsigned long n);

#ifdef __cplusplus
}
#endif

#endif
