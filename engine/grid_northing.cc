// Letter-coded grid northings: the letter that stands for a northing's
// first two digits, and the value of a northing in either form.
#include "grid_northing.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

extern "C" {

const char *northingLetterDigits(char letter) {
  switch (letter) {
    case 'O': case 'P': return "12";
    case 'T': case 'U': return "11";
    case 'Y': case 'Z': return "10";
    default: return nullptr;
  }
}

long northingValue(const char *text) {
  if (!text) return 0;
  const char *digits = northingLetterDigits(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
  if (!digits) return std::strtol(text, nullptr, 10);
  // The letter's two digits, then the rest; a northing text is short, and
  // one beyond this room is no northing the filter could use anyway.
  char expanded[32];
  const size_t rest = std::strlen(text + 1);
  if (rest + 3 > sizeof expanded) return 0;
  std::memcpy(expanded, digits, 2);
  std::memcpy(expanded + 2, text + 1, rest + 1);
  return std::strtol(expanded, nullptr, 10);
}

}  // extern "C"
