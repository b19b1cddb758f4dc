// Expected field texts as the engine writes them, for comparing records
// with what a test put into a dataset.
#ifndef TVX_TEST_EXPECTED_TEXT_H
#define TVX_TEST_EXPECTED_TEXT_H

#include <cstddef>
#include <string>

// `text` cut or blank-padded to exactly `width` characters.
std::string pad(const std::string &text, size_t width);
// A stored (upper-case) text as the engine hands it out: capitalised.
std::string cap(const std::string &text);
// House numbers and households: "%-4d" in 4 characters, 0 as blanks.
std::string number4(int value);

// The field names of an address answer (text lines or XML elements), in
// their order.
const int kAddressFields = 43;
extern const char *const kAddressFieldNames[kAddressFields];

#endif
