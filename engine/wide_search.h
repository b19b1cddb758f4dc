// Wide search: every text is looked up in every kind of index at once.  A
// text becomes one group of up to five clauses (organisation, two building
// forms, street, any locality), merged where their clean-ups leave the same
// text; each field is one group, and every group must be met.
#ifndef TVX_WIDE_SEARCH_H
#define TVX_WIDE_SEARCH_H

#include "lookup_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// Results of wideSearchField.
enum {
  WIDE_FIELD_FOUND = 0,          // clauses made and evaluated
  WIDE_FIELD_NONE = 1,           // nothing usable: the text occurs in no index
  WIDE_FIELD_NUMBER_ONLY = 2     // only a house number: no narrowing
};

// The wide mode over the eight text fields of a search record's data
// part; the candidate count.
long wideSearch(const char *data, LookupContext *ctx);
// The clauses of one text as one group, its sectors in the working sector
// bitmap.  The context's clause list must hold only what the caller wants
// merged with them (callers put the others aside).
int wideSearchField(const char *text, int group, LookupContext *ctx);

#ifdef __cplusplus
}
#endif

#endif
