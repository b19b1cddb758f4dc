// The search driver of the two search programs (address search by fields,
// fast find by free text): starts an engine search, steps through its
// matching location records, builds each matching address and writes one
// list item per address, with its one-line address and the PostKey that
// names it, until the quantity limit or the end of the search.  When
// nothing was listed it writes one error item.
//
// The list it writes (the output writer's list document):
//   header
//   item 1..n    one-line address and PostKey (postcode, the locality index
//                GetMatch returned, the address index within that locality)
//   or one error item for the last engine result
//   footer
#ifndef TVX_SEARCH_DRIVER_H
#define TVX_SEARCH_DRIVER_H

#ifdef __cplusplus
extern "C" {
#endif

// Fills the data directory (TVXDir), then runs the search and writes the
// whole list document to standard output; after an "Error Opening Files"
// item, the line of ReportMissingDataFiles on standard error.
//   criteria     a search record (pcsearchrec with its size prefix) or, for
//                searchType 4, one NUL-terminated line of free text in a
//                buffer of at least 16 characters (the engine overwrites
//                its first 16); handed to the engine unchanged
//   searchType   InitiateSearch flags: 0, 1 or 2 fields, 4 free text
//   countytype   county form of the one-line addresses
//   skip         option word of every GetMatch call; 1 also lists only the
//                first matching address of each match
//   maxQuantity  greatest number of items to list
//   requestType  form of the error item: 2 fast find, 3 address search
//   xmlOutput    1 XML, 0 Name=value text
void DoSearch(char *criteria, long searchType, int countytype, int skip, int maxQuantity,
              int requestType, int xmlOutput);

#ifdef __cplusplus
}

namespace tvx {

// The three engine calls the search loop makes.  DoSearch uses the engine's
// own InitiateSearch, GetMatch and GetAddress; tests hand in scripted ones
// to reach answers a real dataset does not give (a failing GetAddress, a
// match without delivery points).
struct SearchCalls {
  long (*initiate)(char *criteria, unsigned long flags);
  long (*match)(char *location, unsigned long option);
  long (*address)(char *address, unsigned long n);
};

// The search loop of DoSearch (everything but the data directory), on the
// given calls.  Returns the code of the error item it wrote, or 1 when it
// listed addresses and wrote no error item.  A search cut off by a failure (a negative
// result other than -6, -2 and -1) writes that error item after the items
// it listed.  A sector that could not be read (GetMatch -5) does not end
// the search: the other sectors' items are listed, then the error item.
long runSearch(const SearchCalls &calls, char *criteria, long searchType, int countytype,
               int skip, int maxQuantity, int requestType, int xmlOutput);

}  // namespace tvx
#endif

#endif
