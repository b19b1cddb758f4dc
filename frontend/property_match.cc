// Property matching by comparison keys.
#include "property_match.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "records.h"
#include "string_helpers.h"
#include "text_utils.h"

namespace {

// Key characters are only the capital letters A-Z and the digits 0-9; MakeCompare drops every
// other character, blanks and punctuation included.
bool isKeyLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool isKeyDigit(char c) { return c >= '0' && c <= '9'; }

// One field of the address or location record that the property text may be found in; when
// numbered is set, a match also needs the leading number of the field's key to equal that of the
// property's key.
struct FieldRef {
  bool inAddress;  // else in the location record
  int offset;
  int width;
  bool numbered;  // leading numbers of the keys must agree too
};

// The fields compared, in order.
const FieldRef kFields[] = {
    {true, ADDR_ORGANISATION_OFF, ADDR_ORGANISATION_W, false},
    {true, ADDR_BUILDING_OFF, ADDR_BUILDING_W, true},
    {true, ADDR_SUBBUILDING_OFF, ADDR_SUBBUILDING_W, true},
    {false, LOC_TOWN_OFF, LOC_TOWN_W, false},
    {false, LOC_COUNTY_OFF, LOC_COUNTY_W, false},
    {false, LOC_STREET_OFF, LOC_STREET_W, false},
    {false, LOC_DEPLOC_OFF, LOC_DEPLOC_W, false},
};

// A record field read at its width with the blanks at both ends removed.
std::string readField(const char *record, int offset, int width) {
  char text[COMPARE_KEY_SIZE] = {0};
  TrimCopy(text, record + offset, width);
  return text;
}

}  // namespace

extern "C" {

void MakeCompare(char *key, const char *text) {
  if (!key || !text) return;
  const size_t length = std::strlen(text);
  if (length == 0 || length > COMPARE_TEXT_MAX) return;
  std::memset(key, 0, length + 1);

  char work[COMPARE_WORK_MAX + 1] = {0};
  const char *start = strncasecmp(text, "THE", 3) == 0 ? text + 3 : text;
  SetString(work, start, COMPARE_WORK_MAX);
  ToUpper(work);
  Trim(work);

  std::string w(work);
  tvx::searchReplace(w, "CHURCH OF ENGLAND", "C OF E", COMPARE_WORK_MAX);
  tvx::searchReplace(w, "ROMAN CATHOLIC", "RC", COMPARE_WORK_MAX);
  tvx::searchReplace(w, "LIMITED", "LTD", COMPARE_WORK_MAX);
  tvx::searchReplace(w, "&", "AND", COMPARE_WORK_MAX);
  tvx::searchReplace(w, "+", "AND", COMPARE_WORK_MAX);
  tvx::searchReplace(w, " THE ", "", COMPARE_WORK_MAX);

  // A trailing PLC or LTD is cut even with no blank before it, so "ACME LIMITED" becomes "ACME
  // LTD", then "ACME ", and its key is "ACME".
  if (w.size() > 2) {
    const std::string tail = w.substr(w.size() - 3);
    if (tail == "PLC" || tail == "LTD") w.resize(w.size() - 3);
  }

  // Only letters and digits are kept, and a letter equal to the letter kept just before it is
  // dropped. Dropping a letter resets previous, so "HALLL" gives "HALL". A blank also resets it,
  // so "BUS STOP" gives "BUSSTOP".
  size_t out = 0;
  char previous = '\0';  // the last kept letter, none after anything else
  for (char c : w) {
    bool letter = isKeyLetter(c);
    bool keep = (letter || isKeyDigit(c)) && !(letter && c == previous);
    if (keep) key[out++] = c;
    previous = (keep && letter) ? c : '\0';
  }
  key[out] = '\0';
}

int DoesMoreInfoMatch(const char *address, const char *location, const char *property) {
  if (!address || !location || !property || !property[0]) return 0;

  char propertyKey[COMPARE_KEY_SIZE] = {0};
  MakeCompare(propertyKey, property);
  // The key holds only letters and digits, so this reads its leading digits; "12A" gives 12, and a
  // key that starts with a letter gives 0.
  const int propertyNumber = tvx::leadingInt(propertyKey);

  // The first field whose key holds the property key anywhere within it, ignoring case, decides
  // the match. For property "2" and building "12 HIGH HOUSE", the key "2" is found in
  // "12HIGHHOUSE", but the building field is numbered and 12 is not 2, so that field is passed
  // over.
  for (const FieldRef &field : kFields) {
    const std::string text =
        readField(field.inAddress ? address : location, field.offset, field.width);
    if (text.empty()) continue;
    char fieldKey[COMPARE_KEY_SIZE] = {0};
    MakeCompare(fieldKey, text.c_str());
    if (!stristr(fieldKey, propertyKey)) continue;
    if (field.numbered && tvx::leadingInt(fieldKey) != propertyNumber) continue;
    return 1;
  }

  // As a last resort, the property counts as a plain house number. It must be exactly the decimal
  // text of its value: "12" matches the number field "12A", since its leading value is 12, but
  // "12A" or " 12" as the property does not.
  const int given = tvx::leadingInt(property);
  if (given > 0) {
    const std::string number = readField(address, ADDR_NUMBER_OFF, ADDR_NUMBER_W);
    if (given == tvx::leadingInt(number.c_str())) {
      char written[16];
      std::snprintf(written, sizeof written, "%d", given);
      if (strcasecmp(written, property) == 0) return 1;
    }
  }
  return 0;
}

}  // extern "C"
