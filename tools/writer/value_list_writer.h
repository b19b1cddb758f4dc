// Writer of value lists.
//
// A list in the text stream:
//     [count]  first  coded  coded ...     (count only for lists that read it)
// `first` is the first running value as it stands; each coded value gives
// the next running value relative to the one before it (P):
//     ""                  P again (keepPrevious lists) / an empty entry
//     ' ' text            text literally, marked (blankMarker lists): a
//                         street list does not expand it
//     digits              street lists: the digits, then P after its own digits
//     N$text   M|text     first N characters of P, text, last M of P
//     N$M|text M|N$text
//     anything else       as it stands
// A street-list running value "<n>NAME" (n 1..210) is the entry NAME
// followed by a blank and street type n.
#ifndef TVXW_VALUE_LIST_WRITER_H
#define TVXW_VALUE_LIST_WRITER_H

#include <string>
#include <vector>

#include "value_lists.h"

namespace tvxw {

struct ValueListKind {
  int width;
  bool keepPrevious;
  bool countInStream;
  bool blankMarker;
  bool thoroughfare;
};

// The kind of each of a sector's lists (slots as in value_lists.h).
ValueListKind valueListKind(PcList list);

// Which prefix/suffix form the writer uses for a value that shares a
// beginning or an end with the value before it.
enum class AffixForm {
  Shortest,     // whichever coding of the value is shortest
  None,         // never: values are written as they stand
  Prefix,       // N$text wherever the values share a beginning
  Suffix,       // M|text wherever they share an end
  Both,         // N$M|text wherever they share both
  SuffixFirst   // M|N$text wherever they share both
};

struct ValueListCoding {
  bool repeats = true;        // "" for an entry equal to the previous (keepPrevious lists)
  bool streetNumbers = true;  // street lists: street types as numbers
  bool numberOnly = true;     // ... and the number alone when only the type changes
  AffixForm affix = AffixForm::Shortest;
};

// Street-type number of a word ("STREET" -> 2), 0 when it names none.
int streetTypeNumber(const std::string &word);

// What the reader makes of one coded value against the running value P.
struct DecodedValue {
  std::string running;
  bool marked;
};
DecodedValue decodeCodedValue(const std::string &previous, const std::string &coded,
                              const ValueListKind &kind);
// The entry stored for a running value.
std::string storedEntry(const std::string &running, bool marked, const ValueListKind &kind);

// The stream values of a list holding `entries`: the count first for lists
// that read it, then the first value and the coded values (one value even
// for an empty list).  False, with a reason in *error, when an entry cannot
// be written: longer than the width, holding a character the stream
// reserves, or a street-list first entry that begins with a digit.
bool encodeValueList(const std::vector<std::string> &entries, const ValueListKind &kind,
                     const ValueListCoding &coding, std::vector<std::string> *values,
                     std::string *error = nullptr);

}  // namespace tvxw

#endif
