// The output writer: every answer of the request programs, as one XML
// document (xmlOutput not 0) or as Name=value lines (xmlOutput 0).
//
// List document (XML), the items on one line, the footer on a second:
//   <?xml version="1.0"?><KVOWandrel>
//   \t<ParvelItem value="1"><Address>..</Address><PostKey>..</PostKey></ParvelItem> ...
//   \n</KVOWandrel>
// Address document (XML), one line without a line break:
//   <?xml version="1.0"?><KVOWandrel><Address><Organisation>..</Organisation>
//   ... 43 fields ... </Address></KVOWandrel>
// XML values are cut to 255 characters and escaped without splitting an
// entity.  Text mode writes each field as "Name=value\n", value as it is.
//
// requestType picks the form of an error: 1 address lookup (an address
// document), 2 fast find, 3 address search, 4 address list (a list item).
#ifndef TVX_OUTPUT_WRITER_H
#define TVX_OUTPUT_WRITER_H

#include "output_record.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  REQUEST_ADDRESS_LOOKUP = 1,
  REQUEST_FAST_FIND = 2,
  REQUEST_ADDRESS_SEARCH = 3,
  REQUEST_ADDRESS_LIST = 4
};

void OutputSearchHeader(int xmlOutput);
// One list item: the one-line address, its PostKey and the running number.
void OutputSearchResult(const char *address, const char *postKey, int number, int xmlOutput);
void OutputSearchFooter(int xmlOutput);
// The 43 fields of the record (slot 11 is never written).
void OutputAddress(const AddressOutputRecord *record, int xmlOutput);
void OutputField(const char *name, const char *value, int xmlOutput);
void ClearOutputRecord(AddressOutputRecord *record);
// The fixed message for an engine or front-end result code.
void OutputErrorCode(long code, int requestType, int xmlOutput);
void OutputErrorString(const char *message, int requestType, int xmlOutput);

#ifdef __cplusplus
}
#endif

#endif
