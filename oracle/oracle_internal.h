// What the library's procedures share inside tvxoracle: the read-out
// counter, start-up on first use, field texts of the records, and the text
// functions of the address formatting on std::string.
#ifndef TVX_ORACLE_INTERNAL_H
#define TVX_ORACLE_INTERNAL_H

#include <cstddef>
#include <string>

namespace tvxo {

// ---- State (oracle_data.cc) ----

// Writes the three records' length prefixes ("0546", "1419", "0662").
void writeRecordPrefixes();
// Runs initOracle while init is 0.
void initIfNeeded();
// Sets the read-out counter of a new query to 0.
void resetReadOuts();
// Counts one read-out or address step; false once the count is above the
// limit (the call then delivers nothing).
bool countReadOut();
// True while the count is above the limit.
bool overReadOutLimit();

// ---- Text helpers (address_text.cc) ----

// The text without its leading and trailing blanks.
std::string trimmed(const std::string &text);
// Characters [off, off + width) of a record, up to the first NUL, trimmed.
std::string fieldText(const char *record, int off, int width);
// Copies text into an output buffer of cap bytes (at most cap - 1
// characters and a terminator); nothing when out is null.
void putText(char *out, size_t cap, const std::string &text);
// A text argument of the caller, read as the empty text when null.
inline const char *orEmpty(const char *text) { return text ? text : ""; }

std::string joinText(std::string first, std::string second);
// Expands the abbreviation in text by the steps of the mode (expAbbr);
// the result is cut to maxChars characters.  True when anything was
// replaced (text is untouched otherwise).
bool expandAbbreviation(std::string &text, const std::string &abbreviation,
                        const std::string &replacement, int mode,
                        size_t maxChars = std::string::npos);
bool isPlainNumber(const std::string &text);
// premise is edited in place; the split number is returned.
std::string splitPremise(std::string &premise);

}  // namespace tvxo

#endif
