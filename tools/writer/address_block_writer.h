// Writer of a location record's address block: its stretch of the sector's
// block C and, when the sector carries extra address text, its stretch of
// block E.  Both are text streams (text_stream_writer.h).
//
// Small user, k addresses (1..255):
//     C  mailcodes~       number column, running values (mailcode numbers)
//        numbers~         number column, running values
//        households~      number column, independent values
//        building list, organisation list, subbuilding list, department
//        list             (k entries each, value_list_writer.h)
//     E  justbuilt list, alias 1, alias 2, alias 3 lists (k entries each)
//        census~          number column, independent values
// Large user, one address:
//     C  lead              one character, passed over by the reader
//        [digits ')' | '(' text ')']   the PO box, or nothing
//        organisation~ department~ number~ building~ subbuilding~
//     E  justbuilt~ ['e' alias1~ alias2~ alias3~] census~
// Without extra address text the part drawn under E follows on in C.
// Alias texts are names separated by '|'.
#ifndef TVXW_ADDRESS_BLOCK_WRITER_H
#define TVXW_ADDRESS_BLOCK_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "text_stream_writer.h"
#include "value_list_writer.h"

namespace tvxw {

struct SmallUserAddress {
  std::string mailcode = "1A";   // a digit 1-9 and a unit letter
  int32_t number = 0;            // house number, 0 = none
  int32_t households = 0;
  std::string building, organisation, subbuilding, department;
  std::string justBuilt;
  std::string alias[3];
  int32_t census = 0;            // census number (the reader passes it over)
};

struct LargeUserAddress {
  char lead = 'L';               // the block's first character
  std::string poBox;             // all digits: a number; other text: in brackets
  bool closeNumber = true;       // ')' after a numeric PO box
  std::string organisation, department;
  int32_t number = 0;
  std::string building, subbuilding;
  std::string justBuilt;
  bool aliasMarker = false;      // 'e' and the three alias texts
  std::string alias[3];
  int32_t census = 0;
};

struct AddressBlockCoding {
  ValueListCoding lists;
  EmptyRun emptyRuns = EmptyRun::Auto;
};

// A record's parts of blocks C and E.
struct AddressBlockTexts {
  std::string c, e;
};

// With `extra` the part drawn under E goes to texts->e, else it follows in
// texts->c.  False, with a reason in *error, when the addresses cannot be
// written so that they read back (count outside 1..255, a mailcode or PO
// box that has no coding, a text with a reserved character or too long).
bool buildSmallUserBlock(const std::vector<SmallUserAddress> &addresses, bool extra,
                         const AddressBlockCoding &coding, AddressBlockTexts *texts,
                         std::string *error = nullptr);
bool buildLargeUserBlock(const LargeUserAddress &address, bool extra,
                         const AddressBlockCoding &coding, AddressBlockTexts *texts,
                         std::string *error = nullptr);

// The number a mailcode stands for ('1A' is 0, '1B' is 1, '2A' is 20), or
// -1 when it is not a digit 1-9 followed by a unit letter.
int mailcodeNumber(const std::string &mailcode);

}  // namespace tvxw

#endif
